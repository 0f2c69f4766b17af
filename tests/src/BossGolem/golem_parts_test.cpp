// The golem's parts one at a time: the arena rule, the patience and attack readiness, the
// platforms' hit rules, the landing point of a throw, the turn step and impact shake, and the
// body steps' retract and return.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolemE/golem_e.h"
#include "src/BossGolem/golem_stair.h"
#include "src/BossCommon/boss.h"
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/BossGolem/o_golem_udreel.h"
#include "src/OBJECT/o_udreel.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/motionctrl.h"
#include "src/pad.h"
#include "src/stage_play.h"
#include "tests/support/colli_inject.h"
#include "src/Camera/camera.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/datalib.h"
#include "src/task.h"
#include "tests/support/list_draws.h"
#include "tests/support/memory_probe.h"
#include "tests/support/task_find.h"
#include "tests/src/BossGolem/golem_ashiba_probe.h"

namespace {
class GolemParts : public ::testing::Test {
  protected:
    void SetUp() override {
        work = {};
        work.health = work.maxHealth = 5.0f;
        work.lowHealth = 2.0f;
        work.nextState = -1;
        GolemWorkPtr = &work;
        player = {};
        PlayerData1Tbl[0] = &player;
    }
    void TearDown() override {
        if (hero) hero->work16 = nullptr; // the record is the test's
        PlayerTaskTbl[0] = nullptr;
        StageCleared = 0;
        TaskReleaseAll();
        GolemWorkPtr = nullptr;
        PlayerData1Tbl[0] = nullptr;
        PlayerWorkTbl[0] = nullptr;
        StageRetryCount = 0;
        GolemArenaRadius = 233.333f;
        probe.flushAll();
    }
    static void Steps(int n) {
        for (int i = 0; i < n; i++)
            TaskRunLevels();
    }
    // A player task as the collision queries see one: kind 1, its PlayerWork, a body of kind 0.
    Task* Hero(KZS_VECTOR at) {
        static PlayerWork pw;
        pw = {};
        hero = TaskSpawn(TASK_DATA1, 1, NullRoutine, "hero");
        hero->data1->kind = 1;
        hero->data1->pos = at;
        hero->work16 = reinterpret_cast<TaskWork16*>(&pw);
        const ColliShape body = ColliTestShape(COLLI_FORM_SPHERE, 5.0f);
        ColliAttach(hero, &body, 1, 0);
        PlayerTaskTbl[0] = hero;
        PlayerData1Tbl[0] = hero->data1;
        PlayerWorkTbl[0] = &pw;
        return hero;
    }
    GolemWork work{};
    TaskData1 player{};
    Task* hero = nullptr;
    MemoryProbe probe;
};

TEST_F(GolemParts, TheArenaKeepsARaisedPlayerOnTheRingAndLetsAFallenOneUseTheFloor) {
    const struct {
        f32 x, y, z;  // player before the step
        f32 radius;   // the rule's radius after it
        f32 distance; // the player's distance after it
    } steps[] = {
        {0.0f, 200.0f, 240.0f, 233.333f, 233.333f}, // on a platform, pulled back
        {0.0f, 100.0f, 280.0f, 300.0f, 280.0f},     // fallen: the floor's 300
        {0.0f, 150.0f, 260.0f, 300.0f, 260.0f},     // raised but outside: keeps 300
        {0.0f, 150.0f, 320.0f, 300.0f, 300.0f},     // beyond the floor's edge
        {0.0f, 130.0f, 200.0f, 233.333f, 200.0f},   // within the ring again: 233.333
    };
    GolemArenaRadius = 233.333f;
    for (const auto& s : steps) {
        player.pos = {s.x, s.y, s.z};
        GolemArenaLimit(nullptr);
        EXPECT_NEAR(GolemArenaRadius, s.radius, 0.001f) << s.z;
        EXPECT_NEAR(std::sqrt(player.pos.x * player.pos.x + player.pos.z * player.pos.z), s.distance, 0.01f) << s.z;
        EXPECT_EQ(player.pos.y, s.y);
    }
}

TEST_F(GolemParts, PatienceGrowsWithRetriesAndHalvesInQuickMode) {
    const struct {
        f32 health;
        s16 retries;
        s32 quick;
        s32 patience;
    } cases[] = {{5.0f, 0, 0, 165}, {5.0f, 1, 0, 255}, {5.0f, 2, 0, 345}, {5.0f, 0, 1, 82},
                 {1.0f, 0, 0, 105}, {6.0f, 0, 1, 90},  {0.0f, 3, 1, 180}};
    for (const auto& c : cases) {
        work.health = c.health;
        work.quickMode = c.quick;
        StageRetryCount = c.retries;
        EXPECT_EQ(GolemPatience(), c.patience) << c.health << " " << c.retries << " " << c.quick;
    }
}

TEST_F(GolemParts, ARaisedPlayerIsAttackedOnlyAfterHisGraceUnlessInQuickMode) {
    player.pos = {0.0f, 200.0f, 210.0f}; // raised, not near
    work.patience = 165;
    work.idleFrames = 166;
    work.raisedFrames = 149;
    EXPECT_FALSE(GolemAttackReady()); // 150 raised frames at full health on the first try
    work.raisedFrames = 150;
    EXPECT_TRUE(GolemAttackReady());
    work.idleFrames = 165;
    EXPECT_FALSE(GolemAttackReady());
    work.quickMode = 1;
    work.raisedFrames = 0;
    work.idleFrames = 166;
    EXPECT_TRUE(GolemAttackReady());
    // A climber near the body gets 720 frames on a fresh golem.
    work.quickMode = 0;
    work.raisedFrames = 1000;
    player.pos = {0.0f, 200.0f, 100.0f};
    work.idleFrames = 720;
    EXPECT_FALSE(GolemAttackReady());
    work.idleFrames = 721;
    EXPECT_TRUE(GolemAttackReady());
    // A player on the floor is never attacked.
    player.pos = {0.0f, 100.0f, 210.0f};
    EXPECT_FALSE(GolemAttackReady());
}

TEST_F(GolemParts, BearingsNameThePlatformsAndTheSideBehind) {
    const struct {
        f32 x, z;
        s32 yaw;
        s32 platform, angle;
    } cases[] = {{0.0f, 210.0f, 0, 0, 0},         {210.0f, 0.0f, 0, 3, 16384},      {0.0f, -210.0f, 0, 6, -32768},
                 {-210.0f, 0.0f, 0, 9, -16384},   {-60.0f, 201.2f, 0, 11, -3022},
                 {-54.4f, 202.8f, 0, 0, -2733}, // the top 4 units of the turn wrap to platform 0, not 12
                 {0.0f, 210.0f, 16384, 0, -16384}};
    for (const auto& c : cases) {
        player.pos = {c.x, 200.0f, c.z};
        work.yaw = c.yaw;
        EXPECT_EQ(GolemPlayerPlatform(), c.platform) << c.x << " " << c.z;
        EXPECT_NEAR(GolemPlayerAngle(), c.angle, 4) << c.x << " " << c.z;
    }
}

TEST_F(GolemParts, PlatformsCrackSinkAndBreakByTheirRules) {
    AshibaRingCreate();
    for (s32 i = 0; i < ASHIBA_COUNT; i++)
        ASSERT_NE(AshibaTable[i], nullptr);
    // Platforms 3, 6 and 9 sit exactly on the quarter turns.
    EXPECT_NEAR(AshibaTable[3]->data1->pos.x, 210.0f, 0.01f);
    EXPECT_NEAR(AshibaTable[3]->data1->pos.z, 0.0f, 0.01f);
    EXPECT_EQ(AshibaTable[6]->data1->ang[1], 32768);
    AshibaHit(4);
    EXPECT_EQ(AshibaCount(4), 1);
    EXPECT_EQ(AshibaAction(4), ASHIBA_SHAKE);
    Steps(60);
    EXPECT_EQ(AshibaAction(4), ASHIBA_SINK);
    ASSERT_GE([] {
        for (int f = 0; f < 200; f++) {
            if (AshibaAction(4) == ASHIBA_CRACK) return f;
            TaskRunLevels();
        }
        return -1;
    }(), 0);
    EXPECT_EQ(AshibaTable[4]->data1->pos.y, 185.0f); // sunk by 15
    AshibaHit(4);
    AshibaHit(4);
    EXPECT_EQ(AshibaCount(4), 3);
    EXPECT_EQ(AshibaAction(4), ASHIBA_GONE);
    // An odd platform stays at 2 and does not even shake on the third blow.
    for (int k = 0; k < 2; k++)
        AshibaHit(5);
    Steps(1);
    TaskData1* five = AshibaTable[5]->data1;
    five->byte3 = ASHIBA_NO_ACTION;
    five->action = ASHIBA_IDLE;
    AshibaHit(5);
    EXPECT_EQ(AshibaCount(5), 2);
    EXPECT_EQ(AshibaAction(5), ASHIBA_IDLE);
    // Around 0: platforms 11, 0 and 1.
    AshibaHit(11);
    EXPECT_EQ(AshibaCountAround(0), 0);
    AshibaHit(0);
    AshibaHit(1);
    EXPECT_EQ(AshibaCountAround(0), 1);
    EXPECT_EQ(AshibaLowestCount(), 0);
    // The defeat: damaged ones rise back over 240 frames, broken ones return.
    AshibaPreBreak(2);
    AshibaRestoreAll();
    EXPECT_EQ(AshibaCount(5), 0);
    EXPECT_EQ(AshibaAction(5), ASHIBA_RISE);
    AshibaReviveBroken();
    EXPECT_EQ(AshibaCount(4), 0);
    EXPECT_EQ(AshibaAction(2), ASHIBA_REVIVED);
    EXPECT_EQ(AshibaTable[2]->data1->pos.y, 200.0f);
}

TEST_F(GolemParts, GolemEBreaksAnEvenPlatformAtTheSecondBlowAndStopsAnOddOneAtOne) {
    AshibaRingCreate();
    AshibaHitE(4);
    EXPECT_EQ(AshibaCount(4), 1);
    AshibaHitE(4);
    EXPECT_EQ(AshibaCount(4), 3);
    for (int k = 0; k < 3; k++)
        AshibaHitE(5);
    EXPECT_EQ(AshibaCount(5), 1);
    TaskRelease(AshibaTable[7]);
    EXPECT_EQ(AshibaTable[7], nullptr);
    EXPECT_EQ(AshibaCount(7), 3); // an empty slot counts as destroyed and is never struck
    AshibaHitE(7);
    AshibaHit(7);
}

TEST_F(GolemParts, AThrowLandsOnTheFirstUndamagedPlatformElseTheFirstOnceStruck) {
    AshibaRingCreate();
    KZS_VECTOR at;
    LandingPoint(&at);
    EXPECT_NEAR(at.x, 0.0f, 0.01f);
    EXPECT_EQ(at.y, 200.0f);
    EXPECT_NEAR(at.z, 240.0f, 0.01f);
    for (s32 i = 0; i < ASHIBA_COUNT; i++)
        AshibaHit(i);
    AshibaHit(0);
    AshibaHit(3);
    LandingPoint(&at);
    EXPECT_NEAR(at.x, 240.0f * std::sin(5461.0f * 3.14159265f / 32768.0f), 0.05f); // platform 1
    for (s32 i = 0; i < ASHIBA_COUNT; i++)
        AshibaHit(i);
    LandingPoint(&at);
    EXPECT_EQ(at.x, 240.0f);
    EXPECT_EQ(at.z, 0.0f);
}

TEST_F(GolemParts, TurnStepsOf256AndTheImpactShakeByDistance) {
    const struct {
        s32 from, to, after;
    } turns[] = {{0, 300, 256}, {256, 300, 300}, {0, 0x8000, -256}, {0, -100, -100}, {65000, 100, 65256}};
    for (const auto& t : turns) { // 65000 to 100 is 636 forward across the wrap
        s32 a = t.from;
        AngleStepToward(&a, t.to);
        EXPECT_EQ(a, t.after) << t.from << " -> " << t.to;
    }
    player.pos = {10.0f, 20.0f, 30.0f};
    const struct {
        KZS_VECTOR at;
        f32 amplitude;
    } shakes[] = {{{10.0f, 20.0f, 30.0f}, 150.0f}, {{10.0f, 20.5f, 30.0f}, 150.0f}, {{10.0f, 20.0f, 80.0f}, 3.0f}};
    for (const auto& s : shakes) {
        CameraScreens[0].shakeState = 0;
        ImpactShake(&s.at, 150.0f);
        EXPECT_EQ(CameraScreens[0].shakeState, 1);
        EXPECT_EQ(CameraScreens[0].shakeCount, 3);
        EXPECT_NEAR(CameraScreens[0].shakeAmp, s.amplitude, 0.001f);
    }
    CameraScreens[0].shakeState = 0;
}

// The scaled shape draw poses and draws the tree also without a shape motion; the model's
// culling radius is the scaled one only for the draw.
const KZS_OBJECT* HookedNode = nullptr;
f32 HookedRadius = 0.0f;
s32 RecordNode(KZS_OBJECT* node) {
    HookedNode = node;
    HookedRadius = node && node->model ? static_cast<KZS_CHUNK_MODEL*>(node->model)->radius : 0.0f;
    return 0;
}

TEST_F(GolemParts, TheScaledShapeDrawPosesTheTreeWithoutAShapeMotion) {
    kzInitMatrixStack();
    KZS_CHUNK_MODEL model = {};
    model.radius = 4.0f;
    KZS_OBJECT root = {};
    root.model = &model;
    root.scale[0] = root.scale[1] = root.scale[2] = 1.0f;
    const KZS_MOTION pose = {nullptr, 0, 0, 0};
    const KZS_VECTOR scale = {1.0f, 3.0f, 2.0f};
    kzSetNodeHook(RecordNode);
    HookedNode = nullptr;
    DrawShapeMotionScaled(&root, &scale, nullptr, &pose, 0.0f);
    kzSetNodeHook(nullptr);
    EXPECT_EQ(HookedNode, &root);
    EXPECT_EQ(HookedRadius, 12.0f);
    EXPECT_EQ(model.radius, 4.0f);
}

TEST_F(GolemParts, AStepRetractsOnlyUnderANearPlayerAndReturns180FramesAfterHeLeft) {
    Task* golem = TaskSpawn(TASK_DATA1, 2, NullRoutine, "golem");
    StairsCreate(golem);
    Task* step = GolemStairs[0];
    ASSERT_NE(step, nullptr);
    StairWork* s = StairWorkOf(step);
    EXPECT_EQ(s->state, STAIR_OUT);
    EXPECT_EQ(s->landId, 27);
    static PlayerWork pw;
    pw = {};
    PlayerWorkTbl[0] = &pw;
    pw.carrier = step;
    player.status = 0x1;
    player.pos = {0.0f, 200.0f, 170.0f}; // on the step but farther than 165
    Steps(5);
    EXPECT_EQ(s->state, STAIR_OUT);
    player.pos = {0.0f, 200.0f, 100.0f};
    Steps(2);
    EXPECT_EQ(s->state, STAIR_RETRACTING);
    // At health 5 the first body step takes 500 frames (rate 0.0015 of its -40 out per frame... to -10).
    int frames = 0;
    while (s->state == STAIR_RETRACTING && frames < 1000) {
        Steps(1);
        frames++;
    }
    EXPECT_NEAR(frames, 500, 2);
    EXPECT_EQ(s->offset, -10.0f);
    pw.carrier = nullptr;
    player.pos = {0.0f, 200.0f, 210.0f}; // away from the golem
    Steps(181);
    EXPECT_EQ(s->state, STAIR_IN);
    Steps(2);
    EXPECT_EQ(s->state, STAIR_EXTENDING);
}

TEST_F(GolemParts, ALiftTakesARiderOnlyAfterItsWaitAndNeverOnceTheStageIsCleared) {
    Hero({0.0f, 200.0f, 210.0f});
    UdreelRingCreate(237.5f, 9.0f);
    Task* lift = UdreelTable[0];
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(lift->exec, UdreelExec);
    EXPECT_NEAR(lift->data1->pos.y, 237.5f, 0.001f);
    EXPECT_NEAR(std::hypot(lift->data1->pos.x, lift->data1->pos.z), 250.0f, 0.01f);
    // The handle is a child task of its own with the collision: one sphere of radius 8 (kind 4),
    // hanging (upper + 1) x 20 + 8 + 3.5 under the pulley, a lock-on candidate at the top.
    Task* handle = UdreelHandle(lift);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->parent, lift);
    ASSERT_NE(handle->data1->colli, nullptr);
    EXPECT_EQ(handle->data1->colli->kind, 4);
    EXPECT_EQ(handle->data1->colli->shapes[0].a, 8.0f);
    EXPECT_EQ(lift->data1->colli, nullptr);
    // Far from every player the lift is not culled: it waits out its 61 frames and takes a rider.
    hero->data1->pos = {5000.0f, 200.0f, 5000.0f};
    Steps(10);
    ASSERT_EQ(UdreelTable[0], lift);
    EXPECT_NEAR(handle->data1->pos.y, 237.5f - 200.0f - 8.0f - 3.5f, 0.001f);
    EXPECT_TRUE(handle->data1->colli->flags & 0x40);
    hero->data1->pos = {0.0f, 200.0f, 210.0f};
    PlayerPadOn[0] = 1;
    int frames = 10;
    while (!(lift->data1->action & REEL_HELD) && frames < 100) {
        ColliInjectHit(handle, 0, hero, 0);
        Steps(1);
        frames++;
    }
    EXPECT_EQ(frames, 62); // the 61 frames of the wait since its creation, then the grab
    EXPECT_EQ(PlayerPadOn[0], 1);
    Steps(1);
    EXPECT_EQ(lift->data1->index, REEL_GRABBED_B);
    EXPECT_EQ(PlayerPadOn[0], 0); // off from the grab at the top
    Steps(1);
    EXPECT_FALSE(handle->data1->colli->flags & 0x40); // no lock-on away from the top
    // Once the stage is cleared the rider is let go and nothing is taken again.
    StageCleared = 1;
    for (int f = 0; f < 120; f++) {
        ColliInjectHit(handle, 0, hero, 0);
        Steps(1);
        EXPECT_EQ(lift->data1->action & REEL_HELD, 0) << f;
    }
    // Its destructor releases the handle with it.
    const int tasks = (int)TaskRingLive(lift->child).size();
    EXPECT_EQ(tasks, 1);
    TaskRelease(lift);
    UdreelTable[0] = nullptr;
}

