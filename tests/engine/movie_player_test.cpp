// Movie system and movie players over the headless movie kit, with frames written into a
// texture of the recording 3D device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/movie_player.h"
#include "engine/render_device.h"
#include "engine/sound_system.h"
#include "engine/stream_sound.h"
#include "platform/audio_headless.h"
#include "platform/recording_gpu.h"
#include "tests/support/temp_folder.h"

using namespace Orvex::RenderCore;

namespace {

// Plays small generated movies through the engine's movie system and checks status, time and the
// pictures that reach a texture. Setup builds the layers in order of need: GPU, display mode,
// render device, then movie system, and teardown takes them down in reverse. A test creates a
// player, opens and starts it, then calls the system's Update once per game frame, which is what
// moves playback on. The kit user counts are globals, so they are reset on both sides of a test.
struct MoviePlayerTest : ::testing::Test {
    TempFolder dir;
    plat::RecordingGpu gpu;
    RenderDevice* dev = nullptr;
    MovieSystem* movies = nullptr;

    void SetUp() override {
        plat::AudioHeadlessReset();
        KitUsers = 0;
        MovieKitUsers = 0;
        plat::GpuSet(&gpu);
        DisplayModeCreate();
        DisplayParams p{};
        p.backBufferFormat = FMT_A8R8G8B8;
        p.depthStencilFormat = FMT_D24S8;
        p.width = 640;
        p.height = 480;
        dev = RenderDeviceCreate(p);
        ASSERT_TRUE(SetCurrentRenderDevice(dev));
        movies = MovieSystemCreate();
        ASSERT_TRUE(movies->Initialize(0, 1));
    }
    void TearDown() override {
        // The movie system goes first because its players' textures belong to the render device.
        // One test has already shut it down by now, so a second Shutdown must do no harm.
        movies->Shutdown();
        delete movies;
        ReleaseCurrentRenderDevice();
        delete dev;
        DisplayModeDestroy();
        plat::GpuSet(nullptr);
        plat::AudioHeadlessReset();
        KitUsers = 0;
        MovieKitUsers = 0;
    }
    plat::HeadlessMovieKit& Kit() { return plat::HeadlessMovieKitGet(); }
    // A movie of frames pictures at 30 per second (two server steps each).
    std::string Movie(const std::string& name, uint32_t frames, uint32_t w = 32, uint32_t h = 16) {
        // The rate is in thousandths of a picture per second, so 30000 is 30. Only a header is
        // written; the headless kit makes up the pictures.
        return dir.Write(name, plat::MovieHeaderImage({w, h, frames, 30000}));
    }
    MoviePlayer* Opened(const std::string& path) {
        MoviePlayer* p = movies->CreatePlayer();
        EXPECT_NE(p, nullptr);
        // 64 by 64 is the largest picture the handle takes, enough for the default 32 by 16 movie.
        MovieOpenSettings game{0, 24000000, 64, 64, 3};
        // EXPECT does not stop the test, so the null check keeps a failed creation from being
        // dereferenced. The caller may still get null back.
        EXPECT_TRUE(p && p->Open(path.c_str(), &game));
        return p;
    }
};

TEST_F(MoviePlayerTest, PlaysToTheEndWithItsPicturesInTheTexture) {
    MoviePlayer* p = Opened(Movie("m.zmv", 6)); // 0.2 s = 12 frames of the game
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetStatus(), MOVIE_OPENED);
    // Times are in milliseconds: 6 pictures at 30 per second last 200.
    EXPECT_EQ(p->GetDuration(), 200.0f);
    EXPECT_EQ(p->creation.streamType, 1);
    ASSERT_TRUE(p->Start(0));
    EXPECT_EQ(p->GetStatus(), MOVIE_PLAYING);

    movies->Update(); // first picture decoded and written
    EXPECT_EQ(p->framesWritten, 1);
    // The first picture has been written but is not handed out yet; the texture appears with the
    // second update.
    EXPECT_EQ(p->GetFrameTexture(), nullptr);
    movies->Update();
    ASSERT_NE(p->GetFrameTexture(), nullptr);
    Texture* t = p->GetFrameTexture();
    EXPECT_EQ(t->width, 32);
    EXPECT_EQ(t->height, 16);
    // This makes 11 updates in all, one short of the movie's 12 frames, so it is still playing and
    // shows its last picture.
    for (int i = 0; i < 9; ++i)
        movies->Update();
    EXPECT_EQ(p->GetStatus(), MOVIE_PLAYING);
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(t->Lock(0, &bits, &pitch, nullptr, LOCK_READONLY));
    uint32_t px = 0;
    // Picks the pixel at column 5 of row 3. Rows are pitch bytes apart, which need not equal 32 x
    // 4, and memcpy reads the value without assuming alignment.
    std::memcpy(&px, bits + 3 * pitch + 4 * 5, 4);
    t->Unlock();
    EXPECT_EQ(px, plat::MovieTestPixel(5, 5, 3)); // 10 steps in: picture 5

