// Common objects through the program's own path: the direct start plays the synthetic stage 12
// with a water surface at 40, an air-bubble vent and a physics box placed from its SET file. The
// vent stands aside from the start point, so the arriving player does not burst its first bubble.
// The test character, held where the first air bubble passes, breathes from it; the box falls,
// bounces and comes to rest; leaving the stage leaves nothing of them behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "src/Kzutil/kzpad.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lnspark.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_spspark.h"
#include "src/OBJECT/o_bubble.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

struct BoxLog {
    Task* task = nullptr;
    int frames = 0;       // frames the box has run
    int firstLanding = 0; // frame of the first floor contact
    f32 impact = 0.0f;    // y speed just before it
    f32 rebound = 0.0f;   // y speed just after it
    int lastMove = 0;     // last frame in which the box moved
} g_box;

// "PHYSBOX": a plain box on the common physics, default flags, stepped each frame.
void PhysBoxExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->action == 0) {
        if (!ComObjPhysAttach(task)) return;
        task->dest = ComObjPhysFree;
        d->action = 1;
        g_box = {};
        g_box.task = task;
    }
    ComObjPhys* p = ComObjPhysOf(task);
    f32 before;
    std::memcpy(&before, &task->work64->word[1], sizeof(before));
    const KZS_VECTOR was = d->pos;
    ComObjPhysStep(task);
    g_box.frames++;
    if (!g_box.firstLanding && (p->physFlags & COMOBJ_ON_FLOOR)) {
        g_box.firstLanding = g_box.frames;
        g_box.impact = before;
        std::memcpy(&g_box.rebound, &task->work64->word[1], sizeof(g_box.rebound));
    }
    if (std::fabs(d->pos.y - was.y) > 0.01f) g_box.lastMove = g_box.frames;
}

SetObjListEntry g_objects[2] = {{TASK_DATA1, 2, 0, 0.0f, BubbleVentCreate, "BUBBLE"},
                                {TASK_DATA1 | TASK_WORK64, 2, SET_CLIP_ALWAYS, 0.0f, PhysBoxExec, "PHYSBOX"}};
SetObjList g_objectList = {2, g_objects};

const f32 kWaterLevel = 40.0f;

const f32 kVentX = -60.0f; // the vent's x, clear of the player's start at the origin

class ObjectScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        stage.setObjects = {{0, {0, 0, 0}, {kVentX, -19.0f, 0.0f}, {0, 0, 0}},
                            {1, {0, 0, 0}, {40.0f, 10.0f, 0.0f}, {0, 0, 0}}};
        StageFixtureWrite(res, stage);
        StageFixtureObjects(&g_objectList);
        StageFixtureWaterLevel(&kWaterLevel);
        GameModeInit();
        ASSERT_EQ(LoadDataLibrary(), 1);
        pads.Start();
        GameModeState = GM_START;
        Progress.currentStory = 0;
        DemoKind = 0;
        TwoPlayerMode = 0;
        StageLoopState = 0; // a previous test may have ended in play
    }
    void TearDown() override {
        StageFixtureReset();
        ModuleEnd();
        TaskReleaseAll();
        StageSessionEnd();
        DataLibraryUnload();
        GameShutdown();
        DirectStart = {0, 0, 0};
    }
    void Frame() {
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
        frame++;
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }

    ResourceFolder res;
    StageFixture stage;
    ScriptedPads pads;
    int frame = 0;
};

TEST_F(ObjectScenario, AirBubbleFeedsAHeldPlayerAndABoxBouncesToRest) {
    ScriptedRandom random({0}); // bubbles of size 2 rising 0.1 a frame
    DirectStart = {12, 0, 0};
    int firstBubble = -1;
    ASSERT_GE(Until(70,
                    [&] {
                        const Task* v = TaskFindByName("BUBBLE");
                        if (firstBubble < 0 && v && v->child) firstBubble = frame;
                        return StageLoopState == 16;
                    }),
              0);
    Task* vent = TaskFindByName("BUBBLE");
    ASSERT_NE(vent, nullptr);
    ASSERT_EQ(vent->exec, BubbleSpawnerExec);
    ASSERT_NE(vent->child, nullptr); // the first bubble came at once

    // The test character takes player 0's place and is held 15 above the vent.
    TaskRelease(PlayerTaskTbl[0]);
    ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
    const KZS_VECTOR hold = {kVentX, -19.0f + 15.0f - 5.0f, 0.0f};
    int requests = 0;
    bool pending = false;
    // Holds the player and counts the breathing requests posted to it.
    auto watch = [&] {
        TaskData1* p = PlayerData1Tbl[0];
        const bool now = (p->status & PLST_REQUEST) && p->index == 25;
        if (now && !pending) requests++;
        pending = now;
        p->pos = hold;
    };
    ASSERT_GE(Until(400,
                    [&] {
                        watch();
                        return TaskCountByName("bubble_crush_exec") > 0;
                    }),
              0);
    EXPECT_EQ(PlayerWorkTbl[0]->requestArg, 0);
    ASSERT_NE(vent->child, nullptr);
    EXPECT_EQ(vent->child->exec, TaskRelease); // the bubble burst
    // The burst ran its first frame with the touch; thirty more and it is gone.
    const int gone = Until(60, [&] {
        watch();
        return TaskCountByName("bubble_crush_exec") == 0;
    });
    EXPECT_EQ(1 + gone, 31);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(vent->child, nullptr);

    // The box landed once at frame 28 with 0.7 of its speed back, and rests from about 140 on.
    ASSERT_NE(g_box.task, nullptr);
    EXPECT_NEAR(g_box.firstLanding, 28, 1);
    EXPECT_LT(g_box.impact, -2.0f);
    EXPECT_NEAR(g_box.rebound, -0.7f * (g_box.impact - 0.08f) * 0.997f, 1e-4f);
    while (g_box.frames < 200)
        Frame();
    EXPECT_NEAR(g_box.lastMove, 140, 6);
    EXPECT_NEAR(g_box.task->data1->pos.y, -20.0f, 0.5f);

    // The next bubble leaves the vent 601 frames after the first.
    ASSERT_GE(Until(700, [&] { return vent->child != nullptr; }), 0);
    EXPECT_EQ(frame - firstBubble, 601);

    // Leaving the stage frees every object and effect block.
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (Task* head : TaskLevelHeads)
        EXPECT_EQ(head, nullptr);
    EXPECT_EQ(SpSparkPoolPtr, nullptr);
}

} // namespace

