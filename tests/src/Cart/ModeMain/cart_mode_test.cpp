// The kart mode through the program's own path: stage 71 started directly, the kart course's SET
// layout with its race starter, the course laid out, six karts on the grid, the count-down and the
// race decided on laps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cartStartGoal.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Cart/ModeMain/cart_objects.h"
#include "src/a_window.h"
#include "src/main_gc.h"
#include "src/card.h"
#include "src/set.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/task_find.h"

namespace {

class KartRace : public GameScenario {
  protected:
    // Starts the race of a kart-select course with the race starter and a start gate.
    void Race(s32 course, s32 character, s32 stageNumber = 71, const char* setFile = nullptr) {
        stage.stage = stageNumber;
        stage.objectList = &KartObjectList;
        stage.setFirst = setFile                        ? setFile
                         : course == 0 ? "setCartMini1.bin"
                         : course == 1 ? "setCartMini2.bin"
                                       : "setCartMini3.bin";
        stage.setSecond = "setCartMini_u.bin";
        // A ring on player 1's line just ahead of it and one on the line of the CPU kart in slot 1.
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, -50.0f}, {0, 0, 0}, "RESTART_OBJ"},
                            {0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, "GATE"},
                            {0, {0, 0, 0}, {30.0f, 6.0f, -125.0f}, {0, 0, 0}, "CART RING"},
                            {0, {0, 0, 0}, {-50.0f, 6.0f, -165.0f}, {0, 0, 0}, "CART RING"}};
        Start();
        KartMenuCourse = course;
        DirectStart = {stageNumber, character, stageNumber == 70 ? 4 : 0};
        ASSERT_GE(Until(400,
                        [] {
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && KartTasks[0] &&
                                   (KartStoryRace || KartTasks[5]);
                        }),
                  0)
            << "state " << StageLoopState << " mode " << GameModeState << " stage " << StageNumber;
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        KartMenuCourse = 0;
    }
};

