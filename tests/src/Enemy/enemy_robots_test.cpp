// The twin-gun robot E 1000 and the orb robot E AKAHIGE through the program's own path: the
// synthetic stage 12 with robots placed from its SET file under the plain stage world's object
// list, and the test character entering their zones and spinning into them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Akahige/e_akahige.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

class RobotScenario : public ObjectStage {
  protected:
    void TearDown() override {
        EnemyHitHook = nullptr;
        ObjectStage::TearDown();
    }
    static void Guard() { PlayerData1Tbl[0]->timer = 100; }
    static int Bullets(Task* t) { return t && t->child ? TaskRingCountByExec(t->child, EnemyBulletExec) : 0; }
};

TEST(E1000Rotor, TheUvRewriteStaysInsideTheStripAndScrollsV) {
    std::vector<u16> strip(E1000_ROTOR_STRIP_WORDS + 4, 0xabcd);
    E1000RotorUvWrite(strip.data(), E1000_ROTOR_STRIP_WORDS, -0x22);
    for (int w = 0; w < 12; w++)
        EXPECT_EQ(strip[w], 0xabcd) << w; // the head is untouched
    EXPECT_EQ(strip[12], 0xabcd);         // so are the vertex indices
    EXPECT_EQ(strip[13], 0x1b1);
    EXPECT_EQ(strip[14], (u16)(0xca - 0x22));
    EXPECT_EQ(strip[12 + 9 * 3 + 1], 0);
    EXPECT_EQ(strip[12 + 9 * 3 + 2], (u16)-0x22);
    for (size_t w = E1000_ROTOR_STRIP_WORDS; w < strip.size(); w++)
        EXPECT_EQ(strip[w], 0xabcd) << w;
    // Too short a strip is left alone.
    std::vector<u16> shortStrip(E1000_ROTOR_STRIP_WORDS - 1, 0x1111);
    E1000RotorUvWrite(shortStrip.data(), shortStrip.size(), 0);
    for (u16 v : shortStrip)
        EXPECT_EQ(v, 0x1111);
}

TEST_F(RobotScenario, TheTurretFiresItsFirstVolleySixtyOneFramesAfterAPlayerEntersItsZone) {
    const u16 type = StageFixtureObjectType("E 1000");
    ASSERT_NE(type, 0xFFFF);
    // A: turret, two shots a volley, interval 90, bullet speed 2, zone 0 + 60. B: no shots.
    Start({{type, {2, 0x00ff, 90}, {100.0f, kObjectGround, 0.0f}, {0.0f, 2.0f, 0.0f}},
           {type, {0, 0x00ff, 30}, {100.0f, kObjectGround, 100.0f}, {0.0f, 2.0f, 0.0f}}});
    Task* a = Placed(0);
    Task* b = Placed(1);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->exec, E1000Exec);
    EnemyWork* w = EnemyWorkOf(a);
    EXPECT_EQ(a->data1->action, E1000_ASLEEP);
    EXPECT_EQ(w->short72, 90);
    EXPECT_EQ(EnemyWorkOf(b)->short72, 60); // 30 is taken as 60
    EXPECT_EQ(w->nearRangeSq, 3600.0f);
    EXPECT_EQ(a->data1->scale.y, 1.0f);
    for (int i = 0; i < 20; i++)
        Frame();
    EXPECT_EQ(a->data1->action, E1000_ASLEEP);
    // The character steps into A's zone: it wakes at once, and the shoot motion starts on the
    // 61st frame after; both guns fire as that motion passes its firing frame.
    Put(0, {50.0f, kObjectGround, 0.0f});
    Guard();
    Frame();
    ASSERT_EQ(a->data1->action, E1000_AWAKE);
    EXPECT_EQ(a->data1->timer, 30);
    int shootAt = -1, firstShot = -1;
    for (int f = 1; f <= 120 && firstShot < 0; f++) {
        Guard();
        Frame();
        if (shootAt < 0 && w->motion.cur == E1000_MOT_SHOOT) shootAt = f;
        if (Bullets(a) > 0) firstShot = f;
    }
    EXPECT_EQ(shootAt, 61);
    ASSERT_GT(firstShot, 61);
    EXPECT_LE(firstShot, 72);
    EXPECT_EQ(Bullets(a), 2); // one from each gun
    // B (111 away) sleeps on and never fires.
    for (int f = 0; f < 200; f++) {
        Guard();
        Frame();
    }
    EXPECT_EQ(Bullets(b), 0);
    // A blast destroys the turret: 200, and it never comes back.
    const s32 before = Score;
    EnemyHitHook = [](const KZS_VECTOR* p) -> s32 { return p->z < 50.0f && p->x > 90.0f; };
    Frame();
    EnemyHitHook = nullptr;
    EXPECT_EQ(Score - before, 200);
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
}

