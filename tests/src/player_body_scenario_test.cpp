// The players' bodies in the real frame loop: the hero, started on the synthetic stage and walked
// with the stick, stops at the face of a solid box placed from the SET file ("CCUBE"), and takes a
// liftable it walks into as its contact object, nudging it ahead by its inner cylinder, and lifts,
// carries and sets it down; it pushes a box that gives way to pushing against the solid box, with
// and without holding it.
#include <algorithm>
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "platform/input.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/pad.h"
#include "src/player_action.h"
#include "src/player.h"
#include "src/player_contact.h"
#include "src/task.h"
#include "tests/support/carry_object.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

constexpr f32 kGround = -20.0f; // the synthetic stage's floor
constexpr f32 kBodyRadius = 4.0f;
constexpr int kLightStick = 12800; // a stick pushed this far keeps the hero below jogging pace

s32 YawZero(s32) {
    return 0; // the stick's +x is the world's +x
}

class PlayerBodyScenario : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("TARVOMTN.PRS", PlayerMotionFileForTable(TarvoMotionTable, TARVO_MOTION_COUNT));
        // A box of half sizes 10 standing on the floor, its -x face at x = 50.
        stage.setObjects = {
            {StageFixtureObjectType("CCUBE"), {0, 0, 0}, {60.0f, kGround + 10.0f, 0.0f}, {0, 0, 0}}};
        savedYaw = PadCameraYaw;
        PadCameraYaw = YawZero;
    }
    void TearDown() override {
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
        PadCameraYaw = savedYaw;
        StageSessionTest::TearDown();
    }
    void Play() {
        ASSERT_TRUE(StartAndPlay(12, 0)); // the hero starts at the origin
        d = PlayerData1Tbl[0];
        ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
        ASSERT_FLOAT_EQ(d->pos.x, 0.0f);
    }
    void Walk(int x) { pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, x); }

    s32 (*savedYaw)(s32) = nullptr;
    TaskData1* d = nullptr;
};

// Walking straight into the box's -x face (a light stick keeps the hero below jogging pace): the
// body is set back to a body radius (less 0.001) in front of it and stays there, still facing it,
// while the stick still pushes, with a side contact pointing out of the box. Straight in, neither
// way along the face is nearer, so the touched wall leaves the stick as it is.
TEST_F(PlayerBodyScenario, WalkingStraightIntoASolidBoxStopsAtItsFace) {
    Play();
    Task* cube = TaskFindByName("CCUBE");
    ASSERT_NE(cube, nullptr);
    Walk(kLightStick);
    ASSERT_GE(Until(400, [&] { return (d->colli->flags & COLLI_SIDE) != 0; }), 0);
    ASSERT_LT(PlayerWorkTbl[0]->spd.x + 0.01f, PlayerWorkTbl[0]->phys.jogSpeed);
    const f32 stop = 50.0f - kBodyRadius + 0.001f;
    EXPECT_NEAR(d->pos.x, stop, 1e-3f);
    EXPECT_EQ(d->colli->flags & (COLLI_HIT | COLLI_PUSHED), COLLI_HIT | COLLI_PUSHED);
    EXPECT_FLOAT_EQ(d->colli->contactDir.x, -1.0f);
    EXPECT_FLOAT_EQ(d->colli->contactDir.z, 0.0f);
    ColliHitCursorReset();
    EXPECT_EQ(ColliHitByObjectTask(PlayerTaskTbl[0]), cube);
    for (int i = 0; i < 30; i++) {
        Frame();
        EXPECT_LE(d->pos.x, stop + 1e-3f) << i;
        EXPECT_EQ(d->pos.z, 0.0f) << i;
        EXPECT_EQ(d->ang[1] & 0xFFFF, 0) << i;
    }
}

// A touched face turns the stick along it. Walking into the box's face at a slant toward +z (the
// stick turned 45 degrees, heading 0x2000, 6 before the face), the hero turns further along the
// face than the stick points (toward heading +z, 0x4000) and leaves it past its +z edge, never
// getting into the box.
TEST_F(PlayerBodyScenario, ASolidBoxsFaceSteersAPlayerWalkingIntoItAtASlantAlongIt) {
    Play();
    Walk(kLightStick);
    ASSERT_GE(Until(400, [&] { return d->pos.x > 40.0f; }), 0);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, -kLightStick);
    ASSERT_GE(Until(400, [&] { return (d->colli->flags & COLLI_SIDE) != 0; }), 0);
    const f32 stop = 50.0f - kBodyRadius + 0.001f;
    s32 along = 0; // the largest heading while at the face
    const int n = Until(400, [&] {
        if (std::fabs(d->pos.z) < 10.0f) {
            EXPECT_LE(d->pos.x, stop + 1e-3f) << d->pos.z;
            along = std::max(along, (s32)(s16)d->ang[1]);
        }
        return std::fabs(d->pos.z) > 10.0f + kBodyRadius;
    });
    EXPECT_GE(n, 0);
    EXPECT_GT(along, 0x2C00);
    EXPECT_GT(d->pos.z, 0.0f);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
}

