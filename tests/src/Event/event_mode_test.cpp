// The cut-scene player: the story step's events played through the game-mode machine from
// files of the event writer (load, play, end, save wait, story position), the loader's steps and
// counters, the conversion of the scene file, the scene time, entity kinds, the mode's states
// (skip, replay after a device warning, soft reset, queues) and bad files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/shader_manager.h"
#include "engine/sound_system.h"
#include "engine/vertex_batch.h"
#include "platform/audio.h"
#include "platform/audio_headless.h"
#include "port/launch_config.h"
#include "src/Event/event_mode.h"
#include "src/Event/event_movie.h"
#include "src/Event/event_timeline.h"
#include "src/Event/loader.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzfile.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/deform.h"
#include "src/devwarn.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/menu/staffroll.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "tests/support/made_block.h"
#include "tests/support/console_image.h"
#include "tests/support/event_writer.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/made_block.h"
#include "tests/support/memory_probe.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/task_find.h"

namespace {

f64 g_now = 0.0;

std::string ModuleFile() {
    std::string rel(36, '\0');
    rel[34] = 1; // a data area of 256 bytes (big-endian at byte 32)
    return rel;
}

class EventModeScenario : public GameScenario {
  protected:
    void SetUp() override {
        res.Put("EVENTD.REL", ModuleFile());
        Start();
        clockWas = CardClockMs;
        CardClockMs = [] { return g_now; };
        g_now = 1000.0;
        std::memset(Emblems, 0, sizeof(Emblems));
        DemoKind = 0;
    }
    void TearDown() override {
        if (ModuleRunning) ModuleEnd();
        kzChangeDirectory("..");
        CardClockMs = clockWas;
        GameScenario::TearDown();
        Progress.currentStory = 0;
        Progress.storyPos = 0;
        std::memset(Emblems, 0, sizeof(Emblems));
        EventSkipAllowed = 0;
        EventRestartRequest = 0;
        EventLoop = 1;
        WindowWidth = 640.0f;
        WindowHeight = 480.0f;
    }
    // Writes event n: two scenes of 20 frames, an entity with motion 1 in scene 1, a camera
    // motion in each scene, cut lists without cuts.
    void WriteEvent(s32 n, EventFiles ev = EventFiles()) {
        ev.number = n;
        if (ev.scenes.size() > 1 && ev.scenes[1].entities.empty()) ev.scenes[1].entities.push_back({1});
        EventFilesWrite(res, ev);
    }
    // Starts the mode for a queue as the story would.
    void StartQueue(std::vector<s32> queue, u8 story = 1) {
        Progress.currentStory = story;
        for (s32 i = 0; i < EVENT_QUEUE_LENGTH; i++)
            EventQueue[i] = i < (s32)queue.size() ? queue[i] : -1;
        GameModeState = GM_EVENT_START;
        NextGameModeState = GM_STORY_NEXT;
        Frame();
        ASSERT_EQ(GameModeState, GM_EVENT_RUN);
    }
    // Frames until the mode reaches the state (or leaves the event path).
    int UntilState(s32 state, int frames = 300) {
        return Until(frames, [state] { return EventModeState == state || GameModeState != GM_EVENT_RUN; });
    }
    f64 (*clockWas)() = nullptr;
};

TEST_F(EventModeScenario, AStoryStepPlaysItsTwoEventsSavesAndStartsTheNextStage) {
    WriteEvent(2);
    WriteEvent(3);
    Progress.currentStory = 1;
    Progress.storyPos = 3; // E2(3)
    GameModeState = GM_STORY_NEXT;
    Frame();
    ASSERT_EQ(GameModeState, GM_EVENT_START);
    EXPECT_EQ(EventQueue[0], 2);
    EXPECT_EQ(EventQueue[1], 3);

    // Event 2 loads (three waiting calls, then the read) and plays to its end.
    ASSERT_GE(Until(20, [] { return EventModeState == EVMODE_PLAY; }), 0);
    EXPECT_EQ(EventCurrent, 2);
    ASSERT_NE(EventData, nullptr);
    EXPECT_NE(TaskFindByName("eventExec"), nullptr);
    const EventEntity& e = EventData->scenes[1].entities[0];
    ASSERT_NE(e.motion, nullptr);
    EXPECT_EQ(e.motion->frameCount, 20u);
    EXPECT_EQ(EventEntityKind(&e), 2);
    ASSERT_GE(UntilState(EVMODE_END), 0);
    EXPECT_FLOAT_EQ(EventFrame, 39.0f);
    EXPECT_EQ(EventScene, 2);
    // Event 3 follows.
    ASSERT_GE(Until(20, [] { return EventCurrent == 3 && EventModeState == EVMODE_PLAY; }), 0);
    ASSERT_GE(Until(300, [] { return EventModeState == EVMODE_SAVE_WAIT; }), 0);
    EXPECT_EQ(EventQueueIndex, 2);
    // The save wait ends once the clock has moved more than 1000 ms.
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(GameModeState, GM_EVENT_RUN);
    g_now += 1001.0;
    Frame();
    EXPECT_EQ(GameModeState, GM_STORY_NEXT);
    EXPECT_EQ(Progress.storyPos, 4);
    EXPECT_EQ(Progress.storyMode, 1);
    EXPECT_EQ(Emblems[2], 1);
    EXPECT_EQ(Emblems[3], 1);
    EXPECT_EQ(TaskFindByName("eventExec"), nullptr);
    EXPECT_EQ(TaskFindByName("CardIndicatorExec"), nullptr);
    EXPECT_EQ(GardenHooks[DEVWARN_HOOK_PAUSE], nullptr);
    Frame();
    EXPECT_EQ(GameModeState, GM_SESSION_NEW);
    EXPECT_EQ(StageNumber, 16);
}

// The effect file's records fire as the event plays: an overlay colour set at frame 3 and
// moving toward the frame-6 target, and a light key of frame 4 in the light slot.
TEST_F(EventModeScenario, EffectRecordsFireAsTheEventPlays) {
    EventFiles ev;
    ev.screens = {{3, 2, 0x80000000u}, {6, 1, 0x86000000u}};
    ev.lightKeys = {{0, 4, 1, {0, -1, 0, 0.7f, 0.6f, 0.5f, 0.3f, 1, 1, 1}}};
    WriteEvent(2, ev);
    StartQueue({2});
    ASSERT_GE(Until(30, [] { return EventModeState == EVMODE_PLAY && EventFrame >= 4.0f; }), 0);
    EXPECT_EQ(EventOverlayColour, 0x80000000u);
    EXPECT_FLOAT_EQ(EventLightSlots[0].colour[0], 0.7f);
    EXPECT_FLOAT_EQ(EventLightSlots[0].ambient, 0.3f);
    ASSERT_GE(Until(10, [] { return EventFrame >= 8.0f; }), 0);
    EXPECT_EQ(EventOverlayColour, 0x86000000u); // 3 a step from frame 6
}

// A screen sprite of a loaded event takes its size from the scene file's texture sizes, which the
// loader turns into the machine's order with the rest of the file: a 64 x 128 texture at scale 1
// covers 64 x 128 of the screen about its centre.
TEST_F(EventModeScenario, AScreenSpriteTakesItsSizeFromTheLoadedSceneFile) {
    EventFiles ev;
    ev.textureSizes = {{32, 16}, {64, 128}};
    ev.screens = {{3, 4, 0, 1, 40, 1.0f}};
    WriteEvent(2, ev);
    StartQueue({2});
    ASSERT_GE(Until(30, [] { return EventModeState == EVMODE_PLAY && EventFrame >= 5.0f; }), 0);
    Task* sprite = TaskFindByName("spriteExec");
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->disp2, nullptr);
    GpuFixture harness;
    sprite->disp2(sprite);
    const std::vector<ScreenQuad> quads = ScreenQuads(harness.gpu.draws);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(std::fabs(quads[0].x1 - quads[0].x0), 64.0f, 0.5f);
    EXPECT_NEAR(std::fabs(quads[0].y1 - quads[0].y0), 128.0f, 0.5f);
    EXPECT_NEAR((quads[0].x0 + quads[0].x1) / 2.0f, 320.0f, 0.5f);
}

