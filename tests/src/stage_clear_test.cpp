// Stage clears, the end poses and the choice of the next stage.
#include "src/stage_clear.h"

#include <gtest/gtest.h>

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/figure/figure.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "tests/support/memory_probe.h"
#include "tests/support/scripted_random.h"

namespace {

// Runs stage clears, losses and the choice of the next stage on the program's real globals, with
// two created characters and a two-screen camera. A test sets the match or stage state, calls one
// entry point and reads back the win counts, end code, camera levels, player records or next
// stage. Since that state is global, SetUp puts it at a known start before each test, and TearDown
// releases the tasks and the camera before it flushes the probe.
class StageClear : public ::testing::Test {
  protected:
    void SetUp() override {
        TwoPlayerMode = 0;
        DemoKind = 0;
        StageNumber = 3;
        Mission = 0;
        Player1Char = 0;
        BattleKind = 0;
        GardenVisitPending = 0;
        StageCleared = StageLost = 0;
        StageEndCode = 0;
        RoundWins[0] = RoundWins[1] = 0;
        // 0xFF matches no character the tests use, so a winner found here later was written by the
        // clear itself.
        RoundWinnerChar = 0xFF;
        TwoPlayerWins[0] = TwoPlayerWins[1] = 0;
        // -1 marks a round slot as empty; the draw case relies on it to show that nothing was
        // stored.
        RoundStages[0] = RoundStages[1] = RoundStages[2] = -1;
        Progress.currentStory = 0;
        PlayCountersReset();
        for (s32 p = 0; p < 2; p++)
            CharacterCreate(p, 0);
        CameraCreate(2);
        BossTimeList.count = 0;
    }
    void TearDown() override {
        TaskReleaseAll();
        CameraRelease();
        probe.flushAll();
        TwoPlayerMode = 0;
        StageCleared = StageLost = 0;
        StageEndCode = 0;
        // Only the replay test sets these progress flags and completion bytes, but they are global
        // and would otherwise change the kind 4 choice in later tests.
        ProgressFlagSet(6, 0);
        ProgressFlagSet(7, 0);
        SaveImageBuf.completion[6] = SaveImageBuf.completion[7] = 0;
    }
    MemoryProbe probe;
};

TEST_F(StageClear, ASecondClearCountsNothing) {
    TwoPlayerMode = 1;
    PlayerWorkTbl[1]->baseChar = 4;
    RoundWins[1] = 1; // the decisive round
    StageClearByPlayer(1);
    EXPECT_EQ(RoundWins[1], 2);
    EXPECT_EQ(RoundWinnerChar, 4);
    EXPECT_EQ(TwoPlayerWins[1], 1);
    EXPECT_EQ(StageCleared, 1);
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(ClockStopped, 1);
    EXPECT_EQ(PlayerPadOn[0], 0);
    EXPECT_EQ(PlayerPadOn[1], 0);
    EXPECT_EQ(BossTimeList.count, 1);
    // StageCleared is still 1 from the first call, so a repeat for the same player and one for the
    // other player must both leave the wins, the match total and the boss time list alone.
    StageClearByPlayer(1);
    StageClearByPlayer(0);
    EXPECT_EQ(RoundWins[0], 0);
    EXPECT_EQ(RoundWins[1], 2);
    EXPECT_EQ(TwoPlayerWins[1], 1);
    EXPECT_EQ(BossTimeList.count, 1);
}

// A clear adds the round win first and then judges the match: in mode 1, 0 wins become 1 and the
// total stays 5, while 1 win becomes 2 and the total goes to 6. Mode 2 needs just the one win.
TEST_F(StageClear, MatchWinsCountOnlyOnceDecidedAndStopAt999) {
    struct Case {
        u8 mode;
        u8 winsBefore;
        s16 totalBefore, totalAfter;
    } cases[] = {
        {1, 0, 5, 5},     // the first round of three decides nothing
        {1, 1, 5, 6},     // the second win decides the match
        {2, 0, 998, 999}, // a single battle is decided at once
        {2, 0, 999, 999}, // the count stops
        {2, 0, -3, 0},    // a negative count starts again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " total " << c.totalBefore);
        // Without this reset the second row onwards would meet the guard against a repeated clear
        // and count nothing.
        StageCleared = 0;
        TwoPlayerMode = c.mode;
        RoundWins[0] = c.winsBefore;
        TwoPlayerWins[0] = c.totalBefore;
        StageClearByPlayer(0);
        EXPECT_EQ(TwoPlayerWins[0], c.totalAfter);
    }
}

// End code 1 ends the stage with no result camera. On stage 35, 99 rings in mission 1 give it, and
// on stage 36 mission 0 gives it even with 200 rings. Stage 38 with 100 rings in mission 1 goes on
// to the result, as does stage 3, outside the chain, with 10.
TEST_F(StageClear, TheFinalChainEndsAtOnceBelowAHundredRingsOfMissionOne) {
    struct Case {
        s16 stage;
        u8 mission;
        s16 rings;
        s16 endCode;
        bool result;
    } cases[] = {
        {35, 1, 99, 1, false},
        {38, 1, 100, 0, true},
        {36, 0, 200, 1, false},
        {3, 1, 10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " rings " << c.rings);
        // Each row needs fresh characters, because the clear before it has already acted on the
        // old ones.
        TaskReleaseAll();
        probe.flushAll();
        for (s32 p = 0; p < 2; p++)
            CharacterCreate(p, 0);
        StageCleared = 0;
        StageEndCode = 0;
        StageNumber = c.stage;
        Mission = c.mission;
        Rings[0] = c.rings;
        // Read before the clear, so that the checks below hold whatever level the camera starts
        // on.
        const s32 top = CameraGetLevel(0);
        StageClearByPlayer(0);
        EXPECT_EQ(StageEndCode, c.endCode);
        if (c.result) {
            // The camera freezes one level above the top.
            EXPECT_EQ(CameraGetLevel(0), top + 1);
            EXPECT_EQ(CameraGetModeAt(0, top + 1), CAMERA_FIX2);
            // Takes the freeze off again, so the next row does not stack its own on top of it.
            CameraReleaseLevel(0, top + 1);
        } else {
            EXPECT_EQ(CameraGetLevel(0), top);
        }
    }
}

TEST_F(StageClear, InPlaceRestartFreezesTheScreensCamera) {
    const s32 top = CameraGetLevel(1);
    StageEndKeep(1);
    EXPECT_EQ(StageEndCode, 7);
    EXPECT_EQ(PlayerPadOn[0], 0);
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(CameraGetModeAt(1, top + 1), CAMERA_FIX2);
    // Level 15 on top: no level above it.
    CameraSetMode(1, 15, CAMERA_FIX2);
    // With the highest level in use the freeze has nowhere to go, so the level must stay 15 and
    // not run on to 16.
    CameraFreezeTop(1);
    EXPECT_EQ(CameraGetLevel(1), 15);
}

TEST_F(StageClear, TheNextRoundOfABattleKindTwoMatch) {
    TwoPlayerMode = 1;
    BattleKind = 2;
    Player1Char = 0;
    // Round 1 on stage 13: the candidates are 57 and 4; the generator's upper half picks 4.
    for (s32 value : {0, 16383, 16384, 32767}) {
        SCOPED_TRACE(value);
        // Supplies the one value the choice draws. The split lies at half the range: 16383 still
        // gives 57 and 16384 gives 4.
        ScriptedRandom random({value});
        StageNumber = 13;
        // The wins of both players added up tell which round was just played: 1 + 0 stores the
        // stage in slot 0, and 1 + 1 further down stores it in slot 1.
        RoundWins[0] = 1;
        RoundWins[1] = 0;
        // Emptied on each pass, since the pass before stored 13 here.
        RoundStages[0] = -1;
        NextStageChoose();
        EXPECT_EQ(StageLoopState, 11);
        EXPECT_EQ(RoundStages[0], 13);
        EXPECT_EQ(NextStageNumber, value < 16384 ? 57 : 4);
    }
    // Round 2 on 4: the remaining one.
    StageNumber = 4;
    // Slot 0 still holds 13 from the loop and this call stores 4 in slot 1, which leaves 57 as the
    // one candidate, so no random value has to be scripted.
    RoundWins[1] = 1;
    NextStageChoose();
    EXPECT_EQ(RoundStages[1], 4);
    EXPECT_EQ(NextStageNumber, 57);
    // Two wins end the match.
    RoundWins[0] = 2;
    NextStageChoose();
    EXPECT_EQ(StageLoopState, 14);
}

TEST_F(StageClear, RoundsThatReplayTheStage) {
    TwoPlayerMode = 1;
    StageNumber = 30;
    RoundWins[0] = 1;
    // Kind 4 without both completion flags (the save image's, not the progress flag bits).
    BattleKind = 4;
    // Both progress flags are set on purpose: the stage still replays while either completion byte
    // is 0, which shows that the flags are not what is read.
    ProgressFlagSet(6, 1);
    ProgressFlagSet(7, 1);
    SaveImageBuf.completion[6] = 1;
    NextStageChoose();
    EXPECT_EQ(NextStageNumber, 30);
    SaveImageBuf.completion[6] = 0;
    SaveImageBuf.completion[7] = 1;
    NextStageChoose();
    EXPECT_EQ(NextStageNumber, 30);
    SaveImageBuf.completion[6] = 1;
    NextStageChoose();
    EXPECT_EQ(NextStageNumber, 40);
    // A character without a column.
    BattleKind = 3;
    Player1Char = 6;
    // Cleared so that the 30 expected below must come from this call.
    NextStageNumber = 0;
    NextStageChoose();
    EXPECT_EQ(NextStageNumber, 30);
    // A round that nobody won (a draw) has no slot: nothing is stored, the stage replays.
    Player1Char = 0;
    RoundWins[0] = RoundWins[1] = 0;
    // The earlier calls stored a stage here; emptied, it would show a store made by the draw.
    RoundStages[0] = -1;
    NextStageChoose();
    EXPECT_EQ(NextStageNumber, 30);
    EXPECT_EQ(RoundStages[0], -1);
    EXPECT_EQ(RoundStages[2], -1);
}

TEST_F(StageClear, TheFinalChainAndTheGardenVisit) {
    const s16 chain[][2] = {{36, 35}, {35, 37}, {37, 38}, {38, 34}, {34, 66}, {12, 99}};
    for (const auto& step : chain) {
        StageNumber = step[0];
        // 99 is a marker: stage 12 lies outside the chain, so its row expects the number
        // untouched, while the chain stages must overwrite it.
        NextStageNumber = 99;
        NextStageChoose();
        EXPECT_EQ(StageLoopState, 8);
        EXPECT_EQ(NextStageNumber, step[1]);
    }
    GardenVisitPending = 1;
    StageNumber = 12;
    NextStageChoose();
    EXPECT_EQ(StageLoopState, 11);
    EXPECT_EQ(NextStageNumber, 90);
    // Within the chain the visit waits, unless the stage was lost.
    StageNumber = 35;
    NextStageChoose();
    EXPECT_EQ(StageLoopState, 8);
    EXPECT_EQ(NextStageNumber, 37);
    // The same stage 35 that led to 37 a moment ago now gives way to the visit, stage 90.
    StageLost = 1;
    NextStageChoose();
    EXPECT_EQ(NextStageNumber, 90);
}

// With one player the clip follows from character and stage, and -1 means there is none. With two
// it also depends on the opponent, the round wins and the rings: id 8 with 2 wins and 50 rings
// gets 2679 against 10 rings but 2673 against 20.
TEST_F(StageClear, EndPoseVoiceClips) {
    struct Case {
        u8 twoPlayers;
        s16 stage;
        s8 id, otherId;
        u8 wins;
        s16 rings, otherRings;
        s32 clip;
    } cases[] = {
        {0, 19, 0, 0, 0, 0, 0, 1606},  {0, 20, 7, 0, 0, 0, 0, 1642},  {0, 12, 7, 0, 0, 0, 0, 1700},
        {0, 66, 9, 0, 0, 0, 0, 1610},  {0, 12, 3, 0, 0, 0, 0, -1},    {1, 3, 0, 1, 1, 0, 0, 1529},
        {1, 3, 0, 1, 2, 0, 0, 1531},   {1, 3, 0, 4, 2, 0, 0, 1613},   {1, 3, 1, 0, 1, 0, 0, 1528},
        {1, 3, 8, 0, 1, 101, 0, 2680}, {1, 3, 8, 0, 2, 50, 10, 2679}, {1, 3, 8, 0, 2, 50, 20, 2673},
        {1, 3, 16, 0, 1, 0, 0, 2687},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << (int)c.id << " stage " << c.stage);
        TwoPlayerMode = c.twoPlayers;
        StageNumber = c.stage;
        PlayerWorkTbl[0]->charId = c.id;
        PlayerWorkTbl[1]->charId = c.otherId;
        RoundWins[0] = c.wins;
        Rings[0] = c.rings;
        Rings[1] = c.otherRings;
        EXPECT_EQ(EndPoseVoiceClip(0), c.clip);
    }
}

