// Cut-scene movies over the headless movie kit: the status map and file names, the blocking
// player (to its end, skipped by Start on the pads it may be, a quit message, a missing file),
// the audio track, the plane overlay of movie 409, the effect timeline's texture movie task and
// the colour-scale keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sound_system.h"
#include "platform/audio.h"
#include "platform/audio_headless.h"
#include "platform/recording_gpu.h"
#include "platform/scripted_input.h"
#include "platform/window.h"
#include "src/Event/event_mode.h"
#include "src/Event/event_movie.h"
#include "src/Event/event_timeline.h"
#include "src/Event/loader.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/main_gc.h"
#include "src/task.h"
#include "tests/support/console_image.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/game_scenario.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/task_find.h"

namespace {

TEST(MovieFrontEnd, StatusMapAndFileNames) {
    const s32 map[][2] = {{0, 0}, {2, 0}, {1, 1}, {3, 2}, {5, 2}, {4, 3}, {-1, 4}, {6, 4}};
    for (const auto& m : map)
        EXPECT_EQ(MovieStatusMap(m[0]), m[1]) << m[0];
    EXPECT_EQ(MovieFileName("OP360US.M1V"), "op360us.sfd");
    EXPECT_EQ(MovieFileName("e0428_m.sfd"), "e0428_m.sfd");
    EXPECT_EQ(MovieFileName(nullptr), "");
}

int g_passes = 0;
void CountPass(Task*) {
    g_passes++;
}

class MovieScenario : public GameScenario {
  protected:
    void SetUp() override {
        pads.input.SetPadConnected(0, true);
        pads.input.SetPadConnected(1, true); // player 2's pad, for the all-pads skip
        Start();
        SoundSystem* s = SoundSystem::Instance();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->movie, nullptr);
        ASSERT_TRUE(s->movie->Initialize(0, 1));
        g_passes = 0;
        counter = TaskNewLinked(0, CountPass, "passCounter");
    }
    void TearDown() override {
        if (SoundSystem* s = SoundSystem::Instance())
            if (s->movie) s->movie->Shutdown();
        MovieAllPads = 0;
        GameScenario::TearDown();
    }
    // A movie of `frames` pictures at 30 a second: two passes of the loop a picture.
    void Movie(const std::string& name, uint32_t frames) {
        res.Put(name, plat::MovieHeaderImage({64, 32, frames, 30000}));
    }
    Task* counter = nullptr;
};

TEST_F(MovieScenario, BlockingMoviePlaysToItsEnd) {
    Movie("e0428_m.sfd", 6);
    MoviePlayBlocking("e0428_m.sfd", 428);
    EXPECT_GE(g_passes, 12); // the task levels ran once a pass
    EXPECT_LT(g_passes, 40);
    EXPECT_EQ(MoviePlaying, 0);
    EXPECT_EQ(SoundSystem::Instance()->current, nullptr); // the player is released
    EXPECT_FLOAT_EQ(MovieFrameCounter, 0.0f);
}

TEST_F(MovieScenario, TheColourScaleIsKeyedByTheMoviesFrameAndTheRunningEvent) {
    Movie("e0428_m.sfd", 6);
    KzColourScaleMovieFrame = -1.0f;
    MoviePlayBlocking("e0428_m.sfd", 428);
    EXPECT_GE(KzColourScaleMovieFrame, 10.0f); // the frame of the last pass, counted from 0

    const s32 mode = GameModeState, event = EventCurrent;
    const f32 frame = EventFrame;
    GameModeState = GM_EVENT_RUN;
    EventCurrent = 208;
    EventFrame = 300.5f;
    FrameSvcDefault.colourScaleNext();
    EXPECT_EQ(KzColourScaleEventNo, 208);
    EXPECT_FLOAT_EQ(KzColourScaleEventFrame, 300.5f);
    GameModeState = mode;
    EventCurrent = event;
    EventFrame = frame;
}

s32 g_movieStates[8];
void RecordMovieState(s32 id, s32 value) {
    if (id >= 0 && id < 8) g_movieStates[id] = value;
}

TEST_F(MovieScenario, StartingAMovieTestsDepthLessOrEqualWithoutWritingIt) {
    Movie("e0428_m.sfd", 6);
    for (s32& v : g_movieStates)
        v = -1;
    const KzRenderStateSetFn before = kzRenderStateSetHook;
    kzRenderStateSetHook = RecordMovieState;
    MovieOpenStart("e0428_m.sfd");
    kzRenderStateSetHook = before;
    EXPECT_EQ(g_movieStates[3], 1);
    EXPECT_EQ(g_movieStates[4], 3); // less-or-equal (0 would reject every movie pixel)
    EXPECT_EQ(g_movieStates[5], 0);
    MovieClose();
}