// The mode is the kart module; its set-up lays out the course and the race starter puts six karts
// on the grid: the player's kind from its character, the others the lowest unused kinds.
TEST_F(KartRace, SetUpPutsSixKartsOnTheGrid) {
    Race(0, 1); // character 1: kart kind 6
    ASSERT_NE(CurrentMode, nullptr);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "CART    ", 8), 0);
    EXPECT_EQ(KartCourseKind, 2);
    EXPECT_EQ(KartStoryRace, 0);
    EXPECT_EQ(KartSetUpPending, 0);
    EXPECT_EQ(KartCourseLength, 88);
    EXPECT_EQ(KartPathCount, 82 * 4 + 4 * 2 + 2); // the start straight has two lines
    EXPECT_TRUE(KartIconQuery != nullptr);
    EXPECT_EQ(TaskCountByName("cartExecuter"), 6);
    EXPECT_EQ(TaskCountByName("startGoalExec"), 1);
    const s32 kinds[6] = {6, 2, 3, 4, 5, 7};
    for (s32 i = 0; i < 6; ++i) {
        const KartWork* w = KartWorkOf(KartTasks[i]);
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(w->args.kind, kinds[i]) << i;
        EXPECT_EQ(w->args.isPlayer, i == 0) << i;
        EXPECT_FLOAT_EQ(w->args.pos.x, i % 2 ? -50.0f : 30.0f) << i;
        EXPECT_FLOAT_EQ(w->args.pos.z, -100.0f - 40.0f * i) << i;
    }
    // A CPU kart that falls below the course floor reappears five path points behind its last
    // point (wrapping past the start), 170 above its last ground.
    {
        Task* cpu = KartTasks[1];
        KartWork* w = KartWorkOf(cpu);
        const s32 back = ((w->aiPrev - 5) % KartPathCount + KartPathCount) % KartPathCount;
        EXPECT_EQ(back, KartPathCount - 4);
        const f32 groundY = w->lastGround.y;
        cpu->data1->pos.y = -50.0f;
        Frame();
        EXPECT_EQ(w->aiPrev, back);
        EXPECT_NEAR(cpu->data1->pos.x, KartPath[back].lane[1][0], 1e-3f);
        EXPECT_NEAR(cpu->data1->pos.z, KartPath[back].lane[1][1], 1e-3f);
        EXPECT_NEAR(cpu->data1->pos.y, groundY + 170.0f, 1e-3f);
    }
    // Path lines: the start line at z -340, the next at -380, then every 50 from -400 (line 9 at
    // -750). A player kart may skip up to nine lines in one step, a CPU kart three; a player kart
    // crossing the start backwards loses a lap, one crossing it forwards from the last line gains one.
    {
        Task* referee = TaskFindByName("startGoalExec");
        ASSERT_NE(referee, nullptr);
        const s32 c = KartPathCount;
        struct Case {
            s32 slot, path, lap;
            f32 from, to;
            s32 wantPath, wantLap;
        } cases[] = {
            {0, 1, 1, -350.0f, -330.0f, c - 1, 0}, {0, 0, 0, -740.0f, -760.0f, 9, 0},
            {1, 0, 0, -740.0f, -760.0f, 0, 0},     {1, 0, 0, -440.0f, -460.0f, 3, 0},
            {0, c - 1, 0, -330.0f, -350.0f, 0, 1},
        };
        for (const Case& k : cases) {
            Task* t = KartTasks[k.slot];
            KartWork* w = KartWorkOf(t);
            const KZS_VECTOR keep = t->data1->pos;
            const s32 keepPath = w->pathIndex, keepLap = w->lap, keepMax = w->lapMax;
            w->pathIndex = k.path;
            w->lap = k.lap;
            TaskData1 prev;
            std::memcpy(&prev, w->prev, sizeof prev);
            prev.pos = {-20.0f, 6.0f, k.from};
            std::memcpy(w->prev, &prev, sizeof prev);
            t->data1->pos = {-20.0f, 6.0f, k.to};
            startGoalExec(referee);
            EXPECT_EQ(w->pathIndex, k.wantPath) << k.slot << " " << k.path << " " << k.from;
            EXPECT_EQ(w->lap, k.wantLap) << k.slot << " " << k.path << " " << k.from;
            t->data1->pos = keep;
            prev.pos = keep;
            std::memcpy(w->prev, &prev, sizeof prev);
            w->pathIndex = keepPath;
            w->lap = keepLap;
            w->lapMax = keepMax;
        }
    }
    EXPECT_NEAR(KartParts[1].pos.z, -200.0f, 1e-3f);
    EXPECT_NEAR(KartParts[22].pos.x, -100.0f, 1e-3f); // after the first turn: 100 to the side
    // Every course closes into a loop: its last part is a quarter turn heading 0xC000 at
    // (-100, 0, 100), whose exit (100 ahead, 100 to the side) ends at part 0's origin.
    const s32 lengths[5] = {321, 369, 88, 112, 123};
    for (s32 kind = 0; kind < 5; ++kind) {
        KartCourseDataSelect(kind);
        EXPECT_EQ(KartCoursePartCount, lengths[kind]) << kind;
        ASSERT_EQ(KartCourseBuild(KartCourseParts, KartCoursePartCount), 1) << kind;
        const KartPart& last = KartParts[KartCoursePartCount - 1];
        EXPECT_EQ(last.id, 2) << kind;
        EXPECT_EQ(last.yaw, 0xC000) << kind;
        EXPECT_NEAR(last.pos.x, -100.0f, 0.05f) << kind;
        EXPECT_NEAR(last.pos.z, 100.0f, 0.05f) << kind;
        EXPECT_FLOAT_EQ(KartCourseFloor, 0.0f) << kind;
    }
    // Part ids outside 1-84 leave no course (logged).
    const u8 bad[][3] = {{1, 0, 1}, {1, 85, 1}, {255, 1, 1}};
    for (const auto& list : bad) {
        EXPECT_EQ(KartCourseBuild(list, 3), 0);
        EXPECT_EQ(KartCourseLength, 0);
    }
}

