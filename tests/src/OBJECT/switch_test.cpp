// The floor switch through the program's own path: the direct start plays the synthetic stage 12
// with switches (and weight blocks) placed from its SET file, and the test characters push the
// knobs in the stage frame loop.
#include <gtest/gtest.h>

#include "src/OBJECT/o_switch.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

TEST(SwitchKnob, PushedTipKeepsItsDistanceFromThePusher) {
    const KZS_VECTOR tip = {0.0f, 5.0f, 0.0f};
    const struct {
        KZS_VECTOR pusher;
        f32 r;
        KZS_VECTOR out;
    } cases[] = {
        {{3.0f, 0.0f, 0.0f}, 8.0f, {-5.0f, 5.0f, 0.0f}},         // below: sideways only
        {{9.0f, 0.0f, 0.0f}, 8.0f, {0.0f, 5.0f, 0.0f}},          // out of reach
        {{0.0f, 0.0f, 0.0f}, 8.0f, {0.0f, 5.0f, 0.0f}},          // straight below: no side to go to
        {{0.0f, 8.0f, 0.0f}, 12.0f, {0.0f, -4.0f, 0.0f}},        // above: along the line
        {{3.0f, -19.0f, 0.0f}, 8.0f, {-3.9282032f, 5.0f, 0.0f}}, // 4 past the hanging segment
        {{3.0f, -30.0f, 0.0f}, 8.0f, {0.0f, 5.0f, 0.0f}},        // far below the segment
    };
    for (const auto& c : cases) {
        const KZS_VECTOR out = SwitchKnobPush(&c.pusher, &tip, c.r);
        EXPECT_NEAR(out.x, c.out.x, 1e-4f) << c.pusher.x << " " << c.pusher.y;
        EXPECT_NEAR(out.y, c.out.y, 1e-4f) << c.pusher.x << " " << c.pusher.y;
        EXPECT_NEAR(out.z, c.out.z, 1e-4f) << c.pusher.x << " " << c.pusher.y;
    }
    const struct {
        f32 param;
        s32 frames;
    } durations[] = {{0.0f, 5}, {5.0f, 5}, {6.0f, 6}, {29999.0f, 29999}, {30000.0f, 5}, {-8.0f, 5}};
    for (const auto& c : durations)
        EXPECT_EQ(SwitchDuration(c.param), c.frames) << c.param;
}

class Switches : public ObjectStage {
  protected:
    // Player p pushes the knob of switch entry i from dx to its side until it is pressed (or
    // frames run out), then leaves until the press has died away.
    bool Press(s32 i, s32 p = 0, f32 dx = 3.0f) {
        Task* t = Placed(i);
        const KZS_VECTOR at = t->data1->pos;
        bool pressed = false;
        for (int f = 0; f < 10 && !pressed; f++) {
            Put(p, {at.x + dx, at.y, at.z});
            Frame();
            pressed = t->data1->byte3 != 0;
        }
        Put(p, {at.x, at.y, at.z - 200.0f});
        for (int f = 0; f < 100 && t->data1->byte3; f++)
            Frame();
        return pressed;
    }
};