// The sprites take a size for every texture of the event list, which may hold more textures than
// the scene file's own list that the library's conversion counts the pairs by: a sprite of the
// last texture of three, with two in the own list, covers its 16 x 32 all the same.
TEST_F(EventModeScenario, ASpriteOfATextureBeyondTheSceneFilesOwnListTakesItsSize) {
    EventFiles ev;
    ev.textures = 3;
    ev.textureSizes = {{32, 16}, {64, 128}, {16, 32}};
    ev.ownListTextures = 2;
    ev.screens = {{3, 4, 0, 2, 40, 1.0f}};
    WriteEvent(2, ev);
    StartQueue({2});
    ASSERT_GE(Until(30, [] { return EventModeState == EVMODE_PLAY && EventFrame >= 5.0f; }), 0);
    Task* sprite = TaskFindByName("spriteExec");
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->disp2, nullptr);
    GpuFixture harness;
    sprite->disp2(sprite);
    const std::vector<ScreenQuad> quads = ScreenQuads(harness.gpu.draws);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(std::fabs(quads[0].x1 - quads[0].x0), 16.0f, 0.5f);
    EXPECT_NEAR(std::fabs(quads[0].y1 - quads[0].y0), 32.0f, 0.5f);
}

// A light key that holds (kind 1) fills its slot once; the first light is turned into the view of
// a camera looking along x every frame, and frame after frame it lights from the same way (the
// view turn is not added again to what the slot keeps).
TEST_F(EventModeScenario, AHeldLightKeyLightsFromTheSameWayEveryFrame) {
    EventFiles ev;
    ev.lightKeys = {{0, 2, 1, {0, 0, -1, 1, 1, 1, 0.3f, 1, 1, 1}}};
    for (size_t s = 1; s < ev.scenes.size(); s++)
        ev.scenes[s].cameras.clear(); // the camera set below stays
    WriteEvent(2, ev);
    StartQueue({2});
    ASSERT_GE(Until(30, [] { return EventModeState == EVMODE_PLAY && EventFrame >= 4.0f; }), 0);
    EventCamera.pos = {0.0f, 0.0f, 0.0f};
    EventCamera.vector = {1.0f, 0.0f, 0.0f};
    EventCamera.roll = 0;
    const LightRecord* l = kzLightRecord(1);
    ASSERT_NE(l, nullptr);
    float first[3] = {};
    for (int frame = 0; frame < 3; frame++) {
        EventDisplay(nullptr);
        if (frame == 0) {
            std::memcpy(first, &l->f[3], sizeof first);
            // Turned by the quarter turn of the view: no longer along z.
            EXPECT_LT(std::fabs(first[2]), 1.0f);
            EXPECT_NEAR(std::sqrt(first[0] * first[0] + first[1] * first[1] + first[2] * first[2]), 100000.0f, 1.0f);
            continue;
        }
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(l->f[3 + k], first[k], 0.5f) << "frame " << frame << " axis " << k;
    }
}

// Event 28 is followed by its movie 428, played to its end by the blocking player.
TEST_F(EventModeScenario, Event28IsFollowedByItsMovie) {
    SoundSystem* sound = SoundSystem::Instance();
    ASSERT_TRUE(sound && sound->movie && sound->movie->Initialize(0, 1));
    res.Put("e0428_m.sfd", plat::MovieHeaderImage({64, 32, 6, 30000})); // 12 passes
    WriteEvent(28);
    StartQueue({28});
    const uint32_t before = plat::HeadlessMovieKitGet().serverSteps;
    ASSERT_GE(Until(300, [] { return GameModeState != GM_EVENT_RUN; }), 0);
    EXPECT_GE(plat::HeadlessMovieKitGet().serverSteps - before, 12u);
    EXPECT_EQ(MoviePlaying, 0);
    EXPECT_EQ(sound->current, nullptr);
    sound->movie->Shutdown();
}

// Texture binds of the plane overlay's draw while the blocking movie plays, and whether the freed
// list of the event before it was current or kept by any texture state at one of them.
const KZS_TEXTURE_LIST* g_freedList = nullptr;
int g_movieBinds = 0, g_bindsThroughFreed = 0, g_statesKeepingFreed = 0;
void (*g_bindWas)(KZS_TEXTURE_SURFACE*, s32, s32, s32, s32) = nullptr;
void RecordMovieBind(KZS_TEXTURE_SURFACE* surface, s32 stage, s32 addrU, s32 addrV, s32 palette) {
    if (MoviePlaying && g_freedList) {
        g_movieBinds++;
        if (kzCurrentTexState->texList == g_freedList) g_bindsThroughFreed++;
        for (const KzTexState& ts : kzTexStates)
            if (ts.texList == g_freedList) g_statesKeepingFreed++;
    }
    if (g_bindWas) g_bindWas(surface, stage, addrU, addrV, palette);
}

TEST_F(EventModeScenario, TheFirstStorysPlaneAfterAnEventDrawsThroughNoFreedTextureList) {
    SoundSystem* sound = SoundSystem::Instance();
    ASSERT_TRUE(sound && sound->movie && sound->movie->Initialize(0, 1));
    res.Put("EVENT/e0409_m.sfd", plat::MovieHeaderImage({64, 32, 4, 30000}));
    const std::vector<uint8_t> plane = PrsEncode(MoviePlaneImage(false)); // a plane without a list
    res.Put("EVENT/pibboPlain.prs", std::string(plane.begin(), plane.end()));
    WriteEvent(2);
    g_freedList = nullptr;
    g_movieBinds = g_bindsThroughFreed = g_statesKeepingFreed = 0;
    g_bindWas = KzPort.textureBind;
    KzPort.textureBind = RecordMovieBind;
    StartQueue({2, 409}); // as the first story's step after stage 3
    ASSERT_GE(UntilState(EVMODE_PLAY), 0);
    g_freedList = EventTexList;
    ASSERT_NE(g_freedList, nullptr);
    const int frames = Until(400, [] { return EventModeState == EVMODE_SAVE_WAIT || GameModeState != GM_EVENT_RUN; });
    KzPort.textureBind = g_bindWas;
    sound->movie->Shutdown();
    ASSERT_GE(frames, 0);
    EXPECT_GT(g_movieBinds, 0); // the plane drew its model
    EXPECT_EQ(g_bindsThroughFreed, 0);
    EXPECT_EQ(g_statesKeepingFreed, 0);
}

// The first story's movie 409 draws the plane; the movie after event 28 later in the same run
// draws none, though a plane file lies in its folder too.
TEST_F(EventModeScenario, ThePlaneOfMovie409IsNotDrawnOverALaterEventsMovie) {
    SoundSystem* sound = SoundSystem::Instance();
    ASSERT_TRUE(sound && sound->movie && sound->movie->Initialize(0, 1));
    res.Put("EVENT/e0409_m.sfd", plat::MovieHeaderImage({64, 32, 4, 30000}));
    res.Put("e0428_m.sfd", plat::MovieHeaderImage({64, 32, 4, 30000}));
    const std::vector<uint8_t> plane = PrsEncode(MoviePlaneImage(false));
    res.Put("EVENT/pibboPlain.prs", std::string(plane.begin(), plane.end()));
    res.Put("pibboPlain.prs", std::string(plane.begin(), plane.end()));
    WriteEvent(28);
    g_freedList = reinterpret_cast<const KZS_TEXTURE_LIST*>(&g_now); // any list: binds are counted
    g_movieBinds = 0;
    g_bindWas = KzPort.textureBind;
    KzPort.textureBind = RecordMovieBind;
    StartQueue({409, 28});
    const int toEvent = UntilState(EVMODE_PLAY);
    const int planeBinds = g_movieBinds;
    g_movieBinds = 0;
    const int frames = Until(400, [] { return EventModeState == EVMODE_SAVE_WAIT || GameModeState != GM_EVENT_RUN; });
    KzPort.textureBind = g_bindWas;
    g_freedList = nullptr;
    sound->movie->Shutdown();
    ASSERT_GE(toEvent, 0);
    ASSERT_GE(frames, 0);
    EXPECT_EQ(EventCurrent, 28);
    EXPECT_GT(planeBinds, 0);   // movie 409 drew the plane
    EXPECT_EQ(g_movieBinds, 0); // movie 428 did not
}

TEST_F(EventModeScenario, LoaderWaitsThreeCallsCountsViewingsAndTurns360Into361) {
    WriteEvent(361);
    Emblems[361] = EVENT_SEEN_MAX;
    StartQueue({360});
    // The first call chooses the number, three calls wait in state 2, the next one reads.
    const s32 states[] = {2, 2, 2, 3, 0};
    for (s32 want : states) {
        EXPECT_EQ(EventModeState, EVMODE_LOAD);
        Frame();
        EXPECT_EQ(EventLoadState, want);
    }
    EXPECT_EQ(EventQueue[0], 361);
    EXPECT_EQ(EventCurrent, 361);
    EXPECT_EQ(EventModeState, EVMODE_START);
    EXPECT_EQ(Emblems[361], 200);
    // The count stays at 200; the closing event advances the story at once.
    ASSERT_GE(UntilState(EVMODE_END), 0);
    Frame();
    EXPECT_EQ(GameModeState, GM_STORY_NEXT);
    EXPECT_EQ(Emblems[361], 200);
}

