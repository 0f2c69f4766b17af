// Stage 15, the two-player harbour arena, through the program's own path: its list, the smoke of
// both players and the battle music during player 2's start pose.
#include <gtest/gtest.h>

#include <string>

#include "src/OBJECT/ef_footstep.h"
#include "src/adx.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/playersub.h"
#include "src/stage_loop.h"
#include "src/stg15/stg15.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

class Stage15Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 15;
        stage.objectList = &Stage15Objects;
        stage.setObjects = {};
        stage.setFirst = "set0015_s.bin";
        stage.setSecond = "set0015_u.bin";
    }
};

TEST_F(Stage15Scenario, BattleMusicAtPlayerTwosTwentyNinthPoseFrame) {
    EXPECT_EQ(Stage15Objects.count, 83);
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {15, 7, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 6;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_NE(TaskFindByName("BgmStart"), nullptr);
    EXPECT_NE(FootstepTasks[FOOTSTEP_BLACKSMOKE][0], nullptr);
    EXPECT_NE(FootstepTasks[FOOTSTEP_BLACKSMOKE][1], nullptr);
    // The holder runs before the pose counts its frame: it sees frame 29 in the frame after the one
    // that counted it.
    ASSERT_GE(Until(400, [] { return PoseStart2PState == 1 && PoseStart2PCounter == 29; }), 0);
    EXPECT_TRUE(!MusicStatePtr->fileName || std::string(MusicStatePtr->fileName) != "btl_wb.adx");
    Frame();
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "btl_wb.adx");
    TwoPlayerMode = 0;
}

} // namespace
