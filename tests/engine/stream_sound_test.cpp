// Stream-sound system, stream players and the stream-player table over the headless stream kit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/movie_player.h"
#include "engine/stream_player_table.h"
#include "engine/stream_sound.h"
#include "platform/audio_headless.h"
#include "platform/record.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"

namespace {

// Exercises the stream-sound system, its players and the player table on a headless kit, where
// playback advances by Update calls instead of real time. Tests write small stream files, open
// them through adx and compare the player's own fields with what the kit received, read through
// Info. KitUsers counts the systems that share the kit, and the last one to shut down takes the
// kit down. It is a global, so a test that resets the kit must also zero it, and must initialize
// adx again before TearDown. StreamTableTest builds on this fixture but shuts adx down, leaving
// the kit to the table's own system.
struct StreamSoundTest : ::testing::Test {
    TempFolder dir;
    AdxSystem* adx = nullptr;

    void SetUp() override {
        plat::AudioHeadlessReset();
        plat::HeadlessReset();
        KitUsers = 0;
        MovieKitUsers = 0;
        adx = AdxSystemCreate();
        ASSERT_TRUE(adx->Initialize(plat::ProgramInstance(), 1));
    }
    void TearDown() override {
        adx->Shutdown();
        delete adx;
        plat::AudioHeadlessReset();
        KitUsers = 0;
    }
    plat::HeadlessStreamKit& Kit() { return plat::HeadlessStreamKitGet(); }
    // A stream of the given length in seconds at 6000 samples per second (100 per frame).
    std::string Stream(const std::string& name, uint32_t seconds, uint32_t rate = 6000) {
        // The length comes from the header, not from the 32 bytes behind it: one second at 6000 is
        // 6000 samples, or 60 updates of 100.
        return dir.Write(name, plat::StreamHeaderImage({rate, 2, rate * seconds}) + std::string(32, '\0'));
    }
    plat::StreamInfo Info(StreamPlayer* p) {
        plat::StreamInfo info{};
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; on failure the caller gets the zeroed info.
        EXPECT_TRUE(Kit().Info(p->handle, &info));
        return info;
    }
};

TEST_F(StreamSoundTest, VolumeGoesToTheKitInTenthsOfADecibel) {
    StreamPlayer* p = adx->CreatePlayer(Stream("v.zst", 1).c_str(), nullptr);
    ASSERT_NE(p, nullptr);
    // The tenths follow 200 x log10(volume): 0.5 gives -60.2, sent as -60, and 0.001 gives -600.
    // The floor is -960, so 1e-30 is sent as -960 although the player keeps the exact value.
    // Negative input and NaN are kept as 0.
    struct Case {
        float in;
        int32_t tenths;
        float kept;
    } cases[] = {{1.5f, 0, 1.0f},        {1.0f, 0, 1.0f},
                 {0.5f, -60, 0.5f},      {0.001f, -600, 0.001f},
                 {0.0f, -960, 0.0f},     {-2.0f, -960, 0.0f},
                 {1e-30f, -960, 1e-30f}, {std::numeric_limits<float>::quiet_NaN(), -960, 0.0f}};
    for (const Case& c : cases) {
        p->SetVolume(c.in);
        EXPECT_EQ(p->volumeDb, c.tenths) << c.in;
        EXPECT_EQ(Info(p).volume, c.tenths) << c.in;
        EXPECT_EQ(p->GetVolume(), c.kept) << c.in;
    }
}

TEST_F(StreamSoundTest, PanIsSentInFifteenthsAndKeptWithinOne) {
    StreamPlayer* p = adx->CreatePlayer(Stream("p.zst", 1).c_str(), nullptr);
    ASSERT_NE(p, nullptr);
    // The fraction is cut toward zero: 0.5 x 15 = 7.5 is sent as 7 and -0.1 x 15 = -1.5 as -1,
    // while GetPan still returns the uncut value. Infinity counts as 0 and is not clamped to 1.
    struct Case {
        float in;
        int32_t sent;
        float kept;
    } cases[] = {{1.2f, 15, 1.0f},  {-3.0f, -15, -1.0f}, {0.5f, 7, 0.5f},
                 {1.05f, 15, 1.0f}, {-0.1f, -1, -0.1f},  {std::numeric_limits<float>::infinity(), 0, 0.0f}};
    for (const Case& c : cases) {
        p->SetPan(c.in);
        EXPECT_EQ(Info(p).channelPan[0], c.sent) << c.in;
        EXPECT_EQ(p->GetPan(), c.kept) << c.in;
    }
}

TEST_F(StreamSoundTest, PositionalSourceAttenuatesAndPans) {
    StreamOpenSettings positional{1};
    StreamPlayer* p = adx->CreatePlayer(Stream("pos.zst", 1).c_str(), &positional);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Info(p).maxChannels, 1);
    EXPECT_EQ(p->workSize, kStreamWorkPositional);
    // Attenuation grows with distance by about 2.7 per unit, cut toward zero: 1 gives -2, 50 gives
    // -135 and 100 gives -271. Far away it stops at -1000000, while the volume sent to the kit
    // stops at -960.
    struct Case {
        float x, y, z;
        int32_t attenuation, volume, panX, panZ;
    } cases[] = {
        {0, 0, 100, -271, -271, 0, 100},        // straight ahead
        {0, 0, 0, -2, -2, 0, 0},                // at the listener: the minimum distance
        {0, 50, 0, -135, -135, 0, 50},          // straight above: w takes y
        {0, 0, 1.0e6f, -1000000, -960, 0, 128}, // far away: silent, pans kept in range
        {std::nanf(""), 0, 0, -2, -2, 0, 0},    // not a number counts as 0
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(p->SetPosition(c.x, c.y, c.z));
        plat::StreamInfo info = Info(p);
        EXPECT_EQ(p->attenuation, c.attenuation) << c.z;
        EXPECT_EQ(info.volume, c.volume) << c.z;
        EXPECT_EQ(info.panX, c.panX) << c.z;
        EXPECT_EQ(info.panZ, c.panZ) << c.z;
    }
    p->SetVolume(0.5f); // -60 plus the attenuation of the last position
    // The last row of the table left an attenuation of -2, so the kit gets -60 - 2 without a new
    // SetPosition.
    EXPECT_EQ(Info(p).volume, -62);