TEST_F(EventModeScenario, QueuesAndStepEnds) {
    struct Case {
        std::vector<s32> queue;
        s32 played; // events loaded
        bool saveWait;
    } cases[] = {
        {{2, -1, 5, 6}, 1, true},   // a negative second entry ends the list
        {{2, 3, 4, 5}, 4, true},    // all four, then the step ends at index 4
        {{350}, 1, false},          // the closing events advance at once
        {{131}, 1, false},          // after the unlock check
        {{700}, 0, true},           // a movie number beyond the counters: played, not counted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue[0] * 10 + c.played);
        for (s32 n : c.queue)
            if (n >= 0) WriteEvent(n);
        Progress.storyPos = 0;
        StartQueue(c.queue);
        s32 loads = 0;
        s32 last = -1;
        ASSERT_GE(Until(1500,
                        [&] {
                            if (EventCurrent != last && EventModeState == EVMODE_START) loads++, last = EventCurrent;
                            return GameModeState != GM_EVENT_RUN || EventModeState == EVMODE_SAVE_WAIT;
                        }),
                  0);
        EXPECT_EQ(loads, c.played);
        EXPECT_EQ(EventModeState == EVMODE_SAVE_WAIT, c.saveWait);
        if (c.saveWait) {
            EXPECT_EQ(EventQueueIndex, c.played == 4 ? 4 : 1);
            g_now += 1001.0;
            Frame();
        }
        EXPECT_EQ(GameModeState, GM_STORY_NEXT);
        EXPECT_EQ(Progress.storyPos, 1);
    }
    EXPECT_EQ(Emblems[131], 1);
    EXPECT_EQ(Emblems[4], 1);
}

TEST_F(EventModeScenario, StartSkipsAllButTheFourProtectedEvents) {
    for (s32 n : {2, 28}) {
        SCOPED_TRACE(n);
        WriteEvent(n);
        Progress.storyPos = 0;
        StartQueue({n});
        ASSERT_GE(UntilState(EVMODE_PLAY), 0);
        Frame();
        pads.Key("RETURN", true);
        Frame();
        pads.Key("RETURN", false);
        if (n == 2) {
            EXPECT_EQ(EventModeState, EVMODE_END);
            EXPECT_LT(EventFrame, 5.0f);
        } else {
            EXPECT_EQ(EventModeState, EVMODE_PLAY);
        }
        ASSERT_GE(Until(300, [] { return GameModeState != GM_EVENT_RUN || EventModeState == EVMODE_SAVE_WAIT; }), 0);
        if (GameModeState == GM_EVENT_RUN) {
            g_now += 1001.0;
            Frame();
        }
        EXPECT_EQ(GameModeState, GM_STORY_NEXT);
    }
}

// A cut-scene skipped part way (Start at frame 10 of 40) leaves nothing of itself to the next:
// the next event plays with one scene task, its own deformable copies and shadow targets and as
// many live textures as the first had; once the step ends no pointer of theirs is left, and once
// the mode ends every texture it made is gone.
TEST_F(EventModeScenario, ASkippedCutSceneLeavesNothingBehind) {
    auto gpu = std::make_unique<GpuFixture>();
    EventFiles ev;
    ev.shadowPass = 1;
    ev.deformTree = true;
    ev.scenes[1].entities.assign(3, EventEntitySpec{1});
    for (EventEntitySpec& e : ev.scenes[1].entities)
        e.caster = true;
    WriteEvent(2, ev);
    WriteEvent(3, ev);
    const s32 before = gpu->gpu.LiveCount(3);
    StartQueue({2, 3});
    ASSERT_GE(Until(40, [] { return EventModeState == EVMODE_PLAY && EventFrame >= 10.0f; }), 0);
    EXPECT_EQ(EventCurrent, 2);
    EXPECT_EQ(EventShadowCount, 3);
    const s32 playing = gpu->gpu.LiveCount(3);
    EXPECT_GE(playing, before + 16); // the shadow slots' targets
    pads.Key("RETURN", true);
    Frame();
    pads.Key("RETURN", false);
    EXPECT_EQ(EventModeState, EVMODE_END);
    ASSERT_GE(Until(40, [] { return EventCurrent == 3 && EventModeState == EVMODE_PLAY && EventFrame >= 10.0f; }), 0);
    EXPECT_EQ(TaskCountByName("eventExec"), 1);
    ASSERT_NE(EventData, nullptr);
    ASSERT_NE(EventDeformCopies[0], nullptr);
    EXPECT_EQ((*EventData->deformTree)->child, EventDeformCopies[0]->copy);
    EXPECT_EQ(EventShadowCount, 3);
    EXPECT_EQ(gpu->gpu.LiveCount(3), playing);
    ASSERT_GE(Until(100, [] { return EventModeState == EVMODE_SAVE_WAIT; }), 0);
    EXPECT_EQ(EventQueueIndex, 2);
    EXPECT_EQ(EventData, nullptr);
    EXPECT_EQ(EventTexList, nullptr);
    EXPECT_EQ(EventDeformCopies[0], nullptr);
    EXPECT_EQ(EventDeformCopies[1], nullptr);
    g_now += 1001.0;
    Frame();
    EXPECT_EQ(GameModeState, GM_STORY_NEXT);
    EXPECT_EQ(TaskCountByName("eventExec"), 0);
    EXPECT_LE(gpu->gpu.LiveCount(3), before);
}

// A jingle an event started ends with the event: skipped part way, the event's end releases
// its jingle task before the next event loads.
TEST_F(EventModeScenario, ASkippedEventsJingleEndsWithIt) {
    WriteEvent(2);
    WriteEvent(3);
    StartQueue({2, 3});
    ASSERT_GE(Until(40, [] { return EventModeState == EVMODE_PLAY && EventFrame >= 5.0f; }), 0);
    JingleStart("invncibl.adx");
    pads.Key("RETURN", true);
    Frame();
    pads.Key("RETURN", false);
    ASSERT_EQ(EventModeState, EVMODE_END);
    ASSERT_EQ(TaskCountByName("JingleTask"), 1);
    Frame();
    EXPECT_EQ(TaskCountByName("JingleTask"), 0);
}

// A model effect fired during play throws its pieces, each drawn as the data module's built-in
// model of its number (on the recording device the writers' box) with the effect textures.
TEST_F(EventModeScenario, ModelEffectPiecesDrawTheBuiltInModels) {
    auto gpu = std::make_unique<GpuFixture>();
    WriteEvent(2);
    StartQueue({2});
    ASSERT_GE(Until(20, [] { return EventModeState == EVMODE_PLAY && EventFrame >= 2.0f; }), 0);
    EventModelEffect& m = EventEffectTables.modelEffects[0];
    m = {};
    m.frame = 6;
    m.pieces = 2;
    m.model = 1;
    m.speed = 2.0f;
    m.scale = 1.0f;
    ASSERT_GE(Until(20, [] { return TaskCountByName("singleModelEffectExec") == 2; }), 0);
    std::vector<Task*> pieces = TaskRingLive(TaskLevelHeads[2], "singleModelEffectExec");
    ASSERT_EQ(pieces.size(), 2u);
    const size_t before = gpu->gpu.draws.size();
    DrawCtrlFlags &= ~(u32)DRAWCTRL_SPHERE_CULL;
    for (Task* t : pieces) {
        ASSERT_NE(t->disp, nullptr);
        t->disp(t);
    }
    auto counts = gpu->VertexCountsSince(before, 34, 34);
    EXPECT_EQ(counts[34], 2);
    ModuleEnd(); // while the device that holds the mode's textures is still there
}

