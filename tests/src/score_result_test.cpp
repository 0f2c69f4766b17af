// Stage results, time limits and boss-attack times: the rank and bonus tables, the result
// screens run through the task levels frame by frame, the two-player prompt, the countdown
// timers and the boss-attack list with its total screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system.h"
#include "src/Kzutil/kzlight.h"
#include "src/main_gc.h"
#include "src/card.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/score.h"
#include "src/screen_fade.h"
#include "src/set.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// The time bonus stands at 10000 up to 1:00 and then loses 20 a second: 1:01 gives 9980, and 9:19,
// 499 seconds past, still gives 20. At 9:20 the 500 seconds have used up the 10000, and later
// times stay at 0 instead of going negative.
TEST(ResultTables, TimeBonusAndScoreRank) {
    struct Bonus {
        s32 m, s, bonus;
    } bonuses[] = {{0, 59, 10000}, {1, 0, 10000}, {1, 1, 9980}, {9, 19, 20}, {9, 20, 0}, {30, 0, 0}};
    for (const Bonus& b : bonuses)
        EXPECT_EQ(ResultTimeBonus(b.m, b.s), b.bonus) << b.m << ":" << b.s;

    // The rank limits are inclusive and come as pairs here: 8999 and 9000 points straddle the
    // first limit of mission 0, 17999 and 18000 the last limit of missions 2 and 1. Mission 3 has
    // its own first limit at 12000. A stage without a row ranks 0 however high the points are.
    struct Rank {
        s32 stage, mission;
        u32 points;
        s32 rank;
    } ranks[] = {
        {13, 0, 8999, 0},  {13, 0, 9000, 1},  {13, 2, 17999, 3},  {13, 1, 18000, 4},
        {13, 3, 11999, 0}, {13, 3, 12000, 1}, {43, 4, 100000, 4}, {15, 0, 999999, 0}, // no row
    };
    for (const Rank& r : ranks)
        EXPECT_EQ(ResultScoreRank(r.stage, r.mission, r.points), r.rank) << r.stage << " " << r.points;
}

// Time ranks run the other way from score ranks: a lower number of seconds meets more limits, and
// the limit itself still counts as met, so 80 gives 4 and 81 gives 3. A missing row gives 0 even
// for a time of one second.
TEST(ResultTables, TimeRanks) {
    EXPECT_EQ(ResultTimeRank(13, 1, 80), 4); // 1:20 meets all four limits
    EXPECT_EQ(ResultTimeRank(13, 1, 81), 3); // a started second counts
    EXPECT_EQ(ResultTimeRank(13, 2, 151), 3);
    EXPECT_EQ(ResultTimeRank(35, 1, 210), 4);
    EXPECT_EQ(ResultTimeRank(15, 1, 1), 0); // no row
    // The same 200 seconds rank 4 with a first argument of 5 and 1 with a first argument of 0, so
    // the kart limits depend on it as well as on the time.
    EXPECT_EQ(ResultKartRank(5, 0, 200), 4);
    EXPECT_EQ(ResultKartRank(0, 0, 200), 1);
    EXPECT_EQ(ResultKartRank(0, 9, 1), 0);
}

// The end routines of the score and time results: ended before their last state they give the
// play overlay back; a task without its record is left alone.
TEST(ResultEnds, OverlayComesBackUnlessTheResultRanToItsEnd) {
    // The last state differs by routine: 16 for the score result, 8 for the time result. Ending in
    // either leaves the overlay flag at 0, while an end from an earlier state, such as 9 or 5,
    // sets it to 1 so that play does not go on without its overlay.
    struct Case {
        void (*end)(Task*);
        s8 state;
        u8 overlay;
    } cases[] = {
        {ScoreResultEnd, 0, 1}, {ScoreResultEnd, 9, 1}, {ScoreResultEnd, 16, 0},
        {TimeResultEnd, 0, 1},  {TimeResultEnd, 5, 1},  {TimeResultEnd, 8, 0},
    };
    for (const Case& c : cases) {
        ResultWork work{};
        work.state = c.state;
        Task task{};
        task.work16 = reinterpret_cast<TaskWork16*>(&work);
        // Cleared before each end call, so a 1 found afterwards was written by that call and not
        // by the case before it.
        PlayOverlayFlag = 0;
        c.end(&task);
        EXPECT_EQ(PlayOverlayFlag, c.overlay) << int(c.state);
    }
    // A zeroed task has a null work16. Both end routines have to return before reading a state
    // through it, and the flag staying 0 shows that they also skip the overlay step.
    Task bare{};
    PlayOverlayFlag = 0;
    ScoreResultEnd(&bare);
    TimeResultEnd(&bare);
    EXPECT_EQ(PlayOverlayFlag, 0);
}

