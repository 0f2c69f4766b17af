// A lost life through the program's own path (the direct start, the game-mode machine and the
// stage frame loop with scripted pads): character 0 without rings touches a hazard, the miss
// plays, the stage restarts and the player is back in play at its start: the stick moves it and
// the next hazard is the next miss. The same after a miss and a restart from the pause menu.
// Each miss costs one life when the restart takes the player back (the HUD shows the count); a
// miss on the last life ends in the game over.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/input.h"
#include "src/c_colli.h"
#include "src/pad.h"
#include "src/pause_menu.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"

namespace {

// A hazard: a sphere that hurts player bodies and is gone after its first touch.
void HazardExec(Task* task) {
    if (ColliWasHit(task)) {
        TaskRetire(task);
        return;
    }
    ColliEnlist(task);
}

class MissRestartScenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 13;
        pads.input.SetPadConnected(0, true);
    }
    void Press(u16 bits) {
        pads.input.SetPadButton(0, bits, true);
        Frame();
        pads.input.SetPadButton(0, bits, false);
        Frame();
    }
    // Puts a hazard where player 1 stands, with no rings to lose.
    void PlaceHazard() {
        Rings[0] = 0;
        Task* hazard = TaskSpawn(TASK_DATA1, 2, HazardExec, "Hazard");
        ASSERT_NE(hazard, nullptr);
        hazard->data1->pos = PlayerData1Tbl[0]->pos;
        ColliShape sphere{};
        sphere.form = COLLI_FORM_SPHERE;
        sphere.state = 0x20 | 3; // attack level 3 against player bodies
        sphere.centre = {0.0f, PlayerWorkTbl[0]->phys.centerHeight, 0.0f};
        sphere.a = 20.0f;
        ASSERT_EQ(ColliAttach(hazard, &sphere, 1, 3), 1);
    }
    // The touch is a miss, which the loop answers by fading out and restarting the stage (state
    // 9 then 5).
    void MissOnAHazard() {
        PlaceHazard();
        ASSERT_GE(Until(30, [] { return (PlayerWorkTbl[0]->status & PLWS_MISSED) != 0; }), 0);
        EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_KNOCKED_OUT);
        ASSERT_GE(Until(200, [] { return StageLoopState == 9; }), 0);
    }
    // Back in play after a restart: standing at the start, the pads on, and the stick held
    // forward for 60 frames carries the player away from the start (a knocked-out player stays).
    void MovesAgain(s16 lives) {
        ASSERT_GE(Until(200, [] { return StageLoopState == 16; }), 0);
        EXPECT_EQ(Lives[0], lives);
        ASSERT_NE(HudRecord, nullptr);
        EXPECT_EQ(HudRecord->lives[0], lives);
        EXPECT_EQ(Rings[0], 0);
        EXPECT_EQ(PadInputOn, 1);
        const TaskData1* d = PlayerData1Tbl[0];
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->action, PLACT_STAND);
        EXPECT_EQ(PlayerWorkTbl[0]->status & PLWS_MISSED, 0);
        const KZS_VECTOR start = d->pos;
        EXPECT_NEAR(start.x, 0.0f, 1.0f); // stage 13's start row of character 0: the origin
        EXPECT_NEAR(start.z, 0.0f, 1.0f);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
        Until(60, [] { return false; });
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
        const KZS_VECTOR& now = PlayerData1Tbl[0]->pos;
        EXPECT_GT(std::hypot(now.x - start.x, now.z - start.z), 20.0f);
        EXPECT_EQ(StageLoopState, 16);
    }
};

TEST_F(MissRestartScenario, ControlReturnsAfterAMissAndTheNextMissCounts) {
    ASSERT_TRUE(StartAndPlay(13, 0));
    Lives[0] = 4;
    MissOnAHazard();
    EXPECT_EQ(Lives[0], 4); // the life goes with the restart, not with the miss
    MovesAgain(3);
    MissOnAHazard();
    MovesAgain(2);
}

TEST_F(MissRestartScenario, AMissOnTheLastLifeEndsInTheGameOver) {
    ASSERT_TRUE(StartAndPlay(13, 0));
    Lives[0] = 1;
    MissOnAHazard();
    MovesAgain(0);
    PlaceHazard();
    ASSERT_GE(Until(200, [] { return StageLoopState == 14; }), 0);
    EXPECT_EQ(NextStageNumber, 0);
    EXPECT_EQ(Lives[0], 0);
}

TEST_F(MissRestartScenario, PauseMenuRestartAfterAMissGivesControl) {
    ASSERT_TRUE(StartAndPlay(13, 0));
    Lives[0] = 4;
    MissOnAHazard();
    ASSERT_GE(Until(200, [] { return StageLoopState == 16; }), 0);
    Press(plat::PAD_SLOT_START);
    ASSERT_EQ(StageLoopState, 17);
    Press(plat::PAD_SLOT_DOWN);
    ASSERT_EQ(PauseMenuItem, 1); // restart
    Press(plat::PAD_SLOT_A);
    ASSERT_EQ(RestartDialogOpen, 1);
    Press(plat::PAD_SLOT_LEFT); // yes
    ASSERT_EQ(DialogYes, 1);
    Press(plat::PAD_SLOT_A);
    ASSERT_GE(Until(5, [] { return StageLoopState == 13; }), 0);
    MovesAgain(2); // the pause menu's restart marks player 1 as missed: one more life
}

} // namespace
