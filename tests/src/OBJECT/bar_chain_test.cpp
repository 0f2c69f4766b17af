// The spinning iron-ball bar and the chain checkpoints through the program's own path: the direct
// start plays the synthetic stage 12 with them placed from its SET file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_linklink.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/score.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"

namespace {

class BarAndChain : public ObjectStage {
  protected:
    void TearDown() override {
        ObjectStage::TearDown();
        LinkChainStep = LINK_NONE;
    }
};

TEST_F(BarAndChain, BarTurnsByItsSpeedOnTheGroundOrBobsAboutItsHeight) {
    const u16 bar = StageFixtureObjectType("IRONBALL2");
    const f32 high = kObjectGround + 30.0f;
    // p1 0 and p2 0: a 20 arm at 1 degree a step, put on the floor; p2 -1 stands still; a bobbing
    // bar (rotation z bit 1) with amplitude 2 stays about its SET height.
    Start({{bar, {0, 0, 0}, {0.0f, high, 100.0f}, {0.0f, 0.0f, 0.0f}},
           {bar, {0, 0, 0}, {0.0f, high, -100.0f}, {1.0f, -1.0f, 0.0f}},
           {bar, {0, 0, IRONBALL_BOB}, {100.0f, high, 0.0f}, {0.0f, 0.0f, 2.0f}}});
    Task* turning = Placed(0);
    Task* still = Placed(1);
    Task* bobbing = Placed(2);
    ASSERT_NE(turning, nullptr);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(bobbing, nullptr);
    EXPECT_EQ(turning->data1->colli->shapes[1].centre.x, 20.0f);
    EXPECT_EQ(turning->data1->colli->shapes[2].centre.x, -20.0f);
    EXPECT_EQ(still->data1->colli->shapes[3].a, 40.0f);
    Frame();
    const s32 a0 = turning->data1->ang[1];
    const s32 roll0 = IronBall2WorkOf(turning)->roll;
    f32 low = 1e9f, top = -1e9f;
    for (int f = 0; f < 100; f++) {
        Frame();
        low = std::min(low, bobbing->data1->pos.y);
        top = std::max(top, bobbing->data1->pos.y);
    }
    EXPECT_EQ(turning->data1->ang[1] - a0, 100 * 182);
    // 20 x 6.28 / 360 a step along a wheel of 69.08: -0.00505 turns, -330.99 units.
    EXPECT_EQ(IronBall2WorkOf(turning)->roll - roll0, 100 * -330);
    EXPECT_EQ(turning->data1->pos.y, kObjectGround);
    EXPECT_EQ(still->data1->ang[1], 0);
    EXPECT_EQ(IronBall2WorkOf(still)->roll, 0);
    EXPECT_EQ(still->data1->pos.y, kObjectGround);
    EXPECT_NEAR(low, high - 2.0f, 0.11f);
    EXPECT_NEAR(top, high + 2.0f, 0.11f);
}

TEST_F(BarAndChain, ChainInOrderPaysItsLastGradeWhenItsTimeRunsOut) {
    const u16 link = StageFixtureObjectType("LINKLINK");
    // Spheres of radius 8 at x 40, 80, 120: numbers 0, 1, 2 (rotation y bits 4-7), the last of
    // grade 10 (bits 0-3); time limits 100, 100 and 30 steps.
    auto point = [link](f32 x, s16 number, s16 grade, s16 limit) {
        return StageFixtureSetObject{link,
                                     {limit, (s16)(number << 4 | grade), 1},
                                     {x, kObjectGround + 5.0f, 0.0f},
                                     {8.0f, 0.0f, 0.0f}};
    };
    Start({point(40.0f, 0, 0, 100), point(80.0f, 1, 0, 100), point(120.0f, 2, 10, 30)});
    EXPECT_EQ(LinkChainStep, LINK_NONE);
    // Out of order: the third first does nothing.
    Put(0, {120.0f, kObjectGround, 0.0f});
    Frame();
    Frame();
    EXPECT_EQ(LinkChainStep, LINK_NONE);
    EXPECT_EQ(Placed(2)->data1->action, LINK_WAITING);
    Put(0, {40.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(3, [] { return LinkChainStep == 0; }), 0);
    Put(0, {80.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(3, [] { return LinkChainStep == 1; }), 0);
    EXPECT_GE(Until(3, [] { return Placed(0) == nullptr; }), 0); // the first is spent at once
    EXPECT_EQ(SetStatusTbl[0].userByte, 1);
    Put(0, {120.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(3, [] { return LinkChainStep == 2; }), 0);
    Put(0, {300.0f, kObjectGround, 0.0f});
    const int out = Until(40, [] { return TaskFindByName("DispTechniqueScore") != nullptr; });
    EXPECT_GE(out, 30);
    EXPECT_LE(out, 32);
    Task* popup = TaskFindByName("DispTechniqueScore");
    ASSERT_NE(popup, nullptr);
    s16 points;
    std::memcpy(&points, reinterpret_cast<const u8*>(popup->work16) + 2, sizeof(points));
    EXPECT_EQ(points, 2000);
    EXPECT_EQ(LinkChainStep, LINK_NONE);
    EXPECT_EQ(SetStatusTbl[2].userByte, 1);
}

// A box-like checkpoint keeps the high byte of its rotation z as the turn of its volume, in
// angle units: a wide flat box (half sizes 40, 4, 40) laid 20 below the floor and given a quarter
// turn stands on end, so its top rises to 20 above the floor and a player dropping onto the floor
// through it starts the chain; unturned, its top lies under the floor and nobody meets it.
TEST_F(BarAndChain, ABoxCheckpointIsMetWhereTheHighByteOfItsRotationZTurnsIt) {
    const u16 link = StageFixtureObjectType("LINKLINK");
    struct Case {
        s16 rotZ;       // bit 0 clear: the box-like volume; the low byte is not part of the turn
        KZS_ANGLE turn; // the volume's last word
        u8 chainStep;   // after the drop
    };
    const Case cases[] = {{0x4000, 0x4000, 0},
                          {0x40FE, 0x4000, 0},
                          {(s16)0xC000, (KZS_ANGLE)(s16)0xC000, 0},
                          {0x0000, 0x0000, LINK_NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotZ);
        Start({{link, {100, 0, c.rotZ}, {40.0f, kObjectGround - 20.0f, 0.0f}, {40.0f, 4.0f, 40.0f}}});
        Task* point = Placed(0);
        ASSERT_NE(point, nullptr);
        ASSERT_NE(point->data1->colli, nullptr);
        EXPECT_EQ(point->data1->colli->shapes[0].form, COLLI_FORM_SLOPE);
        EXPECT_EQ(point->data1->colli->shapes[0].angle[2], c.turn);
        Put(0, {40.0f, kObjectGround + 40.0f, 0.0f}, false);
        Until(40, [] { return LinkChainStep != LINK_NONE; });
        EXPECT_EQ(LinkChainStep, c.chainStep);
        TearDown();
        SetUp();
    }
}

} // namespace
