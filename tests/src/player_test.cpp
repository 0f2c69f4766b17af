// The player core's registry, frame start, motion controller, steering, acceleration and
// integration on the test character and small hand-made records.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Camera/camera.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/path.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_accel.h"
#include "src/player_contact.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/test_character.h"

namespace {

class PlayerCore : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        StageNumber = 0;
        std::memset(&Progress, 0, sizeof(Progress));
        InGameDebug = 0;
        GravityDir = {0.0f, -1.0f, 0.0f};
        PlayerTablesReset();
        std::memset(PlayerStick, 0, sizeof(PlayerStick));
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
        StageNumber = 0;
        InGameDebug = 0;
        std::memset(PlayerStick, 0, sizeof(PlayerStick));
    }
    PlayerWork* Make(s8 charId, s8 baseChar, s32 player = 0) {
        EXPECT_NE(TestCharacterCreate(player, charId, baseChar), nullptr);
        return PlayerWorkTbl[player];
    }
    MemoryProbe probe;
};

TEST_F(PlayerCore, PhysicsRowsGravityAndStageOverrides) {
    struct Case {
        s16 stage;
        s8 charId, base;
        f32 gravity, dragX, jumpSpeed;
    } cases[] = {
        {0, 0, 0, 0.08f, -0.008f, 1.66f},  {0, 12, 1, 0.08f, -0.008f, 2.52f}, // gravity of row 1
        {30, 6, 6, 0.07f, -0.007f, 2.6f},  {44, 2, 2, 0.08f, -0.01f, 1.66f},  // on foot: table values
        {53, 4, 4, 0.07f, -0.007f, 1.66f}, {0, 7, 7, 0.2f, -0.014f, 2.6f},
    };
    for (const Case& c : cases) {
        StageNumber = c.stage;
        PlayerWork* pw = Make(c.charId, c.base);
        EXPECT_FLOAT_EQ(pw->phys.gravity, c.gravity) << c.charId << " on " << c.stage;
        EXPECT_FLOAT_EQ(pw->phys.dragX, c.dragX) << c.charId;
        EXPECT_FLOAT_EQ(pw->phys.jumpSpeed, c.jumpSpeed) << c.charId;
        EXPECT_FLOAT_EQ(pw->radius5, pw->phys.radius * 0.2f);
        EXPECT_EQ(PlayerData1Tbl[0]->kind, 1);
        EXPECT_EQ(PlayerTaskTbl[0]->data1, PlayerData1Tbl[0]);
        TaskReleaseAll();
        EXPECT_EQ(PlayerWorkTbl[0], nullptr);
    }
}

TEST_F(PlayerCore, UpgradesFromProgressBytesAndTheDebugSwitch) {
    Progress.upgrades[3] = 1;  // hero byte
    Progress.upgrades[12] = 1; // treasure hunter byte
    Progress.upgrades[22] = 1; // villain walker byte
    EXPECT_EQ(Make(0, 0)->upgrades, 0x8u);
    TaskReleaseAll();
    EXPECT_EQ(Make(4, 4)->upgrades, 0x1000u);
    TaskReleaseAll();
    EXPECT_EQ(Make(7, 7)->upgrades, 0x400000u);
    TaskReleaseAll();
    EXPECT_EQ(Make(3, 3)->upgrades, 0u);
    TaskReleaseAll();
    std::memset(&Progress, 0, sizeof(Progress));
    InGameDebug = 1;
    EXPECT_EQ(Make(0, 0)->upgrades, 0x3fu);
}

TEST_F(PlayerCore, RegistrationIsRefusedForBadIdsAndFreeLeavesNoAllocation) {
    const int before = MemLiveBlockCount();
    TestCharacterCreate(0, 19, 0);
    EXPECT_EQ(PlayerWorkTbl[0], nullptr); // character id 19 refused
    TestCharacterCreate(0, 0, 8);
    EXPECT_EQ(PlayerWorkTbl[0], nullptr); // base character 8 refused
    TaskReleaseAll();
    Make(0, 0);
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw->contactQuery, nullptr);
    ASSERT_NE(pw->targets, nullptr);
    EXPECT_NE(pw->silhouetteRT.binding.texture, nullptr);
    EXPECT_EQ(pw->silhouetteRT.binding.palette, -1);
    PlayerMotionStep(&pw->motion); // the first step allocates the blend motion
    EXPECT_NE(pw->motion.keys, nullptr);
    const int allocated = probe.allocations();
    TaskReleaseAll();
    probe.flushAll();
    EXPECT_GT(allocated, 0);
    EXPECT_EQ(MemLiveBlockCount(), before);
}

