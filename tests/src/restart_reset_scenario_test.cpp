// What a stage load and a restart reset, through the program's own path (the direct start, the
// game-mode machine, the pause menu's restart with scripted pads): a stage without a light file
// keeps none of the lights left in the tables, a restart clears the enemy kind counts, and a full
// restart asks the hunt manager to choose every piece anew while a restart that keeps progress
// does not.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "src/Enemy/enemy.h"
#include "src/pause_menu.h"
#include "src/player_hunt.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "tests/support/stage_session_fixture.h"

namespace {

class RestartResetScenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 13;
        stage.lightFile = false;
        pads.input.SetPadConnected(0, true);
    }
    void TearDown() override {
        HuntManager = nullptr;
        StageSessionTest::TearDown();
    }
    void Press(u16 bits) {
        pads.input.SetPadButton(0, bits, true);
        Frame();
        pads.input.SetPadButton(0, bits, false);
        Frame();
    }
    // Start, down to "restart", confirm, "yes": the stage restarts and play runs again.
    void PauseMenuRestart() {
        Press(plat::PAD_SLOT_START);
        ASSERT_EQ(StageLoopState, 17);
        Press(plat::PAD_SLOT_DOWN);
        ASSERT_EQ(PauseMenuItem, 1);
        Press(plat::PAD_SLOT_A);
        Press(plat::PAD_SLOT_LEFT);
        ASSERT_EQ(DialogYes, 1);
        Press(plat::PAD_SLOT_A);
        ASSERT_GE(Until(200, [] { return StageLoopState == 16; }), 0);
    }
};

TEST_F(RestartResetScenario, LoadAndPauseMenuRestartResetTheStageTables) {
    StageLightRecords[9].intensity = 5.0f; // left by an earlier stage
    StageLightEntries[9].flags = 1;
    ASSERT_TRUE(StartAndPlay(13, 0));
    EXPECT_EQ(StageLightRecords[9].intensity, 0.0f);
    EXPECT_EQ(StageLightEntries[9].flags, 0u);

    EnemyKindCount[7] = 2; // counted by enemies that the restart's stop has released
    HuntManagerWork hunt{};
    hunt.state = 4;
    HuntManager = &hunt;
    PauseMenuRestart();
    EXPECT_EQ(EnemyKindCount[7], 0);
    EXPECT_EQ(hunt.restartRequest, 1); // every piece anew
    EXPECT_EQ(hunt.resumeRequest, 1);  // and the play start's own request (mission 0)

    // A restart that keeps progress (after a miss) leaves the found pieces found.
    hunt.restartRequest = hunt.resumeRequest = 0;
    RestartKeep = 1;
    RestartReset();
    RestartKeep = 0;
    EXPECT_EQ(hunt.restartRequest, 0);
}

} // namespace