// Every event is read into the same scene buffer: a model's display list that the next event puts
// where the last one had its own is drawn from its own bytes, not from the cache of the last.
TEST_F(EventModeScenario, TheNextEventsDisplayListsAreNotDrawnFromTheLastOnesCache) {
    auto gpu = std::make_unique<GpuFixture>();
    WriteEvent(2);
    WriteEvent(3);
    StartQueue({2, 3});
    ASSERT_GE(Until(20, [] { return EventCurrent == 2 && EventModeState == EVMODE_PLAY; }), 0);
    u8* const at = reinterpret_cast<u8*>(EventData) + EVENT_SCENE_BUFFER_SIZE - 64;
    float positions[8][3] = {};
    for (int i = 0; i < 8; i++)
        positions[i][0] = (float)i;
    const uint8_t strip4[] = {0x98, 0, 4, 0, 1, 2, 3};
    const uint8_t strip3[] = {0x98, 0, 3, 4, 5, 6};
    uint8_t inputs[sizeof(VertexAttrInput)];
    std::memcpy(inputs, VertexAttrInput, sizeof(inputs));
    std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
    VertexAttrInput[0] = 2;
    VertexAttrSources[0] = {(const uint8_t*)positions, 12, 8};
    VertexDeclCurrent = VertexDeclPresets[0];
    kzDisplayListCacheOn = 1;
    std::memcpy(at, strip4, sizeof(strip4));
    DisplayListDraw(at, sizeof(strip4));
    ASSERT_EQ(DisplayListCacheCount(), 1);

    ASSERT_GE(Until(200, [] { return EventCurrent == 3 && EventModeState == EVMODE_PLAY; }), 0);
    std::memcpy(at, strip3, sizeof(strip3));
    const size_t before = gpu->gpu.draws.size();
    DisplayListDraw(at, sizeof(strip3));
    ASSERT_EQ(gpu->gpu.draws.size(), before + 1);
    EXPECT_EQ(gpu->gpu.draws.back().vertexCount, 3u);
    std::memcpy(VertexAttrInput, inputs, sizeof(inputs));
    VertexAttrSources[0] = {};
    VertexCacheClear();
    ModuleEnd(); // while the device that holds the mode's textures is still there
}

// The closing event's staff roll, started by its cue, ends with the event when the event is
// skipped: the next event plays without it and nothing points at its task.
TEST_F(EventModeScenario, ASkippedClosingEventEndsItsStaffRoll) {
    EventFiles closing;
    closing.cues = {{2, -1, -1, 10}};
    WriteEvent(210, closing);
    WriteEvent(2);
    EventSkipAllowed = 1;
    StartQueue({210, 2});
    ASSERT_GE(Until(40, [] { return EventCurrent == 210 && StaffRollRunning == 1; }), 0);
    ASSERT_NE(StaffRoll.task, nullptr);
    EXPECT_EQ(TaskFindByName("starffRollExec"), StaffRoll.task);
    EXPECT_FLOAT_EQ(StaffRoll.speed, 22560.0f / 6000.0f);
    pads.Key("RETURN", true);
    Frame();
    pads.Key("RETURN", false);
    ASSERT_GE(Until(30, [] { return EventCurrent == 2 && EventModeState == EVMODE_PLAY; }), 0);
    EXPECT_EQ(StaffRollRunning, 0);
    EXPECT_EQ(StaffRoll.task, nullptr);
    EXPECT_EQ(TaskFindByName("starffRollExec"), nullptr);
}

TEST_F(EventModeScenario, ADeviceWarningReplaysTheEventFromItsStart) {
    WriteEvent(2);
    WriteEvent(3);
    StartQueue({2, 3});
    ASSERT_GE(Until(100, [] { return EventModeState == EVMODE_PLAY && EventFrame > 10.0f; }), 0);
    // The device warning's end sets the request while the event mode runs.
    DeviceWarnHide(0);
    EXPECT_EQ(EventRestartRequest, 1);
    ASSERT_GE(UntilState(EVMODE_REPLAY, 5), 0);
    EXPECT_EQ(EventQueueIndex, 1);
    Frame();
    EXPECT_EQ(EventModeState, EVMODE_LOAD);
    EXPECT_EQ(EventQueueIndex, 0);
    EXPECT_EQ(EventRestartRequest, 0);
    ASSERT_GE(UntilState(EVMODE_PLAY, 10), 0);
    EXPECT_EQ(EventCurrent, 2);
    Frame();
    EXPECT_FLOAT_EQ(EventFrame, 1.0f);
    EXPECT_EQ(Emblems[2], 2);
}

TEST_F(EventModeScenario, OutsideStoryModeAReplayKeepsTheIndexAtZero) {
    WriteEvent(0);
    StartQueue({}, 0);
    // The selector's first entry is event 0; holding confirm chooses it.
    pads.Key("X", true);
    ASSERT_GE(UntilState(EVMODE_PLAY, 20), 0);
    pads.Key("X", false);
    EXPECT_EQ(EventCurrent, 0);
    EXPECT_EQ(EventLoop, 1);
    EXPECT_NE(TaskFindByName("debugExec"), nullptr);
    EventRestartRequest = 1;
    ASSERT_GE(UntilState(EVMODE_REPLAY, 5), 0);
    Frame();
    EXPECT_EQ(EventQueueIndex, 0);
    EXPECT_EQ(EventModeState, EVMODE_LOAD);
}

// The viewer outside story mode: player 2's controller moves the scene's camera to its next
// motion (one-player play leaves player 2's per-player record idle).
TEST_F(EventModeScenario, TheViewersSecondControllerMovesToTheNextCamera) {
    EventFiles ev;
    ev.scenes[1].cameras = {1, 1};
    ev.scenes[1].frames = 200;
    WriteEvent(0, ev);
    StartQueue({}, 0);
    pads.Key("X", true);
    ASSERT_GE(UntilState(EVMODE_PLAY, 20), 0);
    pads.Key("X", false);
    Frame();
    ASSERT_EQ(EventCamIndex, 0);
    EXPECT_EQ(PlayerPadOn[1], 0);
    pads.Key("NUMPAD3", true); // player 2's keyboard button for library bit 9
    Frame();
    pads.Key("NUMPAD3", false);
    Frame();
    EXPECT_EQ(EventCamIndex, 1);
}

TEST_F(EventModeScenario, BadFilesSkipTheEvent) {
    struct Case {
        const char* what;
        EventFiles ev;
    };
    std::vector<Case> cases;
    {
        EventFiles ev;
        ev.sceneFile = false;
        cases.push_back({"no scene file", ev});
    }
    {
        EventFiles ev;
        ev.sceneFileBytes = 40;
        cases.push_back({"short scene file", ev});
    }
    {
        EventFiles ev;
        ev.motionFileBytes = 12;
        cases.push_back({"short motion file", ev});
    }
    {
        EventFiles ev;
        ev.texListFile = false;
        cases.push_back({"no texture list", ev});
    }
    {
        EventFiles ev;
        ev.lastScene = 1000;
        cases.push_back({"more scenes than the file holds", ev});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(res.Folder().Path() + "/resource/gd_PC/EVENT");
        WriteEvent(2, c.ev);
        Progress.storyPos = 0;
        StartQueue({2, -1});
        ASSERT_GE(Until(20, [] { return EventModeState == EVMODE_SAVE_WAIT; }), 0);
        EXPECT_EQ(EventCurrent, -2);
        EXPECT_EQ(EventData, nullptr);
        g_now += 1001.0;
        Frame();
        EXPECT_EQ(GameModeState, GM_STORY_NEXT);
    }
}

// While it lives, game blocks are handed out zeroed: what lies past a file read into one is known.
struct ZeroedBlocks {
    static void* Alloc(u32 size, const char* file, s32 line) {
        void* p = MemTableAlloc(size, file, line);
        if (p) std::memset(p, 0, size);
        return p;
    }
    ZeroedBlocks() : table(*MemManagerPtr), was(MemManagerPtr) {
        table.alloc = Alloc;
        MemManagerPtr = &table;
    }
    ~ZeroedBlocks() { MemManagerPtr = was; }
    MemManager table;
    const MemManager* was;
};

TEST_F(EventModeScenario, ATextureListShorterThanItsListHeaderSkipsTheEvent) {
    ZeroedBlocks zeroed;
    // 4 to 7 bytes: the first word names the list header at 4, which would be read from the
    // work block's zeros behind the file.
    for (int32_t bytes : {4, 5, 6, 7}) {
        SCOPED_TRACE(bytes);
        EventFiles ev;
        ev.texListFileBytes = bytes;
        WriteEvent(2, ev);
        Progress.storyPos = 0;
        StartQueue({2, -1});
        ASSERT_GE(Until(20, [] { return EventModeState == EVMODE_SAVE_WAIT; }), 0);
        EXPECT_EQ(EventCurrent, -2);
        g_now += 1001.0;
        Frame();
    }
}

TEST_F(EventModeScenario, AFailedWorkBlockSkipsTheEvent) {
    WriteEvent(2);
    StartQueue({2});
    ASSERT_GE(Until(10, [] { return EventLoadState == 3; }), 0);
    MemoryProbe probe;
    probe.failAfter(0);
    Frame();
    probe.failAfter(1 << 30);
    EXPECT_EQ(EventCurrent, -2);
    EXPECT_EQ(EventModeState, EVMODE_SAVE_WAIT);
}

