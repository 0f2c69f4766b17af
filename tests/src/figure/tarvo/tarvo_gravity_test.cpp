// The stage with two gravities in the frame loop: the second hero-type player falls by the second
// gravity set while the first keeps the world's, and the world's set is in place again after the
// second player's frame, also in a frame in which a time stop freezes it.
#include <gtest/gtest.h>

#include "src/figure/tarvo/tarvo.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"

namespace {

class TarvoGravity : public StageSessionTest {
  protected:
    void Prepare() override { stage.stage = 40; }
    void TearDown() override {
        GravityDir2 = {0.0f, -1.0f, 0.0f};
        TimeStopMask = 0;
        StageSessionTest::TearDown();
    }
};

TEST_F(TarvoGravity, SecondPlayerFallsByTheSecondSet) {
    ASSERT_TRUE(StartAndPlay(40, 0));
    CreateDravik(1);
    TaskData1* one = PlayerData1Tbl[0];
    TaskData1* two = PlayerData1Tbl[1];
    ASSERT_NE(two, nullptr);
    GravityDir2 = {0.0f, 1.0f, 0.0f}; // the second player falls upward
    for (TaskData1* d : {one, two}) {
        d->pos = {d == one ? 0.0f : 100.0f, 100.0f, 0.0f};
        d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
        d->action = 10;
    }
    for (int i = 0; i < 10; i++) {
        Frame();
        EXPECT_FLOAT_EQ(GravityDir.y, -1.0f); // the world's set after every frame
    }
    EXPECT_LT(one->pos.y, 100.0f);
    EXPECT_GT(two->pos.y, 100.0f);
    // Frozen by a time stop: the second player's frame still puts the world's set back.
    TimeStopMask = 2;
    const f32 y = two->pos.y;
    Frame();
    EXPECT_FLOAT_EQ(GravityDir.y, -1.0f);
    EXPECT_FLOAT_EQ(two->pos.y, y);
}

} // namespace