// Runs the result tasks without the stage loop: a test sets the globals that a result reads,
// starts it, and steps the task levels one frame at a time. SetUp resets the shared globals listed
// there; tests that change others, such as TwoPlayerMode or RoundWins, put them back themselves,
// because a value left behind would reach the next test.
class ResultFlow : public ::testing::Test {
  protected:
    ResourceFolder folder;
    FakeTextureSlots slots;
    void SetUp() override {
        TaskReleaseAll();
        // The score result also writes its rank to the HUD record, which the first flow test reads
        // back through HudCountersRecord, so the pointer has to lead there.
        HudRecord = &HudCountersRecord;
        StageNumber = 13;
        Mission = 0;
        TwoPlayerMode = 0;
        StageEndCode = 0;
        StageCleared = 0;
        CardBusy = 0;
        PadPress[0] = PadPress[1] = 0;
        Player1Char = 0;
    }
    // TearDown runs before the fixture's members are destroyed, so the tasks are released while
    // the resource folder and the texture slots still exist.
    void TearDown() override {
        TaskReleaseAll();
        PadPress[0] = PadPress[1] = 0;
    }
    void Archive(const char* name, int n) const {
        folder.Put(std::string(name) + ".PRS", PrsEncodeString(n));
    }
    // Builds an archive image with n textures and compresses it. The string is made from an
    // iterator range, so its length comes from the vector and zero bytes inside the data do not
    // cut it short.
    static std::string PrsEncodeString(int n) {
        std::vector<u8> v = PrsEncode(TextureArchiveImage((u16)n));
        return std::string(v.begin(), v.end());
    }
    // Each step is one pass over the task levels, which makes the returned number a frame count.
    // Several tests compare it exactly, so a change in when a task sets its end code shows up as a
    // count that is off by one.
    static int Frames(int max, const std::function<bool()>& done) {
        return RunUntil(max, done, [] { TaskRunLevels(); });
    }
};

// A clear at 1:00 earns the full 10000 time bonus, so 6000 points become 16000, which ranks 3. The
// 600 rings miss the stage's 1000, so there is no perfect, but they are still added to the running
// total: 50 + 600 = 650.
TEST_F(ResultFlow, ScoreResultCountsUpRanksAndEnds) {
    Archive("RESULT", 4);
    Score = 6000;
    TimeMinutes = 1;
    TimeSeconds = 0;
    TimeFrames = 0;
    Rings[0] = 600;
    RingTotal = 1000;
    TotalRings = 50;
    ResultDisplayStart(0);
    Task* task = TaskFindByName("CalcTotalScore");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(PlayOverlayFlag, 0);
    const ResultWork* w = reinterpret_cast<const ResultWork*>(task->work16);
    const int frames = Frames(1500, [] { return StageEndCode == 1; });
    ASSERT_GT(frames, 0);
    EXPECT_EQ(w->total, 16000u);
    EXPECT_EQ(w->rank, 3);
    EXPECT_EQ(w->perfect, 0);
    EXPECT_EQ(ResultRank, 3);
    EXPECT_EQ(HudCountersRecord.rank, 3);
    EXPECT_EQ(TotalRings, 650u);
}

