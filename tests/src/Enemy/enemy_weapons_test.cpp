// Enemy weapons and shared pieces: motion player, explosions, spark bursts, bullets, bombs,
// lasers, glows, break-up and the robot-family helpers, on a small synthetic floor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/recording_gpu.h"
#include "src/Camera/camera.h"
#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Capt/e_capt.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Light/e_light.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Enemy/Spark/e_spark.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/o_ring.h"
#include "src/c_colli.h"
#include "src/deform.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/land_builder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/resource_folder.h"

namespace {

int CountExec(s32 level, TaskRoutine exec) {
    return TaskRingCountByExec(TaskLevelHeads[level], exec);
}

int CountChildren(Task* parent, TaskRoutine exec) {
    return parent ? TaskRingCountByExec(parent->child, exec) : 0;
}

// A flat floor at y 0 of half size 100, the player 10 above its centre.
class EnemyWeapons : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ParticleCoreTaskCreate();
        ground = MakeObject(FlatGround(groundM, 100.0f), {0, 0, 0});
        entries = {MakeEntry(&ground, {0, 0, 0}, 142.0f, 1)};
        table = MakeTable(entries, 0);
        Use(&table);
        PlayerAt({0.0f, 10.0f, 0.0f});
        LandPolyCacheUpdate();
    }
    void TearDown() override {
        TimeStopMask = 0;
        TwoPlayerMode = 0;
        LandTestBase::TearDown();
    }
    // Runs the task levels once, as the logic step does.
    void Step(int n = 1) {
        for (int i = 0; i < n; i++)
            TaskRunLevels();
    }
    int Until(int n, const std::function<bool()>& done) {
        return RunUntil(n, done, [this] { Step(); });
    }
    TestColliModel groundM;
    KZS_OBJECT ground{};
    std::vector<LandEntry> entries;
    LandTable table{};
};

TEST_F(EnemyWeapons, MotionRequestsWaitOutABlendAndStepOneSwitchesAtOnce) {
    KZS_MOTION m10{nullptr, 10, 0, 0}, m20{nullptr, 20, 0, 0};
    const EnemyMotionEntry table[4] = {{&m10, EMOT_LOOP, 0, 0, 0, 0.25f, 1.0f},
                                       {&m20, EMOT_ONCE_HOLD, 0, 0, 0, 0.5f, 4.0f},
                                       {&m20, EMOT_LOOP, 0, 0, 0, 1.0f, 1.0f},
                                       {&m10, EMOT_ONCE_NEXT, 0, 2, 0, 1.0f, 3.0f}};
    EnemyMotion m{};
    m.table = table;
    EnemyMotionStep(&m); // the first step takes the request
    EXPECT_EQ(m.mode, EMOT_SWITCH);
    for (int i = 0; i < 4; i++)
        EnemyMotionStep(&m);
    EXPECT_EQ(m.mode, EMOT_LOOP); // four steps of 0.25 blend into entry 0
    m.req = 1;
    EnemyMotionStep(&m);
    EXPECT_EQ(m.mode, EMOT_BLEND);
    m.req = 2; // asked during the blend: waits
    EnemyMotionStep(&m);
    EXPECT_EQ(m.cur, 1);
    EXPECT_EQ(m.mode, EMOT_ONCE_HOLD); // the blend of 0.5 has ended
    EnemyMotionStep(&m);               // blend step 1.0: at once
    EXPECT_EQ(m.mode, EMOT_LOOP);
    EXPECT_EQ(m.cur, 2);
    m.req = 3;
    EnemyMotionStep(&m);
    EXPECT_EQ(m.cur, 3);
    EXPECT_EQ(m.mode, EMOT_ONCE_NEXT);
    EXPECT_EQ(m.frame, 0.0f);
    // Once through at 3 a frame (frame 9 = n - 1 reached at the third step), then entry 2.
    EnemyMotionStep(&m);
    EnemyMotionStep(&m);
    EXPECT_EQ(m.events, EMOT_EVENT_LAST);
    EnemyMotionStep(&m);
    EXPECT_EQ(m.cur, 2);
    EXPECT_EQ(m.events & EMOT_EVENT_END, EMOT_EVENT_END);

    // Once and hold: stops on frame 19 and reports the end every frame after.
    EnemyMotion h{};
    h.table = table;
    h.req = 1;
    for (int i = 0; i < 3; i++)
        EnemyMotionStep(&h);
    for (int i = 0; i < 8; i++)
        EnemyMotionStep(&h);
    EXPECT_EQ(h.frame, 19.0f);
    for (int i = 0; i < 3; i++) {
        EnemyMotionStep(&h);
        EXPECT_EQ(h.events, EMOT_EVENT_END);
        EXPECT_EQ(h.frame, 19.0f);
    }
}