    movies->Update();
    movies->Update();
    EXPECT_EQ(p->GetStatus(), MOVIE_ENDED);
    EXPECT_EQ(p->GetTime(), 200.0f);
    for (int i = 0; i < 5; ++i)
        movies->Update();
    // Further updates after the end must not push the time past the duration.
    EXPECT_LE(p->GetTime(), p->GetDuration());
    EXPECT_EQ(p->GetFrameTexture(), t); // the texture stays with the last picture
    p->Stop();
    EXPECT_TRUE(movies->ReleasePlayer(p));
    // The list is checked only after one more update, the point by which a released player has to
    // be gone.
    movies->Update();
    EXPECT_TRUE(movies->players.empty());
    EXPECT_EQ(Kit().HandleCount(), 0u);
}

// The start argument is a pair of bits: 1 loops the movie and 2 releases the player at its end.
TEST_F(MoviePlayerTest, StartArgumentDecidesLoopingAndRelease) {
    struct Case {
        int32_t argument;
        int32_t status;
        bool kept;
    } cases[] = {
        {0, MOVIE_ENDED, true}, {1, MOVIE_PLAYING, true}, {2, MOVIE_ENDED, false}, {3, MOVIE_ENDED, true}};
    for (const Case& c : cases) {
        MoviePlayer* p = Opened(Movie("loop.zmv", 3));
        ASSERT_TRUE(p->Start(c.argument));
        bool reportedEnd = false;
        // Three pictures last 6 updates, so 40 leave room for several loops. Ownership is tested
        // before each use because an update may delete the player and leave p dangling.
        for (int i = 0; i < 40 && movies->Owns(p); ++i) {
            movies->Update();
            if (movies->Owns(p) && p->GetStatus() == MOVIE_ENDED) reportedEnd = true;
        }
        EXPECT_EQ(movies->Owns(p), c.kept) << c.argument;
        // The system has already deleted this player, so p may not be touched or released again.
        if (!c.kept) continue;
        //! With both bits the kit's end reads as ended, but the update restarts the movie, so it
        //! is never released by itself.
        EXPECT_EQ(reportedEnd, c.argument == 0) << c.argument;
        if (c.argument == 0) {
            EXPECT_EQ(p->GetStatus(), c.status);
        }
        movies->ReleasePlayer(p);
        movies->Update();
    }
    EXPECT_TRUE(movies->players.empty());
}

TEST_F(MoviePlayerTest, PauseAndResumeOnlyFromTheirStates) {
    // 30 pictures last a full second, so the movie cannot end during these few updates.
    MoviePlayer* p = Opened(Movie("p.zmv", 30));
    p->Resume(); // opened: nothing
    EXPECT_EQ(p->status, MOVIE_OPENED);
    p->Pause();
    EXPECT_EQ(p->status, MOVIE_OPENED);
    ASSERT_TRUE(p->Start(0));
    movies->Update();
    p->Resume(); // playing: nothing
    EXPECT_EQ(p->status, MOVIE_PLAYING);
    p->Pause();
    EXPECT_EQ(p->status, MOVIE_PAUSED);
    p->Pause();
    EXPECT_EQ(p->status, MOVIE_PAUSED);
    float t = p->GetTime();
    for (int i = 0; i < 5; ++i)
        movies->Update();
    // Updates go on while paused, but the movie's clock stands still.
    EXPECT_EQ(p->GetTime(), t);
    p->Resume();
    EXPECT_EQ(p->status, MOVIE_PLAYING);
    movies->Update();
    EXPECT_GT(p->GetTime(), t);
}

TEST_F(MoviePlayerTest, VolumeAndAudioChannelReachTheKit) {
    MoviePlayer* p = Opened(Movie("v.zmv", 30));
    // Volume turns into tenths of a decibel: 0.5 is 20 x log10(0.5), about -6.0 dB, so -60, and
    // 0.001 is -600. Values above 1 are held at 0, and zero or less, which has no logarithm, goes
    // to the floor of -960.
    struct Case {
        float in;
        int32_t tenths;
    } cases[] = {{2.0f, 0}, {0.5f, -60}, {0.001f, -600}, {0.0f, -960}, {-1.0f, -960}};
    plat::MovieInfo info;
    for (const Case& c : cases) {
        p->SetVolume(c.in);
        // The value is read from the kit's handle, not the player, to show that it was passed on.
        ASSERT_TRUE(Kit().Info(p->handle, &info));
        EXPECT_EQ(info.volume, c.tenths) << c.in;
    }
    p->SetAudioChannel(1);
    ASSERT_TRUE(Kit().Info(p->handle, &info));
    EXPECT_EQ(info.audioChannel, 1);
}

