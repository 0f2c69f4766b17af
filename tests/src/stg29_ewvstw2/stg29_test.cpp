// Stage 29, the second walker battle: the opponent's choices by life, its special attacks and the
// arena clamps on synthetic players, then the stage through the program's own path with the real
// controller driving player 2.
#include <gtest/gtest.h>

#include <cmath>

#include "src/figure/ewalker/ewalker.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/stg29_ewvstw2/control_twalker2.h"
#include "src/stg29_ewvstw2/stg29.h"
#include "src/task.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

// Player 1 (the fox's walker) 100 in front of player 2 (the villain's walker) inside the arena;
// the controller's task on its own.
struct Arena {
    TaskData1 d1{}, d2{};
    WalkerWork w1{}, w2{};
    TWalker2Work work{};
    Task task{};
    Arena(u8 state, s16 count, f32 life) {
        d1.pos = {15.0f, -20.0f, 60.0f};
        d2.pos = {15.0f, -20.0f, -40.0f};
        d2.ang[1] = DirectionTo(d2.pos, d1.pos);
        w1.head.baseChar = PLBASE_FOX_WALKER;
        w2.head.baseChar = PLBASE_VILLAIN_WALKER;
        w2.head.pl = 1;
        w2.head.life = life;
        PlayerData1Tbl[0] = &d1;
        PlayerData1Tbl[1] = &d2;
        PlayerWorkTbl[0] = &w1.head;
        PlayerWorkTbl[1] = &w2.head;
        work.state = state;
        work.count = count;
        work.limit = 30000;
        task.work16 = reinterpret_cast<TaskWork16*>(&work);
        GameFrameCount = 1001;
        StageLoopState = 16;
        SpecialAttackTimer[1] = 0;
        SpecialAttackLevel[1][0] = SpecialAttackLevel[1][1] = SpecialAttackLevel[1][2] = 0;
        PadActionPressed[1] = PadActionHeld[1] = PadActionHeld[0] = 0;
    }
    ~Arena() {
        if (task.child) TaskRelease(task.child);
        PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
        PlayerWorkTbl[0] = PlayerWorkTbl[1] = nullptr;
        GameFrameCount = 0;
        StageLoopState = 0;
        SpecialAttackTimer[1] = 0;
    }
};

constexpr s32 R(f32 r) {
    return (s32)(r * 32768.0f);
}

// The angle toward a point is truncated, not rounded: (1, 3) from the origin lies 3355.98 units of
// arc off the z axis, so its angle is 0x4000 - 3355.
TEST(Stage29Walker, TheAngleTowardAPointIsTruncated) {
    const struct {
        KZS_VECTOR from, to;
        KZS_ANGLE angle;
    } kCases[] = {
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 3.0f}, 0x4000 - 3355},
        {{0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 3.0f}, 0x4000 + 3355},
        {{5.0f, 2.0f, 5.0f}, {5.0f, -9.0f, 9.0f}, 0x4000}, // straight along z; y plays no part
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0},
        {{0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0x8000},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(WalkerBattleAngleToward(c.from, c.to), c.angle) << c.to.x << " " << c.to.z;
}