// At 2:00 the bonus is 10000 - 60 * 20 = 8800, and with a score of 0 that is the whole total. This
// is below the 9000 points needed for rank 1 on stage 13, so the 4 comes from holding 10 of 10
// rings and not from the points.
TEST_F(ResultFlow, PerfectRanksFourAndAPressFinishesTheCount) {
    Archive("RESULT", 4);
    Score = 0;
    TimeMinutes = 2;
    TimeSeconds = TimeFrames = 0;
    Rings[0] = 10;
    RingTotal = 10;
    ResultDisplayStart(0);
    Task* task = TaskFindByName("CalcTotalScore");
    ASSERT_NE(task, nullptr);
    const ResultWork* w = reinterpret_cast<const ResultWork*>(task->work16);
    // State 12 is the counting state, and at counter 10 the bonus is still untouched. Stopping
    // here shows the full bonus first, so the press below has to move all 8800 at once.
    ASSERT_GT(Frames(1500, [&] { return w->state == 12 && w->counter == 10; }), 0);
    EXPECT_EQ(w->bonus, 8800u - 40u * 0); // the count starts after 20 frames
    // The press is held for one frame. That frame moves the remaining bonus into the total and
    // goes on to state 13; nothing is lost, since the bonus reaches 0 as the total reaches 8800.
    PadPress[0] = 0x4;
    TaskRunLevels();
    PadPress[0] = 0;
    EXPECT_EQ(w->bonus, 0u);
    EXPECT_EQ(w->total, 8800u);
    EXPECT_EQ(w->state, 13);
    EXPECT_EQ(w->rank, 4);
}

TEST_F(ResultFlow, MissingArchiveKeepsTheScreenWhiteWithOneLogLine) {
    ResultDisplayStart(0);
    Task* task = TaskFindByName("CalcTotalScore");
    ASSERT_NE(task, nullptr);
    plat::DebugCaptureStart();
    // 200 frames stay below the 300 or so after which a result gives up waiting for its archive,
    // so the task must still be in state 0 behind a fully opaque fade.
    for (int i = 0; i < 200; i++)
        TaskRunLevels();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(reinterpret_cast<const ResultWork*>(task->work16)->state, 0);
    EXPECT_EQ(ScreenFadeAlpha, 255);
    size_t lines = 0;
    // Counts the places where the archive's name appears in the captured log. The load is still
    // failing after 200 frames, so a message written on each attempt would give far more than one.
    for (size_t at = log.find("RESULT"); at != std::string::npos; at = log.find("RESULT", at + 1))
        lines++;
    EXPECT_EQ(lines, 1u);
}

// Past five seconds of failing loads a result goes on without its pictures (the load routine
// serves the score, time and two-player results alike): the stage ends, and its progress is
// saved, instead of staying white for good.
TEST_F(ResultFlow, AMissingArchiveStopsHoldingTheResultAfterFiveSeconds) {
    ResultDisplayStart(0);
    Task* task = TaskFindByName("CalcTotalScore");
    ASSERT_NE(task, nullptr);
    const ResultWork* w = reinterpret_cast<const ResultWork*>(task->work16);
    // Five seconds at 60 frames a second are 300 frames, so state 0 has to last longer than that.
    // The limit of 400 leaves room for the change itself.
    EXPECT_GT(Frames(400, [&] { return w->state != 0; }), 300);
    EXPECT_GT(Frames(3000, [] { return StageEndCode == 1; }), 0);
}

