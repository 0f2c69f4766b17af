// Stage gimmicks through the program's own path: the direct start plays the synthetic stage 12
// with the gimmicks placed from its SET file, and the test character meets them in the stage
// frame loop.
#include <gtest/gtest.h>

#include <vector>

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

class Gimmicks : public ObjectStage {};

TEST_F(Gimmicks, DashPanelLaunchesGroundedPlayersOncePerNoControlTime) {
    const u16 panel = StageFixtureObjectType("KASOKU ");
    ASSERT_NE(panel, 0xFFFF);
    Start({{panel, {0, 0x2000, 0}, {0.0f, kObjectGround, 40.0f}, {0, 0, 0}},
           {panel, {0, 0, 0}, {100.0f, kObjectGround, 40.0f}, {20.0f, 10.2f, 0}}},
          true);
    // Zero parameters give 14 and 60 frames; given ones are taken (the time rounded up).
    const struct {
        s32 entry;
        f32 speed;
        s16 frames;
    } cases[] = {{0, 14.0f, 60}, {1, 20.0f, 11}};
    for (const auto& c : cases) {
        const KZS_VECTOR at = Placed(c.entry)->data1->pos;
        Sounds(SE_DASH_PANEL);
        int request = -1;
        for (int i = 0; i < 3 && request < 0; i++) {
            Put(0, at);
            Frame();
            request = TakeRequest(0);
        }
        EXPECT_EQ(request, PLREQ_LAUNCH_LOCAL) << c.entry;
        EXPECT_EQ(PlayerWorkTbl[0]->noCtrl, c.frames) << c.entry;
        EXPECT_FLOAT_EQ(PlayerWorkTbl[0]->spd.x, c.speed) << c.entry;
        EXPECT_EQ(PlayerData1Tbl[0]->ang[1], (KZS_ANGLE)(0x4000 - Placed(c.entry)->data1->ang[1]));
        EXPECT_EQ(Sounds(SE_DASH_PANEL), 1) << c.entry;
    }

    // The same player again during its no-control time: nothing; the other player at once.
    Task* first = Placed(0);
    const KZS_VECTOR at = first->data1->pos;
    EXPECT_EQ(first->data1->index, 0);
    for (int i = 0; i < 5; i++) {
        Put(0, at);
        Frame();
        EXPECT_EQ(TakeRequest(0), -1);
    }
    int other = -1;
    for (int i = 0; i < 3 && other < 0; i++) {
        Put(0, {0.0f, kObjectGround, -200.0f});
        Put(1, at);
        Frame();
        other = TakeRequest(1);
    }
    EXPECT_EQ(other, PLREQ_LAUNCH_LOCAL);
    EXPECT_EQ(first->data1->index, 1);

    // A player in the air passes over it, also once the count-down has run out.
    Put(1, {-300.0f, kObjectGround, 0.0f});
    for (int i = 0; i < 70; i++) {
        Put(0, {at.x, at.y + 4.0f, at.z}, false);
        Frame();
        ASSERT_EQ(TakeRequest(0), -1) << i;
    }
    EXPECT_EQ(DashPanelCountdown(first), 0);
}

TEST_F(Gimmicks, BigJumpPadLaunchesALandingPlayerOnTwentyOneFramesInReach) {
    const u16 pad = StageFixtureObjectType("BIGJUMP   ");
    ASSERT_NE(pad, 0xFFFF);
    Start({{pad, {0, 0, 0}, {0.0f, kObjectGround, 60.0f}, {6.0f, 30.0f, 4.0f}},
           {pad, {0, 0, 0}, {120.0f, kObjectGround, 60.0f}, {6.0f, -12.0f, 4.0f}}});
    // Parameter 2 of at least 0: the spring-kind request 5; below 0: request 3 for |t| frames.
    const struct {
        s32 entry;
        int code;
        s16 frames;
    } cases[] = {{0, 5, 30}, {1, PLREQ_LAUNCH_LOCAL, 12}};
    for (const auto& c : cases) {
        Task* t = Placed(c.entry);
        ASSERT_NE(t, nullptr);
        const KZS_VECTOR at = t->data1->pos;
        // Dropped onto the block, the player lands on it and is launched; held there, it is
        // launched again on each of the next twenty frames and then no more.
        Put(0, {at.x, at.y + 12.0f, at.z}, false);
        int launches = 0, first = -1;
        for (int i = 0; i < 80; i++) {
            if (launches) {
                TaskData1* d = PlayerData1Tbl[0];
                d->pos = {at.x, at.y + 8.0f, at.z};
                d->status |= PLST_GROUND;
            }
            Frame();
            const int code = TakeRequest(0);
            if (code < 0) continue;
            if (!launches) {
                first = i;
                EXPECT_EQ(code, c.code) << c.entry;
                EXPECT_EQ(PlayerWorkTbl[0]->noCtrl, c.frames) << c.entry;
                EXPECT_FLOAT_EQ(PlayerWorkTbl[0]->spd.x, 6.0f);
                EXPECT_FLOAT_EQ(PlayerWorkTbl[0]->spd.y, 7.2f);
                EXPECT_NE(t->data1->status & BIGJUMP_IN_REACH, 0);
            }
            launches++;
            if (launches == 21) {
                EXPECT_EQ(i, first + 20);
                // Leaving the reach sphere cancels what is left.
                Put(0, {at.x, at.y, at.z - 200.0f});
                Frame();
                EXPECT_EQ(BigJumpCounter(t, 0), 0);
                EXPECT_EQ(t->data1->status & BIGJUMP_IN_REACH, 0);
                break;
            }
        }
        EXPECT_EQ(launches, 21) << c.entry;
    }
}

