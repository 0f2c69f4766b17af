// Where a restart puts player 1 once it has passed a check point, through the program's own path
// (the direct start, the game-mode machine and the stage frame loop with scripted pads): a miss
// with lives left, the pause menu's restart and the in-place restart that keeps progress return
// to the check point; the time limit's restart and a new session after the game over start
// afresh at the stage's start; a two-player restart starts the match again at the starts.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/pause_menu.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_start.h"
#include "src/score.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"

namespace {

constexpr f32 kCheckX = 300.0f; // where the check point is taken (stage 13's start is the origin)
constexpr f32 kCheckZ = 200.0f;

class CheckpointRestartScenario : public StageSessionTest {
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
    // Player 1 passes a check point at 0:05 as the save point records it.
    void TakeCheckpoint(s32 player = 0) {
        TimeMinutes = 0;
        TimeSeconds = 5;
        TimeFrames = 0;
        const TaskData1* d = PlayerData1Tbl[player];
        ASSERT_NE(d, nullptr);
        const f32 pos[3] = {kCheckX, d->pos.y, kCheckZ};
        const s32 ang[3] = {0, 0x2000, 0};
        ASSERT_EQ(CheckpointSave(pos, ang, player, 1), 1);
        TimeSeconds = 40; // play goes on
        Rings[0] = 30;
        if (HudRecord) HudRecord->rings[0] = 30;
    }
    void PauseMenuRestart() {
        Press(plat::PAD_SLOT_START);
        ASSERT_EQ(StageLoopState, 17);
        Press(plat::PAD_SLOT_DOWN);
        ASSERT_EQ(PauseMenuItem, 1);
        Press(plat::PAD_SLOT_A);
        ASSERT_EQ(RestartDialogOpen, 1);
        Press(plat::PAD_SLOT_LEFT);
        Press(plat::PAD_SLOT_A);
    }
    // Plays on until the restart has gone through the given state and play runs again.
    void BackInPlayThrough(s16 restartState) {
        ASSERT_GE(Until(300, [=] { return StageLoopState == restartState; }), 0);
        ASSERT_GE(Until(300, [] { return StageLoopState == 16; }), 0);
    }
    bool AtCheckpoint(s32 player = 0) const {
        const TaskData1* d = PlayerData1Tbl[player];
        return d && d->pos.x == kCheckX && d->pos.z == kCheckZ && d->ang[1] == 0x2000;
    }
    bool AtStart(s32 player = 0) const {
        const TaskData1* d = PlayerData1Tbl[player];
        return d && d->pos.x == 0.0f && d->pos.z == 0.0f;
    }
};

enum class Via { Miss, PauseMenu, KeepProgress };
struct RestartCase {
    const char* name;
    Via via;
    s16 state;      // the restart state the loop passes through
    s16 seconds;    // the clock once play runs again
    s16 rings;      // player 1's rings then
    s16 retryCount; // restarts counted
};
const RestartCase kRestartCases[] = {
    {"MissWithLivesLeft", Via::Miss, 9, 5, 0, 1},
    {"PauseMenuRestart", Via::PauseMenu, 13, 5, 0, 1},
    {"InPlaceRestartKeepingProgress", Via::KeepProgress, 15, 40, 30, 0},
};

void PrintTo(const RestartCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckpointRestartPath : public CheckpointRestartScenario,
                              public testing::WithParamInterface<RestartCase> {};

TEST_P(CheckpointRestartPath, ReturnsToTheCheckPoint) {
    const RestartCase& c = GetParam();
    ASSERT_TRUE(StartAndPlay(13, 0));
    Lives[0] = 4;
    TakeCheckpoint();
    for (s32 round = 0; round < 2; round++) { // a second restart finds the same check point
        SCOPED_TRACE(round);
        switch (c.via) {
        case Via::Miss:
            PlayerMiss(0);
            break;
        case Via::PauseMenu:
            PauseMenuRestart();
            break;
        case Via::KeepProgress:
            StageEndKeep(0); // the goal ring of a mission that is not yet done
            break;
        }
        BackInPlayThrough(c.state);
        EXPECT_TRUE(AtCheckpoint());
        EXPECT_EQ(CheckpointRecords[0].checkpoint, 1);
        EXPECT_EQ(TimeMinutes, 0);
        EXPECT_EQ(TimeSeconds, c.seconds);
        EXPECT_EQ(Rings[0], c.rings);
        EXPECT_EQ(StageRetryCount, c.retryCount * (round + 1));
        TimeSeconds = 40;
        Rings[0] = 30;
    }
}

INSTANTIATE_TEST_SUITE_P(OnePlayer, CheckpointRestartPath, testing::ValuesIn(kRestartCases),
                         [](const testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

// The time limit's restart clears the check point (play begins again from the stage's start);
// after the game over a new session of the same stage starts there too.
TEST_F(CheckpointRestartScenario, TimeLimitAndGameOverStartAtTheStageStart) {
    ASSERT_TRUE(StartAndPlay(13, 0));
    Lives[0] = 4;
    TakeCheckpoint();
    StageEndCode = 5; // as the time limit does with lives left, after clearing the record
    CheckpointClear(0);
    BackInPlayThrough(13);
    EXPECT_TRUE(AtStart());
    EXPECT_EQ(CheckpointRecords[0].checkpoint, -1);

    Lives[0] = 1;
    TakeCheckpoint();
    PlayerMiss(0);
    BackInPlayThrough(9);
    EXPECT_TRUE(AtCheckpoint());
    EXPECT_EQ(Lives[0], 0);
    PlayerMiss(0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 14; }), 0);
    DirectStart = {13, 0, 0};
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && GameModeState == GM_SESSION_RUN; }), 0);
    EXPECT_TRUE(AtStart());
    EXPECT_EQ(CheckpointRecords[0].checkpoint, -1);
}

