// Shutters of the prison stage: a shutter's panel box follows its slide on the side its
// direction bit gives, for both kinds of shutter and last shutter.
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "src/c_colli.h"
#include "src/stg11_prison/o_rn_shelt.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

class PrisonShutterBox : public ObjectStage {
  protected:
    void SetUp() override { playStage = 11; }
};

// The panel box follows the slide: sideways panels at +slide with direction bit 8, else -slide;
// upright ones at 25 - slide with the bit, else 25 + slide (open: slide 50).
TEST_F(PrisonShutterBox, FollowsTheSlideByItsDirectionBit) {
    struct Case {
        u16 type;
        s16 rotX;
        KZS_VECTOR centre;
    } cases[] = {{58, 0x100, {50, 25, 0}},  {58, 0, {-50, 25, 0}},  {57, 0x100, {0, -25, 0}},
                 {57, 0, {0, 75, 0}},       {73, 0x100, {50, 25, 0}}, {73, 0, {-50, 25, 0}},
                 {74, 0x100, {0, -25, 0}},  {74, 0, {0, 75, 0}}};
    std::vector<StageFixtureSetObject> objects;
    for (size_t i = 0; i < std::size(cases); i++)
        objects.push_back({cases[i].type, {cases[i].rotX, 0, 0}, {(f32)i * 100.0f - 400.0f, kObjectGround, 400.0f}, {0, 0, 0}});
    Start(objects);
    Frame();
    for (size_t i = 0; i < std::size(cases); i++) {
        const Task* t = Placed((s32)i);
        ASSERT_NE(t, nullptr) << i;
        ASSERT_NE(t->data1->colli, nullptr) << i;
        ASSERT_EQ(t->data1->action, SHUTTER_OPEN) << i;
        const KZS_VECTOR c = t->data1->colli->shapes[1].centre;
        EXPECT_FLOAT_EQ(c.x, cases[i].centre.x) << i;
        EXPECT_FLOAT_EQ(c.y, cases[i].centre.y) << i;
    }
}

// The first step rests at half closed for the hold time (rotation z, unsigned 16 bits) plus one
// frame, over the whole range of the hold: a hold past 32767 frames still ends.
TEST(PrisonShutterHold, TheHalfStepRestsForItsHoldPlusOneFrame) {
    struct Case {
        u16 hold;
        s32 frames;
    } cases[] = {{0, 1}, {3, 4}, {0x7FFF, 0x8000}, {0x9000, 0x9001}, {0xFFFE, 0xFFFF}, {0xFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        TaskData1 d{};
        d.action = SHUTTER_STEP1;
        d.ang[2] = (KZS_ANGLE)c.hold;
        f32 slide = 20.0f;
        s32 frames = 0;
        while (d.action == SHUTTER_STEP1 && frames < 0x20000) {
            ShutterHalfHold(&d, &slide);
            frames++;
        }
        EXPECT_EQ(d.action, SHUTTER_STEP2) << c.hold;
        EXPECT_EQ(frames, c.frames) << c.hold;
        EXPECT_FLOAT_EQ(slide, 25.0f) << c.hold;
    }
}

} // namespace