TEST_F(RobotScenario, ATurretWithoutShotsWakesButNeverFiresNorRests) {
    const u16 type = StageFixtureObjectType("E 1000");
    Start({{type, {0, 0x00ff, 60}, {100.0f, kObjectGround, 0.0f}, {0.0f, 2.0f, 0.0f}}});
    Task* t = Placed(0);
    ASSERT_NE(t, nullptr);
    Put(0, {60.0f, kObjectGround, 0.0f});
    Frame();
    ASSERT_EQ(t->data1->action, E1000_AWAKE);
    for (int i = 0; i < 150; i++) {
        Guard();
        Frame();
    }
    Put(0, {-100.0f, kObjectGround, 0.0f});
    for (int i = 0; i < 60; i++)
        Frame();
    EXPECT_EQ(t->data1->action, E1000_AWAKE);
    EXPECT_EQ(Bullets(t), 0);
}

TEST_F(RobotScenario, TheHoverRobotKeepsItsSpeedAndItsZoneFiresWhileAPlayerIsInItAndFallsToASpin) {
    const u16 type = StageFixtureObjectType("E 1000");
    // Hovering variant, one shot a volley, interval 60, zone 40 + 60, 150 from the character.
    const KZS_VECTOR home = {0.0f, kObjectGround + 15.0f, 150.0f};
    Start({{type, {1, 0x00ff, 60}, {home.x, home.y, home.z}, {1.0f, 2.0f, 40.0f}}});
    Task* r = Placed(0);
    ASSERT_NE(r, nullptr);
    EnemyWork* w = EnemyWorkOf(r);
    EXPECT_EQ(r->data1->action, E1000_PATROL);
    EXPECT_EQ(w->floorOffset, -6.4f);
    // Each frame it moves 0.5 to 1.0 forward (the landing friction may leave less in its
    // speed field, which the next flight step raises again); the leash keeps it within 100.
    f32 far = 0.0f;
    for (int i = 0; i < 300; i++) {
        const KZS_VECTOR before = r->data1->pos;
        Frame();
        ASSERT_EQ(r->data1->action, E1000_PATROL) << i;
        const KZS_VECTOR& p = r->data1->pos;
        const f32 step = std::hypot(p.x - before.x, p.z - before.z);
        const f32 dx = p.x - home.x, dy = p.y - home.y, dz = p.z - home.z;
        const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_LE(step, 1.0f + 1e-4f) << i;
        if (dist < 95.0f) {
            EXPECT_GE(step, 0.5f - 1e-4f) << i;
        }
        far = std::fmax(far, dist);
    }
    EXPECT_LE(far, 100.01f);
    EXPECT_GT(far, 10.0f); // it does move
    // In its zone it turns to fire; out of it, back to the patrol.
    Put(0, {home.x, kObjectGround, home.z - 50.0f});
    ASSERT_GE(Until(5, [&] { return r->data1->action == E1000_FIRING; }), 0);
    int shots = 0;
    for (int i = 0; i < 150; i++) {
        Guard();
        Put(0, {home.x, kObjectGround, home.z - 50.0f});
        Frame();
        shots = std::max(shots, Bullets(r));
    }
    EXPECT_GE(shots, 1);
    // A spin into it: 400.
    const KZS_VECTOR at = r->data1->pos;
    Put(0, {at.x - 8.0f, kObjectGround, at.z});
    Frame();
    const s32 before = Score;
    TestCharacterSpin(0);
    ASSERT_GE(Until(60, [&] { return r->data1->action >= E1000_DESTROYED; }), 0);
    EXPECT_EQ(Score - before, 400);
}