// Once a result has gone on without its pictures (its archive unreadable), its screen draws
// nothing, where it drew every picture untextured; with the archive the same screen draws them.
TEST_F(ResultFlow, AResultWithoutItsPicturesDrawsNothing) {
    GpuFixture fx;
    const struct {
        const char* what;
        s32 twoPlayer;
        const char* task;
        const char* archive;
        int textures;
    } cases[] = {{"score result", 0, "CalcTotalScore", "RESULT", 4},
                 {"winner", 1, "DispWinnerAndContinue", "GAME2PTEX", 1}};
    for (const auto& c : cases) {
        for (const bool written : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (written ? " with its archive" : " without"));
            if (written)
                Archive(c.archive, c.textures);
            else
                folder.Put(std::string(c.archive) + ".PRS", "");
            TaskReleaseAll();
            TwoPlayerMode = c.twoPlayer;
            RoundWins[0] = 1;
            RoundWins[1] = 0;
            ResultDisplayStart(0);
            Task* t = TaskFindByName(c.task);
            ASSERT_NE(t, nullptr);
            ResultWork* w = reinterpret_cast<ResultWork*>(t->work16);
            // A reference to the task's own field, not a copy, so the wait below sees the moment
            // when the task installs its draw routine.
            TaskRoutine& disp = t->disp4;
            // The limit is 600 frames because the run without pictures installs its draw routine
            // after the load has given up, which alone takes more than 300 frames.
            ASSERT_GT(Frames(600, [&] { return disp != nullptr; }), 0);
            if (!c.twoPlayer && w->state < 4) w->state = 4; // the screen's pictures are up
            const size_t before = fx.gpu.draws.size();
            // The draw routine is called directly, between two readings of the draw list, so the
            // comparison covers this one screen and no other task.
            disp(t);
            EXPECT_EQ(fx.gpu.draws.size() > before, written);
        }
    }
    TaskReleaseAll(); // the screens give their pictures back while the device's slots are there
    TwoPlayerMode = 0;
    RoundWins[0] = 0;
}

// Two-player mode is decided first. Among single-player stages, 19, 60 and 61 take the result
// without a total and 70 takes the time result even on mission 0. Stage 13 then goes by mission: 2
// gives the time result, 4 the score result and 5 none at all.
TEST_F(ResultFlow, DispatchByPlayStageAndMission) {
    struct Case {
        u8 twoPlayers;
        s16 stage;
        u8 mission;
        const char* task;
    } cases[] = {
        {1, 13, 0, "DispWinnerAndContinue"},
        {0, 19, 0, "NotCalcTotalScore"},
        {0, 59, 0, "CalcTotalScore"},
        {0, 60, 0, "NotCalcTotalScore"},
        {0, 61, 0, "NotCalcTotalScore"},
        {0, 70, 0, "CalcTotalTime"},
        {0, 13, 5, nullptr},
        {0, 13, 2, "CalcTotalTime"},
        {0, 13, 4, "CalcTotalScore"},
    };
    for (const Case& c : cases) {
        TaskReleaseAll();
        TwoPlayerMode = c.twoPlayers;
        StageNumber = c.stage;
        Mission = c.mission;
        ResultDisplayStart(1);
        int count = 0;
        // Counts the levels that hold a task. For the case without a result this has to be 0,
        // which also rules out a task started under some other name.
        for (Task* head : TaskLevelHeads)
            count += head != nullptr;
        if (!c.task) {
            EXPECT_EQ(count, 0);
            continue;
        }
        Task* t = TaskFindByName(c.task);
        ASSERT_NE(t, nullptr) << c.task << " " << c.stage;
        EXPECT_EQ(reinterpret_cast<const ResultWork*>(t->work16)->player, 1);
    }
    TwoPlayerMode = 0;
}

// The result screens draw with the fog off and give it back as they found it: on a stage drawn
// without fog, what is drawn after them stays unfogged.
TEST_F(ResultFlow, ResultScreensGiveTheFogBackAsTheyFoundIt) {
    Archive("RESULT", 4);
    Archive("GAME2PTEX", 1);
    const struct {
        const char* what;
        s32 twoPlayer;
        const char* task;
    } cases[] = {{"score result", 0, "CalcTotalScore"}, {"winner", 1, "DispWinnerAndContinue"}};
    for (const auto& c : cases) {
        TaskReleaseAll();
        TwoPlayerMode = c.twoPlayer;
        RoundWins[0] = 1;
        RoundWins[1] = 0;
        ResultDisplayStart(0);
        Task* t = TaskFindByName(c.task);
        ASSERT_NE(t, nullptr) << c.what;
        ResultWork* w = reinterpret_cast<ResultWork*>(t->work16);
        TaskRoutine& disp = t->disp4;
        ASSERT_GT(Frames(400, [&] { return disp != nullptr; }), 0) << c.what;
        if (!c.twoPlayer && w->state < 3) w->state = 3; // the screen drawn from its third state
        // Both starting values are needed: a screen that simply switched the fog on when it
        // finished would pass with 1 and fail with 0.
        for (u8 fog : {0, 1}) {
            KzFogEnable = fog;
            disp(t);
            EXPECT_EQ(KzFogEnable, fog) << c.what;
        }
    }
    KzFogEnable = 0;
    TwoPlayerMode = 0;
    RoundWins[0] = 0;
}