TEST_F(EventModeScenario, CountsAndPlanesOutOfRangeAreCut) {
    EventFiles ev;
    ev.planes.resize(2);
    ev.planeCount = 33;
    ev.scenes[1].entities = {{7}, {0}}; // motion 7 is not in the file
    ev.scenes[2].cameras = {};          // no camera: the last one is kept
    WriteEvent(2, ev);
    StartQueue({2});
    ASSERT_GE(UntilState(EVMODE_PLAY), 0);
    ASSERT_NE(EventData, nullptr);
    ASSERT_NE(EventData->planes, nullptr);
    EXPECT_EQ(EventData->planes->count, 0);
    EXPECT_EQ(EventData->scenes[1].entities[0].motion, nullptr);
    EXPECT_EQ(EventData->scenes[1].entities[1].motion, nullptr);
    EXPECT_EQ(EventEntityKind(&EventData->scenes[1].entities[0]), 1);
    ASSERT_GE(UntilState(EVMODE_END), 0); // scene 2 plays without a camera motion
}

// Big-endian words of an expanded scene file (loaded at 0x8125FE60; scene s's record at
// 44 + 32 s).
uint32_t SceneWord(const std::vector<uint8_t>& v, uint32_t at) {
    return (uint32_t)v[at] << 24 | (uint32_t)v[at + 1] << 16 | (uint32_t)v[at + 2] << 8 | v[at + 3];
}
void SceneWordSet(std::vector<uint8_t>& v, uint32_t at, uint32_t w) {
    for (int i = 0; i < 4; i++)
        v[at + i] = (uint8_t)(w >> (24 - 8 * i));
}

TEST_F(EventModeScenario, ArraysLaidOverTheRecordsTheyHangFromAreRefused) {
    constexpr uint32_t kBase = 0x8125FE60u, kScene1 = 44 + 32;
    struct Case {
        const char* what;
        uint32_t field; // the scene record's array word: entities 0, cameras 8, tracks 16; 24 cuts
        int32_t count;
    } cases[] = {{"an entity whose motion is its scene's entity word", 0, 1},
                 {"cameras over their scene record", 8, 2},
                 {"tracks over their scene record", 16, 2},
                 {"129 cut pairs whose 17th is their cut list", 24, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventFiles ev;
        ev.number = 2;
        ev.scenes[1].entities.push_back({1});
        ev.scenes[1].tracks = {1};
        EventFilesWrite(res, ev);
        std::vector<uint8_t> img = EventSceneImage(ev);
        if (c.field == 24) {
            const uint32_t list = SceneWord(img, kScene1 + 24) - kBase;
            SceneWordSet(img, list + 4, kBase + list - 128);
            SceneWordSet(img, list + 8, (uint32_t)c.count);
        } else if (c.field == 0) {
            SceneWordSet(img, kScene1, kBase + kScene1 - 4);
            SceneWordSet(img, kScene1 + 4, (uint32_t)c.count);
        } else {
            SceneWordSet(img, kScene1 + c.field, kBase + kScene1 + c.field);
            SceneWordSet(img, kScene1 + c.field + 4, (uint32_t)c.count);
        }
        img.resize(img.size() + 1100); // room for every pair inside the file
        const std::vector<uint8_t> packed = PrsEncode(img);
        res.Put("EVENT/e0002.prs", std::string(packed.begin(), packed.end()));
        Progress.storyPos = 0;
        StartQueue({2, -1});
        ASSERT_GE(UntilState(EVMODE_PLAY), 0);
        ASSERT_NE(EventData, nullptr);
        const EventSceneRec& sc = EventData->scenes[1];
        const s32 counts[] = {sc.entityCount, sc.cameraCount, sc.trackCount, sc.cuts ? sc.cuts->count : 0};
        EXPECT_EQ(counts[c.field / 8], 0);
        ASSERT_GE(Until(300, [] { return EventModeState == EVMODE_SAVE_WAIT; }), 0); // and it plays on
        g_now += 1001.0;
        Frame();
    }
}

// A motion whose keys lie on the motion table: the table's words are the loader's, claimed before
// any motion is converted, so the key swap is refused and every entry still leads to its motion.
TEST_F(EventModeScenario, MotionKeysOverTheMotionTableLeaveItsEntries) {
    EventFiles ev;
    ev.motions = {EventMotionSpec{}, EventMotionSpec{}};
    ev.scenes[1].entities = {{1}, {2}};
    WriteEvent(2, ev);
    ConsoleImage img; // offsets from the file's start
    img.Put32(0);
    img.Put32(0);
    const uint32_t table = img.Reserve(8 * 3 + 8); // entries 0-2, the end word
    const auto motion = [&img](uint32_t keys, uint32_t count) {
        const uint32_t nodes = img.PutPtr(keys); // position keys, no angle keys
        img.PutPtr(0);
        img.Put32(count);
        img.Put32(0);
        const uint32_t header = img.PutPtr(nodes);
        img.Put32(20);
        img.Put16(3);
        img.Put16(2);
        return header;
    };
    const uint32_t ownKeys = img.Put32(0);
    for (int i = 0; i < 3; i++)
        img.PutF(1.0f);
    const uint32_t a = motion(ownKeys, 1);
    const uint32_t b = motion(table + 8, 1); // its one key is entry 1 and entry 2
    for (uint32_t k = 0; k < 3; k++) {
        img.Set32(table + 8 * k, k == 2 ? b : a);
        img.Set32(table + 8 * k + 4, 1);
    }
    res.Put("EVENT/e0002motion.bin", std::string(img.Bytes().begin(), img.Bytes().end()));
    StartQueue({2});
    ASSERT_GE(UntilState(EVMODE_START), 0);
    const EventSceneRec& s = EventData->scenes[1];
    ASSERT_EQ(s.entityCount, 2);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ConvertSpanValid(s.entities[i].motion, sizeof(KZS_MOTION)));
        EXPECT_EQ(s.entities[i].motion->frameCount, 20u);
    }
    EXPECT_NE(s.entities[0].motion, s.entities[1].motion);
}

TEST_F(EventModeScenario, SceneFileIsConvertedOnce) {
    EventFiles ev;
    EventPlaneSpec plane, flat; // the second plane has no normal: it mirrors nothing
    for (auto& corner : flat.corner)
        corner[0] = corner[1] = corner[2] = 3.0f;
    EventPlaneSpec huge; // nor has the third, whose normal runs past a float
    for (auto& corner : huge.corner)
        corner[0] *= 1e30f, corner[2] *= 1e30f;
    ev.planes = {plane, flat, huge};
    ev.motions = {EventMotionSpec{20, {0, 0, 0}, {10, 0, 0}}, EventMotionSpec{30, {0, 5, 0}, {0, 5, 0}}};
    ev.scenes[1].entities = {{1}, {1}, {2}, {0}};
    ev.scenes[1].entities[0].flags = EVENT_ENT_REFLECTED | EVENT_ENT_LIGHT2;
    ev.scenes[1].entities[1].caster = true;
    ev.scenes[1].entities[2].layer = 4;
    ev.shadowPass = 1;
    ev.scenes[1].cameras = {2, 0};
    WriteEvent(2, ev);
    StartQueue({2});
    ASSERT_GE(UntilState(EVMODE_START), 0);
    const EventSceneRec& s = EventData->scenes[1];
    ASSERT_EQ(s.entityCount, 4);
    EXPECT_EQ(s.entities[0].motion, s.entities[1].motion); // one motion, converted once
    ASSERT_NE(s.entities[0].motion, nullptr);
    EXPECT_EQ(s.entities[0].motion->frameCount, 20u);
    EXPECT_EQ(s.entities[0].motion->channelInfo & 0xF, 2);
    EXPECT_EQ(s.entities[2].motion->frameCount, 30u);
    EXPECT_EQ(s.entities[3].motion, nullptr);
    EXPECT_EQ(s.cameras[0], s.entities[2].motion);
    EXPECT_EQ(s.cameras[1], nullptr);
    KZS_VECTOR p;
    EXPECT_EQ(EventMotionPoint(s.entities[0].motion, 19, &p), 1);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_EQ(EventMotionPoint(s.entities[0].motion, 500, &p), 1); // clamped to the last frame
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_EQ(EventMotionPoint(nullptr, 3, &p), 0);
    ASSERT_NE(EventData->planes, nullptr);
    ASSERT_EQ(EventData->planes->count, 3);
    EXPECT_EQ(EventData->planes->opacity[0], 50);
    EXPECT_FLOAT_EQ(EventData->planes->planes[0].corner[1][0], 100.0f);
    EXPECT_FLOAT_EQ(EventData->planes->planes[0].corner[3][2], 100.0f);
    ASSERT_NE(s.entities[0].tree, nullptr);
    EXPECT_FLOAT_EQ(s.entities[0].tree->scale[0], 2.0f);
    ASSERT_NE(s.cuts, nullptr);
    EXPECT_EQ(s.cuts->count, 0);
    // The camera follows the scene's camera motion.
    ASSERT_GE(Until(60, [] { return EventScene == 1 && EventFrame > 5.0f; }), 0);
    EXPECT_FLOAT_EQ(EventCamera.pos.y, 5.0f);
    // Reflections, shadow casters and every layer are drawn to the event's end.
    ASSERT_GE(UntilState(EVMODE_END), 0);
}

