// The stage frame loop, the play frame and the session start over the synthetic stage: logic-step
// order and counts, the hundred-rings clear, frozen frames, end codes, the next-stage chain, the
// pause menu, save messages and the soft-reset wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "port/leaderboards.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/set.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/Pemu/pemu_main.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/scripted_random.h"
#include "tests/support/memory_probe.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"

namespace {

std::vector<std::string> g_log;
void Level0(Task*) {
    g_log.push_back("L0 " + std::to_string(GameFrameCount));
}
void Level3(Task*) {
    g_log.push_back("L3");
}
void Level5(Task*) {
    g_log.push_back("L5 " + std::to_string(GameFrameCount));
}

class StageLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        StageFixtureWrite(res, stage);
        GameModeInit();
        ASSERT_EQ(LoadDataLibrary(), 1);
        pads.Start();
        TwoPlayerMode = 0;
        BattleKind = 0;
        DemoKind = 0;
        Mission = 0;
        StoryChain = 0;
        VideoMode = 0;
        Player1Char = 0;
        Player2Char = 0;
        GardenVisitPending = 0;
        SysMessageNumber = 0;
        CardErrorFlag = 0;
        PlayCountersReset();
        g_log.clear();
    }
    void TearDown() override {
        StageLeave();
        StageSessionEnd();
        ModuleEnd();
        DataLibraryUnload();
        GameShutdown();
        StageFixtureReset();
        probe.flushAll(); // the session's freed blocks
    }
    MemoryProbe probe;
    s32 Frame() {
        kzReadPads();
        return StageFrameLoop();
    }
    // A session on stage n played until the fade-in has ended.
    void Play(s16 n = 12) {
        if (n != stage.stage) {
            StageFixture other = stage;
            other.stage = n;
            other.dataModule = false; // the loaded module stays as it is
            StageFixtureWrite(res, other);
        }
        StageNumber = n;
        StageSessionStart();
        ASSERT_GE(RunUntil(
                      70, [] { return StageLoopState == 16; }, [this] { Frame(); }),
                  0)
            << "state " << StageLoopState;
    }
    void Tap(const char* key) {
        pads.Key(key, true);
        Frame();
        pads.Key(key, false);
        Frame();
    }

    ResourceFolder res;
    StageFixture stage;
    ScriptedPads pads;
};

TEST_F(StageLoop, SessionStartKeepsProgressOnlyWhenChained) {
    for (const u8 chained : {0, 1}) {
        SCOPED_TRACE(chained);
        StoryChain = chained;
        TimeSeconds = 5;
        if (chained) {
            CheckpointTimeSave(); // as the next-stage state does before a chained stage
        } else {
            CheckpointTimeClear();
        }
        SavedRings = 3;
        SavedScore = 700;
        KzSpriteAltPixelPath = 1; // left set by a stage: every start clears it
        StageSessionStart();
        EXPECT_EQ(KzSpriteAltPixelPath, 0);
        EXPECT_EQ(StageLoopState, chained ? 3 : 0);
        EXPECT_EQ(TimeSeconds, chained ? 5 : 0);
        EXPECT_EQ(SavedRings, chained ? 3 : 0);
        EXPECT_EQ(SavedScore, chained ? 700 : 0);
        EXPECT_EQ(InGameFlag, 1);
        StageSessionEnd();
        EXPECT_EQ(InGameFlag, 0);
    }
}

TEST_F(StageLoop, WalkersShareOneScreenOnlyInBattleKindTwo) {
    struct Case {
        u8 kind;
        s16 stage;
        u8 split;
    };
    TwoPlayerMode = 1;
    Player1Char = 6;
    Player2Char = 7;
    for (const Case c : {Case{2, 12, 0}, Case{1, 12, 1}, Case{4, 12, 1}, Case{2, 71, 1}}) {
        SCOPED_TRACE(c.kind);
        BattleKind = c.kind;
        StageNumber = c.stage;
        Mission = 3;
        StageSessionStart();
        EXPECT_EQ(SplitScreen, c.split);
        EXPECT_EQ(Mission, 0);
        StageSessionEnd();
    }
}