// The fight state's choice after 120 frames: two ways at life 9 and above, four below, the
// special from life 8 down; none while a special's timer runs.
TEST(Stage29Walker, FightChoiceByLife) {
    struct Case {
        f32 life;
        u8 timer; // SpecialAttackTimer[1]
        s16 count;
        s32 draw;
        u8 state;
    };
    const Case cases[] = {
        {9.0f, 0, 121, R(0.4f), TW2_ORBIT},      // trunc(0.8) = 0
        {9.0f, 0, 121, R(0.99f), TW2_SHOOT},     // trunc(1.98) = 1: never the special
        {8.5f, 0, 121, R(0.2f), TW2_ORBIT},      // trunc(0.8) = 0
        {8.5f, 0, 121, R(0.3f), TW2_SHOOT},      // trunc(1.2) = 1
        {8.5f, 0, 121, R(0.6f), TW2_SPECIAL_A},  // trunc(2.4) = 2
        {8.5f, 0, 121, R(0.99f), TW2_SPECIAL_A}, // trunc(3.96) = 3
        {8.0f, 0, 121, R(0.0f), TW2_SPECIAL_A},  // always the special
        {8.0f, 30, 121, R(0.0f), TW2_SHOOT},     // the timer runs: choice 1
        {6.0f, 0, 5, R(0.0f), TW2_FIGHT},        // life 6 stays
        {5.9f, 0, 5, R(0.0f), TW2_FIGHT_LOW},
    };
    for (const Case& c : cases) {
        ScriptedRandom random({c.draw, c.draw});
        Arena a(TW2_FIGHT, c.count, c.life);
        SpecialAttackTimer[1] = c.timer;
        stg29::ControlTWalkerExec(&a.task);
        EXPECT_EQ(a.work.state, c.state) << c.life << " " << c.draw;
        if (c.state == TW2_SPECIAL_A) {
            EXPECT_EQ(SpecialAttackTimer[1], 60);
            EXPECT_EQ(SpecialAttackLevel[1][1], 1);
            EXPECT_EQ(SpecialAttackLevel[1][2], 0);
        }
    }
}

// The special states hold while the timer runs; after it the walker circles (A) or closes in
// and shoots (B), firing once as it leaves.
TEST(Stage29Walker, SpecialStatesHoldOnTheTimer) {
    for (u8 state : {TW2_SPECIAL_A, TW2_SPECIAL_B}) {
        ScriptedRandom random({0, 0, 0});
        Arena a(state, 0, 10.0f);
        SpecialAttackTimer[1] = 2;
        for (int f = 0; f < 2; f++) {
            stg29::ControlTWalkerExec(&a.task);
            EXPECT_EQ(a.work.state, state);
            EXPECT_EQ(PadActionPressed[1], 0);
            SpecialAttackTimer[1]--;
        }
        stg29::ControlTWalkerExec(&a.task);
        EXPECT_EQ(a.work.state, state == TW2_SPECIAL_A ? TW2_CIRCLE : TW2_SHOOT);
        EXPECT_EQ(PadActionPressed[1], 1);
    }
}

// Nothing advances during a mini event or once the stage is cleared.
TEST(Stage29Walker, FrozenDuringMiniEventAndAfterClear) {
    Arena a(TW2_IDLE, 50, 10.0f);
    MiniEventActive = 1;
    stg29::ControlTWalkerExec(&a.task);
    MiniEventActive = 0;
    StageCleared = 1;
    stg29::ControlTWalkerExec(&a.task);
    StageCleared = 0;
    EXPECT_EQ(a.work.count, 50);
    stg29::ControlTWalkerExec(&a.task);
    EXPECT_EQ(a.work.count, 51);
}

// The idle opponent circles away once player 1 takes aim: player 1's mark on player 2's walker
// or its held action button. Marks player 2 itself holds are no aim of player 1's.
TEST(Stage29Walker, IdleCirclesWhenPlayer1Aims) {
    Task mark{};
    const struct {
        bool markedByPlayer1;
        s16 ownMarks; // player 2's lock count
        u8 held;      // PadActionHeld[0]
        u8 state;
    } kCases[] = {
        {true, 0, 0, TW2_CIRCLE},
        {false, 0, 1, TW2_CIRCLE},
        {false, 3, 0, TW2_IDLE},
        {false, 0, 0, TW2_IDLE},
    };
    for (const auto& c : kCases) {
        ScriptedRandom random({0, 0});
        Arena a(TW2_IDLE, 50, 10.0f);
        a.w2.lockedBy = c.markedByPlayer1 ? &mark : nullptr;
        a.w2.lockCount = c.ownMarks;
        PadActionHeld[0] = c.held;
        stg29::ControlTWalkerExec(&a.task);
        EXPECT_EQ(a.work.state, c.state) << c.markedByPlayer1 << " " << c.ownMarks << " " << (int)c.held;
    }
}