TEST_F(EnemyWeapons, ExplosionKindEightEndsAfter46StepsAndTheArchiveLoadsOnce) {
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f};
    Task* e = CreateExplosion(&at, 8);
    ASSERT_NE(e, nullptr);
    for (int i = 0; i < 4; i++)
        CreateExplosion(&at, 1);
    EXPECT_EQ(TaskCountByName("ManTex"), 1);
    EXPECT_NE(ExplosionTexHolder, nullptr);
    const ExplosionWork* w = reinterpret_cast<const ExplosionWork*>(e->work16);
    for (int i = 0; i < 45; i++)
        ExplosionExec(e);
    EXPECT_EQ(w->done, 0);
    ExplosionExec(e);
    EXPECT_EQ(w->done, 1);
    EXPECT_EQ(e->exec, ExplosionExec);
    ExplosionExec(e);
    EXPECT_EQ(e->exec, TaskRelease);
    EXPECT_EQ(ParticleActiveKinds, nullptr); // kind 8 throws no dust

    // A time stop freezes even the age.
    TimeStopMask = 1;
    Task* frozen = CreateExplosion(&at, 0);
    ExplosionExec(frozen);
    EXPECT_EQ(reinterpret_cast<const ExplosionWork*>(frozen->work16)->age, 0);
    TimeStopMask = 0;

    // Kinds outside 0-9 make nothing.
    for (s32 kind : {-1, 10, 255})
        EXPECT_EQ(CreateExplosion(&at, kind), nullptr) << kind;
    TaskRelease(ExplosionTexHolder);
    EXPECT_EQ(ExplosionTexHolder, nullptr);
}

TEST_F(EnemyWeapons, SparkBurstDrawsSixNumbersPerSparkAndLivesByColour) {
    const KZS_VECTOR at = {0.0f, 50.0f, 0.0f};
    {
        ScriptedRandom none({0});
        SparkBurst(0, &at, nullptr);
        SparkBurst(-3, &at, nullptr);
        EXPECT_EQ(none.used(), 0);
        EXPECT_EQ(TaskCountByName("SparkExecute"), 0);
    }
    // r = 0.5 for every draw: the position is the point; with a zero velocity the spark rises
    // by 0.25 a frame at first.
    ScriptedRandom half({16384});
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    SparkBurst(4, &at, &zero);
    EXPECT_EQ(half.used(), 24);
    std::vector<Task*> sparks = TaskRingLive(TaskLevelHeads[3], "SparkExecute");
    ASSERT_EQ(sparks.size(), 4u);
    const s16 lives[4] = {12, 15, 12, 18};
    for (size_t i = 0; i < 4; i++) {
        const EnemySpark* s = reinterpret_cast<const EnemySpark*>(sparks[i]->work16);
        EXPECT_EQ(s->life, lives[i]) << i;
        EXPECT_EQ(s->pos.y, 50.0f);
        EXPECT_FLOAT_EQ(s->vel.y, 0.25f);
        EXPECT_FLOAT_EQ(s->vel.x, 0.0f);
    }
    EXPECT_EQ(reinterpret_cast<const EnemySpark*>(sparks[3]->work16)->colour, 0xffa04030u);
    // Each spark queues a streak of its own: from 0.6 ahead along its flight back to itself.
    for (Task* t : sparks)
        t->disp(t);
    const LineBatch* batch = nullptr;
    for (s32 i = 0; i < LINE_BATCH_COUNT; i++)
        if (LineBatchTasks[i] && LineBatches[i].colour == 0xffe03000u) batch = &LineBatches[i];
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->kind, 5);
    ASSERT_EQ(batch->count, 4u); // sparks 0 and 2, two points each
    for (u32 k = 0; k < 4; k += 2) {
        EXPECT_FLOAT_EQ(batch->points[k].y, 50.6f) << k;
        EXPECT_EQ(batch->points[k + 1].y, 50.0f) << k;
    }
    // life + 1 frames: the 18-frame spark is the last, gone on its 19th step.
    Step(18);
    EXPECT_EQ(CountExec(3, SparkBurstExec), 1);
    Step(1);
    EXPECT_EQ(CountExec(3, SparkBurstExec), 0);
}

