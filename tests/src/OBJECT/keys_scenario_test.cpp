// The key group through the program's own path: the direct start plays the synthetic stage 12
// with key platforms and key doors placed from its SET file; the test character takes the
// platform's offered action with the action button and the door of its key opens for good.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_kd_asiba.h"
#include "src/OBJECT/o_kd_door.h"
#include "src/OBJECT/o_kd_itembox.h"
#include "src/OBJECT/o_kd_warphole.h"
#include "src/OBJECT/o_spring.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/play_counters.h"
#include "src/player_action.h"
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

TEST_F(KeyScenario, PlatformOffersOnlyWithin38AndTurnsOnlyANearPlayerToItsHint) {
    Play({Platform(90.0f, 6), Platform(200.0f, 6)});
    EXPECT_EQ(KdKeyTable[6], Placed(0)); // the first of a key number only
    const struct {
        f32 x;
        s8 offered;
    } reach[] = {{90.0f - 30.0f, GRODAI_ACTIVATE}, {90.0f - 39.0f, 0}, {90.0f + 39.0f, 0}};
    for (const auto& c : reach) {
        Put(0, {c.x, kObjectGround, 0.0f});
        PlayerWorkTbl[0]->offerExtra = 0;
        Frame();
        EXPECT_EQ(PlayerWorkTbl[0]->offerExtra, c.offered) << c.x;
    }
    // Waiting near it for 11 steps and more, action 48 shows the fixed hint (no system lines here)
    // for 200 steps and turns the near player a third of the way toward the platform each step.
    Put(0, {70.0f, kObjectGround, 20.0f});
    for (int f = 0; f < 12; f++)
        Frame();
    EXPECT_GE(Placed(0)->data1->byte3, GRODAI_HINT_COUNTER);
    PlayerData1Tbl[0]->action = GRODAI_WAIT;
    PlayerData1Tbl[0]->ang[1] = 0;
    Frame();
    ASSERT_NE(MsgWinCurrent, nullptr);
    MsgWindow* window = MsgWinRecord(MsgWinCurrent);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->displayTime, 200);
    EXPECT_STREQ(window->textCopy, GrodaiHintBefore);
    EXPECT_EQ(GrodaiWorkOf(Placed(0))->window, MsgWinCurrent);
    // Facing the platform from (70, 20) is 0x4000 - atan2(20, -20) = -0x2000: a third of the way
    // in the step the hint opened (-2730) and a third of the rest in the next (-4550).
    Frame();
    EXPECT_NEAR((s16)PlayerData1Tbl[0]->ang[1], -4550, 2);
    // Gone from the platform, the player is turned no further while the hint still shows.
    Put(0, {0.0f, kObjectGround, 0.0f});
    PlayerData1Tbl[0]->ang[1] = 1234;
    Frame();
    EXPECT_NE(MsgWinCurrent, nullptr);
    EXPECT_EQ(PlayerData1Tbl[0]->ang[1], 1234);
    EXPECT_EQ(KdKeyFlags, 0u);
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
        if (c.timer) {
            EXPECT_EQ(t->child->data1->timer, c.timer) << c.entry;
        }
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
    // Culled and made again, a revealed one reveals at once, whatever its key says now.
    Put(0, {2000.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(60, [] { return Placed(3) == nullptr; }), 0);
    KdKeyFlags = 0;
    Put(0, {0.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(60, [] { return Placed(3) != nullptr; }), 0);
    EXPECT_GE(Until(3, [] { return Placed(3)->child != nullptr; }), 0);
    EXPECT_EQ(Placed(3)->child->exec, SpringBExec);
}

TEST_F(KeyScenario, RevealedSpringStaysWhileItsPlaceholderWithAFartherClipStays) {
    Play({Platform(90.0f, 1), Object("KDSPRING", 30.0f, 0, 1.0f)});
    // A list that gives the placeholder its own clip of 600 units.
    Placed(1)->setStatus->clip = 360000.0f;
    Activate(90.0f);
    ASSERT_GE(Until(4, [] { return Placed(1)->child != nullptr; }), 0);
    Task* spring = Placed(1)->child;
    // 500 units away: beyond the spring's 410 but within the placeholder's 600.
    Put(0, {530.0f, kObjectGround, 40.0f});
    for (int f = 0; f < 5; f++)
        Frame();
    ASSERT_NE(Placed(1), nullptr);
    EXPECT_EQ(Placed(1)->child, spring);
    Put(0, {30.0f, kObjectGround, 0.0f});
    Frame();
    ASSERT_NE(Placed(1)->child, nullptr);
    EXPECT_EQ(Placed(1)->child->exec, SpringAExec);
}

TEST_F(KeyScenario, RevealedExtraLifeBoxBurstsForGoodAndComesBackEmptyAfterARestart) {
    // Parameter 0 = 2: the extra life, in the floating box the key reveals.
    Play({Platform(90.0f, 0), {StageFixtureObjectType("KDITEMBOX"), {0, 0, 0}, {0.0f, kObjectGround, 40.0f},
                              {2.0f, 0, 0}}});
    Activate(90.0f);
    ASSERT_GE(Until(3, [] { return Placed(1)->child != nullptr; }), 0);
    Task* box = Placed(1)->child;
    ASSERT_GE(Until(40, [box] { return box->data1->action == 2; }), 0);
    Lives[0] = 3;
    Put(0, {0.0f, kObjectGround, 40.0f});
    ASSERT_GE(Until(5, [] { return Lives[0] == 4; }), 0);
    ASSERT_GE(Until(40, [] { return Placed(1) == nullptr; }), 0);
    // The placeholder went with its box, for good, and its entry remembers the life taken.
    EXPECT_EQ(SetStatusTbl[1].flags & SET_STATUS_MAYSPAWN, 0);
    EXPECT_EQ(SetStatusTbl[1].flags & SET_STATUS_CHECK, SET_STATUS_CHECK);
    // A restart from a check point: revealed again, the box is empty.
    SetStatusRestartKeep();
    Put(0, {80.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(5, [] { return Placed(1) != nullptr; }), 0);
    ASSERT_GE(Until(5, [] { return Placed(1)->child != nullptr; }), 0);
    Task* again = Placed(1)->child;
    ASSERT_GE(Until(3, [again] { return again->data1->action >= 1; }), 0);
    EXPECT_EQ(again->data1->byte3, ITEMBOX_ROW_EMPTY);
}

TEST_F(KeyScenario, WarpHoleOpensAndCarriesAPlayerToTheOtherHoleWithACooldown) {
    const KZS_VECTOR a = {0.0f, kObjectGround, 60.0f}, b = {150.0f, kObjectGround, 60.0f};
    Play({Platform(90.0f, 2),
          {StageFixtureObjectType("KDWARPHOLE"), {10, 0, 0}, {a.x, a.y, a.z}, {b.x, b.y, b.z}}});
    Task* hole = Placed(1);
    ASSERT_NE(hole, nullptr);
    KdWarpHoleWork* w = KdWarpHoleWorkOf(hole);
    Frame();
    EXPECT_EQ(hole->data1->action, KDWARP_CLOSED);
    Activate(90.0f);
    ASSERT_GE(Until(3, [hole] { return hole->data1->action == KDWARP_OPENING; }), 0);
    EXPECT_EQ(hole->setStatus->userByte, 1);
    const int opening = Until(100, [hole] { return hole->data1->action == KDWARP_OPEN; });
    EXPECT_GE(opening, 79);
    EXPECT_LE(opening, 81);
    EXPECT_EQ(w->size, 10.0f);
    ASSERT_NE(w->vortexA, nullptr);
    ASSERT_NE(w->vortexB, nullptr);
    EXPECT_EQ(w->vortexB->data1->index, 1);

    // Caught 12 from hole A: pulled in (each step keeps 96 per cent, stopping under 0.5:
    // 12 x 0.96^78 = 0.497), then out at hole B growing by 1/120 a step.
    Put(0, {a.x, a.y, a.z - 12.0f});
    Frame();
    ASSERT_EQ(w->travellerA, 0);
    const int in = Until(120, [hole] { return hole->data1->index == KDWARP_OUT; });
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_POSE);
    EXPECT_GE(in, 77);
    EXPECT_LE(in, 80);
    EXPECT_LT(PlayerData1Tbl[0]->scale.x, 0.1f);
    const int out = Until(130, [w] { return w->travellerA < 0; });
    EXPECT_GE(out, 100);
    EXPECT_LE(out, 121);
    EXPECT_EQ(PlayerData1Tbl[0]->scale.x, 1.0f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, b.x, 0.5f);
    EXPECT_EQ(w->travellerB, -1);

    // Standing by hole B keeps the cooldown up; 60 steps away from both holes clear it.
    Put(0, {b.x, kObjectGround, b.z - 5.0f});
    for (int f = 0; f < 90; f++)
        Frame();
    EXPECT_EQ(w->travellerB, -1);
    // (set to 60 by the near player and counted down in the same step)
    EXPECT_EQ(hole->data1->byte3, KDWARP_COOLDOWN - 1);
    Put(0, {b.x, kObjectGround, b.z - 100.0f});
    EXPECT_EQ(Until(70, [hole] { return hole->data1->byte3 == 0; }), 59);
    Put(0, {b.x, kObjectGround, b.z - 5.0f});
    Frame();
    EXPECT_EQ(w->travellerB, 0);
    // A player who misses on the way is let go at once at full size.
    Frame();
    PlayerWorkTbl[0]->status |= PLWS_MISSED;
    Frame();
    EXPECT_EQ(w->travellerB, -1);
    EXPECT_EQ(PlayerData1Tbl[0]->scale.x, 1.0f);
    PlayerWorkTbl[0]->status &= (u16)~PLWS_MISSED;
    // A hole ending after its traveller's player has gone leaves that player alone.
    hole->data1->byte3 = 0;
    Frame();
    ASSERT_EQ(w->travellerB, 0);
    TaskRelease(PlayerTaskTbl[0]);
    ASSERT_EQ(PlayerData1Tbl[0], nullptr);
    TaskRelease(hole);
    EXPECT_EQ(Placed(1), nullptr);
}

TEST_F(KeyScenario, FootholdsFadeInAfterADelayByDistanceThenCarryTheirRider) {
    // Key 3's platform at the origin; footholds 50 and 300 from it, 20 above the floor. (Once the
    // key is activated its place reads as the world origin wherever its platform stands.)
    const f32 high = kObjectGround + 20.0f;
    auto foothold = [high](f32 x, f32 z) {
        return StageFixtureSetObject{StageFixtureObjectType("KDASIBA"), {3, 0, 0}, {x, high, z}, {0, 0, 0}};
    };
    Play({Platform(0.0f, 3), foothold(0.0f, 50.0f), foothold(0.0f, -300.0f)});
    Task* near = Placed(1);
    Task* far = Placed(2);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    // Waiting: no player is reported near.
    Put(0, {0.0f, kObjectGround, 50.0f});
    Frame();
    EXPECT_EQ(near->data1->status & KDASIBA_NEAR, 0);
    Activate(0.0f);
    ASSERT_GE(Until(3, [near] { return near->data1->index == KDASIBA_SPARKLING; }), 0);
    int step = 0, nearAt = 0, farAt = 0, solidAt = 0;
    bool fadeDrawn = false;
    while (step < 200 && (!nearAt || !farAt)) {
        Frame();
        step++;
        if (!nearAt && near->data1->index == KDASIBA_FADING) {
            nearAt = step;
            fadeDrawn = near->disp3 == KdFootholdFadeDisplay && near->disp == nullptr;
        }
        if (!solidAt && near->data1->index == KDASIBA_SOLID) solidAt = step;
        if (!farAt && far->data1->index == KDASIBA_FADING) farAt = step;
    }
    // Delays 0.8 x 50 = 40 and 0.8 x 300 capped at 160, counted down to 0 and past it; then
    // 80 steps of fading in by 0.0125.
    EXPECT_EQ(nearAt, 41);
    EXPECT_EQ(farAt, 161);
    EXPECT_TRUE(fadeDrawn);
    EXPECT_GE(solidAt - nearAt, 80);
    EXPECT_LE(solidAt - nearAt, 81);
    EXPECT_EQ(near->disp, KdFootholdDisplay);
    EXPECT_EQ(KdFootholdWorkOf(near)->opacity, 1.0f);

    // A player standing on the solid foothold rises and falls 2 units with it.
    Put(0, {0.0f, high, 50.0f});
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_NE(near->data1->status & KDASIBA_NEAR, 0);
    f32 low = 1e9f, top = -1e9f;
    for (int f = 0; f < 90; f++) {
        Frame();
        low = std::min(low, PlayerData1Tbl[0]->pos.y);
        top = std::max(top, PlayerData1Tbl[0]->pos.y);
    }
    EXPECT_NEAR(low, high - 2.0f, 0.3f);
    EXPECT_NEAR(top, high + 2.0f, 0.3f);
}

} // namespace