// A released task is no longer named by any player: the floor that carried it, the object in
// its hands or holding it, the object in front of it, under its attack or last turned toward.
TEST_F(PlayerCore, AReleasedTaskIsForgottenByEveryPlayerThatNamedIt) {
    PlayerWork* a = Make(0, 0);
    ASSERT_NE(TestCharacterCreate(1, 1, 1), nullptr);
    PlayerWork* b = PlayerWorkTbl[1];
    ASSERT_NE(b, nullptr);
    Task* PlayerWork::*const kFields[] = {&PlayerWork::carrier, &PlayerWork::held,      &PlayerWork::grabber,
                                          &PlayerWork::contact, &PlayerWork::hitObject, &PlayerWork::touched};
    for (Task* PlayerWork::*field : kFields) {
        Task* gone = TaskNewLinked(2, NullRoutine, "Gone");
        Task* kept = TaskNewLinked(2, NullRoutine, "Kept");
        ASSERT_NE(gone, nullptr);
        ASSERT_NE(kept, nullptr);
        a->*field = gone;
        b->*field = kept;
        TaskRelease(gone);
        EXPECT_EQ(a->*field, nullptr);
        EXPECT_EQ(b->*field, kept); // another task stays named
        TaskRelease(kept);
        EXPECT_EQ(b->*field, nullptr);
    }
    // A player's own release leaves the other's names alone.
    a->carrier = PlayerTaskTbl[1];
    b->carrier = PlayerTaskTbl[0];
    TaskRelease(PlayerTaskTbl[1]);
    EXPECT_EQ(a->carrier, nullptr);
}

TEST_F(PlayerCore, FrameStartClearsTimersAndWrapsTheHistory) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    pw->noCtrl = 2;
    pw->timer2 = -3;
    pw->accel = {1, 2, 3};
    pw->offerExtra = 50;
    d->status = 0x1000 | 0x38 | PLST_GROUND;
    PlayerHistoryIndex[0] = 250;
    PlayerHistoryPos[0][5].x = 42.0f;
    for (int i = 0; i < 10; i++) {
        d->pos.x = (f32)i;
        PlayerFrameStart(d, PlayerWork64Tbl[0], pw);
    }
    EXPECT_EQ(pw->noCtrl, 0);
    EXPECT_EQ(pw->timer2, 0);
    EXPECT_EQ(pw->accel.x, 0.0f);
    EXPECT_EQ(pw->offerExtra, 0);
    EXPECT_EQ(d->status, PLST_GROUND);
    EXPECT_EQ(PlayerHistoryIndex[0], 4); // 250 + 10 wraps past 255
    KZS_VECTOR back{};
    ASSERT_EQ(PlayerHistoryGet(0, &back, nullptr, 255), 1);
    EXPECT_EQ(back.x, 42.0f); // the oldest entry
    PlayerHistoryGet(0, &back, nullptr, 9);
    EXPECT_EQ(back.x, 0.0f);
}