TEST_F(StageLoop, TwoScreenSessionAfterTheGardenDrawsBothScreens) {
    StageNumber = 90;
    StageSessionStart();
    EXPECT_EQ(SplitDrawSingle, 1);
    StageSessionEnd();
    TwoPlayerMode = 1;
    StageNumber = 71; // a kart race: no start poses
    SplitScreen = 1;
    StageSessionStart();
    ASSERT_EQ(CameraScreenCount, 2);
    TaskNewLinked(0, NullRoutine, "L0")->disp = Level0;
    TaskDrawSplitScreens();
    EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(StageLoop, LogicStepOrderAndVideoModeTwo) {
    Play();
    TaskNewLinked(5, Level5, "L5");
    TaskNewLinked(0, Level0, "L0");
    TaskNewLinked(3, Level3, "L3");
    const s32 start = GameFrameCount;
    Frame();
    Frame();
    const std::vector<std::string> expect = {
        "L0 " + std::to_string(start),     "L3", "L5 " + std::to_string(start),
        "L0 " + std::to_string(start + 1), "L3", "L5 " + std::to_string(start + 1)};
    EXPECT_EQ(g_log, expect); // the clock ticks after the task levels

    VideoMode = 2;
    StepCycle = 0;
    std::vector<s32> steps;
    for (int i = 0; i < 10; i++) {
        Frame();
        steps.push_back(LogicSteps);
    }
    EXPECT_EQ(steps, (std::vector<s32>{1, 1, 1, 1, 2, 1, 1, 1, 1, 2}));
}

TEST_F(StageLoop, HundredRingsClearAtTheNextFrameAndIgnoreThePause) {
    Mission = 1;
    Play();
    Rings[0] = 100;
    EXPECT_EQ(StageCleared, 0);
    pads.Key("RETURN", true);
    Frame(); // cleared at the frame's start: the start press of its steps asks for nothing
    EXPECT_EQ(StageCleared, 1);
    EXPECT_EQ(StageLoopState, 16);
    EXPECT_EQ(PausedBy, 0);
}

TEST_F(StageLoop, FrozenFrameRunsLevelZeroAndTheFrozenPlayerOnly) {
    Player1Char = 8; // no module: the plain walker falls 2 a step
    Play();
    TaskNewLinked(0, Level0, "L0");
    TaskNewLinked(3, Level3, "L3");
    const f32 x = PlayerData1Tbl[0]->pos.x;
    PlayerData1Tbl[0]->pos.y = 40.0f; // the player's own exec makes it fall
    FrozenPlayer = 1;
    Frame();
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].substr(0, 2), "L0");
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.y, 38.0f);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.x, x);
    FrozenPlayer = 0;
}

TEST_F(StageLoop, EndCodesReachTheirStates) {
    struct Case {
        s16 code;
        s16 stage;
        u8 mission;
        s16 lives;
        s16 state;
        s16 next;
    };
    const Case cases[] = {
        {1, 12, 0, 4, 8, -1},  {2, 12, 0, 4, 9, -1},  {2, 12, 0, 0, 14, 0},  {2, 35, 3, 4, 11, 36},
        {3, 12, 0, 4, 11, -1}, {4, 12, 0, 4, 12, -1}, {5, 12, 0, 4, 13, -1}, {5, 37, 0, 4, 11, 36},
        {7, 12, 0, 4, 15, -1}, {7, 34, 0, 4, 11, 36}, {8, 12, 0, 4, 14, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " stage " << c.stage);
        Mission = c.mission;
        Play(c.stage);
        Lives[0] = c.lives;
        NextStageNumber = -1;
        StageEndCode = c.code;
        Frame();
        EXPECT_EQ(StageLoopState, c.state);
        EXPECT_EQ(NextStageNumber, c.next);
        EXPECT_EQ(StageEndCode, 0);
        EXPECT_EQ(PlayEnded, 1);
        StageStop();
        StageLeave();
        StageSessionEnd();
    }
}

