// The headless audio platform: sound output threads and their lock, the stand-in formats, the
// stream kit's archives and clamps, and the cue-sheet kit.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/audio.h"
#include "platform/audio_headless.h"
#include "platform/record.h"
#include "platform/system.h"
#include "tests/platform/cue_test_kit.h"
#include "tests/support/temp_folder.h"

namespace {

// Atomic because the output's thread counts while the test's thread reads.
struct Counter {
    std::atomic<int> calls{0};
    std::atomic<int> badShape{0};
};

// The call is counted last, after the block is filled, so a count seen by the test's thread stands
// for a whole block.
void CountingSource(void* user, float* samples, int frames, int channels) {
    Counter* c = (Counter*)user;
    if (frames != plat::kOutputBlockFrames || channels != plat::kOutputChannels) ++c->badShape;
    for (int i = 0; i < frames * channels; ++i)
        samples[i] = 0.25f;
    ++c->calls;
}

struct AudioKitsTest : ::testing::Test {
    // Tests leave state behind, such as a device made unavailable or a renderer not destroyed, so
    // the audio platform is reset both before and after each one.
    void SetUp() override {
        plat::AudioHeadlessReset();
        plat::HeadlessReset();
    }
    void TearDown() override { plat::AudioHeadlessReset(); }
};

TEST_F(AudioKitsTest, OutputsStartAndStopCleanly) {
    struct Case {
        bool device;
        const char* thread;
        int firstBlocks; // blocks mixed before the first 10 ms pass
    } cases[] = {{true, "thread.start SoundOutput", plat::kOutputQueueDepth},
                 {false, "thread.start SoundMixTimer", 0}};
    for (const Case& c : cases) {
        // A fresh record for each kind of output: the single thread start expected below then also
        // shows that the second Start made no second thread.
        plat::RecordClear();
        plat::SoundOutput* out = c.device ? plat::SoundOutputCreateDevice() : plat::SoundOutputCreateTimer();
        ASSERT_NE(out, nullptr);
        Counter counter;
        out->SourceSet(CountingSource, &counter);
        EXPECT_FALSE(out->Running());
        ASSERT_TRUE(out->Start());
        EXPECT_TRUE(out->Start()); // already running
        EXPECT_EQ(plat::RecordedWith(c.thread).size(), 1u);
        // Waits for two blocks beyond the ones mixed at once, for at most 200 * 5 ms = 1 s, so a
        // slow machine passes and a dead thread still ends the loop.
        for (int i = 0; i < 200 && counter.calls.load() < c.firstBlocks + 2; ++i)
            plat::SleepMs(5);
        EXPECT_GE(counter.calls.load(), c.firstBlocks + 2);
        out->Execute();
        out->Execute();
        EXPECT_EQ(out->Executes(), 2u);
        out->SourceSet(nullptr, nullptr); // takes the lock: no block of the source is being mixed after
        int calls = counter.calls.load();
        plat::SleepMs(30);
        EXPECT_EQ(counter.calls.load(), calls);
        // A lower bound only: the output runs on after its source is taken away and may count more
        // frames than the source filled.
        EXPECT_GE(out->FramesMixed(), (uint64_t)calls * plat::kOutputBlockFrames);
        out->Stop();
        EXPECT_FALSE(out->Running());
        out->Stop(); // again: nothing
        EXPECT_EQ(counter.badShape.load(), 0);
        // The output goes before the counter that its source pointed to leaves scope.
        plat::SoundOutputDestroy(out);
    }
    plat::SoundOutputDestroy(nullptr);
}

TEST_F(AudioKitsTest, DeviceOutputCanBeUnavailable) {
    plat::SoundOutputDeviceAvailableSet(false);
    EXPECT_EQ(plat::SoundOutputCreateDevice(), nullptr);
    // The timer output needs no device, so it is still there to fall back on.
    plat::SoundOutput* timer = plat::SoundOutputCreateTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Kind(), plat::OutputKind::Timer);
    plat::SoundOutputDestroy(timer); // never started
}