TEST_F(MovieScenario, StartOnTheOtherPadsSkipsOnlyWithTheAllPadsFlag) {
    Movie("long.sfd", 100000);
    Movie("short.sfd", 6);
    // Player 2's Start: with the flag the movie ends at once and the flag is cleared...
    pads.input.SetPadButton(1, plat::PAD_SLOT_START, true);
    MovieAllPads = 1;
    MoviePlayBlocking("long.sfd", 401);
    EXPECT_LT(g_passes, 5);
    EXPECT_EQ(MovieAllPads, 0);
    // ...without it the movie plays on to its end.
    pads.input.SetPadButton(1, plat::PAD_SLOT_START, false);
    Frame();
    pads.input.SetPadButton(1, plat::PAD_SLOT_START, true);
    g_passes = 0;
    MoviePlayBlocking("short.sfd", 402);
    EXPECT_GE(g_passes, 12);
    pads.input.SetPadButton(1, plat::PAD_SLOT_START, false);
}

TEST_F(MovieScenario, AQuitMessageEndsTheMovieAndThenTheProgram) {
    Movie("long.sfd", 100000);
    plat::EventPostQuit(0);
    MoviePlayBlocking("long.sfd", 430);
    EXPECT_LT(g_passes, 3);
    EXPECT_EQ(MoviePlaying, 0);
    // The quit is posted again for the main loop.
    ASSERT_TRUE(plat::EventPeek());
    plat::Event e{};
    EXPECT_FALSE(plat::EventGet(&e));
}

TEST_F(MovieScenario, AMissingMovieIsSkippedAtOnce) {
    MoviePlayBlocking("e0999_m.sfd", 999);
    EXPECT_EQ(g_passes, 0);
    EXPECT_EQ(MoviePlaying, 0);
}

TEST_F(MovieScenario, TheAudioTrackFollowsTheVoiceLanguageExceptForMovie401) {
    Movie("e0401_m.sfd", 6);
    Movie("e0409_m.sfd", 6);
    const u8 was = VoiceLanguage;
    VoiceLanguage = 1;
    struct Case {
        const char* name;
        s32 channel;
    } cases[] = {{"E0401_M.SFD", 0}, {"e0409_m.sfd", 1}};
    for (const Case& c : cases) {
        MovieReset();
        ASSERT_EQ(MovieOpenStart(c.name), 1) << c.name;
        MoviePlayer* p = SoundSystem::Instance()->current;
        ASSERT_NE(p, nullptr);
        plat::MovieInfo info{};
        ASSERT_TRUE(plat::HeadlessMovieKitGet().Info(p->handle, &info));
        EXPECT_EQ(info.audioChannel, c.channel) << c.name;
        MovieClose();
    }
    VoiceLanguage = was;
}

// The plane file of movie 409: its header (texture list, tree, motion, camera) at console address
// 0x8162FE60 with a texture list of one entry and nothing else.
std::string PlaneFile() {
    ConsoleImage img(0x8162FE60u);
    const uint32_t header = img.Reserve(16);
    const uint32_t name = img.Size();
    for (char c : std::string("pibbo00"))
        img.Put8((uint8_t)c);
    img.Put8(0);
    const uint32_t entries = img.PutPtr(name);
    img.Put32(0);
    img.Put32(0);
    const uint32_t list = img.PutPtr(entries);
    img.Put32(1);
    img.SetPtr(header, list);
    const std::vector<uint8_t> packed = PrsEncode(img.Bytes());
    return std::string(packed.begin(), packed.end());
}

KZS_TEXTURE_LIST* g_seenList = nullptr;
void SeeTextureList(Task*) {
    if (kzCurrentTexState->texList) g_seenList = kzCurrentTexState->texList;
}

TEST_F(MovieScenario, ThePlaneOverlaysTextureListIsNotCurrentOnceTheMovieFreesIt) {
    Movie("e0409_m.sfd", 4);
    res.Put("pibboPlain.prs", PlaneFile());
    kzSetTextureList(nullptr);
    g_seenList = nullptr;
    TaskNewLinked(0, SeeTextureList, "seeTextureList");
    MoviePlaneOverlay = 1;
    MoviePlayBlocking("e0409_m.sfd", 409);
    MoviePlaneOverlay = 0;
    ASSERT_NE(g_seenList, nullptr); // the plane drew with its own list
    for (const KzTexState& ts : kzTexStates)
        EXPECT_NE(ts.texList, g_seenList);
}