KZS_TEXTURE_LIST* g_posedWith = nullptr;
s32 RecordPosedList(KZS_OBJECT*) {
    g_posedWith = kzCurrentTexState->texList;
    return 0;
}

TEST_F(EventModeScenario, TheScenesDrawWithTheEventsOwnTextureList) {
    WriteEvent(2);
    StartQueue({2});
    ASSERT_GE(Until(60, [] { return EventScene == 1 && EventFrame > 2.0f; }), 0);
    ASSERT_NE(EventData, nullptr);
    ASSERT_NE(EventData->texList, nullptr);
    // A list some overlay left current (and may since have freed).
    KZS_TEXTURE_LIST left{};
    kzSetTextureList(&left);
    g_posedWith = nullptr;
    kzSetNodeHook(RecordPosedList);
    EventDisplay(nullptr);
    kzSetNodeHook(nullptr);
    EXPECT_EQ(g_posedWith, EventData->texList);
}

// What a white opaque material becomes under the library's colour rule at each node drawn.
std::vector<std::array<f32, 4>> g_whiteAsDrawn;
s32 RecordWhiteAsDrawn(KZS_OBJECT*) {
    f32 rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    kzMaterialColourSend(rgba);
    g_whiteAsDrawn.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
    return 0;
}

// A marked entity's mirror image in each plane keeps its materials' colours and shows at the
// plane's opacity; the entity itself draws as it is.
TEST_F(EventModeScenario, AReflectionShowsTheEntityAtItsPlanesOpacity) {
    EventFiles ev;
    ev.planes.resize(3);
    ev.planes[0].opacity = 50;
    ev.planes[1].opacity = 25;
    ev.planes[2].opacity = 100;
    EventEntitySpec marked{1};
    marked.flags = EVENT_ENT_REFLECTED;
    ev.scenes[1].entities = {marked};
    WriteEvent(2, ev);
    StartQueue({2});
    ASSERT_GE(Until(60,
                    [] {
                        return EventData && EventModeState == EVMODE_PLAY && EventScene == 1 &&
                               EventFrame > 2.0f;
                    }),
              0);
    ASSERT_EQ(EventEntityKind(&EventData->scenes[1].entities[0]), 2);
    g_whiteAsDrawn.clear();
    kzSetNodeHook(RecordWhiteAsDrawn);
    EventDisplay(nullptr);
    kzSetNodeHook(nullptr);
    const std::vector<std::array<f32, 4>> expected = {{1.0f, 1.0f, 1.0f, 0.5f},
                                                      {1.0f, 1.0f, 1.0f, 0.25f},
                                                      {1.0f, 1.0f, 1.0f, 1.0f},
                                                      {1.0f, 1.0f, 1.0f, 1.0f}};
    EXPECT_EQ(g_whiteAsDrawn, expected);
}

// An attachment whose tree lies in no image (a damaged pointer of its record in the file) is left
// out of the draw: it is neither read nor moved to its node; one whose tree lies in an image is
// drawn at the node and keeps its own place.
TEST_F(EventModeScenario, AnAttachmentTreeInNoImageIsLeftOut) {
    WriteEvent(2);
    StartQueue({2});
    // The event's own scene 1 (the scene and frame of an event before this one may still stand).
    ASSERT_GE(Until(60, [] { return EventData && EventModeState == EVMODE_PLAY && EventScene == 1 && EventFrame > 2.0f; }), 0);
    KZS_OBJECT* carrier = EventData->scenes[1].entities[0].tree;
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(EventData->scenes[1].entities[0].motion, nullptr);
    struct Image {
        EventAttachment attachments[EVENT_ATTACHMENTS];
        KZS_OBJECT tree;
    } img{};
    img.tree.pos[0] = 7.0f;
    img.tree.scale[0] = img.tree.scale[1] = img.tree.scale[2] = 1.0f;
    ASSERT_EQ(ConvertImageRegister(&img, sizeof img), 1);
    EventAttachment* const kept = EventData->attachments;
    EventData->attachments = img.attachments;
    KZS_OBJECT* const stray = reinterpret_cast<KZS_OBJECT*>(static_cast<uintptr_t>(0x10));
    // Attachment 15 is always shown.
    img.attachments[15] = {carrier, carrier, stray, carrier, &img.tree};
    EventDisplay(nullptr);
    EXPECT_EQ(img.tree.pos[0], 7.0f);
    EventData->attachments = kept;
    ConvertRegionRelease(&img);
}

// An entity's UV animation, converted with the scene file, writes its model's polygon list at
// the event frame as the entity draws: here an index animation of the texture word (base 8,
// length 4, one tick a frame). An index animation whose entries run past the file is cut off
// from its record and writes nothing (the word keeps the model's texture number 3).
TEST_F(EventModeScenario, AnEntitysUvAnimationWritesItsModelAsItDraws) {
    struct Case {
        s32 event;
        std::vector<int16_t> index;
        bool written;
    } cases[] = {{2, {1, 1, 8, 4}, true}, {3, {30000, 1, 8, 4}, false}};
    for (const Case& c : cases) {
        EventFiles ev;
        EventEntitySpec e{0};
        e.uvIndex = c.index;
        ev.scenes[1].entities = {e};
        WriteEvent(c.event, ev);
    }
    StartQueue({2, 3});
    for (const Case& c : cases) {
        const s32 n = c.event;
        ASSERT_GE(Until(80, [n] { return EventCurrent == n && EventScene == 1 && EventFrame > 6.0f; }), 0);
        ASSERT_NE(EventData, nullptr);
        const EventEntity& ent = EventData->scenes[1].entities[0];
        ASSERT_NE(ent.tree, nullptr);
        ASSERT_NE(ent.uv, nullptr);
        EXPECT_EQ(ent.uv->indexAnim != nullptr, c.written) << n;
        const s16* poly = static_cast<const s16*>(static_cast<KZS_CHUNK_MODEL*>(ent.tree->model)->polygonChunks);
        ASSERT_NE(poly, nullptr);
        EventDisplay(nullptr);
        const s32 frame = (s32)EventFrame;
        EXPECT_EQ(poly[1], c.written ? 8 + frame % 4 : 3) << "event " << n << " frame " << frame;
        pads.Key("RETURN", true);
        Frame();
        pads.Key("RETURN", false);
    }
}