TEST_F(PlayerCore, BreathCounterStartsOnThe1140thFrameUnderLiquidOnce) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    pw->probe.upperFlags = 0x2;
    pw->probe.upperHeight = 20.0f; // head at 7 is under
    auto counters = [] {
        int n = 0;
        for (Task* t = TaskLevelHeads[0]; t; t = t->next) {
            if (t->exec == BreathCounterP) n++;
            if (t->next == TaskLevelHeads[0]) break;
        }
        return n;
    };
    for (int i = 0; i < 1139; i++)
        PlayerFrameStart(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(counters(), 0);
    PlayerFrameStart(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(pw->breath, 1140);
    EXPECT_EQ(counters(), 1);
    PlayerFrameStart(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(counters(), 1);
    d->pos.y = 30.0f; // head above the surface
    PlayerFrameStart(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(pw->breath, 0);
}

} // namespace

namespace {

// A controller over hand-made motions of the given frame counts in slots 0-3.
class PlayerMotionCtrlTest : public PlayerCore {
  protected:
    void SetUp() override {
        PlayerCore::SetUp();
        const u32 frames[4] = {40, 30, 10, 20};
        for (int i = 0; i < 4; i++) {
            motions[i] = KZS_MOTION{nullptr, frames[i], 0, 0};
            PlayerMotionTbl[i].motion = &motions[i];
        }
        ctrl = PlayerMotionCtrl{};
        ctrl.entries = entries;
        ctrl.rate2 = &rate;
    }
    void TearDown() override {
        ctrl.mode = 15;
        PlayerMotionStep(&ctrl);
        PlayerCore::TearDown();
    }
    KZS_MOTION motions[4];
    PlayerMotionEntry entries[5] = {
        {0, 0, PLMOT_RATE2, 0, 0, 0.25f, 1.0f},     {1, 0, PLMOT_RATE2, 1, 0, 1.0f, 1.0f},
        {2, 0, PLMOT_ONCE_CHAIN, 3, 0, 1.0f, 4.0f}, {3, 0, PLMOT_LOOP, 3, 0, 1.0f, 1.0f},
        {-1, 0, PLMOT_LOOP, 4, 0, 1.0f, 1.0f}, // no motion
    };
    f32 rate = 1.0f;
    PlayerMotionCtrl ctrl{};
};

TEST_F(PlayerMotionCtrlTest, BlendQuarterEndsInFourSteps) {
    ctrl.request = 3;
    PlayerMotionStep(&ctrl); // first step
    PlayerMotionStep(&ctrl); // no blend: settles into entry 3
    ctrl.request = 0;
    for (int i = 0; i < 3; i++) {
        PlayerMotionStep(&ctrl);
        EXPECT_EQ(ctrl.mode, PLMOT_BLEND) << i;
    }
    PlayerMotionStep(&ctrl);
    EXPECT_EQ(ctrl.mode, PLMOT_RATE2);
    EXPECT_EQ(ctrl.cur, 0);
}

TEST_F(PlayerMotionCtrlTest, RateLoopsCarryThePhaseIntoTheNextLoop) {
    ctrl.request = 0;
    PlayerMotionStep(&ctrl);
    ctrl.mode = PLMOT_RATE2;
    ctrl.frame = 10.0f; // of the 40-frame loop
    ctrl.request = 1;   // into the 30-frame loop, no blend
    PlayerMotionStep(&ctrl);
    EXPECT_EQ(ctrl.cur, 1);
    EXPECT_EQ(ctrl.mode, PLMOT_RATE2);
    EXPECT_FLOAT_EQ(ctrl.frame, 25.5f);
}

TEST_F(PlayerMotionCtrlTest, OnceThenChainRaisesLastThenDoneAndEmptyEntriesAreNotPlayed) {
    ctrl.request = 2;
    PlayerMotionStep(&ctrl);
    PlayerMotionStep(&ctrl); // settles: frame 0 of entry 2
    PlayerMotionStep(&ctrl); // 4
    EXPECT_EQ(ctrl.flags, 0);
    PlayerMotionStep(&ctrl); // 8: the next step reaches 9
    EXPECT_EQ(ctrl.flags, PLMOT_FLAG_LAST);
    PlayerMotionStep(&ctrl);
    EXPECT_EQ(ctrl.flags, PLMOT_FLAG_DONE);
    EXPECT_EQ(ctrl.cur, 3);
    ctrl.request = 4;
    PlayerMotionStep(&ctrl);
    EXPECT_EQ(ctrl.cur, 3);
    EXPECT_EQ(ctrl.request, 3);
    // A one-frame loop wraps to frame 0 instead of looping for ever.
    motions[3].frameCount = 1;
    ctrl.frame = 5.0f;
    PlayerMotionStep(&ctrl);
    EXPECT_EQ(ctrl.frame, 0.0f);
}

// A loop at a watched rate whose rate is absurd (a player flung at 1e20 a frame by a damaged
// spring) or not finite keeps its frame within the loop, and the step returns.
TEST_F(PlayerMotionCtrlTest, ALoopAtAnAbsurdRateStaysWithinItsFrames) {
    ctrl.request = 1; // the 30-frame loop at rate2
    PlayerMotionStep(&ctrl);
    PlayerMotionStep(&ctrl);
    ASSERT_EQ(ctrl.mode, PLMOT_RATE2);
    for (f32 r : {1e20f, -1e20f, 3e8f, std::numeric_limits<f32>::infinity()}) {
        rate = r;
        PlayerMotionStep(&ctrl);
        EXPECT_GE(ctrl.frame, 0.0f) << r;
        EXPECT_LT(ctrl.frame, 30.0f) << r;
    }
}

// Two entries without motions asked for in turn on every frame (a damaged motion file) are
// refused each time, and said at most once a second.
TEST_F(PlayerMotionCtrlTest, EntriesWithoutMotionsAskedInTurnAreSaidOnce) {
    ctrl.request = 3;
    PlayerMotionStep(&ctrl);
    PlayerMotionStep(&ctrl);
    entries[2].motion = -1;
    plat::DebugCaptureStart();
    for (int i = 0; i < 6; i++) {
        ctrl.request = (s16)(i % 2 ? 2 : 4);
        PlayerMotionStep(&ctrl);
        EXPECT_EQ(ctrl.cur, 3) << i;
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "has no motion"), 1u) << log;
}

TEST_F(PlayerMotionCtrlTest, AWatchedRateOnceIgnoresTheSpeedAndARepeatedRequestKeepsCounting) {
    entries[3].mode = PLMOT_RATE2_ONCE; // the 20-frame motion, chaining to itself
    entries[3].speed = 100.0f;          // not read by this mode
    rate = 3.0f;
    ctrl.request = 3;
    PlayerMotionStep(&ctrl);
    PlayerMotionStep(&ctrl); // settles: frame 0
    PlayerMotionStep(&ctrl);
    PlayerMotionStep(&ctrl); // the same entry asked again: no restart
    EXPECT_FLOAT_EQ(ctrl.frame, 6.0f);
    EXPECT_EQ(ctrl.count, 2);
    for (int i = 0; i < 4; i++) {
        PlayerMotionStep(&ctrl); // 9, 12, 15, 18
        EXPECT_EQ(ctrl.flags, 0) << i;
    }
    PlayerMotionStep(&ctrl); // 21 reaches frame 19: the chain
    EXPECT_EQ(ctrl.flags, PLMOT_FLAG_DONE);
    EXPECT_EQ(ctrl.cur, 3);
    EXPECT_FLOAT_EQ(ctrl.frame, 0.0f);
    EXPECT_EQ(ctrl.count, 0);
}

TEST_F(PlayerCore, TurnToAngleStepsAndGripShare) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    struct Case {
        KZS_ANGLE target;
        KZS_ANGLE after;
    } cases[] = {{8192, 2048}, {8193, 2048}, {4096, 512}, {-4096, 0x10000 - 512}, {100, 12}};
    d->status = PLST_GROUND;
    for (const Case& c : cases) {
        d->ang[1] = 0;
        PlayerTurnToAngle(d, pw, c.target);
        EXPECT_EQ(d->ang[1] & 0xFFFF, c.after & 0xFFFF) << c.target;
    }
    // With the stick held on flat ground and grip 0.5: 0.5 x 0.99 of the old local speed stays.
    PlayerStick[0] = {0, 1.0f};
    PadInputOn = 1;
    pw->slope = 1.0f;
    pw->grip = 0.5f;
    d->ang[1] = 0;
    pw->spd = {1.0f, 0.0f, 0.0f};
    PlayerTurnToAngle(d, pw, 0x4000); // turns 2048
    KZS_VECTOR l = {1.0f, 0.0f, 0.0f};
    VecWorldToLocal(&l, d); // the old world speed in the new frame
    EXPECT_NEAR(pw->spd.x, 0.495f * 1.0f + 0.505f * l.x, 1e-5f);
    EXPECT_NEAR(pw->spd.z, 0.505f * l.z, 1e-5f);
    PadInputOn = 0;
}

// Without a contact object the stick is judged against the collision record's direction only
// while it is this step's: the side contact's, or a push vector written at the last step.
TEST_F(PlayerCore, StickVsWallTakesOnlyThisStepsPushVector) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    ASSERT_NE(d->colli, nullptr);
    PadInputOn = 1;
    d->ang[1] = (KZS_ANGLE)0x8000;
    d->colli->contactDir = {1.0f, 0.0f, 0.0f}; // the wall lies toward -x: horizontal angle 0x8000
    struct Case {
        u16 flags;
        u16 stick;
        s32 stickVsWall, facingVsWall;
    } cases[] = {
        {0, 0x8000, 0, 0},                    // left from an earlier step
        {COLLI_HIT, 0x8000, 0, 0},            // a touch that wrote no direction
        {COLLI_PUSH_DIR, 0x8000, 4, 0},       // a body's push: no side flag
        {COLLI_PUSH_DIR, 0x0000, 1, 0},       // the stick turned away
        {COLLI_SIDE, 0x8000, 4, 4},           // the side contact's direction
        {COLLI_SIDE | COLLI_PUSH_DIR, 0x6000, 3, 4},
    };
    for (const Case& c : cases) {
        d->colli->flags = c.flags;
        PlayerStick[0] = {c.stick, 1.0f};
        EXPECT_EQ(PlayerStickVsWall(d, pw), c.stickVsWall) << c.flags << " " << c.stick;
        EXPECT_EQ(PlayerFacingVsWall(d, pw), c.facingVsWall) << c.flags;
    }
    PadInputOn = 0;
}