TEST_F(EnemyWeapons, BulletIgnoresHitsForTwentyFramesAndCrossesLandWithoutItsFlag) {
    const KZS_VECTOR muzzle = {0.0f, 20.0f, 0.0f}, down = {0.0f, -1.0f, 0.0f};
    EnemyBulletCreate(nullptr, 0, &muzzle, &down);
    EnemyBulletCreate(nullptr, 1, &muzzle, &down);
    std::vector<Task*> bullets = TaskRingLive(TaskLevelHeads[3], "EnemyBulletExecutor");
    ASSERT_EQ(bullets.size(), 2u);
    Task* through = bullets[0]->data1->index ? bullets[1] : bullets[0];
    Task* stops = bullets[0]->data1->index ? bullets[0] : bullets[1];
    EXPECT_EQ(through->data1->ang[0], 0x4000); // facing straight down
    EXPECT_FLOAT_EQ(through->data1->colli->radius, 3.0f);
    // A hit in its first twenty frames is ignored.
    for (int i = 0; i < 5; i++) {
        through->data1->status |= 0x4;
        Step();
    }
    EXPECT_EQ(through->data1->action, BULLET_FLYING);
    Step(15);
    // The flagged one met the floor at 0 (its feet 3 below the centre); the other flies on.
    EXPECT_EQ(stops->data1->action == BULLET_BURSTING || stops->exec == TaskRelease, true);
    EXPECT_EQ(through->data1->action, BULLET_FLYING);
    EXPECT_LE(through->data1->pos.y, 0.0f); // its feet 3 below the floor
    EXPECT_NEAR(stops->data1->pos.y, 2.3f, 0.5f);
    through->data1->status |= 0x4;
    Step(2);
    EXPECT_EQ(through->data1->action, BULLET_BURSTING);
    EXPECT_EQ(through->disp2, nullptr);

    // Zero velocity: stays put, faces level, bounding radius 2.
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
    Task* parent = TaskSpawn(TASK_DATA1, 2, NullRoutine, "firer");
    parent->data1->pos = muzzle;
    EnemyBulletCreate(parent, 0, &muzzle, &still);
    EnemyBulletCreate(parent, 0, &muzzle, &still);
    ASSERT_NE(parent->child, nullptr);
    Task* b = parent->child;
    EXPECT_EQ(b->data1->ang[0], 0);
    EXPECT_EQ(b->data1->ang[1], 0);
    EXPECT_FLOAT_EQ(b->data1->colli->radius, 2.0f);
    Step(3);
    EXPECT_FLOAT_EQ(b->data1->pos.y, 20.0f);
    // Freeing the firer takes its bullets on their next frame.
    parent->exec = TaskRelease;
    EXPECT_EQ(CountChildren(parent, EnemyBulletExec), 2);
    TaskRunChildren(parent);
    EXPECT_EQ(CountChildren(parent, EnemyBulletExec), 0);
    TaskRelease(parent);
    TaskRelease(BulletTexHolder);
}

TEST_F(EnemyWeapons, ABulletHitAsItMeetsLandStillMeetsTheLand) {
    // A land-testing bullet past its twentieth frame, hit on the frame it reaches the floor: the
    // land steps still run, so the floor's sparks fly and the burst stands on the floor.
    const KZS_VECTOR muzzle = {0.0f, 3.5f, 0.0f}, down = {0.0f, -1.0f, 0.0f};
    EnemyBulletCreate(nullptr, 1, &muzzle, &down);
    std::vector<Task*> bullets = TaskRingLive(TaskLevelHeads[3], "EnemyBulletExecutor");
    ASSERT_EQ(bullets.size(), 1u);
    TaskData1* d = bullets[0]->data1;
    d->timer = 21;
    d->status |= 0x4;
    const int sparks = TaskCountByName("SparkExecute");
    Step();
    EXPECT_EQ(d->action, BULLET_BURSTING);
    EXPECT_EQ(TaskCountByName("SparkExecute") - sparks, 16);
    EXPECT_GT(d->pos.y, 2.5f); // put back on the floor (its feet 3 below its centre)
    TaskRelease(BulletTexHolder);
}

TEST_F(EnemyWeapons, GunshipBulletLightsAMuzzleFlashAlongItsFlight) {
    const KZS_VECTOR gun = {4.0f, 20.0f, -6.0f}, along = {3.0f, 0.0f, 3.0f};
    Task* bullet = ShoukoBulletCreate(nullptr, &along, &gun);
    ASSERT_NE(bullet, nullptr);
    const std::vector<Task*> flashes = TaskRingLive(TaskLevelHeads[3], "GunfireExecute");
    ASSERT_EQ(flashes.size(), 1u);
    const TaskData1* f = flashes[0]->data1;
    EXPECT_EQ(f->pos.x, gun.x);
    EXPECT_EQ(f->pos.y, gun.y);
    EXPECT_EQ(f->pos.z, gun.z);
    EXPECT_NEAR(f->ang[1], 0x2000, 1); // an eighth of a turn: x and z alike
    EXPECT_EQ(f->ang[0], 0);
}