TEST_F(Switches, BehavioursOnTheirFlags) {
    const u16 sw = StageFixtureObjectType("SWITCH   ");
    ASSERT_NE(sw, 0xFFFF);
    // Type, number, duration: toggle 3, hold 4, timed 8 (3: 5 frames), one-shot 6, type 9 on
    // number 40 (toggle on 31), type -1 on number -3 (toggle on 31).
    Start({{sw, {0, 0, 0}, {0.0f, kObjectGround, 100.0f}, {0.0f, 3.0f, 0}},
           {sw, {0, 0, 0}, {60.0f, kObjectGround, 100.0f}, {1.0f, 4.0f, 0}},
           {sw, {0, 0, 0}, {120.0f, kObjectGround, 100.0f}, {2.0f, 8.0f, 3.0f}},
           {sw, {0, 0, 0}, {180.0f, kObjectGround, 100.0f}, {3.0f, 6.0f, 0}},
           {sw, {0, 0, 0}, {240.0f, kObjectGround, 100.0f}, {9.0f, 40.0f, 0}},
           {sw, {0, 0, 0}, {300.0f, kObjectGround, 100.0f}, {-1.0f, -3.0f, 0}}});
    Frame();
    for (s32 i : {4, 5}) {
        EXPECT_EQ(SwitchWorkOf(Placed(i))->number, 31) << i;
        EXPECT_EQ(SwitchWorkOf(Placed(i))->type, 4) << i;
    }
    Sounds(SE_SWITCH_ON);
    Sounds(SE_SWITCH_OFF);

    // Toggle: on, then off.
    ASSERT_TRUE(Press(0));
    EXPECT_EQ(SwitchFlags[3] & SWITCH_ON, SWITCH_ON);
    EXPECT_EQ(Placed(0)->data1->index, 1);
    EXPECT_EQ(Sounds(SE_SWITCH_ON), 1);
    ASSERT_TRUE(Press(0));
    EXPECT_EQ(SwitchFlags[3] & SWITCH_ON, 0);
    EXPECT_EQ(Sounds(SE_SWITCH_OFF), 1);

    // Hold: on while pressed, off once the press has died away.
    Task* hold = Placed(1);
    const KZS_VECTOR h = hold->data1->pos;
    for (int f = 0; f < 4; f++) {
        Put(0, {h.x + 3.0f, h.y, h.z});
        Frame();
    }
    EXPECT_EQ(SwitchFlags[4] & SWITCH_ON, SWITCH_ON);
    ASSERT_TRUE(Press(1));
    EXPECT_EQ(SwitchFlags[4] & SWITCH_ON, 0);

    // Timed, parameter 3 below 5: off on the fifth frame without a press.
    ASSERT_TRUE(Press(2));
    int frames = 1;
    while ((SwitchFlags[8] & SWITCH_ON) && frames < 20) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 5);

    // One-shot: on for good; pressing it again plays nothing.
    ASSERT_TRUE(Press(3));
    EXPECT_EQ(SwitchFlags[6] & SWITCH_ON, SWITCH_ON);
    Sounds(SE_SWITCH_ON);
    Sounds(SE_SWITCH_OFF);
    ASSERT_TRUE(Press(3));
    EXPECT_EQ(SwitchFlags[6] & SWITCH_ON, SWITCH_ON);
    EXPECT_EQ(Sounds(SE_SWITCH_ON), 0);
    EXPECT_EQ(Sounds(SE_SWITCH_OFF), 0);

    // Numbers out of range drive switch 31, and the types out of range toggle it.
    ASSERT_TRUE(Press(4));
    EXPECT_EQ(SwitchFlags[31] & SWITCH_ON, SWITCH_ON);
    ASSERT_TRUE(Press(5));
    EXPECT_EQ(SwitchFlags[31] & SWITCH_ON, 0);
}

TEST_F(Switches, NearPlayersTiltTheKnobButOnlyAFirmPushPresses) {
    Start({{StageFixtureObjectType("SWITCH   "), {0, 0, 0}, {0.0f, kObjectGround, 100.0f}, {0, 2.0f, 0}}},
          true);
    Task* t = Placed(0);
    const KZS_VECTOR at = t->data1->pos;
    // Beside the knob at 6: tilted, never pressed.
    s32 tilt = 0;
    for (int f = 0; f < 40; f++) {
        Put(0, {at.x + 6.0f, at.y, at.z});
        Frame();
        ASSERT_EQ(t->data1->byte3, 0) << f;
        if (SwitchWorkOf(t)->tiltZ) tilt = SwitchWorkOf(t)->tiltZ;
    }
    EXPECT_NE(tilt, 0);
    // Two players pushing from opposite sides cancel out.
    for (int f = 0; f < 40; f++) {
        Put(0, {at.x + 3.0f, at.y, at.z});
        Put(1, {at.x - 3.0f, at.y, at.z});
        Frame();
        ASSERT_EQ(t->data1->byte3, 0) << f;
    }
    EXPECT_EQ(SwitchFlags[2], 0);
    // One of them alone presses it.
    Put(1, {-300.0f, kObjectGround, 0.0f});
    EXPECT_TRUE(Press(0));
    EXPECT_EQ(SwitchFlags[2] & SWITCH_ON, SWITCH_ON);
}

} // namespace