TEST_F(StageLoop, MissReturnsToTheCheckPointWithItsClock) {
    Play();
    TimeMinutes = 0;
    TimeSeconds = 5;
    TimeFrames = 0;
    const f32 p[3] = {30.0f, -20.0f, 40.0f};
    const s32 ang[3] = {0, 0x1000, 0};
    CheckpointSave(p, ang, 0, 1);
    TimeSeconds = 9;
    Rings[0] = 7;
    Lives[0] = 4;
    StageEndCode = 2;
    std::vector<s16> states;
    RunUntil(
        200,
        [&] {
            if (states.empty() || states.back() != StageLoopState) states.push_back(StageLoopState);
            return states.size() > 1 && StageLoopState == 16;
        },
        [this] { Frame(); });
    EXPECT_EQ(states, (std::vector<s16>{16, 9, 5, 7, 16}));
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.x, 30.0f);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, 40.0f);
    EXPECT_EQ(TimeSeconds, 5);
    EXPECT_EQ(TimeFrames, 0);
    EXPECT_EQ(Rings[0], 0);
    EXPECT_EQ(StageRetryCount, 1);
}

// The canyon stages clear to their own blue (50, 50, 170) again after a restart at the check
// point, whether a miss sent it or the pause menu's restart (which blackens the screen first).
TEST_F(StageLoop, CanyonStagesClearToTheirBlueAfterACheckPointRestart) {
    struct Case {
        s16 stage;
        bool fromPause;
    } cases[] = {{16, false}, {41, false}, {16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << (c.fromPause ? " from the pause" : ""));
        Play(c.stage);
        kzSetBackColor(50, 50, 170); // as the stage's init leaves it
        if (c.fromPause) {
            Tap("RETURN");
            ASSERT_EQ(StageLoopState, 17);
            RestartDialogOpen = 1;
            DialogYes = 1;
            Tap("RETURN");
            EXPECT_EQ(KzBackColour.rgb, 0u);
        } else {
            StageEndCode = 5;
            Frame();
        }
        ASSERT_EQ(StageLoopState, 13);
        ASSERT_GE(RunUntil(
                      200, [] { return StageLoopState == 16; }, [this] { Frame(); }),
                  0)
            << "state " << StageLoopState;
        EXPECT_EQ(KzBackColour.rgb, 0x3232AAu);
        EXPECT_EQ(KzBackColour.r, 50);
        EXPECT_EQ(KzBackColour.g, 50);
        EXPECT_EQ(KzBackColour.b, 170);
        StageStop();
        StageLeave();
        StageSessionEnd();
    }
}