TEST_F(StageClear, TheMatchWinnerPosesWithTheOtherBesideIt) {
    TwoPlayerMode = 1;
    PlayerWorkTbl[0]->charId = 6;
    PlayerWorkTbl[0]->baseChar = 6;
    // All bits are set so that the ones the pose clears show up: 0xFFFF without 0x8003 is the
    // 0x7FFC expected below.
    PlayerWorkTbl[1]->status = 0xFFFF;
    // Puts a camera on level 14, above the motion's level, so that its release can be seen.
    CameraSetMode(0, 14, CAMERA_FIX2);
    StageLostByPlayer(0);
    EXPECT_EQ(StageLost, 1);
    const TaskData1* w = PlayerData1Tbl[0];
    const TaskData1* o = PlayerData1Tbl[1];
    // Kind 6 puts the other one at heading - 14563, 33 units to the side.
    EXPECT_EQ(o->ang[1], w->ang[1] - 14563);
    const f32 dx = o->pos.x - w->pos.x, dz = o->pos.z - w->pos.z;
    // Compares the squared distance, 1089, which holds for any heading of the winner.
    EXPECT_NEAR(dx * dx + dz * dz, 33.0f * 33.0f, 0.01f);
    EXPECT_TRUE(w->status & PLST_REQUEST);
    EXPECT_EQ(w->index, 9);
    EXPECT_EQ(PlayerWorkTbl[0]->requestArg, 54);
    EXPECT_EQ(o->index, 9);
    EXPECT_EQ(PlayerWorkTbl[1]->requestArg, 85);
    EXPECT_EQ(PlayerWorkTbl[1]->status, 0x7FFC);
    EXPECT_EQ(SplitDrawSingle, 1);
    // Level 14 released, the motion on level 13 of screen 0.
    EXPECT_EQ(CameraGetLevel(0), CAMERA_LEVEL_MOTION);
    EXPECT_EQ(CameraGetModeAt(0, CAMERA_LEVEL_MOTION), CAMERA_MOTION);
    ASSERT_NE(CameraMotionWork[0], nullptr);
    EXPECT_FLOAT_EQ(CameraMotionWork[0]->request.speed, 0.5f);
    EXPECT_EQ(CameraMotionWork[0]->request.yaw, 0x8000 - w->ang[1]);
    EXPECT_EQ(CameraMotionWork[0]->request.flags, 0x51u);
    EXPECT_EQ(CameraMotionWork[0]->request.motion, EndPoseCameraMotion(6, 6));
    // Kinds 2, 3 and 8 have no motion; the second sets belong to ids 8, 12, 15, 16.
    EXPECT_EQ(EndPoseCameraMotion(2, 2), nullptr);
    EXPECT_EQ(EndPoseCameraMotion(8, 8), nullptr);
    EXPECT_NE(EndPoseCameraMotion(0, 8), EndPoseCameraMotion(0, 0));
    EXPECT_NE(EndPoseCameraMotion(0, 8), nullptr);
    EXPECT_EQ(EndPoseCameraMotion(11, 0), nullptr);
}

