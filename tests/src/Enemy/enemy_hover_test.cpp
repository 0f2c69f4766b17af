// The hovering robot E KUMI and the golden robot E GOLD through the program's own path: the
// synthetic stage 12 with robots placed from its SET file under the plain stage world's object
// list, the test character walking, standing and spinning into them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_move.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

class HoverScenario : public ObjectStage {
  protected:
    void TearDown() override {
        EnemyHitHook = nullptr;
        ObjectStage::TearDown();
    }
    static void Guard() { PlayerData1Tbl[0]->timer = 100; }
    // New bullets of the robot since the last call (seen: its bullets alive then).
    static int NewBullets(Task* t, std::vector<Task*>& seen) {
        return (int)TaskRingNewByExec(t ? t->child : nullptr, EnemyBulletExec, &seen).size();
    }
    // A blast reported to every enemy within 5 units of x (an enemy not hit by a player).
    static inline f32 blastX = 0.0f;
    static void BlastAt(f32 x) {
        blastX = x;
        EnemyHitHook = [](const KZS_VECTOR* p) -> s32 {
            return p->x > blastX - 5.0f && p->x < blastX + 5.0f;
        };
    }
};

// A bob height, shot speed or circle radius that is no number or infinite reads as 0: each robot
// stays at its place (bobbing no distance, circling on no radius) and a gunner's shots have a
// speed of 0, never a robot or a shot at no place.
TEST_F(HoverScenario, RobotsWithDamagedHeightsOrRadiiStayAtTheirPlaces) {
    const u16 kumi = StageFixtureObjectType("E KUMI");
    ASSERT_NE(kumi, 0xFFFF);
    const f32 y = kObjectGround + 10.0f, nan = std::nanf(""), inf = INFINITY;
    Start({{kumi, {0, 0x00ff, 0x100}, {200.0f, y, 200.0f}, {0.0f, nan, 0.0f}},    // plain, bobbing
           {kumi, {0, 0x00ff, 0x100}, {-200.0f, y, 200.0f}, {1.0f, -inf, 0.0f}},  // a flier
           {kumi, {0, 0x00ff, 0}, {0.0f, y, 200.0f}, {4.0f, inf, 0.0f}},          // a gunner
           {kumi, {0, 0x00ff, 0x100}, {200.0f, y, -200.0f}, {7.0f, 0.0f, nan}}}); // a bomber
    for (int f = 0; f < 3; f++) Frame();
    for (s32 i = 0; i < 4; i++) {
        Task* t = Placed(i);
        ASSERT_NE(t, nullptr) << i;
        const KZS_VECTOR& p = t->data1->pos;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i << ": " << p.x << " " << p.y;
    }
    EXPECT_EQ(EnemyWorkOf(Placed(2))->float148, 0.0f);
}

// The golden robot bobs by the same second parameter: one that is no number or infinite reads as
// 0, and the robot hovers at its place.
TEST_F(HoverScenario, GoldWithADamagedBobHeightHoversAtItsPlace) {
    const u16 gold = StageFixtureObjectType("E GOLD");
    ASSERT_NE(gold, 0xFFFF);
    const f32 y = kObjectGround + 12.0f;
    // Lifetime 250 frames, bob phase 0x4000 (a sine of 1), range 400 + 60.
    Start({{gold, {0x4019, 0, 0x100}, {100.0f, y, 0.0f}, {0.0f, std::nanf(""), 400.0f}},
           {gold, {0x4019, 0, 0x100}, {-100.0f, y, 0.0f}, {0.0f, INFINITY, 400.0f}}});
    for (s32 i = 0; i < 2; i++) {
        Task* t = Placed(i);
        ASSERT_NE(t, nullptr) << i;
        ASSERT_GE(Until(60, [&] { return t->data1->action == GOLD_HOVER; }), 0) << i;
        Frame();
        EXPECT_EQ(t->data1->pos.y, y) << i;
    }
}