TEST_F(RobotScenario, TheOrbRobotComesBackWithItsOrbsAfterACullAndHasOnlyTypesZeroAndOne) {
    const u16 type = StageFixtureObjectType("E AKAHIGE");
    ASSERT_NE(type, 0xFFFF);
    // A: type 0, range 40 + 60, 60 ahead of the character. B: parameter 1 = 2 gives type 0.
    // C: type 1 (six orbs), far to the side.
    Start({{type, {0, 0x00ff, 0}, {60.0f, kObjectGround + 40.0f, 0.0f}, {0.0f, 0.0f, 40.0f}},
           {type, {0, 0x00ff, 0}, {-200.0f, kObjectGround + 40.0f, 300.0f}, {2.0f, 0.0f, 0.0f}},
           {type, {0, 0x00ff, 0}, {200.0f, kObjectGround + 40.0f, 300.0f}, {1.0f, 0.0f, 0.0f}}});
    Task* a = Placed(0);
    Task* b = Placed(1);
    Task* c = Placed(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(a->exec, AkahigeExec);
    EXPECT_EQ(NamieKindOf(a), &AkahigeKind);
    EXPECT_EQ(b->data1->index, 0);
    EXPECT_EQ(TaskRingCountByExec(b->child, AkahigePodExec), 3);
    EXPECT_EQ(c->data1->index, 1);
    EXPECT_EQ(TaskRingCountByExec(c->child, AkahigePodExec), 6);
    EXPECT_EQ(TaskRingCountByExec(a->child, AkahigePodExec), 3);
    EXPECT_EQ(a->child->disp, AkahigePodDisplay);
    EXPECT_EQ(a->child->dest, EnemyTaskDestructor);
    // The character ahead: the orbs are let go.
    ASSERT_GE(Until(200,
                    [&] {
                        Guard();
                        return a->data1->action == NAMIE_ATTACK;
                    }),
              0);
    EXPECT_EQ(SetStatusTbl[0].flags & NAMIE_SET_RELEASED, NAMIE_SET_RELEASED);
    // Culled and made again, it carries three fresh orbs and lets them go again.
    Task* old = a;
    TaskRelease(a);
    ASSERT_GE(Until(10,
                    [&] {
                        const SetStatus& st = SetStatusTbl[0];
                        return st.task && st.task != old && (st.flags & SET_STATUS_ALIVE);
                    }),
              0);
    a = SetStatusTbl[0].task;
    Frame();
    EXPECT_EQ(SetStatusTbl[0].flags & NAMIE_SET_RELEASED, 0);
    ASSERT_NE(a->child, nullptr);
    int attached = 0;
    for (Task* orb : TaskRingLive(a->child))
        attached += orb->exec == AkahigePodExec && orb->data1->action == ORB_ATTACHED;
    EXPECT_EQ(attached, 3);
    ASSERT_GE(Until(200,
                    [&] {
                        Guard();
                        return a->data1->action == NAMIE_ATTACK;
                    }),
              0);
    // A blast at C (type 1): 200 points.
    const s32 before = Score;
    EnemyHitHook = [](const KZS_VECTOR* p) -> s32 { return p->x > 150.0f && p->z > 250.0f; };
    Frame();
    EnemyHitHook = nullptr;
    EXPECT_EQ(Score - before, 200);
    EXPECT_EQ(c->data1->action, NAMIE_DESTROYED);
}

// A homing orb turns its nose toward the player's centre by at most 1024 a frame and its heading
// by at most 256; right on the centre it keeps its heading and its nose comes back level.
TEST(OrbHoming, ThePitchTurnsTowardThePlayerAndTowardLevelRightOnIt) {
    TaskData1* saved[PLAYER_MAX];
    std::copy(PlayerData1Tbl, PlayerData1Tbl + PLAYER_MAX, saved);
    std::fill(PlayerData1Tbl, PlayerData1Tbl + PLAYER_MAX, nullptr);
    TaskData1 player = {};
    player.pos = {100.0f, 20.0f, -40.0f};
    PlayerData1Tbl[0] = &player;
    const struct {
        const char* what;
        KZS_VECTOR offset; // of the orb from the player
        KZS_ANGLE pitch, yaw, wantPitch, wantYaw;
    } cases[] = {
        {"on the player, nose up", {0.0f, 0.0f, 0.0f}, 3000, 0x2000, 3000 - 1024, 0x2000},
        {"on the player, nearly level", {0.0f, 0.0f, 0.0f}, -500, -0x3000, 0, -0x3000},
        {"straight below", {0.0f, -50.0f, 0.0f}, 0, 0, 1024, 0},
        {"behind, to the right", {-50.0f, 0.0f, 0.0f}, 0, 0x4000, 0, 0x4000 - 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaskData1 orb = {};
        orb.pos = {player.pos.x + c.offset.x, player.pos.y + c.offset.y, player.pos.z + c.offset.z};
        orb.ang[0] = c.pitch;
        orb.ang[1] = c.yaw;
        EnemyWork w = {};
        EnemyHomingSteer(&orb, &w);
        EXPECT_EQ(orb.ang[0], c.wantPitch);
        EXPECT_EQ(orb.ang[1], c.wantYaw);
        EXPECT_NEAR(std::sqrt(w.vel.x * w.vel.x + w.vel.y * w.vel.y + w.vel.z * w.vel.z), 2.4f, 1e-4f);
    }
    std::copy(saved, saved + PLAYER_MAX, PlayerData1Tbl);
}

TEST_F(RobotScenario, PodsChainTheirBlastsBlowSmallWhenNotHitThroughTheirOwnBitAndGoWithTheRobot) {
    const u16 type = StageFixtureObjectType("E AKAHIGE");
    ASSERT_NE(type, 0xFFFF);
    Start({{type, {0, 0x00ff, 0}, {60.0f, kObjectGround + 40.0f, 0.0f}, {1.0f, 0.0f, 40.0f}}});
    Task* r = Placed(0);
    ASSERT_NE(r, nullptr);
    ASSERT_GE(Until(200,
                    [&] {
                        Guard();
                        return r->data1->action == NAMIE_ATTACK;
                    }),
              0);
    std::vector<Task*> pods;
    for (Task* t : TaskRingLive(r->child))
        if (t->exec == AkahigePodExec) pods.push_back(t);
    ASSERT_EQ(pods.size(), 6u);
    Frame();
    for (Task* p : pods)
        ASSERT_EQ(p->data1->action, ORB_FALLING);
    // Two homing pods side by side run out of time in the same frame: the first blows in full
    // (in the air: kind 1), the second, 10 away, only chains off it (kind 9).
    const KZS_VECTOR at = {r->data1->pos.x, r->data1->pos.y + 30.0f, r->data1->pos.z};
    for (int i = 0; i < 2; i++) {
        pods[i]->data1->action = ORB_HOMING;
        pods[i]->data1->timer = 301;
        pods[i]->data1->pos = {at.x + 10.0f * (f32)i, at.y, at.z};
        EnemyWorkOf(pods[i])->vel = {0.0f, 0.0f, 0.0f};
    }
    // A third, far off, is caught in a blast that did not come through its own hit bit: small.
    pods[2]->data1->pos = {r->data1->pos.x, r->data1->pos.y, r->data1->pos.z + 300.0f};
    EnemyHitHook = [](const KZS_VECTOR* p) -> s32 { return p->z > 250.0f; };
    Guard();
    Frame();
    EnemyHitHook = nullptr;
    EXPECT_EQ(pods[0]->data1->action, ORB_BIG_BLAST);
    EXPECT_EQ(pods[0]->data1->index, 1);
    EXPECT_EQ(pods[1]->data1->action, ORB_BIG_BLAST);
    EXPECT_EQ(pods[1]->data1->index, 9);
    EXPECT_EQ(pods[2]->data1->action, ORB_SMALL_BLAST);
    EXPECT_EQ(pods[2]->data1->index, 5);
    EXPECT_EQ(pods[0]->disp, nullptr);
    EXPECT_EQ(pods[3]->data1->action, ORB_FALLING);
    // The robot is done for: every pod goes with it, whatever its state.
    r->data1->status |= NAMIE_DEAD;
    Guard();
    Frame();
    Frame();
    EXPECT_EQ(TaskRingCountByExec(r->child, AkahigePodExec), 0);
}

// On stage 27 the pods are drawn without fog, still sitting on the robot as well as flying off it
// (the program without fog), and the fog comes back after them; elsewhere they draw in the fog.
TEST_F(RobotScenario, OnStage27ThePodsDrawWithoutFogEvenOnTheRobot) {
    const u16 type = StageFixtureObjectType("E AKAHIGE");
    ASSERT_NE(type, 0xFFFF);
    Start({{type, {0, 0x00ff, 0}, {200.0f, kObjectGround + 40.0f, 300.0f}, {0.0f, 0.0f, 0.0f}}});
    Task* r = Placed(0);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->child, nullptr);
    Task* pod = r->child;
    ASSERT_EQ(pod->exec, AkahigePodExec);
    ASSERT_EQ(pod->data1->action, ORB_ATTACHED);
    pod->data1->pos = {0.0f, 0.0f, -30.0f};
    GpuFixture harness;
    const s16 stage = StageNumber;
    const s32 mode = KzFogMode;
    KzFogMode = 1;
    auto program = [&](s16 stageNo, u8 fog) {
        StageNumber = stageNo;
        KzFogEnable = fog;
        kzUpdateFog();
        kzInitMatrixStack();
        *kzMatrixStack.current = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}}; // the eye at the origin
        harness.gpu.draws.clear();
        AkahigePodDisplay(pod);
        EXPECT_EQ(KzFogEnable, fog);
        EXPECT_FALSE(harness.gpu.draws.empty());
        return harness.gpu.draws.empty()
                   ? std::make_pair(0u, 0u)
                   : std::make_pair(harness.gpu.draws[0].vertexShader, harness.gpu.draws[0].pixelShader);
    };
    const auto withoutFog = program(12, 0);
    const auto inFog = program(12, 1);
    EXPECT_NE(inFog, withoutFog);
    EXPECT_EQ(program(27, 1), withoutFog);
    StageNumber = stage;
    KzFogMode = mode;
    KzFogEnable = 0;
    kzUpdateFog();
}


