// The unmanned gun of stage 36 and its own homing shot, through the stage's object list and frame
// loop.
#include <gtest/gtest.h>

#include "src/c_colli.h"
#include "src/player.h"
#include "src/stg24_Quessar/o_ee_mujingun.h"
#include "src/stg34_WendrelTarvo/o_cc_drr.h"
#include "src/stg36_WendrelPibbo/stg36.h"
#include "src/task.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"

namespace {

class WendrelGunShot : public ObjectStage {
  protected:
    // Starts stage 36 with a gun of strength 100 whose range (400.25: radius 400, centre 250 along
    // its local -x) holds the player at the origin.
    Task* StartWithGun(f32 range = 400.25f) {
        playStage = 36;
        const u16 type = StageFixtureObjectType(&Stage36Objects, "MUJINGUN");
        EXPECT_NE(type, 0xFFFF);
        Start({{type, {0, 0, 0}, {100.0f, kObjectGround + 10.0f, 0.0f}, {100.0f, 1.0f, range}}});
        return Placed(0);
    }
};

Task* FirstShot() {
    for (Task* t = TaskLevelHeads[3]; t; t = t->next == TaskLevelHeads[3] ? nullptr : t->next)
        if (t->exec == DrrShotExec) return t;
    return nullptr;
}

TEST_F(WendrelGunShot, TheGunFiresItsOwnShotWithTheGunsRange) {
    Task* gun = StartWithGun();
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->exec, MujinGunExec);
    ASSERT_GE(Until(60, [] { return FirstShot() != nullptr; }), 0);
    Task* shot = FirstShot();
    EXPECT_STREQ(shot->name, "DrrTamaExec");
    EXPECT_EQ(shot->disp, DrrShotDisplay);
    const DrrShotRecord* r = DrrShotRecordOf(shot);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->range, 400.0f);
    EXPECT_NEAR(r->centre.x, -150.0f, 0.01f);
    ASSERT_NE(shot->data1->colli, nullptr);
    EXPECT_EQ(shot->data1->colli->kind, 2);
    EXPECT_EQ(shot->data1->colli->shapes[0].attr, 0x800000u);
    EXPECT_EQ(shot->data1->colli->shapes[0].a, 2.0f);
}

// A negative range (-400.25: radius -400, centre 250 along its local +x, 350 from the player)
// holds nobody: the gun neither turns nor fires.
TEST_F(WendrelGunShot, ANegativeRangeHoldsNoPlayer) {
    Task* gun = StartWithGun(-400.25f);
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->exec, MujinGunExec);
    const s16 aim = gun->data1->timer;
    EXPECT_LT(Until(60, [] { return FirstShot() != nullptr; }), 0);
    EXPECT_EQ(gun->data1->timer, aim);
}

TEST_F(WendrelGunShot, AShotOutOfRangeLives181FramesMoreAndAPostedRequestEndsOne) {
    ASSERT_NE(StartWithGun(), nullptr);
    // Out of range from the start: the age jumps to 1020 in the first frame and the shot retires
    // in the frame whose age before it is above 1200.
    const KZS_VECTOR far = {5000.0f, 0.0f, 0.0f}, high = {0.0f, 600.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    Task* shot = DrrShotCreate(&far, &high, &still, 100.0f);
    ASSERT_NE(shot, nullptr);
    Frame();
    EXPECT_EQ(shot->data1->timer, 1020);
    int frames = 1;
    while (shot->exec == DrrShotExec && frames < 400) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 183);
    // A posted request (the index byte) ends a shot in range at once.
    const KZS_VECTOR centre = {0.0f, 0.0f, 0.0f};
    Task* other = DrrShotCreate(&centre, &high, &still, 1000.0f);
    ASSERT_NE(other, nullptr);
    Frame();
    EXPECT_EQ(other->exec, DrrShotExec);
    EXPECT_EQ(other->data1->timer, 1);
    other->data1->index = 15;
    Frame();
    EXPECT_NE(other->exec, DrrShotExec);
}

// With player 1 gone (its task released, as after a miss) a shot still runs out: the age jumps
// once and the shot retires 183 frames later instead of being held at the jump age for good.
TEST_F(WendrelGunShot, AShotWithoutPlayer1RunsOutItsLastFrames) {
    ASSERT_NE(StartWithGun(), nullptr);
    ASSERT_NE(PlayerTaskTbl[0], nullptr);
    TaskRelease(PlayerTaskTbl[0]);
    Frame();
    ASSERT_EQ(PlayerData1Tbl[0], nullptr);
    const KZS_VECTOR centre = {0.0f, 0.0f, 0.0f}, high = {0.0f, 600.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    Task* shot = DrrShotCreate(&centre, &high, &still, 1000.0f);
    ASSERT_NE(shot, nullptr);
    int frames = 0;
    while (shot->exec == DrrShotExec && frames < 400) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 183);
}

} // namespace