// The lift takes player 1's controller at the grab on top and hands it back on the way up; a
// ride that ends otherwise (the rider knocked out of the hang on the way down, or the lift freed
// with him on it) must hand it back too, or the player stands without control for good.
TEST_F(GolemParts, ARideThatEndsOffTheHangGivesPlayerOneTheControllerBack) {
    for (const bool freed : {false, true}) {
        Hero({0.0f, 200.0f, 210.0f});
        UdreelRingCreate(237.5f, 9.0f);
        Task* lift = UdreelTable[0];
        ASSERT_NE(lift, nullptr);
        Task* handle = UdreelHandle(lift);
        hero->data1->pos = lift->data1->pos;
        PlayerPadOn[0] = 1;
        for (int f = 0; f < 100 && !(lift->data1->action & REEL_HELD); f++) {
            ColliInjectHit(handle, 0, hero, 0);
            Steps(1);
        }
        ASSERT_TRUE(lift->data1->action & REEL_HELD);
        hero->data1->action = REEL_HOLD_ACTION;
        Steps(2);
        ASSERT_EQ(PlayerPadOn[0], 0) << freed;
        if (freed) {
            TaskRelease(lift);
        } else {
            for (int f = 0; f < 200 && lift->data1->index != REEL_RISING; f++)
                Steps(1);
            ASSERT_EQ(lift->data1->index, REEL_RISING);
            hero->data1->action = 0; // knocked out of the hang on the way down
            for (int f = 0; f < 10; f++)
                Steps(1);
            EXPECT_EQ(lift->data1->index, REEL_REST_B);
            EXPECT_EQ(lift->data1->action & REEL_HELD, 0);
        }
        EXPECT_EQ(PlayerPadOn[0], 1) << freed;
        if (hero) hero->work16 = nullptr;
        PlayerTaskTbl[0] = nullptr;
        TaskReleaseAll();
        for (Task*& t : UdreelTable)
            t = nullptr;
        hero = nullptr;
    }
}