TEST_F(PlayerCore, QuickTurnNeverTurnsAway) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    d->ang[1] = 0;
    pw->spd.x = 5.09f + 16.0f + 40.0f; // the step formula goes negative here
    PlayerTurnQuick(0x1000, d, pw);
    EXPECT_EQ(d->ang[1], 0);
    pw->spd.x = 1.0f;
    PlayerTurnQuick(0x1000, d, pw);
    EXPECT_EQ(d->ang[1], 256);
}

TEST_F(PlayerCore, GroundAccelerationGripLimitDragAndSlopes) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    TaskWork64* w = PlayerWork64Tbl[0];
    d->status = PLST_GROUND;
    PlayerStick[0] = {0, 1.0f};
    PadInputOn = 1;
    pw->slope = 1.0f;
    pw->spd = {1.0f, 0.0f, 0.0f};
    PlayerGroundAccel(d, w, pw);
    EXPECT_NEAR(pw->accel.x, 0.08f * 0.2825f, 1e-6f); // the grip limit
    EXPECT_NEAR(pw->wheelSpin, 0.05f - 0.0226f, 1e-6f);
    pw->spd = {4.0f, 0.0f, 0.0f}; // above speedCap 3: 0.4 x runAccel and 1.7 x drag
    PlayerGroundAccel(d, w, pw);
    EXPECT_NEAR(pw->accel.x, 0.02f + 1.0f * -0.008f * 1.7f, 1e-6f);
    pw->spd = {3.0f, 0.0f, 0.0f}; // exactly at the cap: no extra drag
    PlayerGroundAccel(d, w, pw);
    EXPECT_NEAR(pw->accel.x, 0.02f, 1e-6f);
    // Standing without input on a slope of S = 0.6: ten times the slope force.
    PlayerStick[0] = {0, 0.0f};
    pw->spd = {0.0f, 0.0f, 0.0f};
    d->ang[2] = 0x14A0; // about 29 degrees
    pw->slope = 0.6f;
    KZS_VECTOR g = {0.0f, -0.08f, 0.0f};
    VecWorldToLocal(&g, d);
    PlayerGroundAccel(d, w, pw);
    EXPECT_NEAR(pw->accel.x, g.x * 10.0f, 1e-5f);
    EXPECT_NEAR(pw->accel.z, g.z * 10.0f, 1e-5f);
    PadInputOn = 0;
}