TEST_F(EnemyWeapons, GunshipBulletIsAFourUnitLineCentredOnTheGun) {
    // Head (the position) 2 ahead of the gun along the flight, tail (the angle words) 2 behind;
    // after a frame both have moved by the velocity.
    struct Case {
        KZS_VECTOR velocity, head, tail;
    };
    const KZS_VECTOR gun = {10.0f, 20.0f, 30.0f};
    const Case cases[] = {
        {{3.0f, 0.0f, 4.0f}, {11.2f, 20.0f, 31.6f}, {8.8f, 20.0f, 28.4f}},
        {{0.0f, -5.0f, 0.0f}, {10.0f, 18.0f, 30.0f}, {10.0f, 22.0f, 30.0f}},
    };
    for (const Case& c : cases) {
        Task* bullet = ShoukoBulletCreate(nullptr, &c.velocity, &gun);
        ASSERT_NE(bullet, nullptr);
        const TaskData1* d = bullet->data1;
        const KZS_VECTOR tail = {SlotAs<f32>(d->ang[0]), SlotAs<f32>(d->ang[1]), SlotAs<f32>(d->ang[2])};
        EXPECT_NEAR(d->pos.x, c.head.x, 1e-4f);
        EXPECT_NEAR(d->pos.y, c.head.y, 1e-4f);
        EXPECT_NEAR(d->pos.z, c.head.z, 1e-4f);
        EXPECT_NEAR(tail.x, c.tail.x, 1e-4f);
        EXPECT_NEAR(tail.y, c.tail.y, 1e-4f);
        EXPECT_NEAR(tail.z, c.tail.z, 1e-4f);
        EnemyShoukoBulletExecutor(bullet);
        const KZS_VECTOR moved = {SlotAs<f32>(d->ang[0]), SlotAs<f32>(d->ang[1]), SlotAs<f32>(d->ang[2])};
        EXPECT_NEAR(d->pos.y, c.head.y + c.velocity.y, 1e-4f);
        EXPECT_NEAR(moved.x, c.tail.x + c.velocity.x, 1e-4f);
        EXPECT_NEAR(moved.z, c.tail.z + c.velocity.z, 1e-4f);
        TaskRelease(bullet);
    }
}

TEST_F(EnemyWeapons, ThrownBombSpeedAndKindFourRings) {
    // Players at 50 and at 200 along z: 0.65 and the full 1.2.
    struct Case {
        f32 z, speed;
    };
    for (const Case c : {Case{50.0f, 0.65f}, Case{200.0f, 1.2f}}) {
        PlayerAt({0.0f, 0.0f, c.z});
        const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
        Task* b = EnemyBombCreate(nullptr, &at, 0, BOMB_THROW);
        ASSERT_NE(b, nullptr);
        const EnemyWork* w = EnemyWorkOf(b);
        EXPECT_NEAR(w->vel.z, c.speed, 1e-5f) << c.z;
        EXPECT_NEAR(w->vel.x, 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(w->vel.y, 2.0f);
        TaskRelease(b);
    }
    // Kind 4: below 0.95 a bomb of kind 0, else a ring 10 below (never a ring while held).
    const KZS_VECTOR at = {0.0f, 30.0f, 0.0f};
    const s32 ringTotal = RingTotal;
    {
        ScriptedRandom r({31130}); // 0.95 and a little
        Task* ring = EnemyBombCreate(nullptr, &at, 4, BOMB_DROP);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->exec, TobitiriExec);
        EXPECT_FLOAT_EQ(ring->data1->pos.y, 20.0f);
        EXPECT_EQ(RingTotal, ringTotal + 1);
        Task* held = EnemyBombCreate(nullptr, &at, 4, BOMB_HOLD);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->exec, EnemyBombExec);
        EXPECT_EQ(held->data1->index, 4);
        EXPECT_EQ(held->data1->action, BOMB_HELD);
    }
    {
        ScriptedRandom r({31129, 0, 0}); // just below 0.95
        Task* bomb = EnemyBombCreate(nullptr, &at, 4, BOMB_DROP);
        ASSERT_NE(bomb, nullptr);
        EXPECT_EQ(bomb->exec, EnemyBombExec);
        EXPECT_EQ(bomb->data1->index, 0);
    }
    RingTotal = ringTotal;
}

TEST_F(EnemyWeapons, DroppedBombLandsBurnsItsFuseAndBlasts) {
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f};
    Task* b = EnemyBombCreate(nullptr, &at, 0, BOMB_DROP);
    ASSERT_NE(b, nullptr);
    ASSERT_GE(Until(300, [b] { return b->data1->action == BOMB_FUSE; }), 0);
    EXPECT_NEAR(b->data1->pos.y, 3.0f, 1.0f);
    ASSERT_GE(Until(400, [b] { return b->data1->action == BOMB_BLAST; }), 0);
    EXPECT_EQ(CountExec(3, ExplosionExec), 1);
    EXPECT_EQ(CountExec(3, SparkBurstExec), 48);
    EXPECT_EQ(CountExec(3, EnemyDebrisExec), 16);
    ASSERT_GE(Until(60, [b] { return b->exec == TaskRelease; }), 0);
}