TEST_F(GolemParts, LiftStopsAreOrderedAndABobbingPlatformRunsOnItsPhaseAndLook) {
    Task* lift = TaskSpawn(TASK_DATA1, 2, NullRoutine, "lift");
    lift->data1->scale = {3.0f, 1.0f, 0.0f}; // lower 3, upper 1: taken as lower 1, upper 3
    UdreelCreate(lift);
    EXPECT_EQ(lift->exec, UdreelExec);
    EXPECT_EQ(lift->data1->scale.x, 1.0f);
    EXPECT_EQ(lift->data1->scale.y, 3.0f);
    // Heights: rest + (cos(speed x frame + phase x 256) - 1) x depth.
    const struct {
        s32 speed, phase, frame;
        f32 height;
    } bobs[] = {{256, 0, 0, 100.0f}, {256, 0x40, 0, 80.0f}, {256, 0, 64, 80.0f}, {256, 0x80, 0, 60.0f}};
    for (const auto& b : bobs)
        EXPECT_NEAR(UgokidaiHeight(100.0f, b.speed, b.phase, 20.0f, b.frame), b.height, 0.001f) << b.phase << " " << b.frame;
    Task* dai = TaskSpawn(14, 2, NullRoutine, "dai");
    dai->data1->pos = {0.0f, 50.0f, 0.0f};
    dai->data1->ang[0] = 256;
    dai->data1->ang[1] = 0x1240; // yaw 0x12 in the high byte, phase 0x40
    dai->data1->ang[2] = 0x107;  // look 7 mod 6 = 1
    dai->data1->scale = {1.0f, 20.0f, 0.0f};
    const s32 frameWas = GameFrameCount;
    GameFrameCount = 0;
    UgokidaiCreate(dai);
    EXPECT_EQ(dai->exec, UgokidaiExec);
    EXPECT_NEAR(dai->data1->pos.y, 30.0f, 0.001f); // a quarter cycle ahead: down by the depth
    GameFrameCount = 64;                            // 64 x 256 further: half a cycle, twice the depth
    UgokidaiExec(dai);
    EXPECT_NEAR(dai->data1->pos.y, 10.0f, 0.001f);
    GameFrameCount = frameWas;
    TaskRelease(lift);
    TaskRelease(dai);
}