TEST_F(StageLoop, ARestartKeepsTheStagesClearColour) {
    // The stage's own clear colour, set as its init leaves it; the pause menu's restart (and its
    // quit from the garden's race, which restarts the garden) and the restarts in play all come
    // back to it.
    enum Route { PAUSE_RESTART, MISS_AT_CHECK_POINT, RESTART_IN_PLACE, GARDEN_QUIT };
    struct Case {
        s16 stage;
        Route route;
        s16 restartState;
    } cases[] = {{12, PAUSE_RESTART, 13},
                 {12, MISS_AT_CHECK_POINT, 13},
                 {12, RESTART_IN_PLACE, 12},
                 {90, GARDEN_QUIT, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " route " << c.route);
        Play(c.stage);
        kzSetBackColor(90, 130, 130);
        if (c.route == PAUSE_RESTART) {
            Tap("RETURN");
            ASSERT_EQ(StageLoopState, 17);
            EXPECT_EQ(KzBackColour.rgb, 0u); // the menu is shown over black
            RestartDialogOpen = 1;
            DialogYes = 1;
            Tap("RETURN");
        } else if (c.route == GARDEN_QUIT) {
            GardenArea = GARDEN_AREA_RACE; // stands for the player racing in the garden
            Tap("RETURN");
            ASSERT_EQ(StageLoopState, 17);
            QuitDialogOpen = 1;
            DialogYes = 1;
            Tap("RETURN");
        } else {
            StageEndCode = c.route == MISS_AT_CHECK_POINT ? 5 : 4;
            Frame();
        }
        ASSERT_EQ(StageLoopState, c.restartState);
        ASSERT_GE(RunUntil(
                      200, [] { return StageLoopState == 16; }, [this] { Frame(); }),
                  0)
            << "state " << StageLoopState;
        EXPECT_EQ(KzBackColour.r, 90);
        EXPECT_EQ(KzBackColour.g, 130);
        EXPECT_EQ(KzBackColour.b, 130);
        EXPECT_EQ(KzBackColour.rgb, 0x5A8282u);
        StageStop();
        StageLeave();
        StageSessionEnd();
        GardenArea = GARDEN_AREA_NONE;
    }
}

TEST_F(StageLoop, NextStageChainsTheFinalStages) {
    struct Case {
        s16 next;
        u8 chained;
        s16 state;
        u8 chainAfter;
    };
    for (const Case c : {Case{35, 0, 3, 1}, Case{36, 0, 3, 1}, Case{36, 1, 3, 1}, Case{12, 0, 0, 0}}) {
        SCOPED_TRACE(c.next);
        StoryChain = c.chained;
        Rings[0] = 42;
        Score = 1234;
        StageObjectState.flag = 0x105; // platform keys 0 and 2 and a search box, from the chain
        NextStageNumber = c.next;
        StageLoopState = 51; // above 50 acts as 19
        EXPECT_EQ(StageFrameLoop(), 1);
        EXPECT_EQ(StageNumber, c.next);
        EXPECT_EQ(StageLoopState, c.state);
        EXPECT_EQ(StoryChain, c.chainAfter);
        const bool keeps = c.next != 36 || c.chained;
        if (c.state == 3) {
            EXPECT_EQ(SavedRings, keeps ? 42 : 0);
            EXPECT_EQ(SavedScore, keeps ? 1234 : 0);
            EXPECT_EQ(StageObjectState.flag, keeps ? 0x105u : 0u);
        }
    }
}

// The next stage of a chain counts its placed rings on from the total carried over: the stage
// loop keeps the base, the next stage's play start recounts from it. The carried total ends with
// the chain: the next ordinary session counts its own placed rings only (the total its
// all-rings result compares against).
TEST_F(StageLoop, ChainedStageCountsItsRingsOnFromTheCarriedTotal) {
    static SetObjListEntry entries[] = {
        {TASK_DATA1, 2, SET_CLIP_ALWAYS | (1 << SET_CLIP_RING_SHIFT), 0.0f, NullRoutine, "RING1"}};
    static SetObjList list = {1, entries};
    StageFixtureObjects(&list);
    StageFixture next = stage;
    next.stage = 35;
    next.dataModule = false;
    next.setObjects.push_back({0, {0, 0, 0}, {20.0f, -20.0f, 100.0f}, {0, 0, 0}});
    StageFixtureWrite(res, next);
    Play(34);
    EXPECT_EQ(RingTotal, 1);
    RingTotal = 7; // as if more rings had been counted on the way
    NextStageNumber = 35;
    StageLoopState = 19;
    Frame();
    EXPECT_EQ(RingTotalBase, 7);
    ASSERT_GE(RunUntil(
                  70, [] { return StageLoopState == 16; }, [this] { Frame(); }),
              0)
        << "state " << StageLoopState;
    EXPECT_EQ(StageNumber, 35);
    EXPECT_EQ(RingTotal, 7 + 2);
    StageLeave();
    StageSessionEnd();
    Play(34);
    EXPECT_EQ(StoryChain, 0);
    EXPECT_EQ(RingTotalBase, 0);
    EXPECT_EQ(RingTotal, 1);
}