// A few entities draw with a library flag: with the per-event drawing flag, the plain chunk trees
// of events 22, 131 and 200 and entity 4 of event 131's scenes 4 and 5 draw an environment-mapped
// strip on the alternative pixel path (pixel constant 0 at 3, else 0); entity 3 of event 207's scene 7 and
// entity 2 of its scene 9 draw it with the forced destination blend code 3 (the inverse source
// colour) in place of their material's code 5 (inverse source alpha). The same entities of another
// event, a plain tree without the flag and posed entities at other indexes draw plainly. Both flags
// are off after.
TEST_F(EventModeScenario, SomeEventsEntitiesDrawWithALibraryFlag) {
    auto gpu = std::make_unique<GpuFixture>();
    EventFiles ev;
    ev.scenes.resize(10, EventSceneSpec{20, {}, {1}, {}, true, {}, 0});
    EventEntitySpec flagged{0}, plain{0}, posed{1};
    flagged.flags = 1;
    posed.flags = 1;
    ev.scenes[1].entities = {flagged, plain};
    ev.scenes[4].entities.assign(5, posed);
    ev.scenes[5].entities.assign(5, posed);
    ev.scenes[7].entities.assign(4, posed);
    ev.scenes[9].entities.assign(3, posed);
    const std::vector<s32> events = {22, 131, 200, 207};
    for (s32 n : events)
        WriteEvent(n, ev);
    // A blend chunk (source code 4, destination code 5), then one type-64 strip of three
    // vertices, environment-mapped (strip flags 0x40).
    std::vector<uint32_t> vertices = {0xFF};
    std::vector<uint16_t> polygons = {1 | (4 << 11) | (5 << 8), 64 | (0x40 << 8), 5, 1, 3, 0, 1, 2, 0x00FF};
    KZS_CHUNK_MODEL strip = {vertices.data(), polygons.data(), {0, 0, 0}, 0};
    const MadeBlock lent(&strip, sizeof strip); // lent to the event file's trees
    constexpr uint32_t kPlain = plat::GpuBlendInvSrcAlpha, kForced = plat::GpuBlendInvSrcColor;
    struct Case {
        s32 event, scene, entity;
        float constant;
        uint32_t destBlend;
    } cases[] = {
        {22, 1, 0, 3.0f, kPlain},   {22, 1, 1, 0.0f, kPlain},   {22, 4, 4, 0.0f, kPlain},
        {131, 1, 0, 3.0f, kPlain},  {131, 4, 4, 3.0f, kPlain},  {131, 4, 3, 0.0f, kPlain},
        {131, 5, 4, 3.0f, kPlain},  {200, 1, 0, 3.0f, kPlain},  {200, 5, 4, 0.0f, kPlain},
        {200, 7, 3, 0.0f, kPlain},
        {207, 7, 3, 0.0f, kForced}, {207, 9, 2, 0.0f, kForced}, {207, 7, 2, 0.0f, kPlain},
        {207, 9, 1, 0.0f, kPlain},  {207, 1, 0, 0.0f, kPlain},
    };
    StartQueue(events);
    for (s32 n : events) {
        ASSERT_GE(Until(80, [n] { return EventCurrent == n && EventModeState == EVMODE_PLAY && EventFrame > 1.0f; }),
                  0);
        ASSERT_NE(EventData, nullptr);
        for (const Case& c : cases) {
            if (c.event != n) continue;
            KZS_OBJECT* tree = EventData->scenes[c.scene].entities[c.entity].tree;
            ASSERT_NE(tree, nullptr);
            void* model = tree->model;
            tree->model = &strip;
            const size_t before = gpu->gpu.draws.size();
            EventDrawLayer(c.scene, 0, 0);
            tree->model = model;
            std::vector<std::pair<float, uint32_t>> drawn;
            for (size_t d = before; d < gpu->gpu.draws.size(); d++)
                if (gpu->gpu.draws[d].vertexCount == 3)
                    drawn.push_back({gpu->gpu.draws[d].pixelConstant0[0], gpu->gpu.draws[d].destBlend});
            EXPECT_EQ(drawn, (std::vector<std::pair<float, uint32_t>>{{c.constant, c.destBlend}}))
                << n << " " << c.scene << " " << c.entity;
            EXPECT_EQ(ChunkPixelModeFlag, 0);
            EXPECT_EQ(KzForceDestThree, 0);
        }
        pads.Key("RETURN", true);
        Frame();
        pads.Key("RETURN", false);
    }
    ModuleEnd();
}

TEST_F(EventModeScenario, AtMost15ShadowCastersAFrame) {
    EventFiles ev;
    ev.shadowPass = 1;
    ev.scenes[1].entities.assign(18, EventEntitySpec{1});
    for (EventEntitySpec& e : ev.scenes[1].entities)
        e.caster = true;
    WriteEvent(2, ev);
    StartQueue({2});
    ASSERT_GE(Until(20, [] { return EventModeState == EVMODE_PLAY && EventFrame > 1.0f; }), 0);
    EXPECT_EQ(EventShadowCount, 15);
}

TEST_F(EventModeScenario, UpgradeTreesDeformableCopiesAndTextureAnimation) {
    EventFiles ev;
    ev.upgradeTrees = {0, 31, 62, 29, 60};
    ev.deformTree = true;
    ev.texAnimCounts = {4, 0}; // a pair without frames is passed over
    WriteEvent(2, ev);
    Progress.upgrades[0] = 1;
    StartQueue({2});
    ASSERT_GE(Until(20, [] { return EventModeState == EVMODE_PLAY && EventFrame > 4.0f; }), 0);
    Progress.upgrades[0] = 0;
    ASSERT_NE(EventData, nullptr);
    KZS_OBJECT** t = EventData->upgradeTrees;
    ASSERT_NE(t, nullptr);
    // Upgrade 0 is had: its C tree hides; tree 29 has no upgrade: its A and B trees hide.
    const struct {
        s32 index;
        bool hidden;
    } trees[] = {{0, false}, {31, false}, {62, true}, {29, true}, {60, true}};
    for (const auto& c : trees) {
        ASSERT_NE(t[c.index], nullptr) << c.index;
        EXPECT_EQ((t[c.index]->evalFlags & 8) != 0, c.hidden) << c.index;
    }
    // The deformable tree's child and its sibling are replaced by their deformable copies.
    KZS_OBJECT* root = *EventData->deformTree;
    ASSERT_NE(EventDeformCopies[0], nullptr);
    ASSERT_NE(EventDeformCopies[1], nullptr);
    EXPECT_EQ(root->child, EventDeformCopies[0]->copy);
    EXPECT_EQ(root->child->sibling, EventDeformCopies[1]->copy);
    EXPECT_FLOAT_EQ(root->child->sibling->scale[0], -1.0f);
    EXPECT_EQ(EventDeformCopies[0]->mode, 5);
    // The texture word shows base + frame mod count, its top bits kept.
    const u16* word = EventData->texAnim->models[0].refs[0]->word;
    EXPECT_EQ(*word, 0xC000 | (3 + (s32)EventFrame % 4));
    ASSERT_GE(UntilState(EVMODE_END), 0);
    Frame();
    EXPECT_EQ(EventDeformCopies[0], nullptr); // freed with the event
}

// A shape motion's keys lead to vertex positions that keep the motion file's byte order (the
// loader converts the keys' frames and pointers only): an entity, and the cut list's tree, posed
// by one are drawn with the key's positions, here vertex 0 of the model at (10, 20, 30).
TEST_F(EventModeScenario, ModelsPosedByAShapeMotionTakeItsKeysPositions) {
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut list" : "entity");
        EventFiles ev;
        ev.motions = {EventMotionSpec{}, EventMotionSpec{20, {}, {}, {10.0f, 20.0f, 30.0f}}};
        if (cut)
            ev.scenes[1].cuts = {{1, 2}};
        else
            ev.scenes[1].entities = {{1, 2}};
        WriteEvent(2, ev);
        StartQueue({2});
        ASSERT_GE(Until(30, [] { return EventModeState == EVMODE_PLAY && EventFrame >= 3.0f; }), 0);
        ASSERT_NE(kzMorphBuffer, nullptr);
        std::memset(kzMorphBuffer, 0, 64);
        Frame();
        f32 pos[3];
        std::memcpy(pos, kzMorphBuffer + 2, sizeof pos); // behind the chunk's header and count words
        EXPECT_EQ(kzMorphBuffer[0] & 0xFF, 41u);
        EXPECT_FLOAT_EQ(pos[0], 10.0f);
        EXPECT_FLOAT_EQ(pos[1], 20.0f);
        EXPECT_FLOAT_EQ(pos[2], 30.0f);
        ASSERT_GE(UntilState(EVMODE_END), 0);
        Frame();
    }
}

// The texture animation walks its model list to the first model without a tree, past a model
// without entries, where the library's conversion of the list ends: the model behind it is
// converted with the rest of the file and its texture word steps through the frames.
TEST_F(EventModeScenario, TheTextureAnimationModelBehindAModelWithoutEntriesSteps) {
    EventFiles ev;
    ev.texAnimCounts = {4};
    ev.texAnimEmptyFirst = true;
    WriteEvent(2, ev);
    StartQueue({2});
    ASSERT_GE(Until(30, [] { return EventModeState == EVMODE_PLAY && (s32)EventFrame % 4 == 2; }), 0);
    ASSERT_NE(EventData, nullptr);
    ASSERT_NE(EventData->texAnim, nullptr);
    const EventTexAnimModel* models = EventData->texAnim->models;
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models[0].count, 0);
    ASSERT_EQ(models[1].count, 1);
    const u16* word = models[1].refs[0]->word;
    EXPECT_EQ(*word, 0xC000 | (3 + (s32)EventFrame % 4));
}

// ---- The scene time and entity kinds over a scene file made here ----

class SceneTime : public ::testing::Test {
  protected:
    void SetUp() override {
        header = {};
        header.scenes = scenes;
        EventData = &header;
        EventModeState = EVMODE_PLAY;
        EventLoop = 0;
        GamePauseByte = 0;
    }
    void TearDown() override {
        EventData = nullptr;
        EventModeState = EVMODE_LOAD;
        EventLoop = 1;
        EventCurrent = -1;
    }
    void Scenes(std::vector<s32> frames) {
        header.lastScene = (s32)frames.size() - 1;
        for (size_t i = 0; i < frames.size(); i++)
            scenes[i] = {nullptr, 0, nullptr, 0, nullptr, 0, &noCuts, frames[i]};
    }
    EventHeader header;
    EventSceneRec scenes[8];
    EventCutList noCuts = {};
};