// A bobbing platform whose depth is not a number or infinite (a damaged SET value) stays at its
// place and hands its riders moves that are numbers: its place was no number from its creation,
// and the cull took it at once.
TEST_F(GolemParts, ABobbingPlatformWithADamagedDepthStaysAtItsPlace) {
    const f32 depths[] = {std::nanf(""), INFINITY, -INFINITY};
    const s32 frameWas = GameFrameCount;
    for (const f32 depth : depths) {
        Task* dai = TaskSpawn(14, 2, NullRoutine, "dai");
        ASSERT_NE(dai, nullptr);
        dai->data1->pos = {0.0f, 50.0f, 0.0f};
        dai->data1->ang[0] = 256;
        dai->data1->scale = {1.0f, depth, 0.0f};
        GameFrameCount = 16;
        UgokidaiCreate(dai);
        ASSERT_EQ(dai->exec, UgokidaiExec) << depth;
        GameFrameCount = 48;
        UgokidaiExec(dai);
        EXPECT_FLOAT_EQ(dai->data1->pos.y, 50.0f) << depth;
        const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(dai->work56);
        ASSERT_NE(carry, nullptr);
        for (s32 e = 0; e < 2; e++) EXPECT_EQ(carry[e].move.y, 0.0f) << depth << " " << e;
        TaskRelease(dai);
    }
    GameFrameCount = frameWas;
}

