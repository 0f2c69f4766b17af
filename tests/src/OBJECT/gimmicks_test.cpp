// The launchers (dash panel, big jump pad, tilted and sight springs) through the program's own
// path: the direct start plays the synthetic stage 12 with them placed from its SET file, and the
// test characters meet them in the stage frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_spring.h"
#include "src/c_colli.h"
#include "src/figure/grotha/grotha.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

// The dash panel's re-trigger count-down (frames), kept in its 16-byte slot.
s32 DashPanelCountdown(const Task* task) {
    return SlotAs<s32>(task->work16);
}
// The big jump pad's re-launch counter of player 0 or 1: a byte of its 64-byte slot.
s32 BigJumpCounter(const Task* task, s32 player) {
    return player == 0 || player == 1 ? reinterpret_cast<const u8*>(&task->work64)[player] : 0;
}

class Gimmicks : public ObjectStage {};

TEST_F(Gimmicks, DashPanelLaunchesGroundedPlayersOncePerNoControlTime) {
    const u16 panel = StageFixtureObjectType("KASOKU ");
    ASSERT_NE(panel, 0xFFFF);
    Start({{panel, {0, 0x2000, 0}, {0.0f, kObjectGround, 40.0f}, {0, 0, 0}},
           {panel, {0, 0, 0}, {100.0f, kObjectGround, 40.0f}, {20.0f, 10.2f, 0}},
           {panel, {0, 0, 0}, {-100.0f, kObjectGround, 40.0f}, {std::nanf(""), -3.0f, 0}},
           {panel, {0, 0, 0}, {0.0f, kObjectGround, 140.0f}, {20.0f, 40000.0f, 0}},
           {panel, {0, 0, 0}, {100.0f, kObjectGround, 140.0f}, {20.0f, INFINITY, 0}}},
          true);
    // Zero, negative or unreadable parameters give 14 and 60 frames (an infinite time is no
    // number); given ones are taken (the time rounded up), one past the no-control word as its
    // longest.
    const struct {
        s32 entry;
        f32 speed;
        s16 frames;
    } cases[] = {{0, 14.0f, 60}, {1, 20.0f, 11}, {2, 14.0f, 60}, {3, 20.0f, 0x7FFF}, {4, 20.0f, 60}};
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
           {b, {0, 0, 0}, {80.0f, kObjectGround, 40.0f}, {20.0f, 0, 0}},
           {b, {0, 0, 0}, {160.0f, kObjectGround, 40.0f}, {INFINITY, 0, 0}}});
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
    // Spring B: the spring request with its lock; a lock that is no number (infinite) is none.
    for (const auto& [x, lock] : {std::pair{80.0f, 20}, std::pair{160.0f, 0}}) {
        int code = -1;
        for (int f = 0; f < 15 && code < 0; f++) {
            Put(0, {x, kObjectGround, 40.0f});
            Frame();
            code = TakeRequest(0);
        }
        EXPECT_EQ(code, PLREQ_SPRING) << x;
        EXPECT_EQ(PlayerWorkTbl[0]->noCtrl, lock) << x;
    }
    SunglassesMask = 0;
}

} // namespace