TEST_F(SceneTime, AnEventOf100FramesEndsOnThe197thAdvance) {
    Scenes({100, 100});
    EventTimeReset();
    EXPECT_FLOAT_EQ(EventFrame, 0.5f);
    EXPECT_FLOAT_EQ(EventSpeed, 0.5f);
    for (int i = 1; i <= 196; i++) {
        EventExec(nullptr);
        ASSERT_EQ(EventModeState, EVMODE_PLAY) << i;
    }
    EventExec(nullptr);
    EXPECT_EQ(EventModeState, EVMODE_END);
    EXPECT_FLOAT_EQ(EventFrame, 99.0f);
    // Nothing moves while the pause byte is set.
    EventModeState = EVMODE_PLAY;
    GamePauseByte = 1;
    EventExec(nullptr);
    EXPECT_FLOAT_EQ(EventFrame, 99.0f);
    GamePauseByte = 0;
}

// A texture-animation model whose count of entries is more than its file can hold (also where
// count times the entry size wraps past 32 bits) animates nothing: its entries are not read.
TEST_F(SceneTime, TextureAnimationEntriesAreReadWithinTheFile) {
    Scenes({100, 100});
    struct Image {
        EventTexAnimModel models[2];
        EventTexAnimRef* refs[1];
        EventTexAnimRef ref;
        u16 word, pad;
    } img{};
    KZS_OBJECT tree{};
    EventTexFrame frames[1] = {{3, 4}};
    img.refs[0] = &img.ref;
    img.ref = {3, &img.word, 0, nullptr};
    EventTexAnim ta = {img.models, frames, 1};
    header.texAnim = &ta;
    ASSERT_EQ(ConvertImageRegister(&img, sizeof img), 1);
    const struct {
        s32 count;
        bool animated;
    } cases[] = {{1, true}, {0x40000001, false}, {0x7FFFFFFF, false}};
    for (const auto& c : cases) {
        img.models[0] = {&tree, c.count, img.refs};
        img.word = 0xC000;
        EventFrame = 10.0f;
        EventExec(nullptr);
        EXPECT_EQ(img.word, c.animated ? 0xC000 | (3 + (s32)EventFrame % 4) : 0xC000) << c.count;
    }
    ConvertRegionRelease(&img);
}

// A deformable tree, its child or that child's sibling that lies outside the loaded file (a
// damaged pointer of the file) is neither read nor relinked: no copies are made.
TEST_F(SceneTime, ADeformableTreeOutsideTheFileMakesNoCopies) {
    KZS_OBJECT* stray = reinterpret_cast<KZS_OBJECT*>(static_cast<uintptr_t>(0x10));
    KZS_OBJECT root = {};
    root.child = stray;
    for (KZS_OBJECT* tree : {stray, &root}) {
        header.deformTree = &tree;
        EventDeformCreate();
        EXPECT_EQ(EventDeformCopies[0], nullptr);
        EXPECT_EQ(EventDeformCopies[1], nullptr);
    }
    EXPECT_EQ(root.child, stray);
    header.deformTree = nullptr;
}

TEST_F(SceneTime, ScenesLieEndToEnd) {
    Scenes({100, 40, 30, 30});
    const struct {
        f32 frame;
        s32 scene;
        f32 sceneFrame;
    } cases[] = {{0.5f, 1, 0.5f}, {39.0f, 1, 39.0f}, {39.5f, 2, 0.0f}, {50.0f, 2, 10.0f},
                 {69.0f, 2, 29.0f}, {69.5f, 3, 0.0f}, {80.0f, 3, 10.0f}, {99.0f, 3, 29.0f}};
    for (const auto& c : cases) {
        EventFrame = c.frame;
        EventSceneSelect();
        EXPECT_EQ(EventScene, c.scene) << c.frame;
        EXPECT_FLOAT_EQ(EventSceneFrame, c.sceneFrame) << c.frame;
    }
}

TEST_F(SceneTime, ALoopingEventWrapsToFrame1) {
    Scenes({40, 40});
    EventLoop = 1;
    EventTimeReset();
    EventFrame = 38.5f;
    EventExec(nullptr);
    EXPECT_FLOAT_EQ(EventFrame, 1.0f);
    EXPECT_EQ(EventModeState, EVMODE_PLAY);
    EventSpeed = -1.0f; // backwards below 1: to the end
    EventExec(nullptr);
    EXPECT_FLOAT_EQ(EventFrame, 39.0f);
    EXPECT_FLOAT_EQ(EventFramePrev, 40.0f);
}

TEST_F(SceneTime, CutListsAdvanceOnRequest) {
    KZS_MOTION zero = {nullptr, 0, 0, 2}, four = {nullptr, 4, 0, 2};
    EventCutPair pairs[2] = {{&zero, nullptr}, {&four, nullptr}};
    EventCutList list = {nullptr, pairs, 2, 0};
    Scenes({100, 100});
    scenes[1].cuts = &list;
    EventTimeReset();
    EventCutAdvance = 1; // a cut of 0 frames moves on at the next step
    EventSceneSelect();
    EXPECT_EQ(EventCutIndex, 1);
    EventCutAdvance = 1;
    for (int i = 0; i < 7; i++)
        EventSceneSelect();
    EXPECT_EQ(EventCutIndex, 1);
    EventSceneSelect();
    EXPECT_EQ(EventCutIndex, -1); // a list that does not loop has ended
    EventCutAdvance = 1;
    EventSceneSelect();
    EXPECT_EQ(EventCutIndex, -1);
    // A scene whose list has no cuts, or that has no list, never advances.
    for (EventCutList* cuts : {&noCuts, (EventCutList*)nullptr}) {
        scenes[1].cuts = cuts;
        EventTimeReset();
        EventCutAdvance = 1;
        EventSceneSelect();
        EXPECT_EQ(EventCutIndex, 0);
    }
}

TEST_F(SceneTime, EntityKinds) {
    KZS_OBJECT tree = {};
    KZS_MOTION m = {&tree, 10, 3, 2};
    KZS_MOTION shape = {&tree, 10, 0x30, 2};
    const struct {
        bool tree;
        KZS_MOTION* motion;
        KZS_MOTION* shape;
        u32 flags;
        s32 kind;
    } cases[] = {
        {false, &m, nullptr, 0, 0},          {true, nullptr, nullptr, 0, 1},
        {true, nullptr, nullptr, 0x2, 4},    {true, &m, nullptr, 0x40, 9},
        {true, &m, nullptr, 0, 2},           {true, &m, nullptr, 0x4, 6},
        {true, &m, nullptr, 0x204, 2},       {true, &m, &shape, 0, 3},
        {true, &m, &shape, 0x20, 7},         {true, &m, &shape, 0x220, 3},
    };
    for (const auto& c : cases) {
        EventEntity e = {};
        e.tree = c.tree ? &tree : nullptr;
        e.motion = c.motion;
        e.shape = c.shape;
        e.flags = c.flags;
        EXPECT_EQ(EventEntityKind(&e), c.kind) << c.flags;
    }
}

TEST(EventSideBars, ListedEventsOnWideWindows) {
    const struct {
        f32 w, h;
        s32 event;
        f32 width;
    } cases[] = {{1280.0f, 720.0f, 24, 320.0f * (1280.0f / 640.0f / (720.0f / 480.0f) - 1.0f)},
                 {1280.0f, 720.0f, 2, 0.0f},
                 {640.0f, 480.0f, 24, 0.0f},
                 {1920.0f, 1080.0f, 409, 320.0f / 3.0f}};
    for (const auto& c : cases) {
        WindowWidth = c.w;
        WindowHeight = c.h;
        EXPECT_NEAR(EventSideBarWidth(c.event), c.width, 0.01f) << c.event;
    }
    WindowWidth = 640.0f;
    WindowHeight = 480.0f;
}

} // namespace

namespace {
// The upgrade trees of a damaged event file are hidden node by node within the image, and a
// sibling chain that loops ends where a chain may run no further, where it was walked for ever.
TEST(EventUpgradeTrees, ALoopingSiblingChainEnds) {
    struct Image {
        KZS_OBJECT* trees[3 * 31];
        KZS_OBJECT root, a, b;
    };
    auto image = std::make_unique<Image>();
    *image = {};
    image->trees[0] = &image->root;
    image->root.child = &image->a;
    image->a.sibling = &image->b;
    image->b.sibling = &image->a; // back to the first
    ASSERT_EQ(ConvertImageRegister(image.get(), sizeof(Image)), 1);
    EventHeader header = {};
    header.upgradeTrees = image->trees;
    EventHeader* kept = EventData;
    EventData = &header;
    Progress.upgrades[0] = 0;
    EventUpgradeTreesHide();
    EventData = kept;
    ConvertRegionRelease(image.get());
    for (const KZS_OBJECT* n : {&image->root, &image->a, &image->b})
        EXPECT_NE(n->evalFlags & 8, 0u);
}
} // namespace