// A bobbing platform placed by its SET entry stays while a player is within the distance the
// spawner wrote for the entry (its spawn distance + 100); one without an entry, within 168100.
TEST_F(GolemParts, ABobbingPlatformStaysWithinItsEntrysClipDistance) {
    const struct {
        bool entry;
        f32 x; // the player stands at the origin
        bool kept;
    } cases[] = {{true, 1000.02f, true}, {true, 1000.1f, false}, {false, 409.0f, true}, {false, 411.0f, false}};
    for (const auto& c : cases) {
        SetStatus status{};
        status.clip = 1000.0f * 1000.0f + 100.0f;
        Task* dai = TaskSpawn(14, 2, NullRoutine, "dai");
        if (c.entry) dai->setStatus = &status;
        dai->data1->pos = {c.x, 0.0f, 0.0f};
        UgokidaiCreate(dai);
        EXPECT_EQ(dai->exec == UgokidaiExec, c.kept) << c.entry << " " << c.x;
        if (c.kept) {
            UgokidaiExec(dai);
            EXPECT_EQ(dai->exec, UgokidaiExec) << c.entry << " " << c.x;
        }
        TaskRelease(dai);
    }
}

// Whichever allocation fails, a golem is either made whole or given up: a given-up golem leaves
// no task behind and no golem-task global naming freed memory.
TEST_F(GolemParts, AGolemThatCannotBeMadeWholeLeavesNoTaskAndNoGlobalBehind) {
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    for (Task* (*create)(const KZS_VECTOR*) : {GolemCreate, GolemECreate}) {
        bool whole = false;
        for (int ok = 0; ok < 400 && !whole; ok++) {
            GolemWorkPtr = nullptr;
            probe.failAfter(ok);
            Task* golem = create(&origin);
            probe.failAfter(-1);
            Steps(1);
            whole = golem != nullptr;
            if (whole) {
                EXPECT_EQ(GolemTask, golem) << ok;
                ASSERT_NE(GolemWorkPtr, nullptr) << ok;
                EXPECT_EQ(GolemWorkPtr->health, GolemWorkPtr->maxHealth) << ok;
            } else {
                EXPECT_EQ(GolemTask, nullptr) << ok;
                EXPECT_EQ(GolemWorkPtr, nullptr) << ok;
                EXPECT_EQ(TaskFindByName("BossGolemExec"), nullptr) << ok;
            }
            TaskReleaseAll();
            probe.flushAll();
        }
        EXPECT_TRUE(whole);
    }
}

