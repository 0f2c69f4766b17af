// The key group through the program's own path: the direct start plays the synthetic stage 12
// with key platforms and key doors placed from its SET file; the test character takes the
// platform's offered action with the action button and the door of its key opens for good.
#include <gtest/gtest.h>

#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_kd_door.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

class KeyScenario : public ObjectStage {
  protected:
    void Play(const std::vector<StageFixtureSetObject>& objects) {
        pads.input.SetPadConnected(0, true);
        Start(objects);
    }
    void Press() {
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    }
    static StageFixtureSetObject Platform(f32 x, s16 key) {
        return {StageFixtureObjectType("GRODAI"), {key, 0, 0}, {x, kObjectGround, 0.0f}, {0, 0, 0}};
    }
    static StageFixtureSetObject Door(f32 x, s16 rotX, f32 p2 = 0.0f) {
        return {StageFixtureObjectType("KDDOOR"), {rotX, 0, 0}, {x, kObjectGround + 7.0f, 0.0f}, {0, p2, 0}};
    }
};

TEST_F(KeyScenario, ActionOnThePlatformSetsItsKeyAndTheDoorOpensForGood) {
    Play({Platform(90.0f, 0), Door(120.0f, 0)});
    Task* platform = Placed(0);
    Task* door = Placed(1);
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(KdKeyTable[0], platform);
    EXPECT_EQ(KdKeyFlags, 0u);

    Put(0, {80.0f, kObjectGround, 0.0f});
    Frame();
    EXPECT_EQ(PlayerWorkTbl[0]->offerExtra, GRODAI_ACTIVATE);
    EXPECT_EQ(door->data1->index, KDDOOR_CLOSED);
    Press();
    EXPECT_EQ(PlayerData1Tbl[0]->action, GRODAI_ACTIVATE);
    ASSERT_GE(Until(3, [] { return (KdKeyFlags & 1u) != 0; }), 0);
    EXPECT_EQ(KdKeyFlags, 1u);

    // The door saw the key in the frame the platform set it, or the next one.
    ASSERT_GE(Until(2, [door] { return door->data1->index == KDDOOR_OPENING; }), 0);
    SetStatus* status = door->setStatus;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->userByte, 1);
    const ColliShape* leaf = &door->data1->colli->shapes[0];
    int frames = 0;
    f32 halfWay = 0.0f;
    while (Placed(1) == door && frames < 700) {
        Frame();
        frames++;
        if (frames == 330) halfWay = leaf->centre.y;
    }
    // 1/12 a step: 27.5 of the 55 units at step 330 (collision leaf with it), gone after 660.
    EXPECT_NEAR(halfWay, 27.5f + 27.5f, 0.1f);
    EXPECT_GE(frames, 658);
    EXPECT_LE(frames, 662);
    EXPECT_EQ(Placed(1), nullptr);
    EXPECT_EQ(status->flags & SET_STATUS_MAYSPAWN, 0);
    EXPECT_EQ(KdKeyFlags, 1u);
}

} // namespace
