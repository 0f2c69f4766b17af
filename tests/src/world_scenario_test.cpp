// The world in motion through the program's own path: the direct start plays the synthetic
// stage 12 through the game-mode machine and the stage frame loop, with a fixed camera placed
// in a sphere, a falling ball placed from the SET file and a feet path under the player. The
// player walks along +z: the path controller asks for the ride, the camera blends to the fixed
// view over 60 frames, and the ball comes to rest on the floor after its first landing.
#include <gtest/gtest.h>

#include <functional>

#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzpad.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/move.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"

namespace {

Task* g_ball;

// The ball: a movement record with gravity that may come to rest.
void BallExec(Task* task) {
    g_ball = task;
    MoveWork* w = MoveWorkOf(task);
    if (!w) {
        w = MoveWorkCreate(task);
        if (!w) return;
        w->flags = MOVE_MAY_REST;
        MoveWorkSetGravity(task, -0.2f);
    }
    MoveWorkApply(task);
    MoveWorkLandStep(task);
}

SetObjListEntry g_objects[1] = {{TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, BallExec, "BALL"}};
SetObjList g_objectList = {1, g_objects};

// A feet path along z on the floor under the player's start.
PathPoint1 g_points[2] = {{0, 0, 400.0f, {0.0f, -20.0f, 0.0f}}, {0, 0, 0.0f, {0.0f, -20.0f, 400.0f}}};
PathData g_path = {1, 2, 400.0f, g_points, PathCtrlInitFeet};
PathData* g_paths[2] = {&g_path, nullptr};

class WorldScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        CameraSetRecord fix{};
        fix.mode = CAMERA_FIX;
        fix.adjust = CAMERA_ADJ_THREE1;
        fix.level = 5;
        fix.area = CAMERA_AREA_SPHERE;
        fix.centre = {0.0f, -20.0f, 300.0f};
        fix.size = {100.0f, 0.0f, 10000.0f};
        fix.camPos = {0.0f, 200.0f, 600.0f};
        fix.point = {0.0f, 0.0f, 300.0f};
        stage.camset = {fix};
        stage.setObjects = {{0, {0, 0, 0}, {50.0f, 40.0f, 0.0f}, {0, 0, 0}}};
        StageFixtureWrite(res, stage);
        StageFixtureObjects(&g_objectList);
        StageFixturePaths(g_paths);
        g_ball = nullptr;
        GameModeInit();
        ASSERT_EQ(LoadDataLibrary(), 1);
        pads.Start();
        GameModeState = GM_START;
        Progress.currentStory = 0;
        DemoKind = 0;
        TwoPlayerMode = 0;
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
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }

    ResourceFolder res;
    StageFixture stage;
    ScriptedPads pads;
};

TEST_F(WorldScenario, WalkIntoTheFixedCameraOverAFeetPathWithARestingBall) {
    DirectStart = {12, 8, 0}; // character 8 has no module: the plain walker
    ASSERT_GE(Until(70, [] { return StageLoopState == 16; }), 0);
    ASSERT_NE(ManagePathTask, nullptr);
    TaskData1* player = PlayerData1Tbl[0];
    ASSERT_NE(player, nullptr);

    // The controller takes the player standing on its path: request 31 at the nearest distance.
    ASSERT_GE(Until(30, [&] { return (player->status & 0x1000) && player->index == 31; }), 0);
    ASSERT_NE(PlayerWorkTbl[0], nullptr);
    EXPECT_EQ(PlayerWorkTbl[0]->path, &g_path);

    // The ball fell from 40, landed on the floor at -20 and rests there.
    ASSERT_NE(g_ball, nullptr);
    MoveWork* ball = MoveWorkOf(g_ball);
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->flags & MOVE_RESTING);
    EXPECT_EQ(ball->velocity.x, 0.0f);
    EXPECT_EQ(ball->velocity.y, 0.0f);
    EXPECT_EQ(ball->velocity.z, 0.0f);
    EXPECT_NEAR(g_ball->data1->pos.y, -20.0f, 1e-4f);

    // Walking along +z into the sphere sets FIX on level 5; that frame shows the previous view.
    pads.Key("DOWN", true);
    CameraView before{};
    int frames = 0;
    for (; frames < 200 && CameraScreens[0].modes[5].id != CAMERA_FIX; frames++) {
        before = CameraScreens[0].view;
        Frame();
    }
    pads.Key("DOWN", false);
    ASSERT_EQ(CameraScreens[0].modes[5].id, CAMERA_FIX) << "z " << player->pos.z;
    EXPECT_GT(player->pos.z, 190.0f); // 2 a step along +z into the sphere of radius 100 at z 300
    EXPECT_EQ(CameraGetLevel(0), 5);
    EXPECT_EQ(CameraScreens[0].adjusts[5].id, CAMERA_ADJ_THREE1);
    EXPECT_FLOAT_EQ(CameraScreens[0].view.pos.x, before.pos.x);
    EXPECT_FLOAT_EQ(CameraScreens[0].view.pos.y, before.pos.y);
    EXPECT_FLOAT_EQ(CameraScreens[0].view.pos.z, before.pos.z);
    for (int i = 0; i < 59; i++)
        Frame();
    EXPECT_GT(CameraScreens[0].view.pos.y - 200.0f, -1.0f); // nearly there, not yet
    Frame();
    const CameraView& v = CameraScreens[0].view;
    EXPECT_NEAR(v.pos.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.pos.y, 200.0f, 1e-3f);
    EXPECT_NEAR(v.pos.z, 600.0f, 1e-3f);
    EXPECT_NEAR(v.target.z, 300.0f, 1e-3f);
    EXPECT_EQ(CameraScreens[0].modes[5].id, CAMERA_FIX); // the player stayed inside
}

} // namespace