TEST_F(AudioKitsTest, HeadersAreCheckedFieldByField) {
    // Fields are rate, channels and frames. Each refused row spoils one thing in a good header:
    // its length, its magic or a single field. Zero frames is accepted, an empty stream being
    // valid, while 0x80000000 no longer fits a signed 32-bit count.
    std::string good = plat::StreamHeaderImage({48000, 2, 1000});
    struct Case {
        std::string image;
        bool ok;
    } streams[] = {
        {good, true},
        {good.substr(0, 15), false},
        {"ZSTX" + good.substr(4), false},
        {plat::StreamHeaderImage({0, 2, 1}), false},
        {plat::StreamHeaderImage({192001, 2, 1}), false},
        {plat::StreamHeaderImage({48000, 0, 1}), false},
        {plat::StreamHeaderImage({48000, 9, 1}), false},
        {plat::StreamHeaderImage({48000, 1, 0x80000000u}), false},
        {plat::StreamHeaderImage({48000, 1, 0}), true},
    };
    for (const Case& c : streams)
        EXPECT_EQ(plat::StreamHeaderParse(c.image.data(), c.image.size(), nullptr), c.ok);
    // A null image is refused even when the size given with it is not zero.
    EXPECT_FALSE(plat::StreamHeaderParse(nullptr, 16, nullptr));

    // Same scheme as for streams, except that a zero in the third field is refused here: a movie
    // may not be empty. The last field is tried both below and above its range.
    Case movies[] = {
        {plat::MovieHeaderImage({640, 480, 100, 29970}), true},
        {plat::MovieHeaderImage({640, 480, 100, 29970}).substr(0, 19), false},
        {plat::MovieHeaderImage({0, 480, 100, 29970}), false},
        {plat::MovieHeaderImage({640, 4097, 100, 29970}), false},
        {plat::MovieHeaderImage({640, 480, 0, 29970}), false},
        {plat::MovieHeaderImage({640, 480, 100, 999}), false},
        {plat::MovieHeaderImage({640, 480, 100, 240001}), false},
    };
    for (const Case& c : movies)
        EXPECT_EQ(plat::MovieHeaderParse(c.image.data(), c.image.size(), nullptr), c.ok);
}

// A handle given a header buffer finds each started stream's header there; a buffer too small
// for a header is left alone.
TEST_F(AudioKitsTest, AStartedStreamsHeaderIsDecodedIntoTheHandlesHeaderBuffer) {
    plat::HeadlessStreamKit& kit = plat::HeadlessStreamKitGet();
    ASSERT_TRUE(kit.DeviceOpen(1));
    ASSERT_TRUE(kit.Setup(".\\"));
    const std::string stream = plat::StreamHeaderImage({24000, 1, 240});
    char work[64] = {};
    for (const size_t size : {sizeof(char[32]), sizeof(char[8])}) {
        // The array is 32 bytes in both rounds and only the size told to the kit shrinks, so the
        // comparison below can read a whole header from it either way. The zero fill shows whether
        // anything was written.
        char header[32] = {};
        const plat::StreamHandle h = kit.Create(1, work, sizeof work);
        ASSERT_NE(h, 0u);
        kit.HeaderBufferSet(h, header, size);
        plat::StreamInfo info{};
        ASSERT_TRUE(kit.Info(h, &info));
        EXPECT_EQ(info.headerSize, size);
        kit.StartMemory(h, stream.data(), stream.size());
        // Compares two truths: the header was copied exactly when the buffer has room for it. No
        // ServerStep comes before this, so the copy must be there once StartMemory returns.
        EXPECT_EQ(std::string(header, plat::kStreamHeaderBytes) == stream.substr(0, plat::kStreamHeaderBytes),
                  size >= plat::kStreamHeaderBytes)
            << size;
        kit.Destroy(h);
    }
}