// The liftable's outer cylinder (radius 10) touches the body at 14 between centres: the next
// exec finds it in front and makes it the contact. The inner cylinder (radius 2.5) is pushed by
// the body, so the object moves ahead of the walking hero; the hero is never pushed back by it.
TEST_F(PlayerBodyScenario, TakesAWalkedIntoLiftableAsItsContactAndNudgesIt) {
    Play();
    PlayerWork* pw = PlayerWorkTbl[0];
    Task* obj = CarryObjectCreate(10, {-30.0f, kGround, 0.0f});
    ASSERT_NE(obj, nullptr);
    Walk(-32767);
    ASSERT_GE(Until(150, [&] { return (d->colli->flags & COLLI_SIDE) != 0; }), 0);
    EXPECT_LT(d->pos.x, -30.0f + 14.0f);
    EXPECT_GT(d->pos.x, -30.0f + 14.0f - 1.0f);
    EXPECT_TRUE(obj->data1->colli->flags & COLLI_SIDE);
    ASSERT_GE(d->colli->hitCount, 1);
    EXPECT_EQ(d->colli->hits[0].other, obj);
    EXPECT_EQ(d->colli->hits[0].otherShape, 0);
    EXPECT_EQ(pw->contact, nullptr); // read in the next exec
    Frame();
    EXPECT_EQ(pw->contact, obj);
    EXPECT_EQ(obj->data1->pos.x, -30.0f);
    // Within 6.5 of the inner cylinder the body pushes the object ahead, by 0.45 of the overlap.
    ASSERT_GE(Until(60, [&] { return obj->data1->pos.x < -30.0f; }), 0);
    EXPECT_TRUE(obj->data1->colli->flags & COLLI_PUSHED);
    EXPECT_FALSE(d->colli->flags & COLLI_PUSHED);
    EXPECT_LT(obj->data1->pos.x - d->pos.x, 0.0f);
    EXPECT_GT(obj->data1->pos.x - d->pos.x, -6.5f);
}

// The hero stops at a liftable it walked into and lifts it with the action button: held, the
// object's carried bit set, it rides 1.2 below the hands while the hero walks on, and the button
// The hero stops at a liftable it walked into (its inner cylinder pushes nothing back, so no wall
// is met) and lifts it with the action button: held, the object's carried bit set, 1.2 below the
// hands while it walks on; the button again sets it down at its side, the object's outer cylinder
// (10) and the body (4) apart.
TEST_F(PlayerBodyScenario, LiftsAWalkedIntoLiftableCarriesItAndSetsItDown) {
    // A body whose two hands (nodes 15 and 16) are 5 above its feet.
    res.Put("TARVOMDL.PRS",
            PlayerModelTreeBytes({{0, 0.0f, 0.0f, 0.0f}, {15, 0.0f, 5.0f, 1.0f}, {16, 0.0f, 5.0f, -1.0f}}));
    Play();
    PlayerWork* pw = PlayerWorkTbl[0];
    Task* obj = CarryObjectCreate(10, {-30.0f, kGround, 0.0f});
    ASSERT_NE(obj, nullptr);
    TaskData1* od = obj->data1;
    auto tap = [&] {
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    };
    auto flat = [&] { return std::hypot(od->pos.x - d->pos.x, od->pos.z - d->pos.z); };
    Walk(-32767);
    ASSERT_GE(Until(150, [&] { return pw->contact == obj; }), 0);
    Walk(0);
    ASSERT_GE(Until(60, [&] { return d->action == PLACT_STAND; }), 0);
    EXPECT_EQ(d->colli->flags & COLLI_PUSHED, 0);
    tap();
    ASSERT_GE(Until(40, [&] { return pw->held == obj; }), 0);
    Frame();
    EXPECT_NE(d->status & PLST_HOLDING, 0);
    EXPECT_NE(od->status & 0x8000, 0);
    EXPECT_NEAR(od->pos.y - d->pos.y, 3.8f, 0.01f);
    EXPECT_LT(flat(), 0.01f);
    const f32 from = d->pos.x;
    Walk(32767);
    for (int i = 0; i < 30; ++i)
        Frame();
    Walk(0);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_GT(d->pos.x - from, 2.0f);
    EXPECT_EQ(pw->held, obj);
    EXPECT_LT(flat(), 0.01f);
    tap();
    ASSERT_GE(Until(60, [&] { return pw->held == nullptr; }), 0);
    EXPECT_EQ(od->status & 0x8000, 0);
    EXPECT_EQ(d->status & PLST_HOLDING, 0);
    EXPECT_NEAR(flat(), 14.0f, 0.01f);
}