    StreamPlayer* plain = adx->CreatePlayer(Stream("plain.zst", 1).c_str(), nullptr);
    ASSERT_NE(plain, nullptr);
    // Opened without settings, this player refuses the positional calls and leaves its fields
    // alone: minDistance stays 1 and does not become 5.
    EXPECT_FALSE(plain->SetPosition(0, 0, 100));
    EXPECT_FALSE(plain->SetMinDistance(5));
    EXPECT_FALSE(plain->SetMaxDistance(5));
    EXPECT_FALSE(plain->SetRollOff(2));
    EXPECT_EQ(plain->minDistance, 1.0f);
    EXPECT_TRUE(p->SetRollOff(2.0f));
    EXPECT_TRUE(p->SetPosition(0, 0, 100));
    // Twice -271 would be -542; -543 shows that the fraction is cut after the roll-off factor is
    // applied.
    EXPECT_EQ(p->attenuation, -543);
}

TEST_F(StreamSoundTest, PitchIsSentInHundredthsOfTheKitsSteps) {
    StreamPlayer* p = adx->CreatePlayer(Stream("pitch.zst", 1).c_str(), nullptr);
    ASSERT_NE(p, nullptr);
    p->SetPitch(2.0f); // log10 2 x 4000 = 1204.1
    EXPECT_EQ(Info(p).pitchWhole, 12);
    EXPECT_EQ(Info(p).pitchFraction, 4);
    p->SetPitch(1.0f);
    EXPECT_EQ(Info(p).pitchWhole, 0);
    EXPECT_EQ(Info(p).pitchFraction, 0);
    // Half speed gives -1204, and both parts carry the sign: -12 whole and -4 fraction.
    p->SetPitch(0.5f);
    EXPECT_EQ(Info(p).pitchWhole, -12);
    EXPECT_EQ(Info(p).pitchFraction, -4);
    // A negative pitch has no logarithm, so the values sent for 0.5 must remain.
    p->SetPitch(-1.0f); // ignored
    EXPECT_EQ(Info(p).pitchWhole, -12);
}