// A wall touched at the last step turns the stick heading (and so the target) onto the wall's way
// on the side the forward axis leans to; straight into the wall, along or away from it the stick
// stays. The dynamic-floor and the wall-and-ceiling routines do not steer by the wall.
TEST_F(PlayerCore, ATouchedWallTurnsTheStickAlongIt) {
    // The unit normal of a wall whose way in lies at heading `in`, leaning back by `lean` (the
    // normal's up part).
    auto wall = [](KZS_ANGLE in, f32 lean) {
        const f32 r = (f32)in * (2.0f * 3.14159265f / 65536.0f), flat = std::sqrt(1.0f - lean * lean);
        return KZS_VECTOR{-std::cos(r) * flat, lean, -std::sin(r) * flat};
    };
    struct Case {
        KZS_VECTOR n;
        KZS_ANGLE stick;
        u32 surfaceFlags;
        KZS_ANGLE target;
    } const cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0x0800, 0, 0x0800},        // no wall
        {wall(0x1000, 0.0f), 0x0000, 0, 0xD000},        // into it, leaning left: along it to the right
        {wall(0x1000, 0.0f), 0x0800, 0, 0xD800},        // the stick's own turn is kept
        {wall(0xF000, 0.0f), 0x0000, 0, 0x3000},        // leaning right: to the left
        {wall(0x1000, 0.6f), 0x0000, 0, 0xD000},        // a wall leaning back: about up
        {wall(0x0000, 0.0f), 0x0800, 0, 0x0800},        // straight into it
        {wall(0x4000, 0.0f), 0x0800, 0, 0x0800},        // running along it
        {wall(0x9000, 0.0f), 0x0800, 0, 0x0800},        // moving away
        {wall(0x1000, 0.0f), 0x2000, 0x100, 0x2000},    // a dynamic floor
        {wall(0x1000, 0.0f), 0x2000, 0x100000, 0x2000}, // a wall-and-ceiling surface, standing
    };
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[0]);
    PadInputOn = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n.x << "," << c.n.y << "," << c.n.z << " stick " << c.stick
                                        << " flags " << c.surfaceFlags);
        d->status = PLST_GROUND;
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        mv->velocity = {0.0f, 0.0f, 0.0f};
        pw->up = {0.0f, 1.0f, 0.0f};
        pw->slope = 1.0f;
        pw->spd = {0.0f, 0.0f, 0.0f};
        pw->surfaceFlags = c.surfaceFlags;
        pw->wallNormal = c.n;
        PlayerStick[0] = {(u32)c.stick, 1.0f};
        PlayerGroundAccel(d, PlayerWork64Tbl[0], pw);
        EXPECT_NEAR((s16)(mv->target[1] - c.target), 0, 2);
    }
    PadInputOn = 0;
}

TEST_F(PlayerCore, TheGroundTurnOnTheSpotByCharacterAndItsOwnByte) {
    // Standing, the stick 0x6000 off the heading: a turn on the spot without acceleration. The
    // byte after the common head picks the turn: the hunter's mode flag the quick turn, a
    // walker's lock-on byte the heading at once.
    struct Case {
        s8 charId, base;
        u8 ownByte;
        KZS_ANGLE heading;
    } const cases[] = {
        {0, 0, 0, 0x0800}, // the normal turn: 2048 a step
        {4, 4, 1, 0x0100}, // the quick turn: 256 a step
        {6, 6, 0, 0x0800},
        {6, 6, 1, 0x6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << (int)c.charId << " byte " << (int)c.ownByte);
        PlayerWork* pw = Make(c.charId, c.base);
        TaskData1* d = PlayerData1Tbl[0];
        reinterpret_cast<u8*>(pw)[sizeof(PlayerWork)] = c.ownByte;
        d->status = PLST_GROUND;
        d->ang[1] = 0;
        pw->slope = 1.0f;
        pw->spd = {0.0f, 0.0f, 0.0f};
        PadInputOn = 1;
        PlayerStick[0] = {0x6000, 1.0f};
        PlayerGroundAccel(d, PlayerWork64Tbl[0], pw);
        EXPECT_EQ(d->ang[1], c.heading);
        EXPECT_EQ(pw->stickAccel, 0.0f);
        EXPECT_EQ(PlayerMove(PlayerWork64Tbl[0])->target[1], 0x6000);
        TaskReleaseAll();
        PlayerTablesReset();
    }
    PadInputOn = 0;
}