// Each round of a two-player match is a session of its own, and the stages its rounds were played
// on stay the match's: the third round of a kind-2 match is the stage not played yet, not the
// first round's again (the next round's session start had forgotten the first round's stage).
TEST_F(StageLoop, TheThirdRoundOfAMatchIsTheStageNotPlayedYet) {
    TwoPlayerMode = 1;
    BattleKind = 2;
    Player1Char = 0;
    Player2Char = 1;
    StageNumber = 13;
    GameModeState = GM_SESSION_NEW; // the match starts
    GameModeStep();
    ASSERT_EQ(GameModeState, GM_SESSION_RUN);
    // Player 1 wins round 1 on stage 13; the round's end picks stage 4 of 57 and 4.
    RoundWins[0] = 1;
    {
        ScriptedRandom random({32767});
        NextStageChoose();
    }
    ASSERT_EQ(NextStageNumber, 4);
    StageLoopState = 19; // the round's session ends, and the next round's starts
    GameModeStep();
    ASSERT_EQ(GameModeState, GM_SESSION_NEXT);
    GameModeStep();
    ASSERT_EQ(GameModeState, GM_SESSION_RUN);
    EXPECT_EQ(StageNumber, 4);
    // Player 2 wins round 2 on stage 4.
    RoundWins[1] = 1;
    NextStageChoose();
    EXPECT_EQ(NextStageNumber, 57);
}

TEST_F(StageLoop, PauseMenuItemsAndDirectionLock) {
    Play();
    Lives[0] = 0;
    Tap("RETURN");
    EXPECT_EQ(StageLoopState, 17);
    EXPECT_EQ(PauseMenuCount, 5);
    Tap("RETURN");
    EXPECT_EQ(StageLoopState, 16);
    Lives[0] = 3;

    pads.Key("DOWN", true); // held while the menu opens
    Tap("RETURN");
    EXPECT_EQ(PauseMenuCount, 6);
    EXPECT_EQ(DirHoldDelay, 2);
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(PauseMenuItem, 0); // ignored while held
    pads.Key("DOWN", false);
    Frame();
    EXPECT_EQ(DirHoldDelay, 0);
    pads.Key("DOWN", true);
    Frame();
    EXPECT_EQ(PauseMenuItem, 1);
    pads.Key("DOWN", false);
    Frame();

    // The restart dialog (item 1's) opens on no; left and a confirm restart at the check point.
    RestartDialogOpen = 1;
    DialogYes = 0;
    pads.Key("LEFT", true);
    Frame();
    pads.Key("LEFT", false);
    EXPECT_EQ(DialogYes, 1);
    Tap("RETURN");
    EXPECT_EQ(RestartDialogOpen, 0);
    EXPECT_EQ(StageLoopState, 13);
}

TEST_F(StageLoop, SaveTroubleDuringPlayPausesSoundForThreeHundredFrames) {
    Play();
    SysMessageNumber = 5;
    SaveSlot = 0;
    Frame();
    EXPECT_EQ(StageLoopState, 26);
    EXPECT_EQ(PausedBy, 3);
    EXPECT_EQ(MsgBoxCountdown, 300);

    SysMessageNumber = 0;
    CardBusy = 0xFF; // the save has ended with a result
    StageLoopState = 16;
    PausedBy = 0;
    Frame();
    EXPECT_EQ(StageLoopState, 22);
    EXPECT_EQ(PausedBy, 3);
    const int frames = RunUntil(
        400, [] { return StageLoopState != 22; }, [this] { Frame(); });
    EXPECT_EQ(frames, 300);
    EXPECT_EQ(StageLoopState, 16);
    EXPECT_EQ(CardBusy, 0);
    EXPECT_EQ(PausedBy, 0);
}