TEST_F(AudioKitsTest, ArchivedStreamsAndTheirFaults) {
    TempFolder dir;
    std::string clips[] = {plat::StreamHeaderImage({6000, 1, 600}), std::string("junk")};
    std::string archive = dir.Write("voices.afs", plat::StreamArchiveImage(clips, 2));
    // The last entry is the four bytes "junk"; losing two of them must fail the whole archive,
    // although the first entry is still complete.
    std::string outside = plat::StreamArchiveImage(clips, 2);
    outside.resize(outside.size() - 2); // the last entry runs past the end
    std::string cut = dir.Write("cut.afs", outside);
    // The word after the magic is 0x7FFFFFFF in little-endian order and the file ends there, so
    // the load has to check it against the file's size.
    std::string huge = dir.Write("huge.afs", std::string("ZAFS\xff\xff\xff\x7f", 8));

    plat::HeadlessStreamKit& kit = plat::HeadlessStreamKitGet();
    ASSERT_TRUE(kit.DeviceOpen(1));
    ASSERT_TRUE(kit.Setup(".\\"));
    struct Case {
        int32_t partition;
        std::string path;
        plat::PartitionState state;
    } loads[] = {{30, archive, plat::PartitionState::Loaded},
                 {31, cut, plat::PartitionState::Failed},
                 {32, huge, plat::PartitionState::Failed},
                 {33, dir / "none.afs", plat::PartitionState::Failed}};
    for (const Case& c : loads) {
        // The capture starts anew for each load: a failed one must leave a debug message, a good
        // one none.
        plat::DebugCaptureStart();
        EXPECT_EQ(kit.PartitionLoad(c.partition, c.path.c_str()), c.state == plat::PartitionState::Loaded);
        EXPECT_EQ(kit.PartitionStatus(c.partition), c.state);
        EXPECT_EQ(plat::DebugCaptureTake().empty(), c.state == plat::PartitionState::Loaded) << c.path;
    }
    // The archive is good, so it is the partition number 64 that is refused. A partition never
    // loaded reports None, which differs from Failed.
    EXPECT_FALSE(kit.PartitionLoad(64, archive.c_str()));
    EXPECT_EQ(kit.PartitionStatus(5), plat::PartitionState::None);

    char work[64];
    plat::StreamHandle h = kit.Create(1, work, sizeof work);
    ASSERT_NE(h, 0u);
    struct Start {
        int32_t partition, index;
        plat::StreamState state;
    } starts[] = {{30, 0, plat::StreamState::Playing},
                  {30, 1, plat::StreamState::Error}, // not a stream
                  {30, 2, plat::StreamState::Error}, // no such entry
                  {30, -1, plat::StreamState::Error},
                  {31, 0, plat::StreamState::Error}}; // archive not loaded
    // One handle serves all the starts, so each must replace the state left by the one before. The
    // state is read after a server step.
    for (const Start& s : starts) {
        kit.StartArchived(h, s.partition, s.index);
        kit.ServerStep();
        EXPECT_EQ(kit.State(h), s.state) << s.partition << " " << s.index;
    }
    // Starting again after the errors above shows that Error does not stick to the handle. The
    // clip is 600 frames at 6000 Hz, 0.1 s, so the final Time of 10 counts hundredths of a second.
    kit.StartArchived(h, 30, 0);
    for (int i = 0; i < 11; ++i)
        kit.ServerStep(); // 0.1 s after the first step
    EXPECT_EQ(kit.State(h), plat::StreamState::PlaybackEnded);
    EXPECT_EQ(kit.Time(h), 10);

    // Values out of range are kept within their ranges.
    kit.VolumeSet(h, 50);
    // -40 is kept at -15, the far left. The pan for channel 7 must change nothing, as the handle
    // was created for one channel.
    kit.ChannelPanSet(h, 0, -40);
    kit.ChannelPanSet(h, 7, 3); // no such channel
    kit.PanXZSet(h, 500, -500);
    plat::StreamInfo info;
    ASSERT_TRUE(kit.Info(h, &info));
    EXPECT_EQ(info.volume, 0);
    EXPECT_EQ(info.channelPan[0], -15);
    EXPECT_EQ(info.panX, 128);
    EXPECT_EQ(info.panZ, -128);
    // The lower end of the volume range; 50 above ended at 0, the upper end.
    kit.VolumeSet(h, -5000);
    ASSERT_TRUE(kit.Info(h, &info));
    EXPECT_EQ(info.volume, -960);
    // A stream needs a work area: null gives handle 0 whatever the size. After Shutdown even good
    // arguments give 0.
    EXPECT_EQ(kit.Create(2, nullptr, 100), 0u);
    kit.Shutdown();
    EXPECT_EQ(kit.Create(2, work, sizeof work), 0u);
}

