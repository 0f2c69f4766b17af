// The golem's arena (stage 64) through the program's own path: the direct start, the game-mode
// machine and the stage frame loop on the synthetic arena, with the test character striking the
// weak point until the golem collapses and the stage is cleared.
#include <gtest/gtest.h>

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolem/golem_stage.h"
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/BossGolem/o_golem_udreel.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {
class GolemScenario : public GameScenario {
  protected:
    void Play(s32 stageNumber, SetObjList* objects, const char* setFirst, const char* setSecond) {
        stage.stage = stageNumber;
        stage.objectList = objects;
        stage.setFirst = setFirst;
        stage.setSecond = setSecond;
        stage.setObjects = {};
        Start();
        DirectStart = {(s16)stageNumber, 0, 0};
        TestCharacterTakesOver({0.0f, 200.0f, 210.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    static f32 Flat(const TaskData1* d) {
        return std::sqrt(d->pos.x * d->pos.x + d->pos.z * d->pos.z);
    }
};

TEST_F(GolemScenario, FiveStrikesOnTheCrownBringTheGolemDownAndClearTheStage) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    EXPECT_EQ(CurrentMode->init, GolemStageInit);
    ASSERT_NE(GolemWorkPtr, nullptr);
    ASSERT_NE(GolemTask, nullptr);
    GolemWork* w = GolemWorkPtr;
    EXPECT_EQ(w->health, 5.0f);
    EXPECT_EQ(w->state, GOLEM_INTRO);
    EXPECT_NE(BossTitleCurrent, nullptr);
    for (s32 i = 0; i < ASHIBA_COUNT; i++)
        EXPECT_EQ(AshibaAction(i) == ASHIBA_GONE, i == 2 || i == 10) << i;
    for (Task* lift : UdreelTable)
        EXPECT_NE(lift, nullptr);
    EXPECT_EQ(GolemArenaRadius, 233.333f);

    // The player stands on the first platform; the intro ends after 360 frames.
    ASSERT_GE(Until(400, [&] { return w->camState == 1; }), 0);
    EXPECT_EQ(w->state, GOLEM_IDLE);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, 200.0f, 0.5f);
    EXPECT_NEAR(Flat(PlayerData1Tbl[0]), 210.0f, 1.0f);

    for (int strike = 0; strike < 5; strike++) {
        const f32 before = w->health;
        PlayerData1Tbl[0]->pos = {w->crownPoint.x, w->crownPoint.y + 15.0f, w->crownPoint.z};
        TestCharacterSpin(0);
        ASSERT_GE(Until(60, [&] { return w->health < before; }), 0) << strike;
        EXPECT_EQ(w->health, before - 1.0f);
        EXPECT_EQ(w->launching, 1);
        if (strike == 4) break;
        ASSERT_GE(Until(300, [&] { return w->launching == 0; }), 0) << strike;
        Until(5, [] { return false; });
        const TaskData1* p = PlayerData1Tbl[0];
        EXPECT_NEAR(p->pos.y, 200.0f, 16.0f) << strike;
        // Thrown towards (0, 200, 240) on platform 0, kept inside the ring's 233.333.
        EXPECT_NEAR(Flat(p), 233.333f, 0.01f) << strike;
        if (strike == 0) {
            EXPECT_NEAR(p->pos.x, 0.0f, 6.0f);
        }
    }
    // The fifth strike: the defeat; the platforms come back and the stage is cleared.
    ASSERT_GE(Until(10, [&] { return w->state == GOLEM_DEFEAT; }), 0);
    ASSERT_GE(Until(400, [] { return StageCleared != 0; }), 0);
    EXPECT_EQ(w->health, 0.0f);
    EXPECT_NE(AshibaAction(2), ASHIBA_GONE);
    EXPECT_NE(AshibaAction(10), ASHIBA_GONE);
    // The gauge has drained and closes (it frees itself); leaving the stage frees the golem.
    Task* gauge = GolemTask->child;
    while (gauge && gauge->exec != BossPowerGuageExec && gauge->next != GolemTask->child)
        gauge = gauge->next;
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->data1->action, BOSS_GAUGE_CLOSE);
    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(GolemWorkPtr, nullptr);
    EXPECT_EQ(BossTitleCurrent, nullptr);
    EXPECT_EQ(PlayerMotionTbl[199].motion, nullptr);
}
} // namespace