// A restart after a miss puts the opponent back to waiting with its life refilled.
TEST(Stage29Walker, RestartRefillsLife) {
    Arena a(TW2_CIRCLE, 50, 3.0f);
    const s32 stageWas = StageNumber;
    StageNumber = 29;
    StageLoopState = 7;
    stg29::ControlTWalkerExec(&a.task);
    StageNumber = stageWas;
    EXPECT_FLOAT_EQ(a.w2.head.life, 12.0f);
    EXPECT_EQ(a.work.state, TW2_WAIT);
    EXPECT_EQ(a.work.count, 0);
    EXPECT_FLOAT_EQ(a.work.gauge, 6.0f);
}

TEST(Stage29Walker, ArenaClampsPlayer2ToTheRimAndPlayer1ToTheFloor) {
    struct Case {
        KZS_VECTOR at, held;
        bool turned;
    };
    const Case cases[] = {
        {{15.0f, -20.0f, 100.0f}, {15.0f, -20.0f, 100.0f}, false},     // 120 from the centre
        {{15.0f, -50.0f, 110.0f}, {15.0f, -50.0f, 110.0f}, true},      // exactly 130: put back
        {{215.0f, -80.0f, -20.0f}, {145.0f, -50.0f, -20.0f}, true},    // below the floor: y -50
        {{15.0f, 200.0f, -20.0f}, {15.0f, 200.0f, -20.0f}, false},     // above the centre: left
        {{15.0f, -300.0f, -20.0f}, {15.0f, -300.0f, -20.0f}, false},   // in the centre, below
    };
    for (const Case& c : cases) {
        Arena a(TW2_IDLE, 0, 10.0f);
        a.d2.pos = c.at;
        PlayerStick[1].angle = 0x1000;
        WalkerBattleArenaClamp();
        EXPECT_NEAR(a.d2.pos.x, c.held.x, 1e-3f);
        EXPECT_NEAR(a.d2.pos.y, c.held.y, 1e-3f);
        EXPECT_NEAR(a.d2.pos.z, c.held.z, 1e-3f);
        EXPECT_EQ(PlayerStick[1].angle, c.turned ? 0x5000u : 0x1000u);
    }
    Arena a(TW2_IDLE, 0, 10.0f);
    a.d1.pos.y = -50.5f;
    WalkerBattleFloorClamp();
    EXPECT_FLOAT_EQ(a.d1.pos.y, -50.0f);
}

// The introduction's hint: none on the first try, then 0, 1 and 2 by restarts (2 for three or
// more), 3 more when player 1 is the villain's walker.
TEST(Stage29Walker, HintByRestarts) {
    const s16 kept = StageRetryCount;
    const s32 cases[][3] = {{0, -1, -1}, {1, 0, 3}, {2, 1, 4}, {3, 2, 5}, {9, 2, 5}};
    for (const auto& c : cases) {
        StageRetryCount = (s16)c[0];
        EXPECT_EQ(RivalHintIndex(false), c[1]) << c[0];
        EXPECT_EQ(RivalHintIndex(true), c[2]) << c[0];
    }
    StageRetryCount = kept;
}

class Stage29Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 29;
        stage.objectList = &Stage29Objects;
        stage.setObjects = {};
        stage.setFirst = "set0029_s.bin";
        stage.setSecond = "set0029_u.bin";
    }
};