TEST_F(PlayerCore, ClimbingTakesTheRawStickAndFlipsSidesAgainstTheCamera) {
    // A treasure hunter on a wall: the raw stick (first axis 32 right, second axis -64 up) gives
    // x = 0.8 up the wall and z = 0.4 sideways; a flipping surface seen with the camera looking
    // along the player's up turns z round; ids 15 and 16 scale both.
    CameraView view{};
    CameraView* const saved = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    struct Case {
        s8 charId;
        u32 surface;
        f32 cameraZ;
        f32 x, z;
    } const cases[] = {
        {4, 0, 1.0f, 0.8f, 0.4f},          {4, 0x4000, 1.0f, 0.8f, -0.4f}, {4, 0x4000, -1.0f, 0.8f, 0.4f},
        {15, 0x4000, 1.0f, 0.96f, -0.48f}, {16, 0, 1.0f, 0.56f, 0.28f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << (int)c.charId << " surface " << c.surface);
        PlayerWork* pw = Make(c.charId, c.charId == 16 ? 5 : 4);
        TaskData1* d = PlayerData1Tbl[0];
        d->status = PLST_GROUND;
        pw->surfaceFlags = c.surface;
        pw->up = {0.0f, 0.0f, 1.0f};
        view.dir = {0.0f, 0.0f, c.cameraZ};
        PadInputOn = 1;
        PlayerStick[0] = {0, 1.0f};
        PlayerPad[0].x1 = 32;
        PlayerPad[0].y1 = -64;
        PlayerClingSteer(d, PlayerWork64Tbl[0], pw);
        EXPECT_NEAR(pw->accel.x, c.x, 1e-5f);
        EXPECT_NEAR(pw->accel.y, 0.0f, 1e-6f);
        EXPECT_NEAR(pw->accel.z, c.z, 1e-5f);
        TaskReleaseAll();
        PlayerTablesReset();
    }
    PlayerPad[0].x1 = PlayerPad[0].y1 = 0;
    PadInputOn = 0;
    // One-player play has one screen: a climber in another player slot is seen through screen
    // 0's camera as well (the second record is not set up then).
    CameraView* const saved1 = CameraViewPtr[1];
    CameraViewPtr[1] = nullptr;
    view.dir = {0.0f, 0.0f, 1.0f};
    PlayerWork* pw = Make(4, 4, 1);
    pw->surfaceFlags = 0x4000;
    pw->up = {0.0f, 0.0f, 1.0f};
    PlayerData1Tbl[1]->status = PLST_GROUND;
    PadInputOn = 1;
    PlayerStick[1] = {0, 1.0f};
    PlayerPad[1].x1 = 32;
    PlayerPad[1].y1 = -64;
    PlayerClingSteer(PlayerData1Tbl[1], PlayerWork64Tbl[1], pw);
    EXPECT_NEAR(pw->accel.z, -0.4f, 1e-5f);
    TaskReleaseAll();
    PlayerTablesReset();
    PlayerPad[1].x1 = PlayerPad[1].y1 = 0;
    PlayerStick[1] = {};
    PadInputOn = 0;
    CameraViewPtr[1] = saved1;
    CameraViewPtr[0] = saved;
}

TEST_F(PlayerCore, AirAccelerationDoublesOnlyWhileFalling) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[0]);
    PlayerStick[0] = {0, 1.0f};
    PadInputOn = 1;
    mv->velocity = {0.0f, 1.0f, 0.0f};
    PlayerAirAccel(d, PlayerWork64Tbl[0], pw);
    EXPECT_NEAR(pw->accel.x, 0.031f, 1e-6f);
    mv->velocity = {0.0f, -1.0f, 0.0f};
    PlayerAirAccel(d, PlayerWork64Tbl[0], pw);
    EXPECT_NEAR(pw->accel.x, 0.062f, 1e-6f);
    PadInputOn = 0;
}