TEST_F(GolemParts, AFightBeginsWithTheHandsAtRestWhateverAStompLeft) {
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    for (Task* (*create)(const KZS_VECTOR*) : {GolemCreate, GolemECreate}) {
        // An attempt or an earlier fight that ended in a stomp's rise leaves the low offsets.
        GolemRightHandOffset = {10.0f, -60.0f, 0.0f};
        GolemLeftHandOffset = {-10.0f, -60.0f, 0.0f};
        ASSERT_NE(create(&origin), nullptr);
        EXPECT_EQ(GolemRightHandOffset.x, 10.0f);
        EXPECT_EQ(GolemRightHandOffset.y, -35.0f);
        EXPECT_EQ(GolemLeftHandOffset.x, -10.0f);
        EXPECT_EQ(GolemLeftHandOffset.y, -35.0f);
        TaskReleaseAll();
        probe.flushAll();
    }
}

TEST_F(GolemParts, AStruckHeadTargetHidesFor180Frames) {
    Hero({0.0f, 200.0f, 400.0f});
    Task* golem = TaskSpawn(TASK_DATA1, 2, NullRoutine, "golem");
    HeadCreate(golem);
    ASSERT_NE(GolemStairs[3], nullptr);
    Task* target = GolemStairs[3]->child;
    ASSERT_NE(target, nullptr);
    StairWork* s = StairWorkOf(GolemStairs[3]);
    ColliInjectHit(target, 0, hero, 0);
    target->data1->status |= 0x0004;
    Steps(1);
    EXPECT_EQ(s->targetHit, 1);
    // A hidden target takes no hit.
    ColliInjectHit(target, 0, hero, 0);
    target->data1->status |= 0x0004;
    Steps(179);
    EXPECT_EQ(s->targetHit, 1);
    Steps(1); // 180 frames after the strike
    EXPECT_EQ(s->targetHit, 0);
}

