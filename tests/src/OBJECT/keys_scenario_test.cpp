// The key group through the program's own path: the direct start plays the synthetic stage 12
// with key platforms and key doors placed from its SET file; the test character takes the
// platform's offered action with the action button and the door of its key opens for good.
#include <gtest/gtest.h>

#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_kd_door.h"
#include "src/OBJECT/o_kd_itembox.h"
#include "src/OBJECT/o_spring.h"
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
    static StageFixtureSetObject Object(const char* name, f32 x, s16 rotX, f32 p3 = 0.0f) {
        return {StageFixtureObjectType(name), {rotX, 0, 0}, {x, kObjectGround + 10.0f, 40.0f}, {0, 0, p3}};
    }
    // Player 0 takes the offered action on the platform at x.
    void Activate(f32 x) {
        Put(0, {x - 10.0f, kObjectGround, 0.0f});
        Frame();
        ASSERT_EQ(PlayerWorkTbl[0]->offerExtra, GRODAI_ACTIVATE);
        Press();
        ASSERT_EQ(PlayerData1Tbl[0]->action, GRODAI_ACTIVATE);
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

TEST_F(KeyScenario, KeyRevealsTheItemBoxAndSpringsInItsPlaceOnce) {
    // Keys wrap to 0-7: the item box's 9 and the springs' 17 are key 1; the spring of key 2 stays.
    Play({Platform(90.0f, 1), Object("KDITEMBOX", 60.0f, 9), Object("KDSPRING", 30.0f, 0, 17.0f),
          Object("KDSPRINGB", 0.0f, 0, 1.0f), Object("KDSPRING", -30.0f, 0, 2.0f)});
    for (int f = 0; f < 5; f++)
        Frame();
    for (s32 i = 1; i <= 4; i++) {
        ASSERT_NE(Placed(i), nullptr) << i;
        EXPECT_EQ(Placed(i)->child, nullptr) << i;
        EXPECT_EQ(Placed(i)->data1->index, KDREVEAL_HIDDEN) << i;
    }
    Activate(90.0f);
    ASSERT_GE(Until(3, [] { return Placed(1)->child != nullptr; }), 0);
    Frame();
    const struct {
        s32 entry;
        TaskRoutine exec; // the revealed object's exec at its first frame
        s16 timer;
    } cases[] = {
        {1, ItemBoxAirExec, 0}, {2, SpringAExec, KDSPRING_GROW - 1}, {3, SpringBExec, KDSPRING_GROW - 1}};
    for (const auto& c : cases) {
        Task* t = Placed(c.entry);
        ASSERT_NE(t->child, nullptr) << c.entry;
        EXPECT_EQ(t->data1->index, KDREVEAL_REVEALED) << c.entry;
        EXPECT_EQ(t->setStatus->userByte, 1) << c.entry;
        EXPECT_EQ(t->child->data1->pos.x, t->data1->pos.x) << c.entry;
        EXPECT_EQ(t->child->data1->pos.z, 40.0f) << c.entry;
        if (c.exec == ItemBoxAirExec)
            EXPECT_EQ(t->child->data1->index, 1);
        else
            EXPECT_EQ(t->child->exec, c.exec) << c.entry;
        if (c.timer) EXPECT_EQ(t->child->data1->timer, c.timer) << c.entry;
        EXPECT_EQ(t->child->next, t->child) << c.entry; // one child only
    }
    EXPECT_EQ(Placed(4)->child, nullptr);
    EXPECT_EQ(Placed(4)->data1->index, KDREVEAL_HIDDEN);
    // A revealed spring told to leave goes for good.
    Task* spring = Placed(2);
    spring->data1->action = 1;
    Frame();
    Frame();
    EXPECT_EQ(Placed(2), nullptr);
    EXPECT_EQ(SetStatusTbl[2].flags & SET_STATUS_MAYSPAWN, 0);
}

} // namespace
