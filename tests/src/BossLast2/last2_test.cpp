// The second final boss's space arena (stage 66) through the program's own path: the module's
// star field and background time factor in the stage loop, and the star field's rules on its
// own.
#include <gtest/gtest.h>

#include <cmath>

#include "src/BossLast2/last2.h"
#include "src/Camera/camera.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/ef_gf_hosi.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/task_find.h"

namespace {
class Last2Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_F(Last2Scenario, TheSpaceArenaKeepsOneStarFieldAndTurnsRedFromTheSecondToTheFifthMinute) {
    stage.stage = 66;
    stage.setObjects = {};
    Start();
    DirectStart = {66, 0, 0};
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    EXPECT_EQ(CurrentMode->init, LastBoss2StageInit);
    ASSERT_NE(HosiTask, nullptr);
    Task* field = HosiTask;
    EXPECT_EQ(LastBoss2HosiCreate(), nullptr); // one field at a time
    EXPECT_EQ(HosiTask, field);
    EXPECT_EQ(HosiWorkOf(field)->groupSize, LAST2_STARS);
    Task* stageTask = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(stageTask, nullptr);
    EXPECT_EQ(stageTask->exec, LastBoss2TimeStep);
    struct Case {
        s32 frame;
        f32 factor;
    } cases[] = {{7200, 0.0f}, {12600, 0.5f}, {18000, 1.0f}, {40000, 1.0f}};
    for (const Case& c : cases) {
        GameFrameCount = c.frame;
        Frame();
        EXPECT_FLOAT_EQ(LastBoss2TimeFactorOf(stageTask), c.factor) << c.frame;
    }
    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(HosiTask, nullptr);
}

class Last2Stars : public ::testing::Test {
  protected:
    void SetUp() override {
        view = {};
        view.dir = {0.0f, 0.0f, -1.0f};
        CameraViewPtr[0] = &view;
        ASSERT_NE(LastBoss2HosiCreate(), nullptr);
    }
    void TearDown() override {
        TaskReleaseAll();
        CameraViewPtr[0] = nullptr;
        TimeStopMask = 0;
    }
    CameraView view;
};

TEST_F(Last2Stars, StarsStreamWithTheCameraAndTheDriftButACutMovesNone) {
    HosiWork* w = HosiWorkOf(HosiTask);
    EXPECT_FLOAT_EQ(HosiTask->data1->pos.z, -500.0f);
    for (s32 i = 0; i < LAST2_STARS; i++)
        ASSERT_LE(std::sqrt(w->points[i].x * w->points[i].x + w->points[i].y * w->points[i].y +
                            w->points[i].z * w->points[i].z),
                  LAST2_STAR_RADIUS + 0.01f);
    w->points[0] = {0.0f, 0.0f, 0.0f};
    w->points[1] = {498.0f, 0.0f, 0.0f};
    struct Case {
        KZS_VECTOR camera;
        u8 timeStop;
        KZS_VECTOR star0;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0, {4.3f, 4.0f, 0.1f}},      // the drift alone, twice over
        {{0.0f, 0.0f, -10.0f}, 1, {4.3f, 4.0f, 20.1f}},   // a time stop: the camera's move only
        {{0.0f, 0.0f, -500.0f}, 0, {4.3f, 4.0f, 20.1f}},  // a cut of 490: nothing moves
    };
    for (const Case& c : cases) {
        view.pos = c.camera;
        TimeStopMask = c.timeStop;
        TaskRunLevels();
        EXPECT_NEAR(w->points[0].x, c.star0.x, 0.001f);
        EXPECT_NEAR(w->points[0].y, c.star0.y, 0.001f);
        EXPECT_NEAR(w->points[0].z, c.star0.z, 0.001f);
    }
    // The star at the rim would have left on the first step: it came back on the far side.
    EXPECT_NEAR(w->points[1].x, 4.3f - 498.0f, 0.001f);
    EXPECT_NEAR(w->points[1].z, 20.1f, 0.001f);
}
} // namespace