TEST_F(PlayerCore, IntegrationStopsSlowPlayersAndClampsTheVelocity) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[0]);
    pw->slope = 1.0f;
    pw->spd = {0.2f, 0.0f, 0.3f};
    pw->accel = {0.0f, 0.0f, 0.0f};
    PlayerMoveIntegrate(d, pw, PlayerWork64Tbl[0]);
    EXPECT_EQ(pw->spd.x, 0.0f); // 0.2 below 0.87 x 0.46 without stick
    EXPECT_EQ(pw->spd.z, 0.0f);
    KZS_VECTOR v = {20.0f, -30.0f, -17.0f};
    PlayerVelocityClamp(&v, pw, d);
    EXPECT_EQ(v.x, 16.0f);
    EXPECT_EQ(v.y, -16.0f);
    EXPECT_EQ(v.z, -16.0f);
    pw->spd = {20.0f, 0.0f, 0.0f};
    PlayerMoveIntegrate(d, pw, PlayerWork64Tbl[0]);
    EXPECT_EQ(mv->velocity.x, 16.0f);
}

// The push velocity goes to the object whose answer let the player push (the one in front),
// not to the last object the player's collision recorded: that one's record need not be a motion
// record, and the pushed object would not move.
TEST_F(PlayerCore, PushingMovesTheObjectThatGivesWayAndNoOtherTouchedObject) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    Task* head = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, NullRoutine, "pushed");
    Task* other = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, NullRoutine, "touched");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(other, nullptr);
    head->data1->kind = 11; // gives way to pushing
    ColliShape s{};
    s.form = COLLI_FORM_SPHERE;
    ASSERT_EQ(ColliAttach(head, &s, 1, 3), 1);
    ASSERT_EQ(ColliAttach(other, &s, 1, 3), 1);
    pw->contact = head;
    d->status &= (u16)~(PLST_HOLDING | PLST_HIT);
    d->colli->flags |= COLLI_HIT | COLLI_SIDE;
    d->colli->lastOther = other->data1->colli; // touched last this step
    pw->spd = {0.05f, 0.0f, 0.0f};
    pw->accel = {0.02f, 0.0f, 0.0f};
    std::memset(other->work64, 0, sizeof(TaskWork64));
    PlayerPushMove(d, pw, PlayerWork64Tbl[0]);
    const PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[0]);
    ASSERT_GT(std::fabs(mv->velocity.x) + std::fabs(mv->velocity.z), 0.0f);
    EXPECT_EQ(PlayerMove(head->work64)->push.x, mv->velocity.x);
    EXPECT_EQ(PlayerMove(head->work64)->push.z, mv->velocity.z);
    const TaskWork64 zero{};
    EXPECT_EQ(std::memcmp(other->work64, &zero, sizeof(zero)), 0);
    d->colli->lastOther = nullptr;
    pw->contact = nullptr;
}

TEST_F(PlayerCore, FrontObjectWithin0x3000OfTheFacing) {
    Make(0, 0);
    Task* pt = PlayerTaskTbl[0];
    TaskData1* d = pt->data1;
    Task* obj = TaskSpawn(TASK_DATA1, 2, NullRoutine, "box");
    ColliShape s{};
    s.form = COLLI_FORM_SPHERE;
    ASSERT_EQ(ColliAttach(obj, &s, 1, 3), 1);
    d->colli->hitCount = 1;
    d->colli->hits[0] = {0, 0, 0, obj};
    const f32 r = 10.0f;
    struct Case {
        s32 angle;
        bool found;
    } cases[] = {{0x3000, true}, {0x3001, false}, {-0x3000, true}, {0, true}};
    for (const Case& c : cases) {
        const f32 a = ((f32)c.angle + (c.angle >= 0 ? 0.5f : -0.5f)) / 10430.38f;
        // The facing is given as 0x4000 - heading; headings from the player: atan2(dx, dz).
        obj->data1->pos = {r * sinf(a), 0.0f, r * cosf(a)};
        EXPECT_EQ(PlayerFrontObjectFind(pt, 0) == obj, c.found) << c.angle;
    }
    d->colli->hitCount = 0;
}

} // namespace

namespace {

TEST_F(PlayerCore, PathRidingPutsThePlayerOnThePathAndTurnsItAlong) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    // A straight path along +z from (10, 0, 0), 100 long.
    PathPoint2 points[2] = {{{0.0f, 1.0f, 0.0f}, 100.0f, {10.0f, 0.0f, 0.0f}},
                            {{0.0f, 1.0f, 0.0f}, 0.0f, {10.0f, 0.0f, 100.0f}}};
    PathData path = {2, 2, 100.0f, points, nullptr};
    pw->path = &path;
    pw->pathDist = 10.0f;
    pw->spd = {2.0f, 0.0f, 0.0f};
    d->ang[1] = 0x3000; // roughly along +z (heading 0x4000)
    PlayerMove(PlayerWork64Tbl[0])->target[1] = 0x3000;
    d->status = PLST_PATH;
    PlayerPathMove(pw, d, PlayerWork64Tbl[0]);
    EXPECT_FLOAT_EQ(pw->pathDist, 12.0f);
    EXPECT_FLOAT_EQ(d->pos.z, 12.0f);
    EXPECT_FLOAT_EQ(d->pos.x, 10.0f);
    EXPECT_EQ(d->status & (PLST_PATH | PLST_GROUND), PLST_PATH | PLST_GROUND);
    EXPECT_EQ(PlayerMove(PlayerWork64Tbl[0])->target[1], 0x4000);
    EXPECT_EQ(d->ang[1], 0x3800); // 2048 a step toward it
    // Off the end: free motion by the velocity.
    pw->pathDist = 99.0f; // 2 more runs past the end
    PlayerMove(PlayerWork64Tbl[0])->velocity = {0.0f, 0.0f, 1.0f};
    PlayerPathMove(pw, d, PlayerWork64Tbl[0]);
    EXPECT_EQ(d->status & PLST_PATH, 0);
}