TEST_F(HoverScenario, TypesFromTheFirstParameterAFlierDiesOnContactAndTheDischargeTimerNeverDividesByZero) {
    const u16 kumi = StageFixtureObjectType("E KUMI");
    ASSERT_NE(kumi, 0xFFFF);
    const f32 y = kObjectGround + 10.0f;
    Start({{kumi, {0, 0x00ff, 0}, {200.0f, y, 200.0f}, {8.0f, 0.0f, 0.0f}},    // 8: type 0
           {kumi, {0, 0x00ff, 0}, {-200.0f, y, 200.0f}, {-1.0f, 0.0f, 0.0f}},  // -1: type 0
           {kumi, {0, 0x00ff, 0}, {0.0f, y, 200.0f}, {6.9f, 0.0f, 0.0f}},      // 6.9: type 6
           {kumi, {0, 0x00ff, 0}, {60.0f, y, 0.0f}, {1.0f, 0.0f, 0.0f}},       // a flier
           {kumi, {0, 0x00ff, 0}, {200.0f, y, -200.0f}, {2.0f, 0.0f, 0.0f}}}); // period 0
    for (int i = 0; i < 5; i++)
        ASSERT_NE(Placed(i), nullptr) << i;
    EXPECT_EQ(Placed(0)->data1->index, KUMI_PLAIN);
    EXPECT_EQ(Placed(1)->data1->index, KUMI_PLAIN);
    EXPECT_EQ(Placed(2)->data1->index, KUMI_SPRING);
    EXPECT_EQ(Placed(3)->data1->index, KUMI_FLIER);
    EXPECT_EQ(EnemyKindCount[255], 5); // counted under their radar kind
    // Period + 302 <= 0 leaves nothing to take the start offset (rotation x low byte 7) modulo:
    // the timer starts at 0, so the electric robot starts its discharge with timer
    // 0 - period - 1.
    Task* negative = TaskSpawn(TASK_DATA1, 2, EKumiExec, "E KUMI");
    ASSERT_NE(negative, nullptr);
    negative->data1->pos = {-200.0f, y, -200.0f};
    negative->data1->ang[0] = 7;
    negative->data1->ang[1] = 0x00ff;
    negative->data1->scale = {2.0f, -400.0f, 0.0f};
    EKumiExec(negative);
    EXPECT_EQ(negative->data1->action, KUMI_DISCHARGE);
    EXPECT_EQ(negative->data1->timer, 399);
    TaskRelease(negative);
    // Period 0: in the discharge from the first frames on, and it never ends.
    Task* zero = Placed(4);
    for (int i = 0; i < 400; i++) {
        Guard();
        Frame();
        ASSERT_EQ(zero->data1->action, KUMI_DISCHARGE) << i;
    }
    EXPECT_EQ(zero->data1->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u); // the field is on

    // The flier dies when the character only touches it (no attack): 100 points.
    Task* flier = Placed(3);
    const s32 before = Score;
    Put(0, {flier->data1->pos.x, kObjectGround, flier->data1->pos.z});
    ASSERT_GE(Until(30, [&] { return flier->data1->action >= KUMI_DESTROYED; }), 0);
    EXPECT_EQ(Score - before, 100);
    EXPECT_EQ(EnemyKindCount[255], 4);
    Frame();
    EXPECT_EQ(Placed(3), nullptr);
    EXPECT_EQ(SetStatusTbl[3].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(HoverScenario, TheSpringTopThrowsAPlayerUpAtItsSpeedUnharmedAndASpinScoresTwoHundred) {
    const u16 kumi = StageFixtureObjectType("E KUMI");
    // Type 6 with launch speed 5 (rotation x low byte), no bob; a plain robot to spin into.
    Start({{kumi, {5, 0x00ff, 0}, {60.0f, kObjectGround + 10.0f, 0.0f}, {6.0f, 0.0f, 0.0f}},
           {kumi, {0, 0x00ff, 0}, {-60.0f, kObjectGround + 12.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}});
    Task* spring = Placed(0);
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(EnemyWorkOf(spring)->leash, 5.0f);
    EXPECT_EQ(spring->data1->ang[0] & 0xff, 0);
    // The character drops onto the spring top.
    bool launched = false;
    for (int i = 0; i < 30 && !launched; i++) {
        Put(0, {60.0f, kObjectGround + 16.0f, 0.0f}, false);
        Frame();
        launched = PlayerMove(PlayerWork64Tbl[0])->velocity.y == 5.0f;
    }
    ASSERT_TRUE(launched);
    EXPECT_EQ(EnemyWorkOf(spring)->motion.req, 5);
    EXPECT_EQ(spring->data1->action, KUMI_PATROL);
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(spring->data1->action, KUMI_PATROL); // unharmed

    // A spin into the plain robot: 200.
    Task* plain = Placed(1);
    Put(0, {-72.0f, kObjectGround, 0.0f});
    Frame();
    const s32 before = Score;
    Sounds(0x8015);
    TestCharacterSpin(0);
    ASSERT_GE(Until(60, [&] { return plain->data1->action >= KUMI_DESTROYED; }), 0);
    EXPECT_EQ(Score - before, 200);
    EXPECT_EQ(TaskRingCountByExec(TaskLevelHeads[3], EnemyDebrisExec), 64);
    EXPECT_EQ(Sounds(0x8015), 1);
}

TEST_F(HoverScenario, TheGunFiresBurstsOfItsLowNibbleAtLeastSixtyFramesApartAndNoneWithoutShots) {
    const u16 kumi = StageFixtureObjectType("E KUMI");
    // Type 4: three shots a burst, interval 30 (taken as 60), bullet speed 2, range 40 + 60;
    // and one with no shots.
    Start({{kumi, {0x03, 0x00ff, 30}, {60.0f, kObjectGround + 12.0f, 0.0f}, {4.0f, 2.0f, 40.0f}},
           {kumi, {0x00, 0x00ff, 30}, {0.0f, kObjectGround + 12.0f, 60.0f}, {4.0f, 2.0f, 40.0f}}});
    Task* gun = Placed(0);
    Task* empty = Placed(1);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->data1->action, KUMI_GUN_PATROL);
    EXPECT_EQ(EnemyWorkOf(gun)->short72, 60);
    std::vector<Task*> seen, seenEmpty;
    std::vector<int> shots;
    int emptyShots = 0;
    for (int f = 0; f < 400; f++) {
        Guard();
        Frame();
        for (int n = NewBullets(gun, seen); n > 0; n--)
            shots.push_back(f);
        emptyShots += NewBullets(empty, seenEmpty);
    }
    EXPECT_EQ(emptyShots, 0);
    // Bursts: shots closer than 60 frames (one per run of the fire motion) belong to one; the
    // next burst waits for the timer to pass 60 again. Every burst but the first and the last
    // (cut by the watch) has three shots.
    std::vector<int> bursts = {1};
    for (size_t i = 1; i < shots.size(); i++) {
        if (shots[i] - shots[i - 1] >= 60)
            bursts.push_back(1);
        else
            bursts.back()++;
    }
    ASSERT_GE(bursts.size(), 3u);
    for (size_t i = 0; i < bursts.size(); i++)
        EXPECT_LE(bursts[i], 3) << i;
    for (size_t i = 1; i + 1 < bursts.size(); i++)
        EXPECT_EQ(bursts[i], 3) << i;
}

TEST_F(HoverScenario, GoldAppearsNearHoversItsTimeIsHitOnlyThenAndNeverReturns) {
    const u16 gold = StageFixtureObjectType("E GOLD");
    ASSERT_NE(gold, 0xFFFF);
    const f32 y = kObjectGround + 12.0f;
    // A: 3 x 10 frames of hover, range 20 + 60. B: 250 frames, far to the left. C: 250 frames, far right.
    Start({{gold, {3, 0, 0}, {100.0f, y, 0.0f}, {0.0f, 2.0f, 20.0f}},
           {gold, {25, 0, 0}, {-300.0f, y, 0.0f}, {0.0f, 2.0f, 20.0f}},
           {gold, {25, 0, 0}, {0.0f, y, -300.0f}, {0.0f, 2.0f, 20.0f}}});
    Task* a = Placed(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->data1->action, GOLD_HIDDEN);
    EXPECT_EQ(EnemyKindCount[0], 0); // not counted
    // Out of range (about 100 away): hidden.
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(a->data1->action, GOLD_HIDDEN);
    // Within 80: it appears, then hovers 31 frames (its timer must pass 30), then vanishes.
    Put(0, {30.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(5, [&] { return a->data1->action == GOLD_APPEAR; }), 0);
    ASSERT_GE(Until(60, [&] { return a->data1->action == GOLD_HOVER; }), 0);
    const int hover = Until(60, [&] { return a->data1->action != GOLD_HOVER; });
    EXPECT_EQ(hover, 31);
    EXPECT_EQ(a->data1->action, GOLD_VANISH);
    ASSERT_GE(Until(60, [&] { return a->data1->action >= GOLD_DONE; }), 0);
    Frame();
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    Put(0, {-300.0f, kObjectGround, 300.0f});
    for (int i = 0; i < 20; i++)
        Frame();
    Put(0, {30.0f, kObjectGround, 0.0f});
    for (int i = 0; i < 20; i++)
        Frame();
    EXPECT_EQ(TaskRingCountByExec(TaskLevelHeads[2], EGoldExec), 2); // A never returns

    // B: a blast while it appears does nothing; while it hovers it destroys it for 1000.
    Task* b = Placed(1);
    Put(0, {-250.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(5, [&] { return b->data1->action == GOLD_APPEAR; }), 0);
    BlastAt(-300.0f);
    Frame();
    EXPECT_EQ(b->data1->action, GOLD_APPEAR);
    EnemyHitHook = nullptr;
    ASSERT_GE(Until(60, [&] { return b->data1->action == GOLD_HOVER; }), 0);
    s32 before = Score;
    BlastAt(-300.0f);
    Frame();
    EnemyHitHook = nullptr;
    EXPECT_EQ(b->data1->action, GOLD_DONE);
    EXPECT_EQ(Score - before, 1000);

    // C: a spin while it hovers, 2000.
    Task* c = Placed(2);
    Put(0, {0.0f, kObjectGround, -250.0f});
    ASSERT_GE(Until(60, [&] { return c->data1->action == GOLD_HOVER; }), 0);
    Put(0, {0.0f, kObjectGround, -290.0f});
    Frame();
    before = Score;
    TestCharacterSpin(0);
    ASSERT_GE(Until(60, [&] { return c->data1->action >= GOLD_DONE; }), 0);
    EXPECT_EQ(Score - before, 2000);
}

// A robot destroyed while every player is already beyond its clip distance is spent all the
// same: the far cull of the next frame does not hand its SET entry back.
class HoverSpentScenario : public HoverScenario {
  protected:
    void DestroyedFarAway(const char* name, s16 rotX, f32 typeParam, f32 rangeParam, u8 hitAction,
                          u8 doneAction) {
        const u16 type = StageFixtureObjectType(name);
        ASSERT_NE(type, 0xFFFF);
        Start({{type,
                {rotX, 0x00ff, 0},
                {100.0f, kObjectGround + 12.0f, 0.0f},
                {typeParam, 2.0f, rangeParam}}});
        Task* r = Placed(0);
        ASSERT_NE(r, nullptr);
        Put(0, {60.0f, kObjectGround, 0.0f});
        ASSERT_GE(Until(90, [&] { return r->data1->action == hitAction; }), 0);
        // The blast that destroys it, and the player gone far away before the next frame.
        BlastAt(100.0f);
        Guard();
        Frame();
        EnemyHitHook = nullptr;
        ASSERT_EQ(r->data1->action, doneAction);
        Put(0, {3000.0f, kObjectGround, 3000.0f});
        Frame();
        EXPECT_EQ(Placed(0), nullptr);
        EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
        Put(0, {60.0f, kObjectGround, 0.0f});
        for (int i = 0; i < 20; i++)
            Frame();
        EXPECT_EQ(Placed(0), nullptr);
    }
};

TEST_F(HoverSpentScenario, AGoldRobotDestroyedFarFromEveryPlayerNeverReturns) {
    DestroyedFarAway("E GOLD", 25, 0.0f, 20.0f, GOLD_HOVER, GOLD_DONE);
}

TEST_F(HoverSpentScenario, AHoveringRobotDestroyedFarFromEveryPlayerNeverReturns) {
    DestroyedFarAway("E KUMI", 0, 0.0f, 0.0f, KUMI_PATROL, KUMI_DESTROYED);
}

} // namespace