TEST_F(Gimmicks, TiltedSpringLaunchesOncePerContactAlongItsAxis) {
    const u16 spring = StageFixtureObjectType("3SPRING");
    ASSERT_NE(spring, 0xFFFF);
    Start({{spring, {0, 0, 0}, {0.0f, kObjectGround, 40.0f}, {0, 0, 0}},
           {spring, {0, 0, 0}, {100.0f, kObjectGround, 40.0f}, {7.0f, 0, 0}}},
          true);
    const struct {
        s32 entry;
        f32 speed;
    } cases[] = {{0, 5.0f}, {1, 12.0f}};
    for (const auto& c : cases) {
        const KZS_VECTOR at = Placed(c.entry)->data1->pos;
        Sounds(SE_SPRING);
        int launches = 0;
        for (int i = 0; i < 15; i++) {
            Put(0, at);
            Frame();
            if (TakeRequest(0) != PLREQ_LAUNCH_LOCAL30) continue;
            launches++;
            // Pulled onto the axis: 5 up, and z drawn toward 8 in the spring's frame.
            EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.y, at.y + 5.0f);
            EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, at.z + 5.6f, 1e-4f);
            EXPECT_FLOAT_EQ(PlayerWorkTbl[0]->spd.y, c.speed);
            EXPECT_EQ(PlayerWorkTbl[0]->noCtrl, 30);
        }
        EXPECT_EQ(launches, 1) << c.entry; // staying in contact: once
        EXPECT_EQ(Sounds(SE_SPRING), 1) << c.entry;
    }

    // The other player is launched at once; the first again only after ten frames off.
    const KZS_VECTOR at = Placed(0)->data1->pos;
    int other = -1;
    for (int i = 0; i < 3 && other < 0; i++) {
        Put(0, {0.0f, kObjectGround, -200.0f});
        Put(1, at);
        Frame();
        other = TakeRequest(1);
    }
    EXPECT_EQ(other, PLREQ_LAUNCH_LOCAL30);
    Put(1, {-300.0f, kObjectGround, 0.0f});
    for (int i = 0; i < 12; i++)
        Frame();
    int again = -1;
    for (int i = 0; i < 3 && again < 0; i++) {
        Put(0, at);
        Frame();
        again = TakeRequest(0);
    }
    EXPECT_EQ(again, PLREQ_LAUNCH_LOCAL30);
}

TEST_F(Gimmicks, SightSpringsServeOnlyPlayersWithTheirSightOnEveryTwelveFrames) {
    const u16 a = StageFixtureObjectType("SG_SPRA");
    const u16 b = StageFixtureObjectType("SG_SPRB");
    ASSERT_NE(a, 0xFFFF);
    ASSERT_NE(b, 0xFFFF);
    Start({{a, {0, 0, 0}, {0.0f, kObjectGround, 40.0f}, {0, 5.0f, 0}},
           {b, {0, 0, 0}, {80.0f, kObjectGround, 40.0f}, {20.0f, 0, 0}}});
    SunglassesMask = 0;
    MessengerEvent[0] = 0;
    for (int f = 0; f < 20; f++) {
        Put(0, {0.0f, kObjectGround, 40.0f});
        Frame();
        ASSERT_EQ(TakeRequest(0), -1) << f;
    }
    // With the sight on, a player staying near is thrown every twelve frames.
    SunglassesMask = 1;
    std::vector<int> at;
    for (int f = 0; f < 30; f++) {
        Put(0, {0.0f, kObjectGround, 40.0f});
        Frame();
        const int code = TakeRequest(0);
        if (code < 0) continue;
        EXPECT_EQ(code, PLREQ_VELOCITY);
        at.push_back(f);
    }
    ASSERT_GE(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 12);
    EXPECT_EQ(MessengerEvent[0], 0); // the sight springs tell the messenger nothing
    // Spring B: the spring request with its lock.
    int code = -1;
    for (int f = 0; f < 15 && code < 0; f++) {
        Put(0, {80.0f, kObjectGround, 40.0f});
        Frame();
        code = TakeRequest(0);
    }
    EXPECT_EQ(code, PLREQ_SPRING);
    EXPECT_EQ(PlayerWorkTbl[0]->noCtrl, 20);
    SunglassesMask = 0;
}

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

TEST(ObjectLinks, WatchTakesFreeSlotsAndUnwatchFreesThem) {
    ObjLinkTableClear();
    void* words[OBJ_LINK_MAX + 1];
    for (s32 i = 0; i < OBJ_LINK_MAX; i++) {
        words[i] = &words[i];
        ASSERT_EQ(ObjLinkWatch(i, &words[i]), &ObjLinkTable[i]);
        EXPECT_EQ(words[i], nullptr);
    }
    EXPECT_EQ(ObjLinkWatch(3, &words[OBJ_LINK_MAX]), nullptr); // all sixteen taken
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

TEST_F(Gimmicks, MissileRisesWhenWatchedFliesOnThePressAndHandsItsPositionToTheWatcher) {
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
}

} // namespace
