// The rope reel through the program's own path: the direct start plays the synthetic stage 12
// with a reel placed from its SET file high above the floor; the test character grabs the handle,
// rides it to the other end, lets go with a push, and cannot grab it again for 61 steps.
#include <gtest/gtest.h>

#include "src/OBJECT/o_udreel.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

TEST(ReelEnds, ParametersAreSortedIntoTheUpperAndLowerEnd) {
    const struct {
        f32 p1, p2, a, b;
    } cases[] = {{3.0f, 1.0f, 20.0f, 80.0f}, {1.0f, 3.0f, 20.0f, 80.0f}, {0.0f, 0.0f, 0.0f, 20.0f}};
    for (const auto& c : cases) {
        f32 a, b;
        ReelEnds(c.p1, c.p2, &a, &b);
        EXPECT_EQ(a, c.a) << c.p1 << " " << c.p2;
        EXPECT_EQ(b, c.b) << c.p1 << " " << c.p2;
    }
}

class Reel : public ObjectStage {};

TEST_F(Reel, GrabbedHandleCarriesThePlayerDownAndLetsGoWithAPush) {
    const f32 top = kObjectGround + 150.0f;
    Start({{StageFixtureObjectType("UDREEL"), {0, 0, 0}, {0.0f, top, 60.0f}, {3.0f, 1.0f, 0.0f}}});
    Task* reel = Placed(0);
    ASSERT_NE(reel, nullptr);
    ReelWork* w = ReelWorkOf(reel);
    EXPECT_EQ(reel->data1->index, REEL_REST_A);
    EXPECT_EQ(w->depth, 20.0f);
    EXPECT_EQ(w->handleY, -3.5f - 28.0f);
    // The handle takes nobody until its cooldown has run.
    for (int f = 0; f < REEL_COOLDOWN + 1; f++)
        Frame();
    const f32 handle = top + w->handleY;
    Put(0, {0.0f, handle - 8.0f, 60.0f}, false);
    ASSERT_GE(Until(3, [reel] { return (reel->data1->action & REEL_HELD) != 0; }), 0);
    Frame();
    EXPECT_EQ(PlayerData1Tbl[0]->action, REEL_HOLD_ACTION);
    EXPECT_EQ(reel->data1->index, REEL_DESCENDING);
    ASSERT_GE(Until(120, [reel] { return (reel->data1->action & REEL_AT_B) != 0; }), 0);
    for (int f = 0; f < 60; f++)
        Frame();
    // Settled at the lower end with the rider hanging under the handle at its hand height.
    EXPECT_NEAR(w->depth, 80.0f, 0.5f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, top - 3.5f - (w->depth + 8.0f) - 16.3f, 0.5f);
    // Letting go: pushed up-and-away at p3 + 1.1, the handle back to rest and no grab for 61 steps.
    PlayerData1Tbl[0]->action = 0;
    ASSERT_GE(Until(3, [reel] { return (reel->data1->action & REEL_HELD) == 0; }), 0);
    EXPECT_EQ(reel->data1->index, REEL_REST_B);
    Put(0, {0.0f, top - 3.5f - 88.0f - 8.0f, 60.0f}, false);
    for (int f = 0; f < 50; f++) {
        Frame();
        ASSERT_EQ(reel->data1->action & REEL_HELD, 0) << f;
        Put(0, {0.0f, top - 3.5f - 88.0f - 8.0f, 60.0f}, false);
    }
    EXPECT_GE(Until(20, [reel] { return (reel->data1->action & REEL_HELD) != 0; }), 0);
    // A cleared stage lets the rider go at once.
    Frame();
    Frame();
    StageCleared = 1;
    Frame();
    EXPECT_EQ(reel->data1->action & (REEL_HELD | REEL_LET_GO), 0);
    StageCleared = 0;
}

} // namespace