// A strike in the target's first hit entry counts however the shared hit cursor was left: here on
// the target itself, as its own query of an earlier frame leaves it.
TEST_F(GolemParts, AHeadTargetTakesAStrikeWhereverTheHitCursorWasLeft) {
    Hero({0.0f, 200.0f, 400.0f});
    Task* golem = TaskSpawn(TASK_DATA1, 2, NullRoutine, "golem");
    HeadCreate(golem);
    ASSERT_NE(GolemStairs[4], nullptr);
    Task* target = GolemStairs[4]->child;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->dest, TargetFree);
    EXPECT_EQ(ColliHitByPlayer(target), nullptr); // leaves the cursor on the target's player hits
    ColliInjectHit(target, 0, hero, 0);
    target->data1->status |= 0x0004;
    Steps(1);
    EXPECT_EQ(StairWorkOf(GolemStairs[4])->targetHit, 1);
}

TEST_F(GolemParts, APlayerBehindIsStompedAndALowGolemFacingHimRaisesBothHands) {
    static MotionEntry table[GOLEM_MOTION_COUNT];
    static KZS_MOTION motion = {nullptr, 100, 2, 0};
    for (MotionEntry& e : table)
        e = {&motion, MOTION_PLAY_LOOP, 0, -1, 8, 0.0f, 60.0f, 1.0f};
    Task* golem = TaskSpawn(TASK_DATA1, 2, NullRoutine, "golem");
    BossWork* b = BossWorkCreate(golem, 0);
    ASSERT_NE(b, nullptr);
    MotionCtrlInit(b->motion, table);
    work.patience = 165;
    work.idleFrames = 500;
    work.raisedFrames = 500;
    const struct {
        f32 x, z;
        s32 state;
    } cases[] = {{0.0f, -210.0f, GOLEM_STOMP_LEFT},   // straight behind: -32768
                 {210.0f, -10.0f, GOLEM_STOMP_RIGHT}, // behind on the right
                 {-210.0f, -10.0f, GOLEM_STOMP_LEFT},
                 {210.0f, 0.0f, GOLEM_STOMP_RIGHT},   // exactly a quarter turn: 16384
                 {180.0f, 120.0f, GOLEM_FACE}};       // |a| >= 10240: first face him
    for (const auto& c : cases) {
        player.pos = {c.x, 200.0f, c.z};
        work.nextState = -1;
        b->motion->flags |= MOTION_CTRL_END;
        GolemIdle(golem);
        EXPECT_EQ(work.nextState, c.state) << c.x << " " << c.z;
    }
    // At health 2 the golem turns to the player and, nearly facing him, raises both hands over the
    // lowest count around his own platform (no platforms: 3, the motion set of 2).
    work.health = 2.0f;
    player.pos = {0.0f, 200.0f, 210.0f};
    work.nextState = -1;
    GolemFace(golem);
    EXPECT_EQ(work.nextState, GOLEM_BOTH_HANDS);
    EXPECT_EQ(work.targetPlatform, 0);
    EXPECT_EQ(work.bothCount, 3);
    EXPECT_EQ(b->motion->next, 40);
    BossWorkFree(golem);
}
} // namespace