TEST_F(EnemyWeapons, ACarriedBurningBombThatStrikesAnEnemyGoesOffButAThrowersHeldBombDoesNot) {
    ColliInfo enemy{};
    enemy.kind = 3;
    auto strike = [&enemy](Task* b) {
        b->data1->status |= 0x8000 | 0x8;
        b->data1->colli->lastOther = &enemy;
    };
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f};
    Task* picked = EnemyBombCreate(nullptr, &at, 0, BOMB_DROP);
    ASSERT_NE(picked, nullptr);
    ASSERT_GE(Until(300, [picked] { return picked->data1->action == BOMB_FUSE; }), 0);
    strike(picked);
    Step();
    EXPECT_EQ(picked->data1->action, BOMB_BLAST);

    Task* held = EnemyBombCreate(nullptr, &at, 0, BOMB_HOLD);
    ASSERT_NE(held, nullptr);
    strike(held);
    Step(3);
    EXPECT_EQ(held->data1->action, BOMB_HELD);
}

TEST_F(EnemyWeapons, LaserChargesWithTheFirersBitAndFireSkipsTheCharge) {
    Task* firer = TaskSpawn(TASK_DATA1, 2, NullRoutine, "firer");
    const KZS_VECTOR muzzle = {0.0f, 20.0f, 0.0f}, along = {2.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    Task* charging = EnemyLaserCreate(firer, &muzzle, 40.0f, &along);
    Task* fired = EnemyLaserFire(firer, &muzzle, 40.0f, &still);
    ASSERT_NE(charging, nullptr);
    ASSERT_NE(fired, nullptr);
    EXPECT_EQ(fired->data1->action, LASER_GROWING);
    TaskRunChildren(firer);
    EXPECT_EQ(firer->data1->status & LASER_FIRER_CHARGING, LASER_FIRER_CHARGING);
    // Aiming reaches only the charging one.
    const KZS_VECTOR aimed = {0.0f, 0.0f, 3.0f};
    EnemyLaserAim(firer, nullptr, &aimed);
    EXPECT_FLOAT_EQ(EnemyWorkOf(charging)->vel.z, 3.0f);
    EXPECT_FLOAT_EQ(EnemyWorkOf(fired)->vel.z, 0.0f);
    // About 49 frames of charge, then it grows; the still one never leaves growing.
    for (int i = 0; i < 60 && charging->data1->action == LASER_CHARGING; i++) {
        firer->data1->status = 0;
        TaskRunChildren(firer);
    }
    EXPECT_EQ(charging->data1->action, LASER_GROWING);
    firer->data1->status = 0;
    for (int i = 0; i < 20; i++)
        TaskRunChildren(firer);
    EXPECT_EQ(charging->data1->action, LASER_FLYING);
    EXPECT_EQ(fired->data1->action, LASER_GROWING);
    EXPECT_EQ(firer->data1->status & LASER_FIRER_CHARGING, 0);
    TaskRelease(firer);
}

TEST_F(EnemyWeapons, The513thGlowOfAFrameIsNotQueued) {
    const KZS_VECTOR at = {0.0f, 5.0f, 0.0f};
    for (int i = 0; i < ENEMY_LIGHT_QUEUE_MAX; i++)
        ASSERT_EQ(EnemyLightQueueAdd(&at, 0xff000001u), 1) << i;
    EXPECT_EQ(EnemyLightQueueAdd(&at, 0xff000001u), 0);
    ASSERT_NE(EnemyLightBatchTask, nullptr);
    EnemyLightBatchDraw(EnemyLightBatchTask);
    EXPECT_EQ(EnemyLightCount, 0);
    EXPECT_EQ(EnemyLightQueueAdd(&at, 0xff000001u), 1);
    TaskRelease(EnemyLightBatchTask);
    EXPECT_EQ(EnemyLightBatchTask, nullptr);
}

// A glow the full queue cannot take draws itself: one sprite of the glow texture at its point,
// as wide as its batch square would be.
TEST_F(EnemyWeapons, AGlowTheQueueCannotTakeDrawsItselfAsASprite) {
    GpuFixture fx;
    ResourceFolder res; // the glow's picture, which the glow's creation loads
    EnemyArchivesWrite([&](const std::string& name, const std::string& bytes) { res.Put(name, bytes); });
    const KZS_VECTOR at = {0.0f, 5.0f, 0.0f};
    for (int i = 0; i < ENEMY_LIGHT_QUEUE_MAX; i++)
        ASSERT_EQ(EnemyLightQueueAdd(&at, 0xff000001u), 1) << i;
    Task* glow = EnemyLightCreate(nullptr, &at, 1);
    ASSERT_NE(glow, nullptr);
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -60.0f);
    const size_t first = fx.gpu.draws.size();
    EnemyLightDisp(glow);
    ASSERT_EQ(fx.gpu.draws.size(), first + 1);
    EXPECT_EQ(fx.gpu.draws[first].vertexCount, 4u);
    EXPECT_EQ(EnemyLightCount, ENEMY_LIGHT_QUEUE_MAX);
    TaskRelease(glow);
    TaskRelease(EnemyLightBatchTask);
    // The list's holder gives its slots back while the fixture's slot table still lives.
    if (EnemyLightTexHolder) TaskRelease(EnemyLightTexHolder);
}