TEST_F(ResultFlow, TwoPlayerFirstWinPromptTimeoutAndRematch) {
    Archive("GAME2PTEX", 1);
    TwoPlayerMode = 1;
    // A first win: code 1 after the fade and 361 frames, no prompt.
    RoundWins[0] = 1;
    RoundWins[1] = 0;
    ResultDisplayStart(0);
    const ResultWork* w =
        reinterpret_cast<const ResultWork*>(TaskFindByName("DispWinnerAndContinue")->work16);
    ASSERT_GT(Frames(100, [&] { return w->state == 1; }), 0);
    EXPECT_EQ(LoopHoldWord, 0);
    int n = Frames(1000, [] { return StageEndCode != 0; });
    EXPECT_EQ(n, 361 + 1);
    EXPECT_EQ(StageEndCode, 1);
    // The hold word is still 0 while the winner is shown; it becomes 1 in the frame after the end
    // code, so one more step is run before it is read.
    TaskRunLevels();
    EXPECT_EQ(LoopHoldWord, 1);

    // The match is decided: the prompt waits 601 frames, then takes the right choice (0).
    StageEndCode = 0;
    // Two wins decide the match, so this start goes on to the prompt in state 2, where the single
    // win above ended without one.
    RoundWins[0] = 2;
    ResultDisplayStart(0);
    w = reinterpret_cast<const ResultWork*>(TaskFindByName("DispWinnerAndContinue")->work16);
    ASSERT_GT(Frames(1000, [&] { return w->state == 2; }), 0);
    n = Frames(1000, [] { return StageEndCode != 0; });
    EXPECT_EQ(n, 601 + 1);
    EXPECT_EQ(StageEndCode, 1);
    // The right choice ends the stage and leaves the wins as they are. The left choice below
    // clears them, which is what makes the next round start a new match.
    EXPECT_EQ(RoundWins[0], 2);

    // The left choice: blinks 61 frames, clears the wins and plays again with code 5.
    TaskRunLevels();
    StageEndCode = 0;
    ResultDisplayStart(1);
    w = reinterpret_cast<const ResultWork*>(TaskFindByName("DispWinnerAndContinue")->work16);
    ASSERT_GT(Frames(1000, [&] { return w->state == 2; }), 0);
    // Moving and confirming take a frame each: the first step changes the choice, the second
    // accepts it and enters the blinking state 4. The screen was started for player 1, counted
    // from 0, and the input comes from that controller.
    PadPress[1] = 0x40; // left on controller 2
    TaskRunLevels();
    PadPress[1] = 0x4; // A
    TaskRunLevels();
    PadPress[1] = 0;
    EXPECT_EQ(w->state, 4);
    n = Frames(100, [] { return StageEndCode != 0; });
    EXPECT_EQ(n, 62);
    EXPECT_EQ(StageEndCode, 5);
    EXPECT_EQ(RoundWins[0], 0);
    EXPECT_EQ(RoundWinnerChar, 0xFF);
    TwoPlayerMode = 0;
}

