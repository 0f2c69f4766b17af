// The headless kits' sound on the output's clock: the cue renderer decodes the samples stored in
// a cue sheet with its players' volume, pan and pitch, loops and ends; the stream kit mixes file,
// archive and memory streams into every output block while its device is open, with their
// volume, pans and sides, silence past the stored samples, pause and loop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_headless.h"
#include "platform/system.h"
#include "tests/platform/cue_test_kit.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kChannels = plat::kOutputChannels;
constexpr float kCentre = 0.70710678f; // each side's gain at the centre

struct AudioMixTest : ::testing::Test {
    void SetUp() override { plat::AudioHeadlessReset(); }
    void TearDown() override { plat::AudioHeadlessReset(); }
};

// One channel of every frame of a block.
std::vector<float> Side(const std::vector<float>& block, int side) {
    std::vector<float> out;
    for (size_t f = 0; f < block.size() / kChannels; ++f)
        out.push_back(block[f * kChannels + (size_t)side]);
    return out;
}

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " frame " << i;
}

TEST_F(AudioMixTest, CueRendererPlaysStoredSamplesWithVolumePanAndPitch) {
    plat::HeadlessCueKit& kit = plat::HeadlessCueKitGet();
    std::vector<char> area(64);
    cuetest::CueScene scene;
    ASSERT_TRUE(cuetest::CueSceneStart(kit, area, &scene));
    const auto [heap, renderer, object, sheet] = scene;
    // Cue 1: four samples at half scale. Cue 2: a looping ramp. Cue 4: no stored samples.
    const plat::CueEntry cues[] = {
        {1, 4, plat::kCueHasSamples}, {4, 4, 0}, {2, 4, plat::kCueHasSamples | plat::kCueLoops}};
    const int16_t half[] = {16384, 16384, 16384, 16384}, ramp[] = {0, 8192, 16384, 24576};
    const std::string image =
        plat::CueSheetImage(cues, 3) + plat::PcmImage(half, 4) + plat::PcmImage(ramp, 4);
    // Stored samples that run past the image are refused.
    EXPECT_FALSE(kit.SheetLoad(sheet, image.data(), image.size() - 1));
    ASSERT_TRUE(kit.SheetLoad(sheet, image.data(), image.size()));
    ASSERT_TRUE(kit.SoundObjectAttach(object, sheet));
    plat::CueObject player = kit.PlayerCreate(object);

    const float h = 0.5f;
    struct Case {
        const char* what;
        int32_t cue;
        float volume, angle, distance, cents;
        std::vector<float> left, right; // six frames
    } cases[] = {
        {"centre",
         1,
         1.0f,
         0,
         0,
         0,
         {h * kCentre, h * kCentre, h * kCentre, h * kCentre, 0, 0},
         {h * kCentre, h * kCentre, h * kCentre, h * kCentre, 0, 0}},
        {"left, twice as loud", 1, 2.0f, -90, 1, 0, {1, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"right", 1, 1.0f, 90, 1, 0, {0, 0, 0, 0, 0, 0}, {h, h, h, h, 0, 0}},
        {"looping an octave up",
         2,
         1.0f,
         0,
         0,
         1200,
         {0, h * kCentre, 0, h * kCentre, 0, h * kCentre},
         {0, h * kCentre, 0, h * kCentre, 0, h * kCentre}},
        {"an octave down, between samples",
         2,
         1.0f,
         0,
         0,
         -1200,
         {0, 0.125f * kCentre, 0.25f * kCentre, 0.375f * kCentre, h * kCentre, 0.625f * kCentre},
         {0, 0.125f * kCentre, 0.25f * kCentre, 0.375f * kCentre, h * kCentre, 0.625f * kCentre}},
        {"nothing stored", 4, 1.0f, 0, 0, 0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        kit.PlayerVolumeSet(player, c.volume);
        kit.PlayerPanAngleSet(player, 0, c.angle);
        kit.PlayerPanDistanceSet(player, 0, c.distance);
        kit.PlayerPitchSet(player, c.cents);
        kit.PlayerUpdate(player);
        kit.PlayerCueSet(player, sheet, c.cue);
        kit.PlayerStart(player);
        std::vector<float> block(6 * kChannels, 9.0f); // the renderer overwrites the block
        kit.RendererRender(renderer, block.data(), 6, kChannels);
        ExpectNear(Side(block, 0), c.left, c.what);
        ExpectNear(Side(block, 1), c.right, c.what);
        for (size_t i = 0; i < block.size(); ++i) {
            if (i % kChannels >= 2) {
                EXPECT_EQ(block[i], 0.0f) << c.what;
            }
        }
    }

    // A paused player holds its place; a stopped one is silent.
    kit.PlayerPitchSet(player, 0);
    kit.PlayerUpdate(player);
    kit.PlayerCueSet(player, sheet, 2);
    kit.PlayerStart(player);
    std::vector<float> block(2 * kChannels);
    kit.RendererRender(renderer, block.data(), 2, kChannels);
    kit.PlayerPause(player, true);
    kit.RendererRender(renderer, block.data(), 2, kChannels);
    EXPECT_EQ(block[0], 0.0f);
    kit.PlayerPause(player, false);
    kit.RendererRender(renderer, block.data(), 1, kChannels);
    EXPECT_NEAR(block[0], h * kCentre, 1e-4f); // the third sample
    kit.PlayerStop(player);
    kit.RendererRender(renderer, block.data(), 1, kChannels);
    EXPECT_EQ(block[0], 0.0f);
    // The samples stay with a player that plays while its sheet is reset.
    kit.PlayerStart(player);
    kit.SheetReset(sheet);
    kit.RendererRender(renderer, block.data(), 2, kChannels);
    EXPECT_NEAR(block[kChannels], 0.25f * kCentre, 1e-4f);
}

TEST_F(AudioMixTest, StreamsAreMixedIntoTheOutputWhileTheDeviceIsOpen) {
    TempFolder dir;
    // Stereo at 48 kHz: a ramp on the left, half scale on the right; eight frames stored of ten.
    std::vector<int16_t> stereo;
    for (int i = 0; i < 8; ++i) {
        stereo.push_back((int16_t)(i * 1024));
        stereo.push_back(16384);
    }
    const std::string file = dir.Write("song.adx", plat::StreamHeaderImage({48000, 2, 10}) +
                                                       plat::PcmImage(stereo.data(), stereo.size()));
    // Mono at 24 kHz (half the output's rate), four frames.
    const int16_t monoSamples[] = {0, 16384, 16384, 0};
    const std::string mono = plat::StreamHeaderImage({24000, 1, 4}) + plat::PcmImage(monoSamples, 4);
    const std::string clips[] = {mono};
    const std::string archive = dir.Write("voices.afs", plat::StreamArchiveImage(clips, 1));

    plat::HeadlessStreamKit& kit = plat::HeadlessStreamKitGet();
    ASSERT_TRUE(kit.DeviceOpen(1));
    ASSERT_TRUE(kit.Setup(".\\"));
    ASSERT_TRUE(kit.PartitionLoad(30, archive.c_str()));
    char work[64];
    plat::StreamHandle song = kit.Create(2, work, sizeof work);
    plat::StreamHandle voice = kit.Create(1, work, sizeof work);
    auto mix = [](int frames) {
        std::vector<float> block((size_t)frames * kChannels, 0.0f);
        plat::SoundOutputMixInRun(block.data(), frames, kChannels);
        return block;
    };

    // The song at -6 dB: its sides as stored, silence past the stored frames, then its end.
    // Nothing sounds before the kit's server has read the header.
    kit.StartFile(song, file.c_str(), false);
    ExpectNear(Side(mix(2), 1), {0, 0}, "song before its header is read");
    kit.VolumeSet(song, -60);
    kit.ServerStep();
    const float g = std::pow(10.0f, -0.3f);
    std::vector<float> left, right;
    for (int i = 0; i < 12; ++i) {
        left.push_back(i < 8 ? i * 1024 / 32768.0f * g : 0.0f);
        right.push_back(i < 8 ? 0.5f * g : 0.0f);
    }
    std::vector<float> block = mix(12);
    ExpectNear(Side(block, 0), left, "song left");
    ExpectNear(Side(block, 1), right, "song right");
    ExpectNear(Side(mix(2), 1), {0, 0}, "after the song");
    EXPECT_EQ(kit.State(song), plat::StreamState::Playing); // its virtual clock has not moved on

    // A voice clip from the archive panned fully left, at half the output's rate (interpolated);
    // paused, it holds its place.
    kit.StartArchived(voice, 30, 0);
    kit.ChannelPanSet(voice, 0, -15);
    kit.ServerStep();
    ExpectNear(Side(mix(3), 0), {0, 0.25f, 0.5f}, "voice");
    kit.Pause(voice, true);
    ExpectNear(Side(mix(2), 0), {0, 0}, "paused voice");
    kit.Pause(voice, false);
    block = mix(6);
    ExpectNear(Side(block, 0), {0.5f, 0.5f, 0.25f, 0, 0, 0}, "voice resumed");
    ExpectNear(Side(block, 1), {0, 0, 0, 0, 0, 0}, "voice right");

    // The song from memory sent to one output channel: both sides mixed, in the centre.
    kit.Stop(voice);
    const std::string image =
        plat::StreamHeaderImage({48000, 2, 10}) + plat::PcmImage(stereo.data(), stereo.size());
    kit.StartMemory(song, image.data(), image.size());
    kit.OutputChannelsSet(song, 1);
    kit.ServerStep();
    const float both = (1024 / 32768.0f + 0.5f) / 2 * kCentre * g;
    block = mix(2);
    ExpectNear(Side(block, 0), {0.25f * kCentre * g, both}, "memory song");
    ExpectNear(Side(block, 1), {0.25f * kCentre * g, both}, "memory song right");

    // A looping song starts over after its ten frames; stopped, it is silent.
    kit.OutputChannelsSet(song, 2);
    kit.StartFile(song, file.c_str(), true);
    kit.ServerStep();
    block = mix(12);
    EXPECT_NEAR(block[10 * kChannels + 1], 0.5f * g, 1e-4f);
    EXPECT_NEAR(block[11 * kChannels], 1024 / 32768.0f * g, 1e-4f);
    kit.Stop(song);
    ExpectNear(Side(mix(2), 1), {0, 0}, "stopped song");

    // With the device closed nothing is added.
    kit.StartFile(song, file.c_str(), true);
    kit.ServerStep();
    kit.DeviceClose();
    ExpectNear(Side(mix(2), 1), {0, 0}, "device closed");
    kit.Shutdown();
}

} // namespace