TEST_F(PlayerCore, PathFollowingPullsAlongTheUpTurnsToTheTangentAndSteersSideways) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    TaskWork64* w = PlayerWork64Tbl[0];
    // The straight path along +z (heading 0x4000) from (10, 0, 0); the player stands by it 30
    // along, facing 0x1000, on a flat floor.
    PathPoint2 points[2] = {{{0.0f, 1.0f, 0.0f}, 100.0f, {10.0f, 0.0f, 0.0f}},
                            {{0.0f, 1.0f, 0.0f}, 0.0f, {10.0f, 0.0f, 100.0f}}};
    PathData path = {2, 2, 100.0f, points, nullptr};
    pw->path = &path;
    d->status = PLST_PATH | PLST_GROUND;
    d->pos = {12.0f, 0.0f, 30.0f};
    d->ang[1] = 0x1000;
    pw->up = {0.0f, 1.0f, 0.0f};
    pw->contactQuery->orientedNormal = {0.0f, 1.0f, 0.0f};
    pw->spd = {6.0f, 0.0f, 0.0f};
    PadInputOn = 1;
    PlayerStick[0] = {0x4000, 1.0f};
    PlayerPad[0].x1 = 64; // full right: the sideways push sin(0xc000 - atan2(0, -64)) = 1
    PlayerPad[0].y1 = 0;
    PlayerPathAccel(d, w, pw);
    EXPECT_FLOAT_EQ(pw->pathDist, 30.0f);
    EXPECT_EQ(PlayerMove(w)->target[1], 0x4000);
    EXPECT_EQ(d->ang[1], 0x3000);                             // a limited turn: 0x2000 a step
    EXPECT_NEAR(pw->accel.x, -0.008f * (6.0f - 5.0f), 1e-6f); // drag only above 5
    EXPECT_NEAR(pw->accel.y, -0.08f, 1e-6f);
    EXPECT_NEAR(pw->stickAccel, 1.0f, 1e-4f);
    EXPECT_NEAR(pw->accel.z, 1.0f, 1e-4f);
    // No stick, no path, the up along +x: gravity pulls along -x, backward speed takes drag.
    PlayerStick[0] = {0, 0.0f};
    PlayerPad[0].x1 = 0;
    pw->path = nullptr;
    d->ang[1] = 0;
    pw->up = {1.0f, 0.0f, 0.0f};
    pw->spd = {-1.0f, 0.0f, 0.0f};
    PlayerPathAccel(d, w, pw);
    EXPECT_EQ(d->ang[1], 0);
    EXPECT_EQ(pw->stickAccel, 0.0f);
    EXPECT_NEAR(pw->accel.x, -0.08f + -0.008f * -1.0f, 1e-6f);
    EXPECT_NEAR(pw->accel.y, 0.0f, 1e-6f);
    EXPECT_NEAR(pw->accel.z, 0.0f, 1e-6f);
    PadInputOn = 0;
}

} // namespace

namespace {

TEST_F(PlayerCore, JumpAssistBendsTheJumpTowardALandingTarget) {
    PlayerWork* pw = Make(0, 0);
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[0]);
    EXPECT_EQ(PlayerJumpAssist(d, PlayerWork64Tbl[0], pw), 0); // the list is empty
    d->pos = {0.0f, 20.0f, 0.0f};
    mv->velocity = {1.0f, 0.0f, 0.0f};
    pw->targets[0] = {{40.0f, 0.0f, 0.0f}, 4.0f, 1.0f, 0.0f, 0, 0};
    pw->targetCount = 1;
    EXPECT_EQ(PlayerJumpAssist(d, PlayerWork64Tbl[0], pw), 1);
    EXPECT_FLOAT_EQ(pw->targets[0].distance, 40.0f);
    EXPECT_GT(mv->push.x, 0.0f); // short of the target: pushed on toward it
    EXPECT_LE(mv->push.x, pw->phys.runAccel);
    pw->targets[0].priority = -1.0f; // never assisted
    mv->push = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(PlayerJumpAssist(d, PlayerWork64Tbl[0], pw), 0);
}

} // namespace
