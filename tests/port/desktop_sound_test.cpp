// Game sound heard on the desktop: the port's sound start-up and the game's start-up on a window
// pick the desktop's audio device (SDL's disk driver here, which writes what it plays to a file);
// a sound effect requested by number through the game's sound-effect table and a music stream
// started by the game's music layer come out of it at the frames that asked for them, with their
// volumes and pans. Without an audio device the sound runs headless: one log line, the same
// requests, nothing heard and nothing broken.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/stream_player_table.h"
#include "platform/audio.h"
#include "platform/audio_headless.h"
#include "platform/desktop_audio.h"
#include "platform/record.h"
#include "platform/system.h"
#include "platform/video.h"
#include "port/shell/port_game.h"
#include "src/adx.h"
#include "src/main_gc.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/sound_mgr.h"
#include "src/task.h"
#include "tests/support/resource_folder.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kFrameSamples = plat::kOutputRate / 60; // output samples per game frame
constexpr int kEffectFrame = 10;                      // the effect is requested before this frame
constexpr int kMusicFrame = 20;                       // the music is started before this frame
constexpr int kMusicDelay = 5;                        // frames the music layer waits before a start
constexpr int kFrames = 40;
constexpr uint32_t kEffectSamples = 4800; // a tenth of a second
constexpr int kBlock = 1024;              // the desktop device's block, in sample frames

// The stage bank "se_snd.mlt": cue sheet 5 holds cue 3, a tenth of a second at half scale; the
// bank's own table plays it as id 0x0000.
const SeParam kEffects[] = {{5, 3, 0, 0, 0, 0}};
const SeParamTable kEffectTable = {1, kEffects};

void ResourcesWrite(const ResourceFolder& res) {
    const plat::CueEntry cue{3, kEffectSamples, plat::kCueHasSamples};
    const std::vector<int16_t> effect(kEffectSamples, 16384);
    res.Put("MLT/se_snd/5.csb", plat::CueSheetImage(&cue, 1) + plat::PcmImage(effect.data(), effect.size()));
    // Two seconds of stereo music: silence on the left, half scale on the right.
    const uint32_t frames = 2 * plat::kOutputRate;
    std::vector<int16_t> music(2 * (size_t)frames);
    for (size_t i = 0; i < frames; ++i)
        music[2 * i + 1] = 16384;
    res.Put("ADX/title.adx", plat::StreamHeaderImage({(uint32_t)plat::kOutputRate, 2, frames}) +
                                 plat::PcmImage(music.data(), music.size()));
}

// The port's sound step and the game's start-up, as the program runs them on a window.
void SoundStart() {
    plat::VideoModeSet(plat::VideoMode::Window);
    StreamPlayerTable::Instance()->Init(0, 0);
    PortGame.modeInit();
}

void SoundEnd() {
    PortGame.shutdown();
    StreamPlayerTable::Instance()->Shutdown();
    plat::VideoModeSet(plat::VideoMode::Headless);
}

// One frame's sound work as the frame step does it (streams, then the effect table and the kit),
// then the tasks (the music layer's task among them).
void SoundFrame() {
    FrameSvc.streamUpdate();
    FrameSvc.seUpdate();
    TaskRunLevels();
}

// The requests: the stage bank, the music task; the effect (panned to the left) before
// kEffectFrame, the title music before kMusicFrame.
void Requests(int frame) {
    if (frame == 0) {
        SeBankLoad("se_snd.mlt", &kEffectTable);
        AdxTaskCreate();
    }
    if (frame == kEffectFrame) {
        EXPECT_GE(SeStart(0x0000, nullptr, 0, 0), 0);
        SeSetPan(nullptr, 0x0000, -128);
    }
    if (frame == kMusicFrame) {
        MusicSelect("title.adx");
        MusicStart();
    }
}

std::vector<float> FloatsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

long FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? (long)in.tellg() : 0;
}

// First sample frame at or after from whose channel is louder than a hundredth; -1 for none.
long FirstLoud(const std::vector<float>& s, size_t channel, long from = 0) {
    const long frames = (long)(s.size() / plat::kOutputChannels);
    for (long f = from; f < frames; ++f)
        if (std::fabs(s[(size_t)f * plat::kOutputChannels + channel]) > 0.01f) return f;
    return -1;
}

class DesktopSound : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::AudioHeadlessReset();
        plat::RecordClear();
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        plat::AudioHeadlessReset();
    }
    TempFolder out;
};