// Digits 3, 2, 1, 0 at camera frames 0, 360, 420, 480; the gate beeps 24, 24, 25; no kart moves
// before the start; then the CPU karts lap and the first to finish lap 3 decides the race, and
// 300 frames later the stage ends with code 8.
TEST_F(KartRace, CountDownThenCpuKartsDecideTheRace) {
    Race(0, 0);
    KZS_VECTOR start[6];
    for (s32 i = 0; i < 6; ++i)
        start[i] = KartTasks[i]->data1->pos;
    ASSERT_GE(Until(600, [] { return KartCameraFrame > 360; }), 0);
    EXPECT_EQ(KartCountdownDigit, 2);
    ASSERT_GE(Until(100, [] { return KartCameraFrame > 420; }), 0);
    EXPECT_EQ(KartCountdownDigit, 1);
    EXPECT_EQ(KartCountingDown, 1);
    for (s32 i = 0; i < 6; ++i) {
        EXPECT_NEAR(KartTasks[i]->data1->pos.x, start[i].x, 1e-3f) << i;
        EXPECT_NEAR(KartTasks[i]->data1->pos.z, start[i].z, 1e-3f) << i;
    }
    ASSERT_GE(Until(100, [] { return KartCountingDown == 0; }), 0);
    EXPECT_EQ(KartCountdownDigit, 0);
    // Player 1 holds the throttle for 100 frames: each step adds accel x (top - speed) / top
    // (kart kind 2: accel 0.06, top speed 14), then lets go.
    pads.Key("X", true);
    f32 speed = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Frame();
        speed += 0.06f * (14.0f - speed) / 14.0f;
    }
    pads.Key("X", false);
    const KartWork* p1 = KartWorkOf(KartTasks[0]);
    ASSERT_NE(p1, nullptr);
    // Player 1 took its ring (one ring, one boost ring); the CPU kart took the other for nothing.
    EXPECT_EQ(Rings[0], 1);
    EXPECT_EQ(p1->boostRings, 1);
    ASSERT_NE(SetStatusTask(3), nullptr);
    EXPECT_EQ(SetStatusTask(3)->data1->action, 4);
    EXPECT_EQ(SetStatusTask(2)->data1->action, 4);
    EXPECT_NEAR(std::sqrt(p1->vel.x * p1->vel.x + p1->vel.z * p1->vel.z), speed, 0.05f);
    EXPECT_EQ(p1->mode, 0);
    const int frames = Until(9000, [] { return KartGoalReached != 0; });
    ASSERT_GE(frames, 0);
    const KartWork* player = KartWorkOf(KartTasks[0]);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->rank, 6);
    EXPECT_EQ(KartGateMaxLap(), 3);
    // Player 1 never finished a lap: its first lap time runs with the race time, the others unset.
    EXPECT_EQ(std::memcmp(KartLapTimes[0][0], KartRaceTime, 3), 0);
    EXPECT_EQ((u8)KartLapTimes[0][1][0], 0xFF);
    EXPECT_EQ(SaveImageBuf.karts[0].emblem, 0); // not won: the course stays uncleared
    const s16 lives = Lives[0];
    ASSERT_GE(Until(320, [] { return KartGoalFrames >= 300; }), 0);
    // The end code hands the stage back: the module is freed and leaves the set-up pending.
    ASSERT_GE(Until(600, [] { return KartSetUpPending == 1; }), 0);
    EXPECT_EQ(TaskCountByName("cartExecuter"), 0);
    EXPECT_EQ(KartIconQuery, nullptr);
    EXPECT_EQ(Lives[0], lives); // the kart-select race gives no life
}

// Stage 70 with character 5 is the second story course: its "_hd" layout on mission 4, one kart
// of kind 1 that drops onto the course for 121 steps and then drives at once (no count-down).
TEST_F(KartRace, StoryCourseDropsOneKartIn) {
    Race(0, 5, 70, "setCartVireen_hd.bin");
    EXPECT_EQ(KartCourseKind, 1);
    EXPECT_EQ(KartStoryRace, 1);
    EXPECT_EQ(KartCourseLength, 369);
    EXPECT_EQ(TaskCountByName("cartExecuter"), 1);
    const KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->args.kind, 1);
    EXPECT_EQ(KartCountingDown, 0);
    ASSERT_GE(Until(200, [] { return KartDropIn == 0; }), 0);
    EXPECT_EQ(KartDropSteps, 122); // the drop ends once the count before the step is above 120
    EXPECT_EQ(KartWorkOf(KartTasks[0])->mode, 0);
}

// Ranking sorts ascending with a halving gap and only moves a strictly smaller later score, so
// equal scores keep slot order; the lowest score is the last rank.
TEST(KartReferee, RankSortAndTimeDifference) {
    struct Case {
        s32 n;
        s32 scores[6];
        s32 order[6];
    } cases[] = {
        {6, {5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}},
        {6, {7, 7, 7, 7, 7, 7}, {0, 1, 2, 3, 4, 5}},
        {4, {12000, 11000, 12000, 11000}, {1, 3, 0, 2}},
        {1, {3}, {0}},
    };
    for (const Case& c : cases) {
        s32 order[6] = {};
        KartRankSort(c.scores, c.n, order);
        for (s32 i = 0; i < c.n; ++i)
            EXPECT_EQ(order[i], c.order[i]) << c.n << " " << i;
    }
    const s8 a[3] = {1, 5, 20}, b[3] = {0, 50, 90};
    s8 d[3];
    KartTimeDiff(a, b, d); // 65.20 s - 50.90 s = 14.30 s
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 14);
    EXPECT_EQ(d[2], 30);
}

} // namespace