// The glowing weapons draw without fog and give the fog back as they found it: on a pass drawn
// without fog what is drawn after them stays unfogged, with fog fogged.
TEST_F(EnemyWeapons, GlowingWeaponsGiveTheFogBackAsTheyFoundIt) {
    GpuFixture fx;
    const KZS_VECTOR at = {0.0f, 5.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < ENEMY_LIGHT_QUEUE_MAX; i++)
        ASSERT_EQ(EnemyLightQueueAdd(&at, 0xff000001u), 1) << i;
    Task* glow = EnemyLightCreate(nullptr, &at, 1); // the full queue: it draws itself
    Task* laser = EnemyLaserFire(nullptr, &at, 40.0f, &still);
    Task* jet = EnemyJetCreate(nullptr, &at, 1, &still); // a run of one
    // A bullet's one ghost (a run of one) and a bomb burning its fuse, in its red flash.
    Task* bullet = TaskSpawn(TASK_DATA1, 3, NullRoutine, "bullet");
    ASSERT_NE(bullet, nullptr);
    Task* ghost = TaskSpawnChild(TASK_DATA1, NullRoutine, bullet);
    Task* bomb = EnemyBombCreate(nullptr, &at, 0, BOMB_DROP);
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(laser, nullptr);
    ASSERT_NE(jet, nullptr);
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(bomb, nullptr);
    ASSERT_GE(Until(300, [bomb] { return bomb->data1->action == BOMB_FUSE; }), 0);
    ASSERT_NE(bomb->disp, nullptr);
    const std::pair<const char*, std::function<void()>> draws[] = {
        {"glow", [&] { EnemyLightDisp(glow); }},
        {"queued glows", [&] { EnemyLightBatchDraw(EnemyLightBatchTask); }},
        {"laser", [&] { EnemyLaserDisp(laser); }},
        {"jet", [&] { EnemyJetDisp(jet); }},
        {"bullet ghosts", [&] { EnemyBulletGhostDisp(ghost); }},
        {"fuse flash", [&] {
             bomb->data1->timer = 0;
             bomb->disp(bomb);
         }},
    };
    const u8 before = KzFogEnable;
    for (const auto& [what, draw] : draws) {
        for (u8 fog : {0, 1}) {
            SCOPED_TRACE(std::string(what) + (fog ? " fogged" : " unfogged"));
            KzFogEnable = fog;
            kzUpdateFog();
            kzInitMatrixStack();
            kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -60.0f);
            draw();
            EXPECT_EQ(KzFogEnable, fog);
        }
    }
    KzFogEnable = before;
    kzUpdateFog();
    TaskRelease(glow);
    TaskRelease(laser);
    TaskRelease(jet);
    TaskRelease(bullet);
    TaskRelease(bomb);
    TaskRelease(EnemyLightBatchTask);
}

// Each queued glow is a square of the glow texture (the pixel program reads stage 0) facing the
// camera at its point: the world registers carry the point's place under the camera.
TEST_F(EnemyWeapons, EachQueuedGlowIsATexturedSquareAtItsPoint) {
    GpuFixture fx;
    EnemyListsLoaded lists{{&EnemyLightTexList}};
    const KZS_VECTOR points[2] = {{0.0f, 5.0f, 0.0f}, {10.0f, -5.0f, 20.0f}};
    for (const KZS_VECTOR& p : points)
        ASSERT_EQ(EnemyLightQueueAdd(&p, 0x80000001u), 1);
    ASSERT_NE(EnemyLightBatchTask, nullptr);
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -60.0f);
    const size_t first = fx.gpu.draws.size();
    EnemyLightBatchDraw(EnemyLightBatchTask);
    ASSERT_EQ(fx.gpu.draws.size(), first + 2);
    for (size_t k = 0; k < 2; k++) {
        EXPECT_EQ(fx.gpu.draws[first + k].vertexCount, 4u);
        EXPECT_FLOAT_EQ(fx.gpu.draws[first + k].layerCodes[0], 0.0f) << k;
        const float* w = fx.gpu.extras[first + k].world;
        EXPECT_NEAR(w[3], points[k].x, 1e-4f) << k;
        EXPECT_NEAR(w[7], points[k].y, 1e-4f) << k;
        EXPECT_NEAR(w[11], points[k].z - 60.0f, 1e-4f) << k;
    }
    TaskRelease(EnemyLightBatchTask);
}