namespace {

// The plain stage world carries the common block of placed objects in their own object list.
TEST_F(ObjectScenario, CommonBlockOfTheStageListPlacesCollidersAndEmitters) {
    StageFixtureObjects(nullptr);
    stage.setObjects = {{1, {0, 0, 0}, {0.0f, -10.0f, 0.0f}, {0, 0, 0}},
                        {3, {0, 0, 0}, {30.0f, -10.0f, 0.0f}, {30.0f, 5.0f, 20.0f}},
                        {8, {(s16)0xFF0C, 0, 0}, {0.0f, 0.0f, 30.0f}, {0.5f, 0.2f, 2.0f}}};
    stage.dataModule = false; // loaded already: it must not be written over
    StageFixtureStandInFor(stage);
    StageFixtureWrite(res, stage);
    DirectStart = {12, 0, 0};
    ASSERT_GE(Until(70, [] { return StageLoopState == 16; }), 0);
    Task* sphere = TaskFindByName("SPHERE");
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(sphere->data1->colli, nullptr);
    EXPECT_EQ(sphere->data1->colli->shapes[0].a, 10.0f);
    EXPECT_EQ(sphere->data1->action, 1);
    Task* cube = TaskFindByName("CCUBE");
    ASSERT_NE(cube, nullptr);
    const ColliShape& box = cube->data1->colli->shapes[0];
    EXPECT_EQ(box.a, 40.0f);
    EXPECT_EQ(box.b, 15.0f);
    EXPECT_EQ(box.c, 30.0f);
    // The emitter throws dust (kind 12) almost every frame.
    Task* emitter = TaskFindByName("EFFOBJ0");
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->exec, EffObjExec);
    int dust = 0;
    for (Particle* p = DustKind.first; p; p = p->next)
        dust++;
    EXPECT_GT(dust, 10);
}

// A placed emitter of line sparks (kind 9) that resumes after a pause, in the frame after the
// last of its sparks ended, throws its spark before the emptied spark manager is freed: the
// spark goes to a new manager and flies on.
TEST_F(ObjectScenario, AnEmitterResumingAsItsLastLineSparkEndedKeepsItsSpark) {
    StageFixtureObjects(nullptr);
    stage.setObjects = {{8, {(s16)0xFF09, 0, 0}, {0.0f, 0.0f, 30.0f}, {0.5f, 0.2f, 2.0f}}};
    stage.dataModule = false;
    StageFixtureStandInFor(stage);
    StageFixtureWrite(res, stage);
    DirectStart = {12, 0, 0};
    ASSERT_GE(Until(70, [] { return StageLoopState == 16; }), 0);
    ASSERT_GE(Until(10, [] { return LnSparkRingPtr && LnSparkRingPtr->ring.count > 0; }), 0);
    TimeStopMask = 2; // the emitter pauses (player 1 runs on)
    ASSERT_GE(Until(100, [] { return !LnSparkTask || LnSparkTask->exec == TaskRelease; }), 0);
    TimeStopMask = 0;
    Frame(); // the emitter runs before the emptied manager's release
    ASSERT_NE(LnSparkTask, nullptr);
    EXPECT_EQ(LnSparkTask->exec, LnSparkExec);
    ASSERT_NE(LnSparkRingPtr, nullptr);
    EXPECT_EQ(LnSparkRingPtr->ring.count, 1);
    Frame();
    ASSERT_NE(LnSparkRingPtr, nullptr);
    EXPECT_EQ(LnSparkRingPtr->ring.count, 2);
}

} // namespace