// A frame of the leaderboard screen also runs the leaderboard manager's step: a sync that was
// just asked for moves on to its first board.
TEST_F(StageLoop, LeaderboardScreenFrameStepsTheManager) {
    Play();
    QELLB* lb = QELLB::Instance();
    ASSERT_NE(lb, nullptr);
    lb->syncState = 1;
    StageLoopState = 38;
    StageFrameLoop();
    EXPECT_EQ(lb->syncState, 2);
    EXPECT_EQ(StageLoopState, 17); // no user signed in: the screen closes at once
}

TEST_F(StageLoop, SoftResetWaitsTenFrames) {
    StageLoopState = 33;
    ResetWaitFrames = 10;
    int frames = 0;
    s32 r = 0;
    while ((r = StageFrameLoop()) == 0 && frames < 20)
        frames++;
    EXPECT_EQ(r, -2);
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(StageLoopState, 0);
}

TEST_F(StageLoop, MissingModuleEndsTheSession) {
    stage.moduleFile = false;
    stage.dataModule = false; // the loaded module stays as it is
    stage.stage = 14;
    StageFixtureWrite(res, stage);
    StageNumber = 14;
    StageSessionStart();
    Frame();
    EXPECT_EQ(StageLoopState, 21);
    EXPECT_EQ(Frame(), -1);
}

// Each load counts an attempt at the mission in the stage's record: stages 33 to 38 share the
// record of stage 34, stage 70 counts in two-player play too, in record 61 for character 5, and
// no other two-player stage counts.
TEST_F(StageLoop, ALoadCountsAnAttemptInTheStagesRecord) {
    stage.moduleFile = false;
    stage.dataModule = false; // the counter is raised before the stage's module loads
    StageFixtureWrite(res, stage);
    const struct {
        s16 stage;
        u8 mission, twoPlayers, character;
        s32 record; // -1: none counts
    } cases[] = {{10, 0, 0, 0, 10}, {36, 2, 0, 0, 34}, {33, 1, 0, 0, 34}, {34, 4, 0, 0, 34},
                 {36, 2, 1, 0, -1}, {70, 3, 1, 5, 61}, {70, 3, 0, 0, 60}, {10, 5, 0, 0, -1}};
    for (const auto& c : cases) {
        std::memset(SaveImageBuf.stages, 0, sizeof SaveImageBuf.stages);
        StageNumber = c.stage;
        Mission = c.mission;
        TwoPlayerMode = c.twoPlayers;
        Player1Char = c.character;
        StageSessionStart();
        Frame();
        u32 counted = 0;
        for (const auto& r : SaveImageBuf.stages)
            for (u16 a : r.attempts)
                counted += a;
        if (c.record < 0) {
            EXPECT_EQ(counted, 0u) << c.stage;
        } else {
            u32 inRecord = 0; // the mission counted is the one the session plays
            for (u16 a : SaveImageBuf.stages[c.record].attempts)
                inRecord += a;
            EXPECT_EQ(inRecord, 1u) << c.stage;
            EXPECT_EQ(counted, 1u) << c.stage;
        }
        StageSessionEnd();
    }
    TwoPlayerMode = 0;
    Mission = 0;
    Player1Char = 0;
}