TEST_F(StreamSoundTest, AStreamPlaysForItsLengthThenEnds) {
    StreamPlayer* p = adx->CreatePlayer(Stream("one.zst", 1).c_str(), nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetStatus(), STREAM_OPENED);
    EXPECT_EQ(p->GetDuration(), 1000.0f);
    // Start is a request: the status stays STARTING until the next update. That update consumes no
    // samples, so the 30 after it give exactly 3000 samples, or 500 ms.
    EXPECT_TRUE(p->Start(0));
    EXPECT_EQ(p->GetStatus(), STREAM_STARTING);
    adx->Update(); // the kit starts playing
    EXPECT_EQ(p->GetStatus(), STREAM_PLAYING);
    for (int i = 0; i < 30; ++i)
        adx->Update();
    EXPECT_EQ(Info(p).samplesConsumed, 3000u);
    EXPECT_EQ(p->GetTime(), 500.0f);

    p->Pause();
    EXPECT_EQ(p->GetStatus(), STREAM_PAUSED);
    for (int i = 0; i < 10; ++i)
        adx->Update();
    EXPECT_EQ(Info(p).samplesConsumed, 3000u); // no time passes while paused
    p->Pause();                                // only while starting or playing
    EXPECT_EQ(p->status, STREAM_PAUSED);
    p->Resume();
    EXPECT_EQ(p->status, STREAM_PLAYING);
    p->Resume();
    EXPECT_EQ(p->status, STREAM_PLAYING);

    // 30 + 29 frames make 5900 of 6000 samples, so the player is still playing; the next update
    // reaches the end.
    for (int i = 0; i < 29; ++i)
        adx->Update();
    EXPECT_EQ(p->GetStatus(), STREAM_PLAYING);
    adx->Update();
    EXPECT_EQ(p->GetStatus(), STREAM_ENDED);
    for (int i = 0; i < 5; ++i)
        adx->Update();
    EXPECT_EQ(p->GetTime(), 1000.0f); // never beyond the duration
    EXPECT_TRUE(adx->Owns(p));        // without the release bit it stays
    p->Stop();
    EXPECT_EQ(p->GetStatus(), STREAM_STOPPED);
}

TEST_F(StreamSoundTest, StartArgumentDecidesLoopingAndRelease) {
    // Bit 0 of the argument loops and bit 1 releases the player at its end. With 3 the loop wins,
    // because a looping stream reaches no end at which to release it.
    struct Case {
        int32_t argument;
        int32_t statusAtEnd;
        bool kept;
        bool looped;
    } cases[] = {{0, STREAM_ENDED, true, false},
                 {1, STREAM_PLAYING, true, true},
                 {2, STREAM_ENDED, false, false},
                 {3, STREAM_PLAYING, true, true}};
    for (const Case& c : cases) {
        StreamPlayer* p = adx->CreatePlayer(Stream("loop.zst", 1).c_str(), nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->Start(c.argument));
        for (int i = 0; i < 61; ++i)
            adx->Update(); // one frame to start, sixty to play
        EXPECT_EQ(adx->Owns(p), c.kept) << c.argument;
        // A released player has been deleted by now, so p must not be dereferenced; Owns above
        // merely looks the pointer up.
        if (!c.kept) continue;
        EXPECT_EQ(p->GetStatus(), c.statusAtEnd) << c.argument;
        for (int i = 0; i < 60; ++i)
            adx->Update();
        // After 121 updates a looping one-second stream has wrapped at least once, while one that
        // ended still counts no passes.
        EXPECT_EQ(Info(p).passes > 0, c.looped) << c.argument;
        EXPECT_EQ(p->GetStatus(), c.statusAtEnd) << c.argument;
        adx->ReleasePlayer(p);
        adx->Update();
        EXPECT_FALSE(adx->Owns(p));
    }
}