// Gravity turned by the stage (a gravity switch) is not left turned by a restart: a miss before
// any check point starts again at the stage's start under normal gravity; a check point taken
// under turned gravity brings that gravity back.
TEST_F(CheckpointRestartScenario, AMissRestoresTheGravityOfItsRestartPoint) {
    ASSERT_TRUE(StartAndPlay(13, 0));
    Lives[0] = 4;
    for (const bool checkpoint : {false, true}) {
        SCOPED_TRACE(checkpoint ? "at the check point" : "at the start");
        LandGravityDirSet(0x4000, 0);
        const KZS_VECTOR turned = GravityDir;
        if (checkpoint) TakeCheckpoint();
        LandGravityReset(); // play goes on under normal gravity until a switch turns it again
        LandGravityDirSet(0, 0x4000);
        PlayerMiss(0);
        BackInPlayThrough(9);
        if (!checkpoint) {
            EXPECT_TRUE(AtStart()); // standing, not falling off sideways
        }
        const KZS_VECTOR want = checkpoint ? turned : KZS_VECTOR{0.0f, -1.0f, 0.0f};
        EXPECT_NEAR(GravityDir.x, want.x, 1e-4f);
        EXPECT_NEAR(GravityDir.y, want.y, 1e-4f);
        EXPECT_NEAR(GravityDir.z, want.z, 1e-4f);
    }
}

// A two-player restart begins the match again: both players at their starts.
TEST_F(CheckpointRestartScenario, TwoPlayerRestartStartsBothPlayersAfresh) {
    ASSERT_TRUE(StartTwoPlayersAndPlay(13, 0, 1));
    TakeCheckpoint(0);
    ASSERT_EQ(CheckpointRecords[1].checkpoint, 1); // heroes share their check points
    StageEndCode = 5;                              // the results' rematch
    BackInPlayThrough(13);
    EXPECT_FALSE(AtCheckpoint(0));
    EXPECT_FALSE(AtCheckpoint(1));
    EXPECT_EQ(CheckpointRecords[0].checkpoint, -1);
    EXPECT_EQ(CheckpointRecords[1].checkpoint, -1);
    TwoPlayerMode = 0;
}

} // namespace