namespace {
// Stone chips count in the golem's debris count while they fly, and a burst released with its
// parent (a plate or piece gone) gives its live chips back: the count is what still flies.
TEST_F(GolemParts, ChipsReleasedWithTheirParentLeaveTheDebrisCount) {
    Task* plate = TaskSpawn(TASK_DATA1, 2, NullRoutine, "PLATE");
    ASSERT_NE(plate, nullptr);
    const KZS_VECTOR at = {0.0f, 50.0f, 0.0f};
    ASSERT_NE(GolemPieceBurst(plate, at, nullptr, nullptr, 150), nullptr);
    EXPECT_EQ(work.debrisCount, 7);
    Steps(1);
    EXPECT_EQ(work.debrisCount, 7);
    TaskRelease(plate);
    EXPECT_EQ(work.debrisCount, 0);
}
} // namespace

// A platform of either parity, the broken parts of an even one and a burst of chips draw only
// with their own texture lists of the data module; without one they draw nothing (they drew with
// whatever list an earlier display left current).
TEST_F(GolemParts, PlatformsPartsAndChipsDrawOnlyWithTheirOwnTextureLists) {
    const struct {
        const char* what;
        const char* list;
        std::function<void()> display;
    } kCases[] = {
        {"even platform", "texlist_golem_ashiba0",
         [] {
             AshibaRingCreate();
             AshibaTable[0]->disp(AshibaTable[0]);
         }},
        {"odd platform", "texlist_golem_ashiba1",
         [] {
             AshibaRingCreate();
             AshibaTable[1]->disp(AshibaTable[1]);
         }},
        {"broken parts", "texlist_golem_ashiba0",
         [] {
             AshibaRingCreate();
             Task* parts = AshibaBrokenPartsCreate(AshibaTable[0]);
             ASSERT_NE(parts, nullptr);
             parts->disp(parts);
         }},
        {"chips", "texlist_weakpoint_weakcube",
         [] {
             Task* parent = TaskSpawn(TASK_DATA1, 2, NullRoutine, "plate");
             auto* cube = static_cast<KZS_CHUNK_MODEL*>(GetDataExport("model_weakpoint_weakcube_weakcube"));
             ASSERT_NE(cube, nullptr);
             Task* chips = GolemPieceBurst(
                 parent, {0.0f, 0.0f, -60.0f}, cube,
                 static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_weakpoint_weakcube")), 150);
             ASSERT_NE(chips, nullptr);
             chips->disp(chips);
         }},
    };
    for (const auto& c : kCases) {
        const ListDraws draws = DrawsWithAndWithoutList(c.list, [&] {
            c.display();
            TaskReleaseAll();
        });
        EXPECT_GT(draws.whole, 0u) << c.what;
        EXPECT_EQ(draws.lacking, 0u) << c.what << " lacking";
    }
}
