// The water surface the bubbles rise to, over a small synthetic land with a moving platform.
#include <gtest/gtest.h>

#include "src/OBJECT/o_bubble.h"
#include "src/land.h"
#include "src/task.h"
#include "tests/support/land_builder.h"

namespace {

class BubbleSurface : public LandTestBase {};

// A moving entry counts as the height searches take it: only within its model's reach across
// from its position, and raised by its owner's lift of this step.
TEST_F(BubbleSurface, AMovingPlatformCountsWithinItsReachAndWithItsLift) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    KZS_OBJECT platform = MakeObject(FlatGround(m, 100.0f), {59, 4, 0});
    m.model.radius = 10.0f;
    platform.scale[1] = 3.0f; // reach across 10 x 3 = 30
    Task* owner = TaskSpawn(TASK_DATA1 | TASK_WORK56, 3, nullptr, "platform");
    ASSERT_NE(owner, nullptr);
    DynColliAdd(1, &platform, owner);
    PlayerAt({50, 0, 0});
    LandPolyCacheUpdate();
    reinterpret_cast<MovingLandDelta*>(owner->work56)->pos[1] = 0.5f;
    struct Case {
        KZS_VECTOR at;
        s32 bits;
        f32 above;
    } const cases[] = {
        {{50, 0, 0}, BUBBLE_SURFACE_ABOVE, 4.5f}, // 9 across: the platform, lifted
        {{24, 0, 0}, 0, LAND_NO_CEILING},         // 35 across: beyond its reach
    };
    for (const Case& c : cases) {
        f32 above = 0.0f, below = 0.0f;
        EXPECT_EQ(BubbleSurfaceFind(&c.at, &above, &below), c.bits) << c.at.x;
        EXPECT_FLOAT_EQ(above, c.above) << c.at.x;
        EXPECT_EQ(below, LAND_NO_FLOOR) << c.at.x;
    }
}

} // namespace