// A grabbed enemy's ball goes (it lands at its holder's feet) while the player holds it: the
// player is left naming no freed task as its held, grabbing, contact, carrying, hit or looked-at
// object.
TEST_F(RobotScenario, ABallOrObjectThatGoesIsNamedByNoPlayer) {
    Start({});
    Frame();
    const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
    Task* ball = EnemyBallCreate(0, nullptr, nullptr, &one, nullptr);
    ASSERT_NE(ball, nullptr);
    PlayerWork* pw = PlayerWorkTbl[0];
    EXPECT_EQ(pw->held, ball);
    ASSERT_GE(Until(10, [] { return TaskRingCountByExec(TaskLevelHeads[2], EnemyBallExec) == 0; }), 0);
    Frame(); // retired, then released
    EXPECT_TRUE(TaskRingLive(TaskLevelHeads[2], "EnemyBallExec").empty());
    EXPECT_EQ(pw->held, nullptr);
    Task* PlayerWork::*const fields[] = {&PlayerWork::held,    &PlayerWork::grabber,   &PlayerWork::contact,
                                         &PlayerWork::carrier, &PlayerWork::hitObject, &PlayerWork::lookTask};
    for (Task* PlayerWork::*f : fields) {
        Task* t = TaskNewLinked(3, NullRoutine, "named");
        ASSERT_NE(t, nullptr);
        pw->*f = t;
        TaskRelease(t);
        EXPECT_EQ(pw->*f, nullptr);
    }
    // The object last turned toward (cleared at every frame start) is forgotten too.
    Task* t = TaskNewLinked(3, NullRoutine, "turned toward");
    ASSERT_NE(t, nullptr);
    pw->touched = t;
    TaskRelease(t);
    EXPECT_EQ(pw->touched, nullptr);
}