TEST_F(StreamSoundTest, AMemoryStreamLoopsThroughThePlayer) {
    std::string image = plat::StreamHeaderImage({6000, 1, 600}); // 0.1 s
    StreamPlayer* p = adx->CreatePlayerFromMemory(image.data(), (int32_t)image.size(), nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDuration(), 100.0f);
    ASSERT_TRUE(p->Start(STREAM_START_LOOP));
    // The 600 samples last 6 frames, so 40 updates cross the end several times; a status of ENDED
    // at any wrap would fail here.
    for (int i = 0; i < 40; ++i) {
        adx->Update();
        EXPECT_NE(p->GetStatus(), STREAM_ENDED);
    }
    EXPECT_EQ(Info(p).source, "memory");
}

TEST_F(StreamSoundTest, ReleaseOfAStrangerChangesNothing) {
    StreamPlayer* p = adx->CreateEmptyPlayer();
    ASSERT_NE(p, nullptr);
    StreamPlayer stranger;
    EXPECT_FALSE(adx->ReleasePlayer(&stranger));
    EXPECT_FALSE(adx->ReleasePlayer(nullptr));
    EXPECT_EQ(adx->players.size(), 1u);
    // The call marks the player and leaves the deletion to Update, so p is still valid on the next
    // line.
    EXPECT_TRUE(adx->ReleasePlayer(p));
    EXPECT_TRUE(adx->Owns(p)); // removed at the next update
    adx->Update();
    EXPECT_TRUE(adx->players.empty());
}

TEST_F(StreamSoundTest, BadStreamsAreRefusedWithALogLine) {
    // Every bad file breaks one thing: a header cut to 9 bytes, a rate of 0, 99 channels, or a
    // foreign magic.
    std::string truncated = dir.Write("short.zst", plat::StreamHeaderImage({6000, 2, 6000}).substr(0, 9));
    std::string absurdRate = dir.Write("rate.zst", plat::StreamHeaderImage({0, 2, 6000}));
    std::string absurdChannels = dir.Write("ch.zst", plat::StreamHeaderImage({6000, 99, 6000}));
    std::string wrongMagic = dir.Write("magic.zst", "RIFF" + std::string(12, '\x01'));
    struct Case {
        std::string path;
        const char* logged;
    } cases[] = {{dir / "missing.zst", "cannot be opened"},
                 {truncated, "not a stream file"},
                 {absurdRate, "not a stream file"},
                 {absurdChannels, "not a stream file"},
                 {wrongMagic, "not a stream file"}};
    for (const Case& c : cases) {
        plat::DebugCaptureStart();
        EXPECT_EQ(adx->CreatePlayer(c.path.c_str(), nullptr), nullptr) << c.path;
        EXPECT_NE(plat::DebugCaptureTake().find(c.logged), std::string::npos) << c.path;
    }
    EXPECT_EQ(adx->CreatePlayerFromMemory(nullptr, 100, nullptr), nullptr);
    // Four bytes leave no room for the rate, channel and sample fields, so the length must be
    // checked before the header is read.
    EXPECT_EQ(adx->CreatePlayerFromMemory("ZSTM", 4, nullptr), nullptr);
    EXPECT_TRUE(adx->players.empty());
    // A refused stream must leave neither a player in the list nor an open handle in the kit.
    EXPECT_EQ(Kit().HandleCount(), 0u);

    // A file that goes away after its header was read: the kit reports an error when started.
    std::string gone = Stream("gone.zst", 1);
    StreamPlayer* p = adx->CreatePlayer(gone.c_str(), nullptr);
    ASSERT_NE(p, nullptr);
    // CreatePlayer has read the header by now, so Start still returns true and the failure shows
    // as a status after the first update.
    std::remove(gone.c_str());
    EXPECT_TRUE(p->Start(0));
    adx->Update();
    EXPECT_EQ(p->GetStatus(), STREAM_ERROR);
    EXPECT_EQ(p->GetTime(), 0.0f);

    // An empty player cannot start.
    StreamPlayer* empty = adx->CreateEmptyPlayer();
    EXPECT_FALSE(empty->Start(0));
    EXPECT_EQ(empty->GetDuration(), -1.0f);
}