TEST_F(DesktopSound, GameEffectAndMusicReachTheDeviceAtTheirFrames) {
    const std::string file = out / "sound.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY"); // the device takes a block's time per block, as a sound card
    if (plat::SoundOutput* probe = plat::DesktopSoundOutputCreate()) {
        delete probe;
    } else {
        GTEST_SKIP() << "the build or the machine has no SDL audio";
    }
    ResourceFolder res;
    ResourcesWrite(res);
    plat::RecordClear();
    SoundStart();
    ASSERT_EQ(plat::RecordedWith("audio.output_device desktop").size(), 1u);
    ASSERT_TRUE(SoundManagerPtr && SoundManagerPtr->output);
    plat::SoundOutput* output = SoundManagerPtr->output;
    // Where the output's own samples begin in the file (the device wrote silence before it ran).
    const uint64_t mixedAtStart = output->FramesMixed();
    const long fileAtStart = FileBytes(file) / (long)(sizeof(float) * plat::kOutputChannels);

    // Each frame runs once the device has taken the samples of the frames before it. Where in
    // the file each frame's work fell is measured (the place in the file of the samples mixed
    // when the frame began and when its sound work was done), so a frame that comes late on a
    // busy machine moves its expectation with it.
    long begun[kFrames], done[kFrames];
    auto place = [&] { return fileAtStart + (long)(output->FramesMixed() - mixedAtStart); };
    for (int frame = 0; frame < kFrames; ++frame) {
        begun[frame] = place();
        Requests(frame);
        SoundFrame();
        done[frame] = place();
        const uint64_t due = mixedAtStart + (uint64_t)(frame + 1) * kFrameSamples;
        for (int wait = 0; wait < 5000 && output->FramesMixed() < due; ++wait)
            plat::SleepMs(1);
        ASSERT_GE(output->FramesMixed(), due) << "the device stopped taking samples";
    }
    SoundEnd();

    const std::vector<float> s = FloatsOf(file);
    const long effect = FirstLoud(s, 0), music = FirstLoud(s, 1);
    ASSERT_GE(effect, 0) << "no effect in the file";
    ASSERT_GE(music, 0) << "no music in the file";
    // The effect sounds from its frame on (within a block or two); nothing sounds before it.
    EXPECT_GE(effect, begun[kEffectFrame] - 2 * kBlock);
    EXPECT_LE(effect, done[kEffectFrame] + 2 * kBlock);
    EXPECT_EQ(FirstLoud(s, 1), music);
    EXPECT_LT(effect, music);
    // The music starts its layer's delay after the request.
    const int musicFrame = kMusicFrame + kMusicDelay;
    EXPECT_GE(music, begun[musicFrame] - 2 * kBlock);
    EXPECT_LE(music, done[musicFrame] + 2 * kBlock);

    // The effect: a tenth of a second on the left at the table's volume 0 (0.65 of the cue),
    // nothing on the right; the music: its right channel at the layer's amplitude 0.65, sent as
    // whole decibels (-3 dB), its silent left channel stays silent.
    const float effectLevel = 0.5f * 0.65f;
    const float musicLevel = 0.5f * std::pow(10.0f, -30.0f / 200.0f);
    long effectOff = 0, musicOff = 0, leaks = 0;
    const long frames = (long)(s.size() / plat::kOutputChannels);
    for (long f = effect; f < frames && f < music + 8 * kBlock; ++f) {
        const float* x = &s[(size_t)f * plat::kOutputChannels];
        if (f < effect + (long)kEffectSamples && std::fabs(x[0] - effectLevel) > 0.002f) ++effectOff;
        if (f >= effect + (long)kEffectSamples && x[0] != 0.0f) ++effectOff;
        if (f >= music && std::fabs(x[1] - musicLevel) > 0.002f) ++musicOff;
        for (int c = 2; c < plat::kOutputChannels; ++c)
            leaks += x[c] != 0.0f;
    }
    EXPECT_EQ(effectOff, 0);
    EXPECT_EQ(musicOff, 0);
    EXPECT_EQ(leaks, 0);
}

TEST_F(DesktopSound, WithoutAnAudioDeviceTheSoundRunsHeadless) {
    // Whether SDL audio is in the build at all (its dummy driver always opens).
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SoundOutput* probe = plat::DesktopSoundOutputCreate();
    const size_t expectedLines = probe ? 1 : 0;
    delete probe;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    plat::RecordClear();
    ResourceFolder res;
    ResourcesWrite(res);
    testing::internal::CaptureStderr();
    SoundStart();
    const std::string log = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = log.find("no desktop audio"); at != std::string::npos;
         at = log.find("no desktop audio", at + 1))
        ++lines;
    EXPECT_EQ(lines, expectedLines) << log;
    EXPECT_TRUE(plat::RecordedWith("audio.output_device desktop").empty());
    ASSERT_EQ(plat::RecordedWith("audio.output_device").size(), 1u);
    ASSERT_TRUE(SoundManagerPtr && SoundManagerPtr->output);
    EXPECT_EQ(SoundManagerPtr->output->Kind(), plat::OutputKind::Device);
    EXPECT_TRUE(SoundManagerPtr->output->Running());

    for (int frame = 0; frame < kMusicFrame + kMusicDelay + 2; ++frame) {
        Requests(frame);
        SoundFrame();
    }
    // The same requests reached the headless kits: the effect's player and the music stream play.
    plat::CuePlayerInfo effect{};
    ASSERT_TRUE(plat::CueKitInstance().PlayerInfo(SoundManagerPtr->player[0], &effect));
    EXPECT_EQ(effect.starts, 1u);
    EXPECT_EQ(effect.cue, 3);
    StreamPlayer* music = StreamPlayerTable::Instance()->players[0];
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetStatus(), 4); // playing
    SoundEnd();
}

} // namespace