// The fire intervals and attack periods the SET data gives in a 16-bit rotation word (or a
// whole parameter), read by each kind's own exec: a word of 0x8000 or more is the longest wait
// the s16 timer can pass, not a negative one that fires at every chance.
TEST_F(RobotScenario, AFireIntervalPastTheSignedWordWaitsTheLongestInsteadOfFiringAtOnce) {
    struct Row {
        const char* name;
        s16 rot[3];
        f32 param[3];
        s16 interval;
    };
    const s16 kLong = (s16)0x9000; // 36864 frames
    const Row rows[] = {
        {"E NAMIE", {0, 0, kLong}, {3.0f, 1.0f, 0.0f}, 0x7FFE},  // laser robot
        {"E NAMIE", {0, 0, 0x1234}, {3.0f, 1.0f, 0.0f}, 0x1234}, // a word that fits is kept
        {"E KYOKO", {3, 0, kLong}, {0.0f, 1.0f, 0.0f}, 0x7FFE},  // charging laser
        {"E AI", {0, 0, kLong}, {2.0f, 1.0f, 0.0f}, 0x7FFE},     // laser type: no minimum
        {"E AI", {0, 0, kLong}, {0.0f, 1.0f, 0.0f}, 0x7FFE},     // bullets: at least 60
        {"E AI", {0, 0, 30}, {0.0f, 1.0f, 0.0f}, 60},
        {"E SARU", {0, 0, kLong}, {0.0f, 0.0f, 0.0f}, 0x7FFE},
        {"E 1000", {2, 0x00ff, kLong}, {0.0f, 2.0f, 0.0f}, 0x7FFE},
        {"E BEETON", {2, 0, kLong}, {0.0f, 0.0f, 0.0f}, 0x7FFE},
        {"E VENDRA", {0, 0, kLong}, {0.0f, 0.0f, 0.0f}, 0x7FFE}, // attack period
        {"E EMI", {0, 0, 0}, {3.0f, 40000.0f, 0.0f}, 0x7FFE},    // mortar, a truncated parameter
        {"E EMI", {0, 0, 0}, {3.0f, -5.0f, 0.0f}, -5},           // a negative one is kept
        {"E KUMI", {0, 0, 0}, {2.0f, 40000.0f, 0.0f}, 0x7FFE},   // discharge period
        {"E KUMI", {0, 0, 0}, {7.0f, 40000.0f, 0.0f}, 0x7FFE},   // bomb period
    };
    std::vector<StageFixtureSetObject> objects;
    for (const Row& r : rows) {
        const u16 type = StageFixtureObjectType(r.name);
        ASSERT_NE(type, 0xFFFF) << r.name;
        const f32 x = -195.0f + 30.0f * (f32)objects.size();
        objects.push_back({type, {r.rot[0], r.rot[1], r.rot[2]}, {x, kObjectGround + 15.0f, 300.0f},
                           {r.param[0], r.param[1], r.param[2]}});
    }
    Start(objects);
    Frame();
    for (size_t i = 0; i < objects.size(); i++) {
        SCOPED_TRACE(rows[i].name);
        Task* t = Placed((s32)i);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(EnemyWorkOf(t), nullptr);
        EXPECT_EQ(EnemyWorkOf(t)->short72, rows[i].interval) << rows[i].rot[2];
    }
}