TEST_F(MovieScenario, TextureMovieRunsToItsEndAndBlocksFurtherMovies) {
    Movie("tex.sfd", 3);
    TextureMovieStart("tex.sfd", 0);
    ASSERT_NE(TextureMovieTask, nullptr);
    Task* first = TextureMovieTask;
    EffectMovieStart("tex.sfd", 0, 0, 1.0f, 1); // ignored while one exists
    EXPECT_EQ(EffectMovieTask, nullptr);
    EXPECT_EQ(TextureMovieTask, first);
    for (int i = 0; i < 30 && TextureMovieTask; i++)
        TaskRunLevels();
    EXPECT_EQ(TextureMovieTask, nullptr);
    EXPECT_EQ(SoundSystem::Instance()->current, nullptr);
}

// A movie task whose file is missing ends in its first frame (freed in the next) and lets the
// event's next movie record play; before, it stayed until the event's end and refused every later
// movie.
TEST_F(MovieScenario, AMovieTaskWithoutItsFileEndsAndLetsTheNextMoviePlay) {
    Movie("tex.sfd", 3);
    for (const bool texture : {true, false}) {
        SCOPED_TRACE(texture ? "texture movie" : "effect movie");
        if (texture)
            TextureMovieStart("absent.sfd", 0);
        else
            EffectMovieStart("absent.sfd", 0, 0, 1.0f, 1);
        ASSERT_NE(texture ? TextureMovieTask : EffectMovieTask, nullptr);
        TaskRunLevels();
        TaskRunLevels();
        EXPECT_EQ(TextureMovieTask, nullptr);
        EXPECT_EQ(EffectMovieTask, nullptr);
        EXPECT_EQ(SoundSystem::Instance()->current, nullptr);
        EffectMovieStart("tex.sfd", 0, 0, 1.0f, 1);
        EXPECT_NE(EffectMovieTask, nullptr);
        for (int i = 0; i < 30 && EffectMovieTask; i++)
            TaskRunLevels();
        EXPECT_EQ(EffectMovieTask, nullptr);
    }
}

// The position words (x, y, z) of every vertex the recording device is handed.
std::vector<float> g_drawnPositions;
void KeepPositions(plat::RecordingGpu&, const plat::GpuDrawRecord& d) {
    for (uint32_t v = 0; d.stride >= 12 && v < d.vertexCount && (v + 1) * d.stride <= d.vertices.size(); v++) {
        float xyz[3];
        std::memcpy(xyz, &d.vertices[v * d.stride], sizeof(xyz));
        g_drawnPositions.insert(g_drawnPositions.end(), xyz, xyz + 3);
    }
}

// The effect movie's layer from a timeline depth field of 1 (the layer's depth value -1) or a
// field that is no number: the layer is drawn at the front, as a field of 0 puts it, where the
// depth rule divided by zero and the quad's corners came out as no numbers (nothing was drawn).
TEST_F(MovieScenario, AnEffectMovieLayerWithoutADepthDrawsAtTheFront) {
    Movie("fx.sfd", 1000);
    GpuFixture harness;
    const auto outer = plat::RecordingGpu::drawObserver;
    plat::RecordingGpu::drawObserver = KeepPositions;
    for (const f32 depth : {-1.0f, std::nanf(""), 1.0f}) {
        SCOPED_TRACE(depth);
        EffectMovieStart("fx.sfd", 0, 0, depth, 1);
        ASSERT_NE(EffectMovieTask, nullptr);
        for (int i = 0; i < 8; i++)
            TaskRunLevels();
        ASSERT_NE(EffectMovieTask, nullptr);
        ASSERT_NE(EffectMovieTask->disp2, nullptr);
        g_drawnPositions.clear();
        EffectMovieTask->disp2(EffectMovieTask);
        ASSERT_EQ(g_drawnPositions.size(), 12u); // one quad
        for (size_t i = 0; i < g_drawnPositions.size(); i++)
            EXPECT_TRUE(std::isfinite(g_drawnPositions[i])) << i;
        for (size_t i = 2; i < g_drawnPositions.size(); i += 3)
            EXPECT_EQ(g_drawnPositions[i], -1.0f) << i; // the front
        TaskRelease(EffectMovieTask);
        ASSERT_EQ(EffectMovieTask, nullptr);
    }
    plat::RecordingGpu::drawObserver = outer;
}

} // namespace