TEST_F(AudioKitsTest, CuePlayersPlayTheirCuesAndKeepWhatTheyWereGiven) {
    plat::HeadlessCueKit& kit = plat::HeadlessCueKitGet();
    std::vector<char> area(4096);
    cuetest::CueScene scene;
    ASSERT_TRUE(cuetest::CueSceneStart(kit, area, &scene));
    const auto [heap, renderer, object, sheet] = scene;
    ASSERT_NE(object, 0u);
    // Cue 7 lasts 1600 samples and ends; cue 9 has 800 and loops. Neither has stored samples, so
    // the image ends after the entries.
    plat::CueEntry cues[] = {{7, 1600, 0}, {9, 800, 1}};
    std::string image = plat::CueSheetImage(cues, 2);
    struct Load {
        std::string image;
        // The length 4 is passed because the literal holds zero bytes, at which a plain string
        // conversion would stop. An empty sheet loads, and the full image comes last so that it
        // replaces the empty one and leaves two cues for the rest of the test.
        bool ok;
    } loads[] = {{image.substr(0, image.size() - 1), false},
                 {"ZCUE" + std::string("\x01\x01\0\0", 4), false},
                 {plat::CueSheetImage(nullptr, 0), true},
                 {image, true}};
    for (const Load& l : loads)
        EXPECT_EQ(kit.SheetLoad(sheet, l.image.data(), l.image.size()), l.ok);
    EXPECT_EQ(kit.SheetCueCount(sheet), 2);
    plat::CueObject player = kit.PlayerCreate(object);
    plat::CueObject looper = kit.PlayerCreate(object);

    kit.PlayerCueSet(player, sheet, 7);
    kit.PlayerStart(player);
    EXPECT_EQ(kit.PlayerStatus(player), plat::CuePlayerStatus::Error); // the sheet is not attached
    ASSERT_TRUE(kit.SoundObjectAttach(object, sheet));
    // The cue is not set again: the player kept it through the failed start.
    kit.PlayerStart(player);
    kit.PlayerCueSet(looper, sheet, 9);
    kit.PlayerStart(looper);
    EXPECT_EQ(kit.SoundObjectStatus(object), 1);
    kit.ServerStep(); // both start playing
    // Each step after the first plays 800 samples, so the player's 1600 are used up after two. The
    // looper's 800 ran out after one, and it plays on only because it loops.
    kit.ServerStep();
    kit.ServerStep();
    EXPECT_EQ(kit.PlayerStatus(player), plat::CuePlayerStatus::Ended); // 1600 samples: two frames
    EXPECT_EQ(kit.PlayerStatus(looper), plat::CuePlayerStatus::Playing);
    // Only the looper is still playing here; stopping it takes the object's status from 1 to 0.
    kit.SoundObjectStopAll(object);
    EXPECT_EQ(kit.SoundObjectStatus(object), 0);

    // Volume, angle and distance are set beyond their ranges and come back as 4, -180 and 1 after
    // the update; the send level of 0.5 is in range and stays.
    kit.PlayerVolumeSet(player, 9.0f);
    kit.PlayerPanAngleSet(player, 0, -400.0f);
    kit.PlayerPanDistanceSet(player, 0, 2.0f);
    kit.PlayerSendLevelSet(player, 0, 0.5f, 1.0f);
    plat::CuePlayerInfo info;
    ASSERT_TRUE(kit.PlayerInfo(player, &info));
    EXPECT_EQ(info.volume, 1.0f); // not applied before the update
    kit.PlayerUpdate(player);
    ASSERT_TRUE(kit.PlayerInfo(player, &info));
    EXPECT_EQ(info.volume, 4.0f);
    EXPECT_EQ(info.panAngle[0], -180.0f);
    EXPECT_EQ(info.panDistance[0], 1.0f);
    EXPECT_EQ(info.sendLevel[0], 0.5f);
    // The start that failed for want of an attached sheet counts too.
    EXPECT_EQ(info.starts, 2u);

    float block[8 * 6];
    kit.RendererRender(renderer, block, 8, 6);
    // Frames are counted, not samples: 8, where the block holds 8 * 6 = 48 values.
    EXPECT_EQ(kit.framesRendered, 8u);
    kit.SoundObjectDetach(object, sheet);
    kit.SheetReset(sheet);
    // The player still names cue 7, but with its sheet detached and emptied the start must end in
    // Error.
    kit.PlayerStart(player);
    EXPECT_EQ(kit.PlayerStatus(player), plat::CuePlayerStatus::Error);
    // Users go before what they use: players, sheet, sound object, renderer, heap, then the
    // library. A count of zero shows that no object was left over.
    for (plat::CueObject o : {player, looper})
        kit.PlayerDestroy(o);
    kit.SheetDestroy(sheet);
    kit.SoundObjectDestroy(object);
    kit.RendererDestroy(renderer);
    kit.HeapDestroy(heap);
    kit.HeapLibraryEnd();
    EXPECT_EQ(kit.ObjectCount(), 0u);
}