// A robot whose third parameter (its reach, and its zone offset) is damaged, no number or
// infinite, reads it as 0: the smallest reach and no zone offset; the walking E AI walks on. The
// other kinds that take their reach from it (without a zone offset) read it the same way.
TEST_F(RobotScenario, ARobotWithADamagedReachTakesTheSmallestOne) {
    struct Row {
        const char* name;
        f32 param1;
        f32 reach;
    };
    const Row rows[] = {{"E AI", 1.0f, 60.0f},   {"E EMI", 0.0f, 80.0f},  {"E NAMIE", 3.0f, 60.0f},
                        {"E VENDRA", 0.0f, 60.0f}, {"E KYOKO", 0.0f, 80.0f}, {"E GOLD", 0.0f, 60.0f},
                        {"E 1000", 0.0f, 60.0f},  {"E KUMI", 0.0f, 60.0f}, {"E UNI", 0.0f, 80.0f},
                        {"E SARU", 0.0f, 80.0f}};
    const f32 damaged[] = {std::nanf(""), INFINITY, -INFINITY};
    std::vector<StageFixtureSetObject> objects;
    for (const Row& r : rows) {
        const u16 type = StageFixtureObjectType(r.name);
        ASSERT_NE(type, 0xFFFF) << r.name;
        for (const f32 p3 : damaged) {
            // Ten to a row, all within the plain cull distance of the player at the origin.
            const f32 x = -180.0f + 40.0f * (f32)(objects.size() % 10);
            const f32 z = 240.0f + 40.0f * (f32)(objects.size() / 10);
            objects.push_back({type, {0, 0, 60}, {x, kObjectGround + 15.0f, z}, {r.param1, 1.0f, p3}});
        }
    }
    Start(objects);
    for (int f = 0; f < 20; f++) Frame();
    for (size_t i = 0; i < objects.size(); i++) {
        const Row& r = rows[i / std::size(damaged)];
        SCOPED_TRACE(testing::Message() << r.name << " " << objects[i].param[2]);
        Task* t = Placed((s32)i);
        ASSERT_NE(t, nullptr);
        const EnemyWork* w = EnemyWorkOf(t);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->nearRangeSq, r.reach * r.reach);
        EXPECT_EQ(w->zoneOffset.x, 0.0f);
        EXPECT_EQ(w->zoneOffset.z, 0.0f);
        EXPECT_TRUE(std::isfinite(w->target.x) && std::isfinite(w->target.z));
        EXPECT_TRUE(std::isfinite(t->data1->pos.x) && std::isfinite(t->data1->pos.z));
        if (r.param1 == 1.0f) {
            EXPECT_GT(std::fabs(t->data1->pos.x - objects[i].pos[0]) + std::fabs(t->data1->pos.z - objects[i].pos[2]),
                      0.5f);
        }
    }
}