// A battle without a winner (a time-limit draw gives 3) ends in the draw pose for both players,
// then waits 301 frames after the fade and plays again with code 5, the win counts kept.
TEST_F(ResultFlow, TwoPlayerDrawTakesTheDrawPoseAndPlaysAgain) {
    Archive("GAME2PTEX", 1);
    TwoPlayerMode = 1;
    StageLost = 0;
    RoundWins[0] = 1;
    RoundWins[1] = 1;
    // SetUp and TearDown do not touch the pad switches, the play-ended flag or the stopped clock,
    // so their values are kept here and put back at the end of the test.
    const s32 padOn[2] = {PlayerPadOn[0], PlayerPadOn[1]};
    const u8 ended = PlayEnded, stopped = ClockStopped;
    // Starts from the clear routine instead of ResultDisplayStart, so the step from a result of 3
    // to the draw screen is covered too. The screen goes from state 1 to state 5, past the prompt.
    StageClearByPlayer(3);
    const ResultWork* w =
        reinterpret_cast<const ResultWork*>(TaskFindByName("DispWinnerAndContinue")->work16);
    ASSERT_GT(Frames(100, [&] { return w->state == 1; }), 0);
    EXPECT_EQ(StageLost, 1);
    ASSERT_GT(Frames(1000, [&] { return w->state == 5; }), 0);
    EXPECT_EQ(Frames(1000, [] { return StageEndCode != 0; }), 302);
    EXPECT_EQ(StageEndCode, 5);
    EXPECT_EQ(RoundWins[0], 1);
    EXPECT_EQ(RoundWins[1], 1);
    StageLost = StageCleared = 0;
    PlayerPadOn[0] = padOn[0];
    PlayerPadOn[1] = padOn[1];
    PlayEnded = ended;
    ClockStopped = stopped;
    TwoPlayerMode = 0;
}

// ---- Time limits ----

TaskWork16* TimerLimit(const char* name) {
    Task* t = TaskFindByName(name);
    return t ? t->work16 : nullptr;
}