TEST_F(MoviePlayerTest, BadMoviesAreRefused) {
    // In turn: a header cut off after 12 bytes, a width far too large, and a rate of 0, which
    // would leave the duration without a divisor. The missing file in the loop is never written.
    std::string truncated = dir.Write("short.zmv", plat::MovieHeaderImage({32, 16, 6, 30000}).substr(0, 12));
    std::string absurd = dir.Write("absurd.zmv", plat::MovieHeaderImage({100000, 16, 6, 30000}));
    std::string noRate = dir.Write("rate.zmv", plat::MovieHeaderImage({32, 16, 6, 0}));
    for (const std::string& path : {dir / "missing.zmv", truncated, absurd, noRate}) {
        MoviePlayer* p = movies->CreatePlayer();
        ASSERT_NE(p, nullptr);
        plat::DebugCaptureStart();
        EXPECT_FALSE(p->Open(path.c_str(), nullptr)) << path;
        // A refusal must also leave a line in the debug output.
        EXPECT_FALSE(plat::DebugCaptureTake().empty()) << path;
        EXPECT_FALSE(p->Start(0)) << path;
        // A player whose Open failed stays in the system, so an update has to cope with it until
        // it is released.
        movies->Update();
        EXPECT_NE(p->GetStatus(), MOVIE_PLAYING) << path;
        EXPECT_EQ(p->GetFrameTexture(), nullptr);
        movies->ReleasePlayer(p);
    }
    // One player serves all the cases below, so a refused or failed open must not stop a later
    // one.
    MoviePlayer* p = movies->CreatePlayer();
    EXPECT_FALSE(p->OpenMemory(nullptr, 20, nullptr));
    EXPECT_FALSE(p->Start(0));
    // Larger than the handle allows: the kit reports an error once started.
    MovieOpenSettings small{0, 24000000, 16, 16, 3};
    std::string big = Movie("big.zmv", 6, 32, 32);
    // Open accepts the file; the 32 by 32 picture exceeds the 16 by 16 limit only once decoding
    // begins, at the first update.
    ASSERT_TRUE(p->Open(big.c_str(), &small));
    ASSERT_TRUE(p->Start(0));
    movies->Update();
    EXPECT_EQ(p->GetStatus(), MOVIE_ERROR);
    // Parameters the kit cannot take.
    MovieOpenSettings zero{0, 0, 0, 0, 0};
    EXPECT_FALSE(p->Open(big.c_str(), &zero));
    Kit().failCreate = true;
    EXPECT_FALSE(p->Open(big.c_str(), nullptr));
    movies->Update();
    // The four players of the loop are gone, and only the one still in use remains.
    EXPECT_EQ(movies->players.size(), 1u);
}

TEST_F(MoviePlayerTest, MemoryMoviesAndTheSoundSystemRecord) {
    std::string image = plat::MovieHeaderImage({8, 8, 2, 30000});
    SoundSystem* sound = SoundSystem::Instance();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->movie, nullptr);
    ASSERT_TRUE(sound->movie->Initialize(0, 1));
    // The sound system has a movie system of its own. Both share one kit, which counts its users.
    EXPECT_EQ(MovieKitUsers, 2);
    sound->current = sound->movie->CreatePlayer();
    ASSERT_TRUE(sound->current->OpenMemory(image.data(), (int32_t)image.size(), nullptr));
    EXPECT_EQ(sound->current->creation.maxWidth, 1024); // defaults without settings
    ASSERT_TRUE(sound->current->Start(0));
    // Two pictures last 4 updates, so the fifth is past the end.
    for (int i = 0; i < 5; ++i)
        sound->movie->Update();
    EXPECT_EQ(sound->current->GetStatus(), MOVIE_ENDED);
    sound->current->Stop();
    sound->movie->ReleasePlayer(sound->current);
    // Cleared once the player is released, so the sound system keeps no pointer to it.
    sound->current = nullptr;
    sound->movie->Shutdown();
    EXPECT_TRUE(Kit().IsInit()); // the test's own movie system still uses it
    SoundSystemRelease();
    movies->Shutdown();
    // The kit closes only when its last user, the fixture's movie system, shuts down.
    EXPECT_FALSE(Kit().IsInit());
    EXPECT_FALSE(plat::HeadlessStreamKitGet().IsSetup());
    EXPECT_EQ(KitUsers, 0);
    EXPECT_EQ(movies->CreatePlayer(), nullptr); // no kit: no players
}

} // namespace