// A shot or laser speed that is no number or infinite reads as 0, never a shot flying to no place;
// the guard robot's height range and range read as 0 too (the smallest range, 80). The robots:
// two guards, two E AI, the twin gun and the laser E NAMIE.
TEST_F(RobotScenario, RobotsWithADamagedShotSpeedShootAtSpeedZero) {
    const u16 kyoko = StageFixtureObjectType("E KYOKO"), ai = StageFixtureObjectType("E AI");
    const u16 twin = StageFixtureObjectType("E 1000"), namie = StageFixtureObjectType("E NAMIE");
    ASSERT_TRUE(kyoko != 0xFFFF && ai != 0xFFFF && twin != 0xFFFF && namie != 0xFFFF);
    Start({{kyoko, {3, 0, 60}, {-60.0f, kObjectGround + 15.0f, 300.0f}, {std::nanf(""), INFINITY, -INFINITY}},
           {kyoko, {3, 0, 60}, {0.0f, kObjectGround + 15.0f, 300.0f}, {INFINITY, std::nanf(""), std::nanf("")}},
           {ai, {0, 0, 60}, {60.0f, kObjectGround + 15.0f, 300.0f}, {2.0f, std::nanf(""), 0.0f}},
           {ai, {0, 0, 60}, {120.0f, kObjectGround + 15.0f, 300.0f}, {2.0f, -INFINITY, 0.0f}},
           {twin, {3, 0, 60}, {180.0f, kObjectGround + 15.0f, 300.0f}, {0.0f, std::nanf(""), 0.0f}},
           {namie, {0, 0, 60}, {240.0f, kObjectGround + 15.0f, 300.0f}, {3.0f, INFINITY, 0.0f}}});
    for (int f = 0; f < 5; f++) Frame();
    for (s32 i = 0; i < 6; i++) {
        Task* t = Placed(i);
        ASSERT_NE(t, nullptr) << i;
        const EnemyWork* w = EnemyWorkOf(t);
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(w->float148, 0.0f) << i;
        if (i < 2) {
            EXPECT_EQ(w->nearRangeSq, 80.0f * 80.0f) << i;
        }
    }
}

// A laser robot with a long interval and the character right under it holds its fire.
TEST_F(RobotScenario, ALaserRobotWithALongIntervalDoesNotFireAtOnce) {
    const u16 type = StageFixtureObjectType("E NAMIE");
    ASSERT_NE(type, 0xFFFF);
    Start({{type, {0, 0, (s16)0x9000}, {0.0f, kObjectGround + 15.0f, 30.0f}, {3.0f, 1.0f, 0.0f}},
           {type, {0, 0, 20}, {0.0f, kObjectGround + 15.0f, -30.0f}, {3.0f, 1.0f, 0.0f}}});
    Task* slow = Placed(0);
    Task* quick = Placed(1);
    ASSERT_NE(slow, nullptr);
    ASSERT_NE(quick, nullptr);
    bool slowFired = false, quickFired = false;
    for (int f = 0; f < 90; f++) {
        Guard();
        Frame();
        slowFired |= slow->data1->action == NAMIE_ATTACK;
        quickFired |= quick->data1->action == NAMIE_ATTACK;
    }
    EXPECT_TRUE(quickFired); // the near one, every 20 frames
    EXPECT_FALSE(slowFired);
    EXPECT_EQ(slow->data1->action, NAMIE_PATROL);
}

// The liquid creature's first attack follows at once whatever its period; a long one then waits.
TEST_F(RobotScenario, ALongPeriodCreatureStillAttacksAtOnceAndThenWaits) {
    const u16 type = StageFixtureObjectType("E VENDRA");
    ASSERT_NE(type, 0xFFFF);
    Start({{type, {0, 0, (s16)0x9000}, {0.0f, kObjectGround, 30.0f}, {0.0f, 0.0f, 0.0f}}});
    Task* t = Placed(0);
    ASSERT_NE(t, nullptr);
    int attacks = 0, first = -1;
    bool attacking = false;
    for (int f = 0; f < 400; f++) {
        Guard();
        Frame();
        const bool now = t->data1->action == VENDRA_ARM_ATTACK;
        if (now && !attacking) {
            attacks++;
            if (first < 0) first = f;
        }
        attacking = now;
    }
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 5);
    EXPECT_EQ(attacks, 1);
}