TEST_F(StreamSoundTest, NoSoundDeviceShowsTheMessageOnceAndCreatesNothing) {
    // The fixture's system must let go of the kit first, since the loop resets the kit and zeroes
    // KitUsers under it.
    adx->Shutdown();
    // Initialize tries the device twice. One failure is overcome without a message; two make it
    // return false and show a single box.
    struct Case {
        int failures;
        bool setUp;
        size_t boxes;
    } cases[] = {{1, true, 0}, {2, false, 1}};
    for (const Case& c : cases) {
        plat::AudioHeadlessReset();
        plat::RecordClear();
        KitUsers = 0;
        Kit().deviceOpenFailures = c.failures;
        AdxSystem system;
        EXPECT_EQ(system.Initialize(0, 1), c.setUp);
        EXPECT_EQ(Kit().deviceOpenTries, 2);
        std::vector<std::string> boxes = plat::RecordedWith("message.box");
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes[0], "message.box Error|DirectSound Create Failed!");
        }
        // After a failed Initialize the create calls must return null, not a player without a kit
        // behind it.
        EXPECT_EQ(system.CreatePlayer(Stream("x.zst", 1).c_str(), nullptr) != nullptr, c.setUp);
        EXPECT_EQ(system.CreateEmptyPlayer() != nullptr, c.setUp);
        system.Update(); // runs no server without a kit
        EXPECT_EQ(Kit().serverSteps, c.setUp ? 1u : 0u);
        system.Shutdown();
    }
    plat::AudioHeadlessReset();
    KitUsers = 0;
    ASSERT_TRUE(adx->Initialize(0, 1));
}

TEST_F(StreamSoundTest, DeviceFormatFallsBackTo44100) {
    EXPECT_EQ(Kit().DeviceRateInEffect(), 48000);
    adx->Shutdown();
    plat::AudioHeadlessReset();
    plat::RecordClear();
    // Set before Initialize, so that the first format is refused: the two recorded requests are
    // the failed one and the fallback to 44100.
    Kit().deviceRate = 44100;
    ASSERT_TRUE(adx->Initialize(0, 1));
    EXPECT_EQ(Kit().DeviceRateInEffect(), 44100);
    EXPECT_EQ(plat::RecordedWith("audio.stream_device_format").size(), 2u);
}

TEST_F(StreamSoundTest, TheServerRunsOncePerFrameWhenMoviesUpdateToo) {
    MovieSystem movies;
    ASSERT_TRUE(movies.Initialize(0, 1));
    // One user is adx from SetUp, the other is movies.
    EXPECT_EQ(KitUsers, 2);
    uint32_t before = Kit().serverSteps;
    for (int i = 0; i < 5; ++i) {
        adx->Update();
        movies.Update();
    }
    // Ten Update calls, five from each system, must give five server steps; a step per call would
    // play streams at double speed.
    EXPECT_EQ(Kit().serverSteps - before, 5u);
    for (int i = 0; i < 3; ++i)
        movies.Update(); // alone, the movie system runs it
    EXPECT_EQ(Kit().serverSteps - before, 8u);
    // adx leaves first to show that the kit survives until its last user, movies, shuts down.
    adx->Shutdown();
    EXPECT_TRUE(Kit().IsSetup()); // the movie system still uses the kit
    movies.Shutdown();
    EXPECT_FALSE(Kit().IsSetup());
    EXPECT_EQ(KitUsers, 0);
    ASSERT_TRUE(adx->Initialize(0, 1));
}