// A queued glow faces the camera of the screen being drawn: in the second screen's pass of
// split-screen play that screen's view, not the first screen's (whose angles the camera task's
// record carries).
TEST_F(EnemyWeapons, QueuedGlowsFaceTheCameraOfTheScreenDrawn) {
    GpuFixture fx;
    EnemyListsLoaded lists{{&EnemyLightTexList}};
    CameraView straight{}, turned{};
    turned.ang[1] = 16384; // a quarter turn round
    TaskData1 camera{};     // the camera task's record: screen 0's angles
    CameraView* const savedViews[2] = {CameraViewPtr[0], CameraViewPtr[1]};
    TaskData1* const savedData = CameraData1;
    const s32 savedScreen = CameraCurScreen;
    CameraData1 = &camera;
    // The rotation part of the world matrix of a glow drawn in screen s's pass.
    auto glow = [&](s32 s, CameraView* v0, CameraView* v1) {
        CameraViewPtr[0] = v0;
        CameraViewPtr[1] = v1;
        camera.ang[0] = v0->ang[0], camera.ang[1] = v0->ang[1], camera.ang[2] = v0->ang[2];
        CameraCurScreen = s;
        const KZS_VECTOR at = {0.0f, 5.0f, 0.0f};
        std::vector<float> out;
        EXPECT_EQ(EnemyLightQueueAdd(&at, 0x80000001u), 1);
        kzInitMatrixStack();
        const size_t first = fx.gpu.draws.size();
        EnemyLightBatchDraw(EnemyLightBatchTask);
        EXPECT_EQ(fx.gpu.draws.size(), first + 1);
        if (fx.gpu.draws.size() > first) {
            const float* w = fx.gpu.extras[first].world;
            out = {w[0], w[1], w[2], w[4], w[5], w[6], w[8], w[9], w[10]};
        }
        return out;
    };
    const std::vector<float> facingStraight = glow(0, &straight, &turned);
    const std::vector<float> facingTurned = glow(0, &turned, &straight);
    ASSERT_FALSE(facingStraight.empty());
    EXPECT_NE(facingStraight, facingTurned); // the view turns the glow
    const struct {
        s32 screen;
        const std::vector<float>& facing;
    } cases[] = {{0, facingStraight}, {1, facingTurned}};
    for (const auto& c : cases)
        EXPECT_EQ(glow(c.screen, &straight, &turned), c.facing) << "screen " << c.screen;
    CameraViewPtr[0] = savedViews[0];
    CameraViewPtr[1] = savedViews[1];
    CameraData1 = savedData;
    CameraCurScreen = savedScreen;
    TaskRelease(EnemyLightBatchTask);
}

TEST_F(EnemyWeapons, BreakApartThrowsPartsAndDebrisByPlayerCount) {
    TaskData1 d{};
    d.pos = {0.0f, 20.0f, 0.0f};
    KZS_CHUNK_MODEL part{};
    KZS_CHUNK_MODEL* const parts[3] = {&part, &part, nullptr};
    for (const u8 two : {0, 1}) {
        TwoPlayerMode = two;
        EnemyBreakApart(&d, parts, nullptr);
        EXPECT_EQ(CountExec(3, EnemyPieceExec), 2);
        EXPECT_EQ(CountExec(3, EnemyDebrisExec), two ? 16 : 64);
        TaskReleaseAll();
    }
    // Parts thrown during a time stop keep flying through it; others wait.
    TwoPlayerMode = 1;
    EnemyBreakApart(&d, parts, nullptr);
    TimeStopMask = 1;
    EnemyBreakApart(&d, parts, nullptr);
    std::vector<Task*> pieces;
    for (Task* t : TaskRingLive(TaskLevelHeads[3]))
        if (t->exec == EnemyPieceExec) pieces.push_back(t);
    ASSERT_EQ(pieces.size(), 4u);
    Step(5);
    EXPECT_EQ(reinterpret_cast<const EnemyPiece*>(pieces[0]->work16)->age, 0);
    EXPECT_EQ(reinterpret_cast<const EnemyPiece*>(pieces[3]->work16)->age, 5);
}

TEST_F(EnemyWeapons, RobotHelpersKeepToTheHeadingAndLevel) {
    TaskData1 d{};
    d.pos = {10.0f, 0.0f, 0.0f};
    d.ang[0] = 0x2000; // tilted: ignored
    d.ang[1] = 0x4000;
    KZS_VECTOR p = {5.0f, 1.0f, 0.0f};
    EnemyLocalToWorld(&d, &p);
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
    EXPECT_NEAR(p.z, -5.0f, 1e-4f);
    // A player far above and to the side: the shot is held to 6144 up and 2048 aside.
    d.ang[1] = 0;
    PlayerAt({10.0f, 500.0f, -300.0f});
    KZS_VECTOR v = {1.0f, 0.0f, 0.0f};
    EnemyAimAtPlayer(&d.pos, &d, &v);
    EXPECT_NEAR(std::asin(v.y), 6144.0f / 10430.38f, 1e-3f);
    EXPECT_NEAR(std::atan2(-v.z, v.x), 2048.0f / 10430.38f, 1e-3f);
    // A player within the distance floor of the muzzle counts as on it: level, along the heading.
    d.ang[1] = 1000;
    PlayerAt({10.1f, 0.1f, 0.0f});
    v = {1.0f, 0.0f, 0.0f};
    EnemyAimAtPlayer(&d.pos, &d, &v);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(-v.z, v.x), 1000.0f / 10430.38f, 1e-3f);
    // A leash below 10 keeps the robot at home height and in place.
    EnemyWork w{};
    w.home = {0.0f, 30.0f, 0.0f};
    w.leash = -5.0f;
    w.vel.x = 0.4f;
    d.pos = {3.0f, 10.0f, 4.0f};
    EnemyHoverMove(&w, &d);
    EXPECT_EQ(d.pos.x, 3.0f);
    EXPECT_EQ(d.pos.y, 30.0f);
    EXPECT_EQ(d.pos.z, 4.0f);
}