// The guard robot fires one laser a charge. When its fire time comes while its motion cannot take
// the charge yet (the idle motion still blending in after a turn, or a time stop holding it), it
// asks for the charge again each frame and fires its laser once, in the frame the charge starts.
TEST_F(RobotScenario, TheGuardRobotFiresOneLaserAChargeWhileItsMotionBlendsOrTimeStands) {
    const u16 type = StageFixtureObjectType("E KYOKO");
    ASSERT_NE(type, 0xFFFF);
    Start({{type, {3, 0, 40}, {0.0f, kObjectGround + 15.0f, 40.0f}, {1.0f, 0.0f, 100.0f}}});
    Task* robot = Placed(0);
    ASSERT_NE(robot, nullptr);
    for (int f = 0; f < 120 && robot->data1->action != KYOKO_GUARD; f++) {
        Guard();
        Frame();
    }
    ASSERT_EQ(robot->data1->action, KYOKO_GUARD);
    std::vector<Task*> lasers; // those alive at the last count
    auto newLasers = [&] { return (int)TaskRingNewByExec(robot->child, EnemyLaserExec, &lasers).size(); };
    for (const bool timeStop : {false, true}) {
        SCOPED_TRACE(timeStop ? "a time stop" : "a blend");
        newLasers();
        // Set by hand: the robot in the frame its fire time has come, its idle motion just starting
        // to blend in after a turn (or running, for the time stop).
        EnemyWork* w = EnemyWorkOf(robot);
        w->motion.cur = w->motion.req = w->motion.prev = KYOKO_MOT_IDLE;
        w->motion.mode = timeStop ? EMOT_LOOP : EMOT_BLEND;
        w->motion.frame = 0.0f;
        w->motion.blendFrom = w->motion.blendTo = nullptr;
        robot->data1->timer = (s16)(w->short72 + 1);
        TimeStopMask = timeStop ? 1 : 0;
        int fired = 0;
        for (int f = 0; f < 24; f++) {
            if (f == 10) TimeStopMask = 0;
            Guard();
            Frame();
            fired += newLasers();
            if (timeStop && f < 10) {
                EXPECT_EQ(fired, 0) << "frame " << f;
            }
        }
        TimeStopMask = 0;
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(w->motion.cur, KYOKO_MOT_FIRE);
    }
}

// A gunner fires one bullet a run of its fire motion. A time stop that begins on the step the
// motion enters its fire window holds the motion there: the shot waits for the stop's end, and the
// burst goes on one shot a run. The guard E KYOKO and the standing E AI, each with bursts of three.
TEST_F(RobotScenario, AGunnerHeldInItsFireWindowByATimeStopFiresOnceWhenTimeMovesOn) {
    struct Row {
        const char* name;
        s16 rot[3];
        f32 param[3];
        f32 x;
        u8 attack;  // the action it fires from
        s8 fire;    // its fire motion
        f32 window; // the first frame of its fire window
    };
    const Row rows[] = {
        {"E KYOKO", {1, 0, 3}, {1.0f, 0.0f, 100.0f}, -40.0f, KYOKO_GUARD, KYOKO_MOT_FIRE, 0.9f},
        {"E AI", {3, 0, 60}, {0.0f, 1.0f, 100.0f}, 40.0f, AI_ATTACK, AI_MOT_FIRE, 1.0f}};
    std::vector<StageFixtureSetObject> objects;
    for (const Row& r : rows) {
        const u16 type = StageFixtureObjectType(r.name);
        ASSERT_NE(type, 0xFFFF) << r.name;
        objects.push_back({type,
                           {r.rot[0], r.rot[1], r.rot[2]},
                           {r.x, kObjectGround + 15.0f, 40.0f},
                           {r.param[0], r.param[1], r.param[2]}});
    }
    Start(objects);
    Task* robots[2] = {Placed(0), Placed(1)};
    ASSERT_TRUE(robots[0] && robots[1]);
    for (int f = 0; f < 120 && (robots[0]->data1->action != rows[0].attack ||
                                robots[1]->data1->action != rows[1].attack);
         f++) {
        Guard();
        Frame();
    }
    int before[2];
    for (s32 i = 0; i < 2; i++) {
        ASSERT_EQ(robots[i]->data1->action, rows[i].attack) << rows[i].name;
        // Set by hand: the robot in the first frozen frame, its fire motion stepped into the
        // window just before the stop and its burst not begun.
        EnemyWork* w = EnemyWorkOf(robots[i]);
        w->motion.cur = w->motion.req = w->motion.prev = rows[i].fire;
        w->motion.mode = EMOT_ONCE_NEXT;
        w->motion.frame = rows[i].window;
        robots[i]->data1->timer = (s16)(w->short72 + 1);
        robots[i]->data1->byte3 = 0;
        before[i] = Bullets(robots[i]);
    }
    TimeStopMask = 1;
    for (int f = 0; f < 6; f++) {
        Guard();
        Frame();
    }
    for (s32 i = 0; i < 2; i++)
        EXPECT_EQ(Bullets(robots[i]), before[i]) << rows[i].name;
    TimeStopMask = 0;
    Guard();
    Frame();
    for (s32 i = 0; i < 2; i++) {
        EXPECT_EQ(Bullets(robots[i]), before[i] + 1) << rows[i].name;
        EXPECT_EQ(robots[i]->data1->byte3, 1) << rows[i].name;
    }
}

} // namespace
