// The rocket missile and the object links through the program's own path: the direct start
// plays the synthetic stage 12 with launchers placed from its SET file, and the test characters
// stand on their buttons in the stage frame loop.
#include <gtest/gtest.h>

#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_switch.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

class Missiles : public ObjectStage {};

TEST(ObjectLinks, WatchTakesFreeSlotsAndUnwatchFreesThem) {
    ObjLinkTableClear();
    void* words[OBJ_LINK_MAX + 1];
    for (s32 i = 0; i < OBJ_LINK_MAX; i++) {
        words[i] = &words[i];
        ASSERT_EQ(ObjLinkWatch(i, &words[i]), &ObjLinkTable[i]);
        EXPECT_EQ(words[i], nullptr);
    }
    words[OBJ_LINK_MAX] = &words[0]; // what the watcher's field held before (a SET parameter)
    EXPECT_EQ(ObjLinkWatch(3, &words[OBJ_LINK_MAX]), nullptr); // all sixteen taken
    EXPECT_EQ(words[OBJ_LINK_MAX], nullptr); // refused, the word still reads as no link
    EXPECT_EQ(ObjLinkUnwatch(&words[OBJ_LINK_MAX]), nullptr);
    EXPECT_EQ(ObjLinkUnwatch(&words[4]), &ObjLinkTable[4]);
    EXPECT_EQ(ObjLinkTable[4].key, -1);
    EXPECT_EQ(ObjLinkWatch(9, &words[OBJ_LINK_MAX]), &ObjLinkTable[4]);
    ObjLinkTableClear();
    for (const ObjLink& l : ObjLinkTable) {
        EXPECT_EQ(l.out, nullptr);
        EXPECT_EQ(l.key, -1);
    }
}

TEST_F(Missiles, MissileRisesWhenWatchedFliesOnThePressAndHandsItsPositionToTheWatcher) {
    const u16 missile = StageFixtureObjectType("ROCKETMISSSILE");
    ASSERT_NE(missile, 0xFFFF);
    // Mode 0 on key 5, and mode 2 (switch 6) on key 6.
    Start({{missile, {0, 0, 5}, {0.0f, kObjectGround, 100.0f}, {300.0f, 0.0f, 100.0f}},
           {missile, {2, 0, 6}, {200.0f, kObjectGround, 100.0f}, {500.0f, 0.0f, 100.0f}}},
          true);
    Task* m[2] = {Placed(0), Placed(1)};
    ASSERT_NE(m[0], nullptr);
    ASSERT_NE(m[1], nullptr);
    // The players stand on the buttons all along.
    auto onButtons = [&] {
        for (s32 i = 0; i < 2; i++) {
            const KZS_VECTOR at = m[i]->data1->pos;
            Put(i, {at.x - 15.1f, at.y, at.z});
        }
    };
    for (int f = 0; f < 5; f++) {
        onButtons();
        Frame();
    }
    EXPECT_EQ(m[0]->data1->action, MISSILE_READY); // nobody watches key 5
    void* word[2] = {&word[0], &word[1]};
    ASSERT_NE(ObjLinkWatch(6, &word[1]), nullptr);
    for (int f = 0; f < 5; f++) {
        onButtons();
        Frame();
    }
    EXPECT_EQ(m[1]->data1->action, MISSILE_READY); // its switch is off
    SwitchFlags[6] |= SWITCH_ON;
    ASSERT_NE(ObjLinkWatch(5, &word[0]), nullptr);

    // Hatch, rise and unfolding, then the press that lasted through them aims it.
    RocketMissileWork* w = RocketMissileWorkOf(m[0]);
    int hatch = 0, rise = 0, unfold = 0;
    for (int f = 0; f < 400 && m[0]->data1->action != MISSILE_AIMING; f++) {
        onButtons();
        const f32 h = w->hatch, y = w->flightPos.y, u = w->unfold;
        Frame();
        if (h < 1.0f && w->hatch > h)
            hatch++;
        else if (w->flightPos.y != y)
            rise++;
        else if (w->unfold != u)
            unfold++;
    }
    ASSERT_EQ(m[0]->data1->action, MISSILE_AIMING);
    EXPECT_NEAR(hatch, 20, 1);
    EXPECT_NEAR(rise, 180, 1);
    EXPECT_NEAR(unfold, 24, 1);
    EXPECT_EQ(w->unfold, 7.0f);

    // Aimed and lit, it flies; a target 52 away is reached on the eleventh flying step.
    ASSERT_GE(Until(400,
                    [&] {
                        onButtons();
                        return m[0]->data1->action == MISSILE_FLYING;
                    }),
              0);
    m[0]->data1->scale = {w->flightPos.x + 52.0f, w->flightPos.y, w->flightPos.z};
    int steps = 0;
    while (word[0] == nullptr && steps < 20) {
        onButtons();
        Frame();
        steps++;
    }
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(word[0], &w->flightPos);
    EXPECT_EQ(m[0]->data1->action, MISSILE_EXPLODED);
    onButtons();
    Frame();
    EXPECT_EQ(word[0], nullptr); // cleared on the missile's next step
    EXPECT_EQ(m[0]->data1->action, MISSILE_READY);
    onButtons();
    Frame();
    EXPECT_EQ(m[0]->data1->action, MISSILE_RISING); // mode 0: again while watched

    // The switch missile turns its switch off with its blast and waits until it is on again.
    ASSERT_GE(Until(600,
                    [&] {
                        onButtons();
                        return m[1]->data1->action == MISSILE_EXPLODED;
                    }),
              0);
    EXPECT_EQ(word[1], &RocketMissileWorkOf(m[1])->flightPos);
    onButtons();
    Frame();
    EXPECT_EQ(SwitchFlags[6] & SWITCH_ON, 0);
    for (int f = 0; f < 5; f++) {
        onButtons();
        Frame();
    }
    EXPECT_EQ(m[1]->data1->action, MISSILE_READY);
    SwitchFlags[6] |= SWITCH_ON;
    Frame();
    EXPECT_EQ(m[1]->data1->action, MISSILE_RISING);

    // A missile freed (culled) after handing its address on and before its next step: the
    // watcher's word, set as the arrival leaves it, holds no address of the freed record.
    word[1] = &RocketMissileWorkOf(m[1])->flightPos;
    TaskRelease(m[1]);
    EXPECT_EQ(word[1], nullptr);
}

} // namespace