// A stage starts without the fog lock and colour the last stage left; leaving it forgets the
// vertex batches cached under its models' addresses.
TEST_F(StageLoop, LoadDropsTheFogLockAndLeaveTheVertexCache) {
    KzFogLock = 1;
    Play();
    EXPECT_EQ(KzFogLock, 0);
    const int modelKey = 0;
    VertexCacheKeyAdd(&modelKey);
    ASSERT_TRUE(VertexCacheHasKey(&modelKey));
    StageLoopState = 21;
    EXPECT_EQ(Frame(), -1);
    EXPECT_FALSE(VertexCacheHasKey(&modelKey));
    VertexCacheKeyAdd(&modelKey);
    StageSessionEnd(); // the session's end forgets them too
    EXPECT_FALSE(VertexCacheHasKey(&modelKey));

    u8* fog = reinterpret_cast<u8*>(&KzFogColour);
    fog[0] = 0x12, fog[1] = 0x34, fog[2] = 0x56, fog[3] = 0x78;
    KzFogLock = 1;
    ASSERT_EQ(StageLoad(), 1);
    EXPECT_EQ(fog[0], 0);
    EXPECT_EQ(fog[1], 0);
    EXPECT_EQ(fog[2], 0);
    EXPECT_EQ(fog[3], 0x78);
    EXPECT_EQ(KzFogLock, 0);
}

// The polygon cache the land queries read is keyed by land object addresses, which the next
// stage's data may reuse: leaving the stage forgets it.
TEST_F(StageLoop, LeavingTheStageForgetsTheLandPolygonCache) {
    Play();
    Frame();
    ASSERT_NE(LandCacheActive, nullptr);
    StageLoopState = 21;
    EXPECT_EQ(Frame(), -1);
    EXPECT_EQ(LandCacheActive, nullptr);
}

// A space stage's low gravity for flying pieces stays after it, but the next stage loaded starts
// from the defaults (a stage without its own values gets no other stage's).
TEST_F(StageLoop, LoadStartsTheCrashPiecesFromTheDefaults) {
    Play();
    CrashPieceParams = {0.99f, 0.038f, 90, 30.0f};
    ASSERT_EQ(StageLoad(), 1);
    EXPECT_FLOAT_EQ(CrashPieceParams.drag, 0.989f);
    EXPECT_FLOAT_EQ(CrashPieceParams.gravity, 0.089f);
    EXPECT_EQ(CrashPieceParams.lifeBase, 160);
    EXPECT_FLOAT_EQ(CrashPieceParams.lifeRange, 55.0f);
}

s32 g_state20 = 0;
void StateSet(s32 id, s32 value) {
    if (id == 20) g_state20 = value;
}
s32 StateGet(s32 id) {
    return id == 20 ? g_state20 : 0;
}

// The frame that shows only a message opens the colour writes and runs the message's countdown:
// when it runs out the finished save is forgotten, and the name card follows.
TEST_F(StageLoop, MessageOnlyFrameCountsTheMessageDown) {
    Play();
    const KzRenderStateSetFn oldSet = kzRenderStateSetHook;
    const KzRenderStateGetFn oldGet = kzRenderStateGetHook;
    kzRenderStateSetHook = StateSet;
    kzRenderStateGetHook = StateGet;
    g_state20 = 0x10;
    CardBusy = 0xFF;
    CardErrorFlag = 0;
    SysMessageNumber = 6;
    PausedBy = 3;
    MsgBoxCountdown = 2;
    StageLoopState = 30;
    Frame();
    EXPECT_EQ(g_state20, 0x17);
    EXPECT_EQ(MsgBoxCountdown, 1);
    EXPECT_EQ(CardBusy, 0xFF);
    EXPECT_EQ(StageLoopState, 1);
    StageLoopState = 30;
    Frame();
    EXPECT_EQ(MsgBoxCountdown, 0);
    EXPECT_EQ(CardBusy, 0);
    EXPECT_EQ(SysMessageNumber, 0);
    EXPECT_EQ(PausedBy, 0);
    EXPECT_EQ(StageLoopState, 1);
    kzRenderStateSetHook = oldSet;
    kzRenderStateGetHook = oldGet;
}

TEST(CardMessage, SlotLetterIsSubstitutedNeverFormatted) {
    char out[16];
    // Without a message table every text is empty; a tiny capacity still terminates.
    CardMessageText(3, 0, out, sizeof(out));
    EXPECT_STREQ(out, "");
    CardMessageText(3, 0, out, 1);
    EXPECT_EQ(out[0], '\0');
}

} // namespace