TEST_F(StageClear, ADrawPutsPlayerOneAtTheDrawPositionAndTwoFacingIt) {
    TwoPlayerMode = 1;
    StageNumber = 48;
    PlayerWorkTbl[0]->charId = 0;
    PlayerWorkTbl[1]->charId = 12;
    // 3 names neither player and stands for a draw.
    StageLostByPlayer(3);
    EXPECT_EQ(StageLost, 1);
    const TaskData1* a = PlayerData1Tbl[0];
    const TaskData1* b = PlayerData1Tbl[1];
    // Player 2 from player 1's draw position (0, 40, -25), heading 0x8000 (g = -0x4000: cosine 0,
    // sine -1), side 17 and forward -10 of id 12; then player 1 turns by its own heading A.
    EXPECT_EQ((u16)b->ang[1], 0x8000);
    // Works out to x = 10, and the line below to z = -25 - 17 = -42.
    EXPECT_NEAR(b->pos.x, 0.0f - (17.0f * 0.0f - (-10.0f) * -1.0f), 0.01f);
    EXPECT_NEAR(b->pos.z, -25.0f + (-10.0f) * 0.0f + 17.0f * -1.0f, 0.01f);
    // 0x8000 less a quarter turn of 16384 is 0x4000; the cast compares the low 16 bits alone.
    EXPECT_EQ((u16)a->ang[1], 0x8000 - 16384);
    EXPECT_FLOAT_EQ(a->pos.y, 40.0f);
    // Request 85 is the one the player beside the winner gets in the test above; in a draw both
    // take it.
    EXPECT_EQ(PlayerWorkTbl[0]->requestArg, 85);
    EXPECT_EQ(PlayerWorkTbl[1]->requestArg, 85);
    EXPECT_EQ(CameraMotionWork[0]->request.flags, 0x41u);
    // Stage 70 has no end pose.
    StageLost = 0;
    StageNumber = 70;
    StageLostByPlayer(0);
    EXPECT_EQ(StageLost, 0);
}

} // namespace