struct StreamTableTest : StreamSoundTest {
    StreamPlayerTable* table = nullptr;
    void SetUp() override {
        StreamSoundTest::SetUp();
        // Without this adx would stay a second user: KitUsers would read 2 after Init, and the kit
        // would remain set up after the table's Shutdown.
        adx->Shutdown();
        table = new StreamPlayerTable();
        StreamPlayerTable::InstanceSet(table);
    }
    void TearDown() override {
        // The global instance is cleared before the delete so that it does not point at a dead
        // table. Shutdown and ReleaseAll must both tolerate a repeat, since a test may already
        // have called them.
        StreamPlayerTable::InstanceSet(nullptr);
        table->Shutdown();
        table->ReleaseAll();
        delete table;
        StreamSoundTest::TearDown();
    }
};

TEST_F(StreamTableTest, InitOnceShutdownOnlyWhenReady) {
    EXPECT_EQ(StreamPlayerTable::Instance(), table);
    ASSERT_NE(table->adx, nullptr);
    int setups = Kit().setups;
    table->Shutdown(); // before Init: nothing
    EXPECT_EQ(table->ready, 0);
    EXPECT_EQ(Kit().setups, setups);
    table->Init(0, 1);
    // The second Init must change nothing. If it added a kit user, the single Shutdown below would
    // leave the kit set up.
    table->Init(0, 1);
    EXPECT_EQ(table->ready, 1);
    EXPECT_EQ(Kit().setups, setups + 1);
    EXPECT_EQ(KitUsers, 1);
    table->Shutdown();
    EXPECT_EQ(table->ready, 0);
    EXPECT_FALSE(Kit().IsSetup());
    EXPECT_EQ(KitUsers, 0);
}

TEST_F(StreamTableTest, SlotsThroughTheLifecycle) {
    StreamPlayer stranger; // not the system's: never released by the table
    table->players[5] = &stranger;
    table->Init(0, 1);
    for (StreamPlayer* p : table->players)
        EXPECT_EQ(p, nullptr); // Init clears every slot
    std::string path = Stream("music.zst", 1);
    // Slots 0, 40 and 80 lie in three different banks, which Shutdown and ReleaseAll treat
    // differently.
    table->players[0] = table->adx->CreatePlayer(path.c_str(), nullptr);
    table->players[40] = table->adx->CreatePlayer(path.c_str(), nullptr);
    table->players[80] = table->adx->CreatePlayer(path.c_str(), nullptr);
    table->players[81] = &stranger;
    ASSERT_NE(table->players[0], nullptr);
    table->Shutdown();
    EXPECT_EQ(table->players[0], nullptr);  // first bank cleared
    EXPECT_EQ(table->players[40], nullptr); // its player was deleted with the system's players
    EXPECT_EQ(table->players[80], nullptr);
    // Outside the first bank Shutdown clears the slots whose players it deleted, so a pointer the
    // system does not own stays.
    EXPECT_EQ(table->players[81], &stranger);
    EXPECT_TRUE(table->adx->players.empty());

    table->Init(0, 1);
    table->players[40] = table->adx->CreatePlayer(path.c_str(), nullptr);
    table->players[41] = table->adx->CreateEmptyPlayer();
    // stranger lives on the stack, so ReleaseAll may clear this slot but must not delete what it
    // points to.
    table->players[42] = &stranger;
    table->players[1] = table->adx->CreatePlayer(path.c_str(), nullptr);
    table->players[90] = table->adx->CreateEmptyPlayer();
    table->players[81] = &stranger;
    table->ReleaseAll();
    EXPECT_EQ(table->adx, nullptr);
    // The middle bank, slots 36 to 71, is emptied whatever it held, stranger in slot 42 included;
    // in slot 81 the same pointer survives.
    for (int i = 36; i < 72; ++i)
        EXPECT_EQ(table->players[i], nullptr);
    // The other banks' players went with the system: their slots do not point at them.
    EXPECT_EQ(table->players[1], nullptr);
    EXPECT_EQ(table->players[90], nullptr);
    EXPECT_EQ(table->players[81], &stranger);
    // adx is null by now, so Shutdown has to return without touching it.
    table->Shutdown(); // nothing left to shut down
}

} // namespace