// The carried object ends while in the hands (as an object that releases itself does): the hero
// no longer names it and stands with empty hands at once, then walks off.
TEST_F(PlayerBodyScenario, AnObjectThatEndsInTheHandsIsLetGo) {
    res.Put("TARVOMDL.PRS",
            PlayerModelTreeBytes({{0, 0.0f, 0.0f, 0.0f}, {15, 0.0f, 5.0f, 1.0f}, {16, 0.0f, 5.0f, -1.0f}}));
    Play();
    PlayerWork* pw = PlayerWorkTbl[0];
    Task* obj = CarryObjectCreate(10, {-30.0f, kGround, 0.0f});
    ASSERT_NE(obj, nullptr);
    auto tap = [&] {
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    };
    Walk(-32767);
    ASSERT_GE(Until(150, [&] { return pw->contact == obj; }), 0);
    Walk(0);
    ASSERT_GE(Until(60, [&] { return d->action == PLACT_STAND; }), 0);
    tap();
    ASSERT_GE(Until(40, [&] { return pw->held == obj; }), 0);
    Frame();
    ASSERT_NE(d->status & PLST_HOLDING, 0);

    TaskRelease(obj);
    EXPECT_EQ(pw->held, nullptr);
    EXPECT_EQ(pw->contact, nullptr);
    EXPECT_EQ(d->status & PLST_HOLDING, 0);
    ASSERT_GE(Until(5, [&] { return d->action == PLACT_STAND; }), 0);
    Walk(32767); // and walks off with empty hands
    ASSERT_GE(Until(30, [&] { return d->action == PLACT_RUN; }), 0);
    EXPECT_EQ(pw->held, nullptr);
}

// A box that gives way to pushing (kind 11) lies ahead of the hero; the walking body nudges it
// ahead until the solid box's face holds the hero. Pressing on with the stick pushes (action 14,
// motion 19) and keeps pushing; a stick turned aside or back ends the push (running, action 1).
// Each turn starts from a push begun square to the box: after a turn aside the heading is left a
// little off square, and a stick turned along the face then is turned by the touched face as well.
class PlayerBodyPushTurn : public PlayerBodyScenario,
                           public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(PlayerBodyPushTurn, PushesABoxWhileTheStickPointsIntoItAndStopsWhenItTurnsAway) {
    Play();
    Task* box = CarryObjectCreate(11, {30.0f, kGround, 0.0f});
    ASSERT_NE(box, nullptr);
    PlayerWork* pw = PlayerWorkTbl[0];
    const auto [x, y] = GetParam(); // the turned stick
    Walk(32767);
    ASSERT_GE(Until(150, [&] { return d->action == PLACT_PUSH; }), 0);
    EXPECT_EQ(pw->motion.request, PLMOTION_PUSH);
    EXPECT_NEAR(d->pos.x, 50.0f - kBodyRadius + 0.001f, 1e-3f);
    EXPECT_GT(box->data1->pos.x, d->pos.x);
    for (int i = 0; i < 20; ++i) {
        Frame();
        ASSERT_EQ(d->action, PLACT_PUSH) << i;
    }
    Walk(x);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, y);
    Frame();
    EXPECT_EQ(d->action, PLACT_RUN);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
    EXPECT_EQ(pw->held, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Turns, PlayerBodyPushTurn,
                         ::testing::Values(std::pair{0, 32767}, std::pair{0, -32767}, std::pair{-32767, 0}));

// Holding that box (the action button takes it: action 22) against the solid box: the stick
// into it pushes (14), turned aside it stands at the wall holding (32, motion 40), back into it
// pushes again, and let go it stands with the box again (22); the box stays held throughout.
TEST_F(PlayerBodyScenario, HoldingABoxAtAWallPushesStandsAtTheWallAndPushesAgain) {
    Play();
    Task* box = CarryObjectCreate(11, {30.0f, kGround, 0.0f});
    ASSERT_NE(box, nullptr);
    PlayerWork* pw = PlayerWorkTbl[0];
    Walk(32767);
    ASSERT_GE(Until(150, [&] { return d->action == PLACT_PUSH; }), 0);
    Walk(0);
    ASSERT_GE(Until(30, [&] { return d->action == PLACT_STAND; }), 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    ASSERT_GE(Until(10, [&] { return d->action == PLACT_LIFT; }), 0);
    ASSERT_EQ(pw->held, box);
    const struct {
        int x, y;   // the stick
        u8 action;  // the action the next frame
        s16 motion; // and its motion
    } steps[] = {{32767, 0, PLACT_PUSH, PLMOTION_PUSH},
                 {0, 32767, PLACT_PUSH_START, 40},
                 {32767, 0, PLACT_PUSH, PLMOTION_PUSH},
                 {0, 0, PLACT_LIFT, 44}};
    for (const auto& s : steps) {
        Walk(s.x);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, s.y);
        for (int i = 0; i < 10; ++i) {
            Frame();
            ASSERT_EQ(d->action, s.action) << s.x << "," << s.y << " frame " << i;
            EXPECT_EQ(pw->motion.request, s.motion);
            ASSERT_EQ(pw->held, box);
            EXPECT_NE(d->status & PLST_HOLDING, 0);
        }
    }
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
}

} // namespace