// A robot whose leash came out negative (its second SET number below -70) roams within the
// leash's size: it is neither put through home every frame nor always heading home.
TEST_F(EnemyWeapons, ARobotWithANegativeLeashRoamsWithinItsSize) {
    TaskData1 d{};
    EnemyWork w{};
    w.home = {0.0f, 30.0f, 0.0f};
    w.leash = -40.0f;
    w.vel.x = 0.4f;
    d.pos = {10.0f, 30.0f, 0.0f};
    for (s32 frame = 0; frame < 2; frame++) {
        EnemyReturnHomeCheck(&d, &w);
        EnemyHoverMove(&w, &d);
        EXPECT_EQ(d.status & NAMIE_RETURNING, 0) << frame;
        EXPECT_NEAR(d.pos.x, 10.4f + 0.4f * (f32)frame, 1e-4f) << frame;
        EXPECT_NEAR(d.pos.z, 0.0f, 1e-4f) << frame;
    }
    // Beyond the leash's size: back on its sphere, on its own side of home, and heading home.
    d.pos = {60.0f, 30.0f, 0.0f};
    EnemyReturnHomeCheck(&d, &w);
    EnemyHoverMove(&w, &d);
    EXPECT_NE(d.status & NAMIE_RETURNING, 0);
    EXPECT_NEAR(d.pos.x, 40.0f, 1e-4f);
}

TEST_F(EnemyWeapons, CapsuleCatchesAPlayersShotAfterFiveFramesAndBurstsWhenItIsFree) {
    PlayerWork pw{};
    pw.baseChar = PLBASE_FOX_WALKER;
    PlayerWorkTbl[0] = &pw;
    // A shot of player 0 (a parentless object of kind 5) keeps touching the capsule.
    Task* shot = TaskSpawn(TASK_DATA1, 3, NullRoutine, "shot");
    shot->data1->kind = 5;
    ColliShape s{};
    s.form = COLLI_FORM_SPHERE;
    s.a = 2.0f;
    ASSERT_EQ(ColliAttach(shot, &s, 1, 0), 1);
    Task* firer = TaskSpawn(TASK_DATA1, 2, NullRoutine, "firer");
    const KZS_VECTOR at = {0.0f, 20.0f, 0.0f}, v = {0.0f, 0.0f, 0.5f};
    EnemyCaptureBulletCreate(firer, &at, &v);
    Task* c = firer->child;
    ASSERT_NE(c, nullptr);
    TaskData1* d = c->data1;
    auto touch = [&] {
        d->colli->flags |= COLLI_HIT;
        d->colli->lastOther = shot->data1->colli;
        TaskRunChildren(firer);
    };
    for (int i = 0; i < 6; i++)
        touch();
    EXPECT_EQ(d->action, CAPT_FLYING); // flies through for its first frames
    EXPECT_FLOAT_EQ(d->pos.z, 3.0f);
    touch();
    EXPECT_EQ(d->action, CAPT_HOLDING);
    EXPECT_EQ(d->index, 0);
    EXPECT_EQ(firer->data1->status & CAPT_FIRER_CAUGHT, CAPT_FIRER_CAUGHT);
    EXPECT_EQ(player1.status & PLST_REQUEST, PLST_REQUEST);
    EXPECT_EQ(player1.index, CAPT_REQUEST);
    EXPECT_FLOAT_EQ(d->scale.x, 3.0f); // a walker's bubble
    // Held, the bubble follows the player even through a time stop.
    player1.action = CAPT_PLAYER_ACTION;
    player1.pos = {5.0f, 12.0f, 7.0f};
    TimeStopMask = 1;
    TaskRunChildren(firer);
    TimeStopMask = 0;
    EXPECT_EQ(d->pos.x, 5.0f);
    EXPECT_EQ(d->pos.z, 7.0f);
    // Free again: eight fragments, the capsule gone.
    player1.action = 0;
    TaskRunChildren(firer);
    EXPECT_EQ(TaskCountByName("EnemyCapturingBulletPiecesExecutor"), 8);
    EXPECT_EQ(c->exec, TaskRelease);
    Step(40);
    EXPECT_EQ(CountExec(3, CapturePieceExec), 0);
    PlayerWorkTbl[0] = nullptr;
}

} // namespace