// In two-player mode the limit needs its switch on; rule 1 gives 4:00 on stage 54 and 2:00 on
// stage 13, while rule 9 gives 10:00 there. Alone, mission 3 has limits by stage, stage 3 has one
// on mission 0, and stage 70 has none even on mission 3.
TEST_F(ResultFlow, CountdownLimitsByPlayStageAndMission) {
    struct Case {
        u8 twoPlayers, limitOn;
        s8 rule;
        s16 stage;
        u8 mission;
        const char* task;
        s8 minutes, seconds;
    } cases[] = {
        {1, 1, 1, 54, 0, "CountDownTimerForTimeLimit2P", 4, 0},
        {1, 1, 1, 13, 0, "CountDownTimerForTimeLimit2P", 2, 0},
        {1, 1, 9, 13, 0, "CountDownTimerForTimeLimit2P", 10, 0},
        {1, 0, 1, 13, 0, nullptr, 0, 0},
        {0, 0, 0, 35, 3, "CountDownTimerForGameOver", 7, 0},
        {0, 0, 0, 12, 3, "CountDownTimerForGameOver", 2, 45},
        {0, 0, 0, 15, 3, "CountDownTimerForGameOver", 10, 0},
        {0, 0, 0, 3, 0, "CountDownTimerForGameOver", 8, 0},
        {0, 0, 0, 13, 0, nullptr, 0, 0},
        {0, 0, 0, 70, 3, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        TaskReleaseAll();
        TwoPlayerMode = c.twoPlayers;
        TwoPlayerTimeLimitOn = c.limitOn;
        BattleKind = c.rule;
        StageNumber = c.stage;
        Mission = c.mission;
        CountdownTimersStart();
        if (!c.task) {
            EXPECT_EQ(TimerLimit("CountDownTimerForTimeLimit2P"), nullptr) << c.stage;
            EXPECT_EQ(TimerLimit("CountDownTimerForGameOver"), nullptr) << c.stage;
            continue;
        }
        TaskWork16* w = TimerLimit(c.task);
        ASSERT_NE(w, nullptr) << c.stage;
        // The timer keeps its limit in the first two bytes of its work record, minutes and then
        // seconds.
        const s8* limit = reinterpret_cast<const s8*>(w);
        EXPECT_EQ(limit[0], c.minutes) << c.stage;
        EXPECT_EQ(limit[1], c.seconds) << c.stage;
    }
    TwoPlayerMode = 0;
    BattleKind = 1;
    TwoPlayerTimeLimitOn = 0;
}

KZS_VECTOR g_end = {0.0f, 0.0f, 1000.0f};
s32 EndPoint(KZS_VECTOR* out) {
    *out = g_end;
    return 1;
}

// The player nearer to the end point at z 1000 wins, unless the distances differ by less than 200.
// At 850 and 700 they are 150 and 300, a draw (3). At 900 and 700 they are 100 and 300: a
// difference of exactly 200 already gives player 0 the win.
TEST_F(ResultFlow, RacersWithin200UnitsDrawAtTheLimit) {
    TaskData1 p1 = {}, p2 = {};
    PlayerData1Tbl[0] = &p1;
    PlayerData1Tbl[1] = &p2;
    PlayCounterLink.stageEndPoint = EndPoint;
    Archive("GAME2PTEX", 1);
    struct Case {
        f32 z1, z2;
        s8 winner;
    } cases[] = {{850, 700, 3}, {900, 700, 0}, {600, 800, 1}};
    for (const Case& c : cases) {
        TaskReleaseAll();
        TwoPlayerMode = 1;
        StageNumber = 13;
        Player1Char = 0;
        StageCleared = StageLost = 0;
        p1.pos.z = c.z1;
        p2.pos.z = c.z2;
        TimeLimit2PCreate(2);
        TimeMinutes = 1;
        TimeSeconds = 59;
        TaskRunLevels();
        EXPECT_EQ(StageCleared, 0);
        // The winner can be asked for at 1:59, before the limit ends the race; it follows from the
        // positions alone.
        EXPECT_EQ(TimeLimitWinner(), c.winner) << c.z1;
        TimeMinutes = 2;
        TimeSeconds = 0;
        TaskRunLevels();
        EXPECT_EQ(StageCleared, 1);
    }
    // The table points at locals of this test, so the entries are cleared before those go out of
    // scope.
    PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
    PlayCounterLink.stageEndPoint = nullptr;
    TwoPlayerMode = 0;
    StageCleared = 0;
}

// Reaching 3:00 ends play in both cases, but the code depends on the lives: 0 gives end code 2,
// while 2 lives give 5 and ask the hunt to restart. One frame earlier, at 2:59 and 59 frames,
// nothing happens yet.
TEST_F(ResultFlow, GameOverTimerMissesOrContinuesAtTheLimit) {
    HuntManagerWork hunt = {};
    HuntManager = &hunt; // a running hunt starts over when play continues
    for (s16 lives : {0, 2}) {
        TaskReleaseAll();
        StageEndCode = 0;
        PlayEnded = 0;
        hunt.restartRequest = 0;
        Lives[0] = lives;
        GameOverTimerCreate(3, 0);
        TimeMinutes = 2;
        TimeSeconds = 59;
        TimeFrames = 59;
        TaskRunLevels();
        EXPECT_EQ(StageEndCode, 0);
        TimeMinutes = 3;
        TimeSeconds = TimeFrames = 0;
        TaskRunLevels();
        EXPECT_EQ(StageEndCode, lives ? 5 : 2);
        EXPECT_EQ(PlayEnded, 1);
        EXPECT_EQ(hunt.restartRequest, lives ? 1 : 0);
        // The clock still reads 3:00 here, so clearing the code would let a timer that kept
        // running set it again.
        StageEndCode = 0;
        TaskRunLevels(); // stopped: no second end code
        EXPECT_EQ(StageEndCode, 0);
    }
    HuntManager = nullptr;
    PlayEnded = 0;
    Lives[0] = LIVES_START;
}

// ---- Boss attack ----

TEST(BossTimes, RecordsEighteenAndCapsTheSums) {
    BossTimeList = {};
    StageNumber = 61;
    Player1Char = 0;
    TimeMinutes = 12;
    TimeSeconds = 0;
    TimeFrames = 30;
    // One recording more than the list holds; the count stops at 18. The 30 frames are stored as
    // 50 hundredths, half a second at 60 frames a second.
    for (int i = 0; i < 19; i++)
        BossTimeRecord();
    EXPECT_EQ(BossTimeList.count, 18);
    EXPECT_EQ(BossTimeList.entries[17].id, 8);
    EXPECT_EQ(BossTimeList.entries[17].hundredths, 50);
    // Without this the eight half seconds would add four seconds to the first sum. Now 8 times
    // 12:00 gives 96:00, and 9 times gives 108 minutes, which is capped at 99:59.99.
    for (BossTimeEntry& e : BossTimeList.entries)
        e.hundredths = 0;
    BossTimeEntry sum = {};
    BossTimeSum(8, 0, &sum);
    EXPECT_EQ(sum.minutes, 96);
    EXPECT_EQ(sum.seconds, 0);
    BossTimeSum(9, 0, &sum);
    EXPECT_EQ(sum.minutes, 99);
    EXPECT_EQ(sum.seconds, 59);
    EXPECT_EQ(sum.hundredths, 99);
    // Checks both carries: 59.99 and 0.02 seconds make 60.01, so one minute and one hundredth. The
    // sum still holds 99:59.99 from the call before, so the routine has to start from zero and not
    // add to it.
    BossTimeList.entries[0] = {0, 0, 59, 99};
    BossTimeList.entries[1] = {0, 0, 0, 2};
    BossTimeSum(2, 0, &sum);
    EXPECT_EQ(sum.minutes, 1);
    EXPECT_EQ(sum.seconds, 0);
    EXPECT_EQ(sum.hundredths, 1);
    EXPECT_EQ(BossLabelId(19, 1), 11);
    EXPECT_EQ(BossLabelId(67, 0), 4);
    EXPECT_EQ(BossLabelId(13, 0), -1);
}

TEST_F(ResultFlow, BossTotalScreenEndsAfterItsTotalLineOrOnA) {
    for (bool press : {false, true}) {
        TaskReleaseAll();
        BossTimeList = {};
        // Story 14 marks entry 2 of the cleared list, as story 13 marks entry 1 in the next test.
        Progress.currentStory = 14;
        BossTotalStart();
        EXPECT_EQ(BossAttackCleared[2], 1);
        Task* t = TaskFindByName("execTotalBossScore");
        ASSERT_NE(t, nullptr);
        TaskRunLevels();
        EXPECT_EQ(BossTotalActive, 1);
        ASSERT_GT(Frames(1000, [] { return BossTotalCourse == 2; }), 0);
        EXPECT_EQ(BossTotalRows, 3);
        if (press) {
            PadPress[0] = 0x8;
            TaskRunLevels();
            PadPress[0] = 0;
            TaskRunLevels();
            EXPECT_EQ(BossTotalActive, 0);
        } else {
            // Without a press the screen closes by itself 1801 frames after the total line
            // appears; with one it is gone within two frames.
            EXPECT_EQ(Frames(3000, [] { return BossTotalActive == 0; }), 1800 + 1);
        }
    }
    Progress.currentStory = 0;
}

// Without memory for the total screen the course still counts: cleared, its total recorded as a
// best time and saved; only the screen is not shown.
TEST_F(ResultFlow, ABossCourseWithoutItsTotalScreenIsStillRecorded) {
    TaskReleaseAll();
    BossTimeList = {};
    BossTimeList.count = 9;
    BossTimeList.entries[8] = {14, 1, 2, 30}; // the second course's first battle
    BossAttackCleared[1] = 0;
    SaveImageBuf.bossAttack[1] = {};
    // Filled with the highest time, so the course's total of 1:02.30 has to take first place.
    // Zeroed entries would count as times that cannot be beaten.
    for (StageResultEntry& e : SaveImageBuf.bossAttack[1].best[0])
        e.minutes = 99, e.seconds = 59, e.hundredths = 99;
    Progress.currentStory = 13;
    {
        MemoryProbe probe;
        // The failure covers the start call alone and is lifted before the probe goes out of
        // scope, so later allocations work again.
        probe.failAfter(0);
        BossTotalStart();
        probe.failAfter(1 << 30);
    }
    EXPECT_EQ(TaskFindByName("execTotalBossScore"), nullptr);
    EXPECT_EQ(BossAttackCleared[1], 1);
    const StageResultEntry& best = SaveImageBuf.bossAttack[1].best[0][0];
    EXPECT_EQ(best.minutes, 1);
    EXPECT_EQ(best.seconds, 2);
    EXPECT_EQ(best.hundredths, 30);
    EXPECT_EQ(BossTotalActive, 0); // the battle's own result does not wait for it
    Progress.currentStory = 0;
}

} // namespace