// The output's thread may mix a voice right after its start, before the frame's update: the voice
// starts with the pan and volume set on its player so far, not with the last voice's.
TEST_F(AudioKitsTest, AStartedVoiceSoundsWithThePendingParameters) {
    plat::HeadlessCueKit& kit = plat::HeadlessCueKitGet();
    std::vector<char> area(4096);
    cuetest::CueScene scene;
    ASSERT_TRUE(cuetest::CueSceneStart(kit, area, &scene));
    const auto [heap, renderer, object, sheet] = scene;
    const plat::CueEntry cue{3, 64, plat::kCueHasSamples};
    const std::vector<int16_t> pcm(64, 16384);
    // The samples follow the sheet's entries, 64 of them to match the cue's length.
    const std::string image = plat::CueSheetImage(&cue, 1) + plat::PcmImage(pcm.data(), pcm.size());
    ASSERT_TRUE(kit.SheetLoad(sheet, image.data(), image.size()));
    ASSERT_TRUE(kit.SoundObjectAttach(object, sheet));
    plat::CueObject player = kit.PlayerCreate(object);
    kit.PlayerCueSet(player, sheet, 3);
    kit.PlayerPanAngleSet(player, 0, -90.0f); // hard left
    kit.PlayerPanDistanceSet(player, 0, 1.0f);
    kit.PlayerVolumeSet(player, 0.5f);
    kit.PlayerStart(player); // no update yet
    float block[4 * 2];
    // Rendering from the test's own thread, with no PlayerUpdate or ServerStep before it, stands
    // in for the output's thread getting there first. Expected on the left: 16384 / 32768 = 0.5,
    // times volume 0.5, gives 0.25.
    kit.RendererRender(renderer, block, 4, 2);
    EXPECT_NEAR(block[0], 0.25f, 0.01f); // half scale at half volume, all on the left
    EXPECT_EQ(block[1], 0.0f);
    kit.PlayerDestroy(player);
    kit.SoundObjectDetach(object, sheet);
    kit.SheetDestroy(sheet);
    kit.SoundObjectDestroy(object);
    kit.RendererDestroy(renderer);
    kit.HeapDestroy(heap);
    kit.HeapLibraryEnd();
}

TEST_F(AudioKitsTest, TheCueRendererFeedsAnOutput) {
    plat::HeadlessCueKit& kit = plat::HeadlessCueKitGet();
    std::vector<char> area(64);
    // Built by hand instead of with CueSceneStart: a renderer without sheet or player is enough,
    // since only rendered frames are counted.
    kit.HeapLibraryStart();
    plat::CueObject renderer = kit.RendererCreate(kit.HeapCreate(area.data(), area.size()));
    // The source gets the renderer through its user pointer, so this must outlive the output,
    // which is destroyed before the test ends.
    struct Feed {
        plat::CueObject renderer;
    } feed{renderer};
    plat::SoundOutput* out = plat::SoundOutputCreateDevice();
    ASSERT_NE(out, nullptr);
    out->SourceSet(
        [](void* user, float* samples, int frames, int channels) {
            // Renders through the general kit instance while the test reads the headless kit's
            // count, so both have to be the same kit.
            plat::CueKitInstance().RendererRender(((Feed*)user)->renderer, samples, frames, channels);
        },
        &feed);
    ASSERT_TRUE(out->Start());
    // Waits up to 1 s for four blocks to come through the output's thread.
    for (int i = 0; i < 200 && kit.framesRendered < 4u * plat::kOutputBlockFrames; ++i)
        plat::SleepMs(5);
    for (int i = 0; i < 20; ++i)
        kit.ServerStep(); // the main thread steps while the output mixes
    // Destroyed while still running, without a Stop first.
    plat::SoundOutputDestroy(out);
    EXPECT_GE(kit.framesRendered, 4u * plat::kOutputBlockFrames);
}

} // namespace