f32 RimDistance() {
    const KZS_VECTOR& p = PlayerData1Tbl[1]->pos;
    const f32 y = p.y < -50.0f ? -50.0f : p.y;
    const f32 dx = p.x - 15.0f, dy = y + 50.0f, dz = p.z + 20.0f;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Player 1 the fox's walker: the villain's walker is player 2 with life 12, waits for play, holds
// both pads off for the 480-frame introduction, idles, and circles once player 1 takes aim,
// never leaving the arena.
TEST_F(Stage29Scenario, VillainWalkerIntroductionThenCirclesWhenAimedAt) {
    ASSERT_TRUE(StartAndPlay(29, 6, 0));
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    EXPECT_EQ(PlayerWorkTbl[1]->baseChar, PLBASE_VILLAIN_WALKER);
    EXPECT_EQ(PlayerData1Tbl[1]->kind, 3);
    EXPECT_FLOAT_EQ(PlayerWorkTbl[1]->life, 12.0f);
    Task* control = TaskFindByName("ControlTWalker");
    ASSERT_NE(control, nullptr);
    TWalker2Work* w = TWalker2WorkOf(control);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(Until(30, [&] { return w->state == TW2_INTRO; }), 0);
    bool padsOff = true, inside = true;
    int intro = w->count; // the count runs on from the wait (it was cleared on the first frame)
    while (w->state == TW2_INTRO && intro < 600) {
        padsOff = padsOff && PlayerPadOn[0] == 0 && PlayerPadOn[1] == 0;
        Frame();
        intro++;
    }
    EXPECT_TRUE(padsOff);
    EXPECT_EQ(intro, 482); // the intro ends in the exec whose count is 481, counted from the reset
    EXPECT_EQ(w->state, TW2_IDLE);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_NE(control->child, nullptr); // the gauge
    EXPECT_FLOAT_EQ(w->gauge, 6.0f);

    pads.Key("Z", true); // the action button
    ASSERT_GE(Until(3, [&] { return w->state == TW2_CIRCLE; }), 0);
    EXPECT_EQ(PadActionHeld[0], 1);
    // Player 2 starts 100 from the centre and its circle takes it to the rim: the controller puts
    // it back at 130 every frame, and its own step later in the frame (at most the dash speed, 3)
    // is all it can be past the rim when the frame ends.
    f32 farthest = 0.0f;
    for (int i = 0; i < 300; i++) {
        Frame();
        farthest = std::fmax(farthest, RimDistance());
        inside = inside && RimDistance() < 133.0f;
    }
    EXPECT_GT(farthest, 129.9f);
    pads.Key("Z", false);
    EXPECT_TRUE(inside);
    Task* exec = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(exec, nullptr);
    EXPECT_FLOAT_EQ(exec->data1->pos.y, PlayerData1Tbl[1]->pos.y + 18.0f);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

TEST_F(Stage29Scenario, FoxWalkerForTheVillainAndNoneForOthers) {
    ASSERT_TRUE(StartAndPlay(29, 7, 0));
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    EXPECT_EQ(PlayerWorkTbl[1]->baseChar, PLBASE_FOX_WALKER);
    EXPECT_EQ(PlayerPadOn[1], 0);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// A ring where the fox's walker, player 2 against the villain's walker, stands: the walker's
// life of 12 is above its maximum of 10 and the ring leaves it there.
class Stage29RingScenario : public Stage29Scenario {
  protected:
    void Prepare() override {
        Stage29Scenario::Prepare();
        stage.setObjects = {{0, {0, 0, 0}, {15.0f, -40.0f, -120.0f}, {0, 0, 0}}};
    }
};

TEST_F(Stage29RingScenario, ARingKeepsTheOpponentsLifeAboveItsMaximum) {
    ASSERT_TRUE(StartAndPlay(29, 7, 0));
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    ASSERT_EQ(PlayerWorkTbl[1]->baseChar, PLBASE_FOX_WALKER);
    ASSERT_GE(Until(60, [] { return Rings[1] > 0; }), 0);
    EXPECT_FLOAT_EQ(PlayerWorkTbl[1]->life, 12.0f);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

} // namespace
