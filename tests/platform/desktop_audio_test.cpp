// The desktop's sound output with SDL's disk audio driver: the source's blocks reach the written
// file at the kit's rate and channel count, the sound a tenth of a second after the source's
// first frame; with
// no audio driver the output is refused and the caller keeps the headless one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/desktop_audio.h"
#include "tests/support/temp_folder.h"

namespace {

// A marker of 0.25 on the second channel from the first sample on; on the first channel
// silence for a tenth of a second, then 0.5.
void Source(void* user, float* samples, int frames, int channels) {
    uint64_t& position = *static_cast<uint64_t*>(user);
    for (int f = 0; f < frames; ++f, ++position)
        for (int c = 0; c < channels; ++c)
            samples[f * channels + c] = c == 1 ? 0.25f : (position >= 4800 && c == 0) ? 0.5f : 0.0f;
}

TEST(DesktopAudio, DiskDriverWritesTheSourceAtItsTime) {
    TempFolder folder;
    const std::string file = folder / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    plat::SoundOutput* out = plat::DesktopSoundOutputCreate();
    if (!out) GTEST_SKIP() << "the build or the machine has no SDL audio";
    uint64_t position = 0;
    out->SourceSet(Source, &position);
    ASSERT_TRUE(out->Start());
    for (int i = 0; i < 2000 && out->FramesMixed() < 14400; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out->Stop();
    EXPECT_GE(out->FramesMixed(), 14400u);
    delete out; // closes the device and its file

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    const size_t channels = plat::kOutputChannels;
    // The device writes silence while it waits to start; the source's first frame carries the
    // marker.
    size_t start = 0, frames = samples.size() / channels;
    while (start < frames && samples[start * channels + 1] != 0.25f)
        ++start;
    ASSERT_GE(frames, start + 9600);
    size_t loudBefore = 0, silentAfter = 0, otherChannels = 0;
    for (size_t f = 0; f < 9600; ++f) {
        const float* frame = &samples[(start + f) * channels];
        if (f < 4800 && frame[0] != 0.0f) ++loudBefore;
        if (f >= 4800 && frame[0] != 0.5f) ++silentAfter;
        for (size_t c = 2; c < channels; ++c)
            otherChannels += frame[c] != 0.0f;
    }
    EXPECT_EQ(loudBefore, 0u);
    EXPECT_EQ(silentAfter, 0u);
    EXPECT_EQ(otherChannels, 0u);
}

TEST(DesktopAudio, NoAudioDriverRefusesTheOutput) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(plat::DesktopSoundOutputCreate(), nullptr);
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
