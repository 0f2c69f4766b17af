// Shared effects: dust and spark particles, line sparks, spark strands, flash bursts, the bubble
// burst and surface rings, and the small-bubble pool's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzrender.h"
#include "src/Enemy/enemy.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/OBJECT/ef_shakerad.h"
#include "src/OBJECT/ef_thrust.h"
#include "src/OBJECT/ef_wphole.h"
#include "src/OBJECT/ef_splash.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_lnspark.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_spspark.h"
#include "src/OBJECT/o_bubble.h"
#include "src/OBJECT/o_kd_ring.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_gravsource.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/stg03_Jungle/ef_gf_hosi.h"
#include "src/stg04_Quillmere/ef_fg_rain.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg24_Quessar/ef_ee_hatchair.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/task.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "tests/support/chunk_shapes.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/texture_archive.h"
#include "tests/support/memory_probe.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"

namespace {
class Effects : public ::testing::Test {
  protected:
    void SetUp() override {
        TimeStopMask = 0;
        TaskReleaseAll();
        ParticleCoreTaskCreate();
        TaskRunLevel(1); // the particle pool is made
    }
    void TearDown() override {
        ParticleCoreTaskRelease();
        TaskReleaseAll();
        probe.flushAll();
    }
    static s32 Count(const ParticleKind& k) {
        s32 n = 0;
        for (Particle* p = k.first; p; p = p->next)
            ++n;
        return n;
    }
    MemoryProbe probe;
};
} // namespace

TEST_F(Effects, DustCloudAnimatesThenHalvesItsAlphaToNothing) {
    ScriptedRandom random({0});
    const KZS_VECTOR at = {0, 0, 0}, still = {0, 0, 0};
    Particle* p = DustSpawnA(&still, &at, 4.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->colour, 0xFF706058u);
    int frames = 0;
    while (DustKindA.first && frames < 200) {
        TaskRunLevel(1);
        frames++;
        if (DustKindA.first && (DustKindA.first->colour >> 24) == 0x7F) {
            EXPECT_EQ(frames, 54);
        }
    }
    // 8 frames of animation at 0.15 a frame reach the end on frame 54; then 255 halves to 0 in
    // eight frames, the last of which removes it.
    EXPECT_EQ(frames, 54 + 7);
}

TEST_F(Effects, RectangleBurstRunsAlongTheEdgesAndSkipsMissingParticles) {
    const KZS_VECTOR at = {0, 0, 0};
    const KZS_ANGLE angles[3] = {0, 0, 0};
    EXPECT_EQ(DustRectBurst(&at, angles, 10.0f, 5.0f, 2.0f, 1.0f, 1.0f), 6);
    EXPECT_EQ(Count(DustKind), 6);
    // Each flies outward from the centre at the given speed.
    for (Particle* p = DustKind.first; p; p = p->next) {
        const KZS_VECTOR v = ParticleVelocity(p);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-5f);
    }
    ParticleCoreTaskRelease();
    EXPECT_EQ(DustSpawn(&at, &at, 1.0f), nullptr);
    EXPECT_EQ(DustRectBurst(&at, angles, 10.0f, 5.0f, 2.0f, 1.0f, 1.0f), 0);
}

TEST_F(Effects, LineSparksBounceAndTheRingKeepsTheNewest) {
    const KZS_VECTOR down = {0.0f, -2.0f, 0.0f}, at = {0.0f, 1.0f, 0.0f};
    ScriptedRandom random({16384}); // r = 0.5: no spread
    LnSparkAdd(&down, &at, 1.0f, 0.0f);
    ASSERT_NE(LnSparkRingPtr, nullptr);
    TaskRunLevel(2);
    const LnSparkRecord& r = LnSparkRingPtr->records[0];
    EXPECT_FLOAT_EQ(r.vel.y, 1.428f);
    EXPECT_EQ(r.pos.y, 0.0f);
    for (int i = 0; i < 254; i++)
        LnSparkAdd(&down, &at, 0.0f, -100.0f);
    EXPECT_EQ(LnSparkRingPtr->ring.count, 254);
    EXPECT_EQ(LnSparkRingPtr->ring.head, 1); // the first spark was overwritten
    // All of one burst vanish together after 80 frames; the manager goes the frame after.
    for (int i = 0; i < 80; i++)
        TaskRunLevel(2);
    EXPECT_EQ(LnSparkRingPtr->ring.count, 0);
    TaskRunLevel(2);
    EXPECT_EQ(LnSparkTask, nullptr);
}

TEST_F(Effects, TripleFlashMakesOneFlashAndFiftyOneStrands) {
    ScriptedRandom random({16384});
    ASSERT_NE(FlashStartTriple(0.0f, 0.0f, 0.0f, 10.0f), nullptr);
    s32 started = 0, frames = 0;
    s32 lastTotal = 0;
    while (TaskCountByName("FlashManager") && frames < 40) {
        TaskRunLevels();
        frames++;
        if (frames == 1) {
            EXPECT_EQ(Count(FlashKind), 1);
        }
        if (SpSparkPoolPtr) {
            const s32 total = SpSparkPoolPtr->ring.head + SpSparkPoolPtr->ring.count;
            started += total - lastTotal;
            lastTotal = total;
            EXPECT_LE(SpSparkPoolPtr->ring.count, 15); // each strand lives five frames
        }
    }
    EXPECT_EQ(started, 51);
    EXPECT_EQ(frames, 21); // flash, 17 frames of strands, the end state, the retirement, the release
    for (int i = 0; i < 6; i++)
        TaskRunLevels();
    EXPECT_EQ(SpSparkTask, nullptr);
}

namespace {
// A level-5 task that starts one strand on its fifth run: in the frame in which a strand started
// before the first run ends, after the strand task has run.
s32 g_lateStrandRuns = 0;
void LateStrandStart(Task* task) {
    if (++g_lateStrandRuns < 5) return;
    const KZS_VECTOR velocity = {1.0f, 0.0f, 0.0f}, at = {0.0f, 0.0f, 0.0f};
    SpSparkStart(&velocity, &at, 0.0f, -100000.0f);
    task->exec = TaskRelease;
}
} // namespace

// A strand started by a task that runs after the strand task, in the frame the last strand
// ended, keeps the pool (taken over by a new strand task): the strand moves on for its five
// frames, and only then does the task go.
TEST_F(Effects, AStrandStartedAfterTheLastOneEndedInThatFrameRunsOn) {
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
    SpSparkStart(&still, &still, 0.0f, -100000.0f);
    g_lateStrandRuns = 0;
    ASSERT_NE(TaskNewLinked(5, LateStrandStart, "LateStrand"), nullptr);
    for (int frame = 1; frame <= 5; frame++)
        TaskRunLevels(); // the first strand ends in the fifth; the late one starts after it
    ASSERT_NE(SpSparkPoolPtr, nullptr);
    ASSERT_EQ(SpSparkPoolPtr->ring.count, 1);
    TaskRunLevels();
    ASSERT_NE(SpSparkTask, nullptr);
    ASSERT_NE(SpSparkPoolPtr, nullptr);
    ASSERT_EQ(SpSparkPoolPtr->ring.count, 1);
    EXPECT_GT(SpSparkPoolPtr->strands[SparkRingAt(&SpSparkPoolPtr->ring, 0)].points[0].x, 0.5f);
    for (int frame = 2; frame <= 5; frame++)
        TaskRunLevels();
    EXPECT_EQ(SpSparkPoolPtr->ring.count, 0);
    TaskRunLevels();
    EXPECT_EQ(SpSparkTask, nullptr);
    EXPECT_EQ(SpSparkPoolPtr, nullptr);
}

TEST_F(Effects, LiveSparkStrandsDrawAsFiveAddedLinesEach) {
    GpuFixture fx;
    ScriptedRandom random({16384});
    ASSERT_NE(FlashStartTriple(0.0f, 0.0f, 0.0f, 10.0f), nullptr);
    for (int i = 0; i < 2; i++)
        TaskRunLevels(); // the flash, then the first three strands
    ASSERT_NE(SpSparkTask, nullptr);
    ASSERT_NE(SpSparkPoolPtr, nullptr);
    ASSERT_EQ(SpSparkTask->disp, SpSparkDisplay);
    const s32 live = SpSparkPoolPtr->ring.count;
    ASSERT_EQ(live, 3);
    const u32 blendBefore = kzCurrentTexState->attribute;
    fx.gpu.draws.clear();
    SpSparkTask->disp(SpSparkTask);
    ASSERT_EQ(fx.gpu.draws.size(), 1u);
    EXPECT_EQ(fx.gpu.draws[0].primitive, plat::GpuPrimitive::LineList);
    EXPECT_EQ(fx.gpu.draws[0].vertexCount, (u32)(live * 10));
    EXPECT_EQ(fx.gpu.draws[0].destBlend, (uint32_t)plat::GpuBlendOne);
    EXPECT_EQ(kzCurrentTexState->attribute, blendBefore);
    // The lines run along each strand's six points, the first from the spark itself.
    const SpSparkStrand& first = SpSparkPoolPtr->strands[SparkRingAt(&SpSparkPoolPtr->ring, 0)];
    f32 head[3];
    std::memcpy(head, fx.gpu.draws[0].vertices.data(), sizeof head);
    EXPECT_EQ(head[0], first.points[0].x);
    EXPECT_EQ(head[1], first.points[0].y);

    // With no live strand nothing is drawn.
    SpSparkPoolPtr->ring.count = 0;
    fx.gpu.draws.clear();
    SpSparkDisplay(SpSparkTask);
    EXPECT_EQ(fx.gpu.draws.size(), 0u);
}

TEST_F(Effects, BubbleBurstFadesOutInThirtyOneFrames) {
    ScriptedRandom random({0});
    const KZS_VECTOR at = {0, 0, 0};
    ASSERT_NE(BubbleCrush(&at, 100.0f), nullptr);
    int frames = 0;
    while (TaskCountByName("bubble_crush_exec") && frames < 100) {
        TaskRunLevels();
        frames++;
    }
    EXPECT_EQ(frames, 31);
}

TEST_F(Effects, SurfaceRippleMakesFourRings) {
    const KZS_VECTOR at = {0, 0, 0};
    ASSERT_NE(BubbleRipple(&at, 0.05f, 0.5f, 1.0f), nullptr);
    int made = 1, frames = 0, last = 1;
    while (TaskCountByName("bbl_ripple_exec") && frames < 200) {
        TaskRunLevels();
        frames++;
        const int now = TaskCountByName("bbl_ripple_exec");
        if (now > last) made += now - last;
        last = now;
    }
    EXPECT_EQ(made, 4);
}

TEST_F(Effects, BubbleSpritesAddLightWithTheFogOffAndPutBlendAndFogBack) {
    GpuFixture fx;
    const TextureListsLoaded common(CommonObjectTextureLists()); // as a stage's table binds them
    kzInitMatrixStack();
    KzFogEnable = 1;
    const u32 blendBefore = kzCurrentTexState->attribute;
    const KZS_VECTOR ahead = {0.0f, 0.0f, -20.0f};
    Task* burst = BubbleCrush(&ahead, 100.0f);
    ASSERT_NE(burst, nullptr);

    TaskData1 player{};
    player.pos = ahead;
    PlayerData1Tbl[0] = &player;
    CameraView* camera = CameraViewPtr[0];
    CameraViewPtr[0] = nullptr; // only the player keeps the column in
    Task* column = TaskSpawn(TASK_DATA1, 2, nullptr, "BUBBLES");
    column->data1->pos = ahead;
    column->data1->scale = {1.0f, 0.0f, 3.0f};
    BubblesCreate(column);
    BubblesWork* w = SlotAs<BubblesWork*>(column->work64);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->pool, nullptr);
    for (s32 i = 0; i < 2; i++) { // two of the three records rise
        SmallBubble* b = w->firstFree;
        w->firstFree = b->next;
        b->next = w->firstActive;
        w->firstActive = b;
        b->pos = ahead;
        b->size = 0.5f;
    }

    const struct {
        Task* task;
        TaskRoutine draw;
        bool playerNear;
        size_t draws;
    } cases[] = {{burst, burst->disp, false, 4}, {column, BubblesDraw, true, 2}, {column, BubblesDraw, false, 0}};
    for (const auto& c : cases) {
        player.pos = c.playerNear ? ahead : KZS_VECTOR{0.0f, 0.0f, 1e6f};
        PlayerData1Tbl[0] = &player;
        fx.gpu.draws.clear();
        c.draw(c.task);
        ASSERT_EQ(fx.gpu.draws.size(), c.draws) << c.task->name;
        for (const auto& d : fx.gpu.draws)
            EXPECT_EQ(d.destBlend, (uint32_t)plat::GpuBlendOne);
        EXPECT_EQ(kzCurrentTexState->attribute, blendBefore);
        EXPECT_EQ(KzFogEnable, 1);
    }
    // The column far from every player and camera is culled by its display as by its exec.
    EXPECT_EQ(column->exec, TaskRelease);
    PlayerData1Tbl[0] = nullptr;
    CameraViewPtr[0] = camera;
}

TEST_F(Effects, KeyRingGlowsAddLightAtEveryLiveRingAndPutTheBlendBack) {
    GpuFixture fx;
    const TextureListsLoaded common(CommonObjectTextureLists()); // as a stage's table binds them
    kzInitMatrixStack();
    CameraScreens[0].view.pos = {0.0f, 0.0f, 0.0f};
    Task* pattern = TaskSpawn(TASK_DATA1, 2, nullptr, "KDDRNGL");
    ASSERT_NE(pattern, nullptr);
    RingPatternWork w{};
    w.slots[0].task = pattern; // any live task stands for a ring
    w.slots[2].task = pattern;
    w.pos[0] = {0.0f, 0.0f, -30.0f};
    w.pos[1] = {2.0f, 0.0f, -30.0f}; // no ring in this slot
    w.pos[2] = {4.0f, 0.0f, -30.0f};
    SlotSet(pattern->work64, &w);
    const u32 blendBefore = kzCurrentTexState->attribute;
    fx.gpu.draws.clear();
    KdRingDisplay(pattern);
    ASSERT_EQ(fx.gpu.draws.size(), 2u);
    for (const auto& d : fx.gpu.draws)
        EXPECT_EQ(d.destBlend, (uint32_t)plat::GpuBlendOne);
    EXPECT_EQ(kzCurrentTexState->attribute, blendBefore);
    pattern->work64 = nullptr; // the record is the test's
    TaskRelease(pattern);
}

TEST_F(Effects, BubblePoolRefusesSizesThatAreNotFiniteOrTooLarge) {
    TaskData1 player{};
    PlayerData1Tbl[0] = &player; // keeps the cull test from deleting the objects
    const f32 counts[] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                          1025.0f};
    for (const f32 c : counts) {
        Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "BUBBLES");
        t->data1->scale = {1.0f, 1.0f, c};
        BubblesCreate(t);
        ASSERT_EQ(t->exec, BubblesExec);
        EXPECT_EQ(t->data1->timer, -1) << c;
        TaskRelease(t);
    }
    Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "BUBBLES");
    t->data1->scale = {1.0f, 1.0f, 1024.0f};
    BubblesCreate(t);
    EXPECT_EQ(t->data1->timer, 0);
    PlayerData1Tbl[0] = nullptr;
}

// A rate read from the SET record is tried at most as often as a pool can hold bubbles: a huge
// one (where subtracting 1 no longer changes it) neither hangs the frame nor draws without end.
TEST_F(Effects, BubbleColumnTriesAHugeRateOnlyAsOftenAsAPoolHolds) {
    TaskData1 player{};
    PlayerData1Tbl[0] = &player;
    for (const f32 rate : {2.0e6f, 1.0e30f}) {
        Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "BUBBLES");
        t->data1->scale = {1.0f, rate, 2.0f};
        BubblesCreate(t);
        ASSERT_EQ(t->exec, BubblesExec);
        std::vector<s32> draws(4 * BUBBLES_POOL_MAX, 0);
        ScriptedRandom random(draws);
        t->exec(t);
        EXPECT_LE(random.used(), 2 * BUBBLES_POOL_MAX) << rate;
        TaskRelease(t);
    }
    PlayerData1Tbl[0] = nullptr;
}

TEST_F(Effects, BlastGrowsByTenEndsPastItsMaximumAndOffersItsHitTestMeanwhile) {
    const KZS_VECTOR centre = {0, 0, 0}, twenty = {20.0f, 0, 0};
    BlastRecord* b = ExplosionAdd(&centre, 95.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(EnemyHitHook, ExplosionHitTest);
    for (int frame = 1; frame <= 9; frame++) {
        TaskRunLevels();
        EXPECT_EQ(b->radius, 10.0f * frame);
        if (frame == 2) { // radius 20: not strictly inside
            EXPECT_EQ(EnemyHitHook(&twenty), 0);
        }
        if (frame == 3) {
            EXPECT_EQ(EnemyHitHook(&twenty), 1);
        }
    }
    TaskRunLevels(); // the tenth frame ends it
    EXPECT_EQ(ExplosionHitTest(&twenty), 0);
    TaskRunLevels();
    EXPECT_EQ(ExplosionManager, nullptr);
    EXPECT_EQ(EnemyHitHook, nullptr);
}

// A maximum radius that is no finite number (a damaged model radius) ends the blast at its first
// step: it neither grows on without end nor catches an enemy, and the hook is given back.
TEST_F(Effects, BlastWithoutAFiniteMaximumEndsAtItsFirstStep) {
    const KZS_VECTOR centre = {0, 0, 0}, five = {5.0f, 0, 0};
    for (const f32 max : {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity()}) {
        ASSERT_NE(ExplosionAdd(&centre, max), nullptr) << max;
        TaskRunLevels();
        EXPECT_EQ(ExplosionHitTest(&five), 0) << max;
        TaskRunLevels();
        EXPECT_EQ(ExplosionManager, nullptr) << max;
        EXPECT_EQ(EnemyHitHook, nullptr) << max;
    }
}

namespace {
// A level-5 task's one blast, added after the level-3 manager has run in that frame.
void LateBlastAdd(Task* task) {
    const KZS_VECTOR at = {0, 0, 0};
    ExplosionAdd(&at, 95.0f);
    task->exec = TaskRelease;
}
} // namespace

// A blast added by a task that runs after the manager, in the frame the manager's last blast
// ended, keeps the manager going: it grows from the next frame on.

TEST_F(Effects, ABlastAddedAfterTheLastOneEndedInThatFrameGrowsOn) {
    const KZS_VECTOR centre = {0, 0, 0}, five = {5.0f, 0, 0};
    ASSERT_NE(ExplosionAdd(&centre, 5.0f), nullptr);
    ASSERT_NE(TaskNewLinked(5, LateBlastAdd, "LateBlast"), nullptr);
    TaskRunLevels(); // the first blast ends (10 > 5); the late one is added
    ASSERT_NE(ExplosionManager, nullptr);
    TaskRunLevels();
    ASSERT_NE(ExplosionManager, nullptr);
    EXPECT_EQ(ExplosionHitTest(&five), 1);
    for (int frame = 2; frame <= 10; frame++)
        TaskRunLevels();
    TaskRunLevels();
    EXPECT_EQ(ExplosionManager, nullptr);
}

namespace {
// A manager that ends itself when it has nothing left, and what an add to it leaves behind.
struct LateAddCase {
    const char* name;
    Task** manager;
    void (*add)();
    bool (*kept)(); // the added item is held by a live manager
};
const KZS_VECTOR kLateAt = {0.0f, 10.0f, 0.0f};
const KZS_VECTOR kLateStill = {0.0f, 0.0f, 0.0f};
const KZS_VECTOR kLateShake = {0.0f, 3.0f, 0.0f};
KZS_CHUNK_MODEL g_lateModel{};
const LateAddCase kLateAdds[] = {
    {"line sparks", &LnSparkTask, [] { LnSparkAdd(&kLateStill, &kLateAt, 0.0f, -100000.0f); },
     [] { return LnSparkTask && LnSparkTask->exec == LnSparkExec && LnSparkRingPtr && LnSparkRingPtr->ring.count == 1; }},
    {"crash pieces", &CrashManager,
     [] {
         const KZS_ANGLE angles[3] = {0, 0, 0};
         CrashPieceAdd(&kLateAt, angles, &g_lateModel, nullptr, -1e9f, nullptr, nullptr, CRASH_NO_GRAVITY);
     },
     [] { return CrashManager && CrashManager->exec == CrashManagerExec && CrashManager->work16 != nullptr; }},
    {"screen shake", &EarthShakeManager, [] { EarthShakeAdd(&kLateShake, 0); },
     [] { return CameraScreens[0].shakeOffset.y == kLateShake.y; }},
};
} // namespace

// An item added after its manager ran out and retired, in that frame (by a task that runs after
// it), goes to a new manager instead of the one about to be freed: it is there in the next frame.
TEST_F(Effects, AnItemAddedInTheFrameItsManagerRetiredLivesOnInANewOne) {
    ScriptedRandom random({0}); // crash piece life 160
    CameraScreenCount = 1;
    for (const LateAddCase& c : kLateAdds) {
        c.add();
        ASSERT_NE(*c.manager, nullptr) << c.name;
        Task* first = *c.manager;
        int frames = 0;
        while (*c.manager == first && first->exec != TaskRelease && frames < 400) {
            TaskRunLevels();
            frames++;
        }
        ASSERT_LT(frames, 400) << c.name;
        c.add(); // after every level has run in the frame the manager retired
        TaskRunLevels();
        EXPECT_TRUE(c.kept()) << c.name;
        EXPECT_NE(*c.manager, first) << c.name;
        TaskReleaseAll();
        ParticleCoreTaskCreate();
        TaskRunLevel(1);
    }
    CameraScreens[0].shakeOffset = {0.0f, 0.0f, 0.0f};
}

TEST_F(Effects, FragmentsBounceAtSixTenthsThenFadeWhileResting) {
    ScriptedRandom random({16384}); // r = 0.5: no spin, life 187
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f};
    const KZS_ANGLE angles[3] = {0, 0, 0};
    KZS_CHUNK_MODEL model{};
    CrashPiece* p = CrashPieceAdd(&at, angles, &model, nullptr, 0.0f, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    f32 lastImpact = 0.0f;
    int restFrames = 0, frames = 0;
    while (CrashManager && frames < 400) {
        const f32 vy = p->vel.y;
        TaskRunLevels();
        frames++;
        if (!CrashManager || !CrashManager->work16) break;
        EXPECT_EQ(CrashPieceCount(), 1);
        if (p->pos.y == 0.0f) {
            if (p->vel.y > 0.0f) {
                EXPECT_NEAR(p->vel.y, -0.6f * vy, 1e-5f);
                EXPECT_GE(-vy, 0.445f);
                lastImpact = p->vel.y;
            } else {
                restFrames++;
            }
        }
    }
    EXPECT_GT(lastImpact, 0.0f);
    EXPECT_EQ(restFrames, 19); // 1.0 fades by 0.05: the twentieth resting frame frees the piece
}

TEST_F(Effects, FragmentInTheAirFadesOverItsLastTenFrames) {
    ScriptedRandom random({0}); // life 160
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f};
    const KZS_ANGLE angles[3] = {0, 0, 0};
    KZS_CHUNK_MODEL model{};
    ASSERT_NE(CrashPieceAdd(&at, angles, &model, nullptr, -1e9f, nullptr, nullptr, CRASH_NO_GRAVITY),
              nullptr);
    int frames = 0;
    while (CrashManager && CrashManager->exec != TaskRelease && frames < 400) {
        TaskRunLevels();
        frames++;
    }
    // Life 160 reaches 9 on frame 151; ten frames of fading later the piece is gone.
    EXPECT_EQ(frames, 161);
}

TEST_F(Effects, FragmentsAddedDuringATimeStopMoveWhileOlderOnesStandStill) {
    ScriptedRandom random({16384});
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f};
    const KZS_ANGLE angles[3] = {0, 0, 0};
    KZS_CHUNK_MODEL model{};
    CrashPiece* older = CrashPieceAdd(&at, angles, &model, nullptr, 0.0f, nullptr, nullptr, 0);
    TimeStopMask = 1;
    CrashPiece* newer = CrashPieceAdd(&at, angles, &model, nullptr, 0.0f, nullptr, nullptr, 0);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    TaskRunLevels();
    EXPECT_FLOAT_EQ(older->vel.y, 0.0f);
    EXPECT_FLOAT_EQ(newer->vel.y, -0.089f);
    TimeStopMask = 0;
    TaskRunLevels();
    EXPECT_FLOAT_EQ(older->vel.y, -0.089f);
    EXPECT_EQ(newer->flags & CRASH_IN_TIMESTOP, 0u);
}

TEST_F(Effects, AFadingFragmentDrawsAtItsAlphaWithTheNormalBlendAndRestoresTheDrawState) {
    GpuFixture harness;
    kzInitMatrixStack();
    std::vector<ShapeQuad> box;
    ShapeBox(box, -2.0f, 0.0f, -2.0f, 2.0f, 4.0f, 2.0f, 0xFF40E060u);
    MeshShapeModel mesh;
    MeshShapeModelMake(mesh, box);
    // The mesh sends a white opaque material colour before its strips.
    KZS_MESH_PARAM params[4] = {{5, {}, 0xFFFFFFFFu}, mesh.params[0], mesh.params[1], mesh.params[2]};
    mesh.mesh.params = params;
    mesh.mesh.paramCount = 4;
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    const KZS_ANGLE angles[3] = {0, 0, 0};
    KZS_TEXTURE_LIST list = {}; // the piece's own list (its textures do not matter here)
    CrashPiece* p = CrashPieceAdd(&at, angles, &mesh.model, &list, 0.0f, &still, nullptr, CRASH_MESH);
    ASSERT_NE(p, nullptr);
    const struct {
        f32 alpha;
        f32 sentAlpha; // alpha of the material colour at the draw
    } cases[] = {{1.0f, 1.0f}, {0.5f, 127.0f / 255.0f}, {0.25f, 63.0f / 255.0f}};
    const u32 keptAttribute = kzCurrentTexState->attribute;
    u32 blue = 0;
    for (const auto& c : cases) {
        p->alpha = c.alpha;
        params[0].value = 0xFFFF00FFu | (blue++ << 8); // a new colour each time: the mesh sends it
        kzCurrentTexState->attribute = 0x84000000u | 0x1234u;
        const u32 flags = DrawCtrlFlags;
        const KzColourF colour = ConstMaterialColour;
        const size_t first = harness.gpu.draws.size();
        CrashPiecesDraw(CrashManager);
        EXPECT_EQ(harness.gpu.draws.size(), first + 1) << c.alpha;
        EXPECT_NEAR(harness.gpu.VertexConstant(66)[3], c.sentAlpha, 1e-6f) << c.alpha;
        EXPECT_EQ(kzCurrentTexState->attribute, 0x94000000u | 0x1234u);
        EXPECT_EQ(DrawCtrlFlags, flags);
        EXPECT_EQ(ConstMaterialColour.a, colour.a);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    }
    // A piece whose list the data module lacks draws nothing, and leaves the current list alone.
    p->texList = nullptr;
    KZS_TEXTURE_LIST other = {};
    kzSetTextureList(&other);
    const size_t before = harness.gpu.draws.size();
    CrashPiecesDraw(CrashManager);
    EXPECT_EQ(harness.gpu.draws.size(), before);
    EXPECT_EQ(kzCurrentTexState->texList, &other);
    kzCurrentTexState->attribute = keptAttribute;
}

TEST(CrashPanelSide, SidesOfDirections) {
    const struct {
        KZS_VECTOR d;
        s32 side;
    } cases[] = {{{1, 0, 0}, 1},         {{-1, 0, 0}, 0},          {{0, 1, 0}, 3},
                 {{0, -1, 0}, 2},        {{0, 0, 1}, 5},           {{0, 0, -1}, 4},
                 {{0.95f, 0.95f, 0}, 3}, {{0.6f, -0.7f, 0.3f}, 2}, {{0.5f, 0.1f, -0.6f}, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(CrashPanelSide(&c.d), c.side) << c.d.x << " " << c.d.y << " " << c.d.z;
}

TEST_F(Effects, FragmentAxisIndexBeyondTheTableFallsNormally) {
    ScriptedRandom random({16384});
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f};
    const KZS_ANGLE angles[3] = {0, 0, 0};
    KZS_CHUNK_MODEL model{};
    CrashPiece* p = CrashPieceAdd(&at, angles, &model, nullptr, 0.0f, nullptr, nullptr, CRASH_AXIS_MODE | 7);
    ASSERT_NE(p, nullptr);
    TaskRunLevels();
    EXPECT_FLOAT_EQ(p->pos.y, 10.0f);
    EXPECT_FLOAT_EQ(p->vel.y, -0.089f);
    EXPECT_EQ(p->pos.x, 0.0f);
}

// A broken box's panel in the axis mode falls along the gravity of its making, whichever of the
// six directions it points, and comes to its floor: the floor given 20 along the gravity from the
// box, as a coordinate of that axis; a panel without a floor falls on.
TEST_F(Effects, AxisModePanelsFallAlongTheirGravityOntoTheirFloor) {
    ScriptedRandom random({16384}); // r = 0.5: no spin, no random turn
    const KZS_VECTOR keptGravity = GravityDir;
    const struct {
        KZS_VECTOR gravity;
        s32 axis; // 0 x, 1 y, 2 z
    } cases[] = {{{-1, 0, 0}, 0}, {{1, 0, 0}, 0}, {{0, -1, 0}, 1}, {{0, 1, 0}, 1}, {{0, 0, -1}, 2}, {{0, 0, 1}, 2}};
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f};
    KZS_CHUNK_MODEL model{};
    for (const auto& c : cases) {
        GravityDir = c.gravity;
        const f32* g = &c.gravity.x;
        const f32 floor = 20.0f * g[c.axis];
        CrashPiece* p = CrashPanelAdd(&at, 0, &one, 0, 0.0f, floor, &model, nullptr, CRASH_AXIS_MODE);
        ASSERT_NE(p, nullptr);
        const f32 start = (&p->pos.x)[c.axis];
        bool landed = false, wrongWay = false;
        for (int f = 0; f < 60 && !landed; f++) {
            CrashManagerExec(CrashManager);
            const f32 now = (&p->pos.x)[c.axis];
            wrongWay = wrongWay || (now - start) * g[c.axis] < 0.0f;
            landed = now == floor;
        }
        EXPECT_FALSE(wrongWay) << c.axis << " " << g[c.axis];
        EXPECT_TRUE(landed) << c.axis << " " << g[c.axis];
        for (s32 k = 0; k < 3; k++) {
            if (k == c.axis) continue;
            EXPECT_NEAR((&p->pos.x)[k], 0.0f, 1.01f) << c.axis << " " << k;
        }
        TaskReleaseAll();
        ParticleCoreTaskCreate();
        TaskRunLevel(1);
    }
    // Without a floor (-1000000) a panel falls on along its gravity, whichever way that points.
    for (const auto& c : cases) {
        GravityDir = c.gravity;
        const f32* g = &c.gravity.x;
        CrashPiece* p = CrashPanelAdd(&at, 0, &one, 0, 0.0f, -1000000.0f, &model, nullptr, CRASH_AXIS_MODE);
        ASSERT_NE(p, nullptr);
        for (int f = 0; f < 30; f++) CrashManagerExec(CrashManager);
        const f32 fell = (&p->pos.x)[c.axis] * g[c.axis];
        EXPECT_GT(fell, 30.0f) << c.axis << " " << g[c.axis];
        EXPECT_LT(fell, 100.0f) << c.axis << " " << g[c.axis];
        TaskReleaseAll();
        ParticleCoreTaskCreate();
        TaskRunLevel(1);
    }
    GravityDir = keptGravity;
}

namespace {
void AddDown(Task*, const KZS_VECTOR*, GravityRecord* r) {
    r->direction.y -= 2.0f;
    r->flags |= 1;
}
void AddX(Task*, const KZS_VECTOR*, GravityRecord* r) {
    r->direction.x += 1.0f;
}
} // namespace

TEST_F(Effects, GravitySourcesSumNormaliseAndUnlink) {
    GravityRecord g;
    const KZS_VECTOR at = {0, 0, 0};
    GravityAt(&g, &at);
    EXPECT_EQ(g.flags, 0u);
    EXPECT_EQ(g.direction.y, 0.0f);
    Task* a = TaskSpawn(0, 2, nullptr, "a");
    Task* b = TaskSpawn(0, 2, nullptr, "b");
    Task* c = TaskSpawn(0, 2, nullptr, "c");
    a->dest = b->dest = c->dest = GravSourceRemove;
    GravSourceAdd(a, AddDown);
    GravityAt(&g, &at);
    EXPECT_FLOAT_EQ(g.direction.y, -1.0f);
    GravSourceAdd(b, AddX);
    GravSourceAdd(c, AddX);
    GravSourceRemove(b); // the middle one
    EXPECT_EQ(GravSourceList, c);
    GravityAt(&g, &at);
    EXPECT_FLOAT_EQ(g.direction.x, 1.0f / std::sqrt(5.0f));
    TaskRelease(a);
    TaskRelease(c);
    EXPECT_EQ(GravSourceList, nullptr);
}

TEST_F(Effects, RippleGrowsTwentyOneFramesThenFadesTwentyFive) {
    const KZS_VECTOR at = {0, 0, 0};
    Task* t = WaterRippleCreate(&at, nullptr, 0.5f);
    ASSERT_NE(t, nullptr);
    TaskRunLevels(); // the set-up frame
    int growing = 0, fading = 0;
    while (t->exec == WaterRippleExec && growing + fading < 100) {
        const u8 state = t->data1->action;
        TaskRunLevels();
        if (state == 0) growing++;
        if (state == 1) fading++;
    }
    EXPECT_EQ(growing, 21);
    EXPECT_EQ(fading, 25);
}

// Ripples (the splash's and a bubble's) and splash columns draw only with the splash archive's
// list: without the archive (its load failed) they draw nothing, where they drew their shapes with
// whatever list was current.
TEST_F(Effects, RipplesAndSplashColumnsDrawOnlyWithTheSplashArchive) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    const KZS_VECTOR at = {0.0f, 0.0f, -60.0f};
    Task* ripple = WaterRippleCreate(&at, nullptr, 0.5f);
    Task* column = SplashBurstCreate(&at, nullptr, 1.0f, 0.0f);
    Task* bubble = BubbleRipple(&at, 0.05f, 0.0f, 0.5f);
    ASSERT_NE(ripple, nullptr);
    ASSERT_NE(column, nullptr);
    ASSERT_NE(bubble, nullptr);
    const struct {
        const char* what;
        TaskRoutine draw;
        Task* task;
    } cases[] = {{"ripple", WaterRippleDraw, ripple}, {"column", SplashColumnDraw, column}, {"bubble", bubble->disp2, bubble}};
    KZS_TEXTURE_LIST archive = {nullptr, 0}, other = {nullptr, 0};
    KZS_TEXTURE_LIST* const kept = SplashTexList;
    for (const auto& c : cases)
        for (const bool loaded : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (loaded ? " with" : " without"));
            ASSERT_NE(c.draw, nullptr);
            SplashTexList = loaded ? &archive : nullptr;
            kzInitMatrixStack();
            kzSetTextureList(&other);
            const size_t before = fx.gpu.draws.size();
            c.draw(c.task);
            EXPECT_EQ(fx.gpu.draws.size() > before, loaded);
            EXPECT_EQ(kzCurrentTexState->texList, loaded ? &archive : &other);
        }
    SplashTexList = kept;
    for (Task* t : {ripple, column, bubble}) TaskRelease(t);
    DataLibraryUnload();
}

TEST_F(Effects, SplashRingsAndEmitterKinds) {
    ScriptedRandom random({0});
    const KZS_VECTOR centre = {0, 0, 0};
    EXPECT_EQ(SplashRing(&centre, nullptr, 2.3f, 2.1f, 12), 12);
    EXPECT_EQ(Count(SplashKindC), 12);
    EXPECT_EQ(SplashKindC.first->colour, SplashColour);
    // Kind 16 is the rising mote of the gravity effects; kinds past the table emit nothing.
    for (const s32 kind : {16, 18, 255}) {
        EffObjEmit(kind, &centre, &centre, 1.0f);
    }
    EXPECT_EQ(Count(WarpMoteKind), 1);
    s32 all = 0;
    for (ParticleKind* k = ParticleActiveKinds; k; k = k->nextActive)
        all += Count(*k);
    EXPECT_EQ(all, 13);
}

TEST_F(Effects, EmitterChanceAndSize) {
    TaskData1 player{};
    PlayerData1Tbl[0] = &player;
    const struct {
        s32 rotX;
        f32 size;
        s32 made;
    } cases[] = {{0x000C, 1.0f, 0}, {0xFF0C, 100.0f, 1}, {0xFF12, 1.0f, 0}};
    for (const auto& c : cases) {
        ScriptedRandom random({16384});
        Task* t = TaskSpawn(TASK_DATA1, 2, EffObjCreate, "EFFOBJ0");
        t->data1->ang[0] = c.rotX;
        t->data1->scale = {0.0f, 0.0f, c.size};
        TaskRunLevels();
        TaskRunLevels();
        EXPECT_EQ(Count(DustKind), c.made) << std::hex << c.rotX;
        if (c.made) {
            EXPECT_FLOAT_EQ(DustKind.first->size, 20.0f); // r = 0.5: 1.0 x the cap of 20
        }
        TaskRelease(t);
        ParticleKindsClear();
    }
    PlayerData1Tbl[0] = nullptr;
}

TEST_F(Effects, EmitterReadsDamagedNumbersAsNone) {
    // A parameter that is no number or infinite reads as 0: the particle flies at the speed the
    // intact parameters give, and a damaged size gives that of a zero size (0.05 x 1.0 at r = 0.5).
    TaskData1 player{};
    PlayerData1Tbl[0] = &player;
    const f32 nan = std::nanf(""), inf = std::numeric_limits<f32>::infinity();
    const struct {
        KZS_VECTOR params; // upward speed, spread, size
        f32 vy, size;
    } cases[] = {{{nan, 1.0f, 1.0f}, 0.0f, 1.05f},
                 {{2.0f, nan, 1.0f}, 2.0f, 1.05f},
                 {{inf, -inf, 1.0f}, 0.0f, 1.05f},
                 {{2.0f, inf, -inf}, 2.0f, 0.05f},
                 {{2.0f, 0.0f, nan}, 2.0f, 0.05f}};
    for (const auto& c : cases) {
        ScriptedRandom random({16384});
        Task* t = TaskSpawn(TASK_DATA1, 2, EffObjCreate, "EFFOBJ0");
        t->data1->ang[0] = 0xFF0C;
        t->data1->scale = c.params;
        TaskRunLevels();
        TaskRunLevels();
        ASSERT_EQ(Count(DustKind), 1);
        const KZS_VECTOR v = ParticleVelocity(DustKind.first);
        EXPECT_FLOAT_EQ(v.x, 0.0f) << c.params.x << " " << c.params.y;
        EXPECT_FLOAT_EQ(v.y, c.vy) << c.params.x << " " << c.params.y;
        EXPECT_FLOAT_EQ(v.z, 0.0f) << c.params.x << " " << c.params.y;
        EXPECT_FLOAT_EQ(DustKind.first->size, c.size) << c.params.z;
        TaskRelease(t);
        ParticleKindsClear();
    }
    PlayerData1Tbl[0] = nullptr;
}

TEST_F(Effects, FootstepDustOncePerThirteenFramesAndOneTaskPerPlayer) {
    TaskData1 player{};
    PlayerWork work{};
    work.probe.floorFlags = 0x20; // dusty ground
    PlayerData1Tbl[0] = &player;
    PlayerWorkTbl[0] = &work;
    Task* t = SmokeTaskCreate(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SmokeTaskCreate(0), nullptr);
    ASSERT_NE(MuddyTaskCreate(0), nullptr);
    EXPECT_EQ(MuddyTaskCreate(0), nullptr);
    for (int i = 0; i < 13; i++)
        TaskRunLevel(1); // more than 12 frames since the last ring
    auto land = [&] {
        player.status = 0;
        TaskRunLevel(1);
        player.status = 1;
        TaskRunLevel(1);
    };
    land();
    EXPECT_EQ(Count(DustKindA), 7);
    for (int i = 0; i < 4; i++)
        TaskRunLevel(1);
    land(); // six frames later: no dust
    EXPECT_EQ(Count(DustKindA), 7);
    EXPECT_EQ(Count(BlackSmokeKind), 0); // the mud task wants soft ground
    PlayerData1Tbl[0] = nullptr;
    PlayerWorkTbl[0] = nullptr;
    TaskRunLevel(1); // the player is gone: the tasks retire
    TaskRunLevel(1);
    EXPECT_EQ(FootstepTasks[FOOTSTEP_SMOKE][0], nullptr);
    EXPECT_EQ(FootstepTasks[FOOTSTEP_MUDDY][0], nullptr);
}

TEST_F(Effects, SparklesAndFloorFlames) {
    ScriptedRandom random({0});
    const KZS_VECTOR at = {0, 0, 0}, still = {0, 0, 0};
    ASSERT_NE(RingSparkleSpawn(&at, &still, 1.0f), nullptr);
    int frames = 0;
    while (RingSparkleKind.first && RingSparkleKind.first->flags == 0 && frames < 200) {
        TaskRunLevel(1);
        frames++;
    }
    EXPECT_EQ(frames, 89); // 8 frames at 0.09 a frame, then the fade begins
    const KZS_VECTOR below = {0.0f, -5.0f, 0.0f}, side = {1.0f, 0.0f, 0.0f};
    Particle* p = ThrustSpawnSized(&side, &below, 1.0f, 0.0f);
    ASSERT_NE(p, nullptr);
    TaskRunLevel(1);
    EXPECT_EQ(p->pos.y, 0.0f); // lifted onto the floor
    EXPECT_EQ(ParticleVelocity(p).y, 0.0f);
    EXPECT_GT(ParticleVelocity(p).x, 0.9f);
}

TEST_F(Effects, RadialShakeReachesNearCamerasAndEndsWhenItsSpringIsSlow) {
    ScriptedRandom random({0});
    CameraScreenCount = 1;
    CameraScreens[0].view.pos = {100.0f, 0.0f, 0.0f};
    const KZS_VECTOR centre = {0, 0, 0};
    ShakeRadStart(&centre, 100.0f, 5.0f); // the camera stands at its radius: nothing
    TaskRunLevels();
    EXPECT_EQ(EarthShakeManager, nullptr);
    ShakeRadStart(&centre, 200.0f, 5.0f);
    ShakeRadStart(&centre, 200.0f, 5.0f);
    TaskRunLevels();
    ASSERT_NE(EarthShakeManager, nullptr);
    // Both springs: v = 5 x 0.98, d = v, g = 0.5; their y offsets add up in the camera.
    EXPECT_FLOAT_EQ(CameraScreens[0].shakeOffset.y, 2.0f * 4.9f * 0.5f);
    CameraScreens[0].view.pos = {5000.0f, 0.0f, 0.0f};
    Task* weak = ShakeRadStart(&centre, 1000.0f, 0.05f);
    ASSERT_NE(weak, nullptr);
    TaskRunLevels();
    EXPECT_EQ(weak->exec, TaskRelease); // |v| below 0.1 after its first step
    TaskReleaseAll();
    EXPECT_EQ(CameraScreens[0].shakeOffset.y, 0.0f);
    CameraScreens[0].view.pos = {0, 0, 0};
}

TEST_F(Effects, VortexPointsFillTheShellAndRelaunchOnReachingTheCore) {
    TaskData1 player{};
    PlayerData1Tbl[0] = &player;
    const KZS_VECTOR centre = {0, 0, 0};
    EXPECT_EQ(WpHoleStart(0, &centre, 0.0f, 1.0f, nullptr), nullptr);
    Task* owner = nullptr;
    Task* t = WpHoleStart(0, &centre, 100.0f, 1.0f, &owner);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(owner, t);
    const WpHoleWork* w = reinterpret_cast<const WpHoleWork*>(t->work16);
    f32 lo = 1e9f, hi = 0.0f;
    for (s32 i = 0; i < WPHOLE_POINTS; i++) {
        const KZS_VECTOR& p = w->points[i];
        const f32 r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        lo = std::fmin(lo, r);
        hi = std::fmax(hi, r);
        EXPECT_EQ(w->life[i], (u16)std::fmax(1.0f, std::log(7.0f / r) / std::log(0.96f)));
    }
    EXPECT_GE(lo, 7.0f - 1e-3f);
    EXPECT_LE(hi, 107.0f + 1e-3f);
    const KZS_VECTOR first = w->points[0];
    const u16 life = w->life[0];
    for (u16 i = 0; i < life; i++)
        TaskRunLevels();
    const f32 r0 = std::sqrt(first.x * first.x + first.y * first.y + first.z * first.z);
    const KZS_VECTOR& p = w->points[0];
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), r0 * std::pow(0.96f, life), 1e-2f)
        << "the point spirals in until its life runs out";
    TaskRunLevels(); // relaunched on the outer shell
    EXPECT_GT(std::sqrt(w->points[0].x * w->points[0].x + w->points[0].y * w->points[0].y +
                        w->points[0].z * w->points[0].z),
              79.0f);
    TaskRelease(t);
    EXPECT_EQ(owner, nullptr);
    PlayerData1Tbl[0] = nullptr;
}

// Effects drawn without fog give the fog back as they found it: on a stage or pass drawn without
// fog the draws after them stay unfogged; with fog, fogged.
TEST_F(Effects, FoglessEffectsGiveTheFogBackAsTheyFoundIt) {
    GpuFixture fx;
    TaskData1 player{};
    PlayerData1Tbl[0] = &player;
    CameraView view{};
    CameraView* const keptView = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    const KZS_VECTOR centre = {0, 0, -60};
    const struct {
        const char* what;
        std::function<void()> draw; // makes the effect, draws it and lets it go
    } rows[] = {
        {"particles", [] { ParticleCoreDraw(nullptr); }},
        {"message window",
         [] {
             ASSERT_NE(MsgWinOpen(1, "one", 60, 1), nullptr);
             MsgWinDisplay(MsgWinCurrent);
             TaskRelease(MsgWinCurrent);
         }},
        {"jungle lights",
         [] {
             Task* t = HosiCreate(0, 60, nullptr);
             ASSERT_NE(t, nullptr);
             HosiDisplay(t);
             TaskRelease(t);
         }},
        {"rain",
         [] {
             Task* t = RainTaskCreate(0, 60, nullptr);
             ASSERT_NE(t, nullptr);
             RainDisplay(t);
             TaskRelease(t);
         }},
        {"water debris",
         [&] {
             Task t{};
             TaskData1 d{};
             d.pos = centre;
             t.data1 = &d;
             MizugomiDisplay(&t);
         }},
        {"under-water specks",
         [&] {
             const KZS_VECTOR specks[2] = {{0, 0, 0}, {5, 0, 0}};
             KZS_TEXTURE_SLOT slot = {};
             KZS_TEXTURE_NAME names[1] = {{"speck", 0, &slot}};
             KZS_TEXTURE_LIST water = {names, 1};
             SpecksDraw(&centre, specks, 2, &water, 0.15f);
         }},
        {"hatch air",
         [&] {
             Task* hatch = TaskSpawn(TASK_DATA1, 2, NullRoutine, "hatch");
             ASSERT_NE(hatch, nullptr);
             const KZS_ANGLE angles[3] = {0, 0, 0};
             Task* t = HatchAirCreate(angles, &centre, 20.0f, 1.0f, hatch);
             ASSERT_NE(t, nullptr);
             HatchAirDraw(t);
             ASSERT_EQ(t->data1->byte3, 0); // in view range: drawn
             TaskRelease(hatch);
         }},
    };
    const u8 kept = KzFogEnable;
    for (const auto& r : rows)
        for (u8 fog : {0, 1}) {
            SCOPED_TRACE(std::string(r.what) + (fog ? " fogged" : " unfogged"));
            KzFogEnable = fog;
            kzUpdateFog();
            kzInitMatrixStack();
            r.draw();
            EXPECT_EQ(KzFogEnable, fog);
        }
    KzFogEnable = kept;
    kzUpdateFog();
    CameraViewPtr[0] = keptView;
    PlayerData1Tbl[0] = nullptr;
}

// The specks draw with their list's first texture: a quad for each speck in front of the eye
// while the list holds a texture, nothing (and the current list left alone) while its archive
// gave it none.
TEST_F(Effects, UnderWaterSpecksDrawOnlyWithTheirListsTexture) {
    GpuFixture fx;
    const KZS_VECTOR centre = {0, 0, -60};
    const KZS_VECTOR specks[3] = {{0, 0, 0}, {5, 0, 0}, {0, 0, 80}}; // the last lies behind the eye
    KZS_TEXTURE_SLOT slot = {};
    KZS_TEXTURE_NAME loaded[1] = {{"speck", 0, &slot}};
    KZS_TEXTURE_NAME unloaded[1] = {{"speck", 0, nullptr}};
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const struct {
        const char* what;
        KZS_TEXTURE_LIST list;
        size_t draws;
    } rows[] = {{"loaded", {loaded, 1}, 2},
                {"archive not loaded", {unloaded, 1}, 0},
                {"no entries", {nullptr, 0}, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        KZS_TEXTURE_LIST list = r.list;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        fx.gpu.draws.clear();
        SpecksDraw(&centre, specks, 3, &list, 0.15f);
        EXPECT_EQ(fx.gpu.draws.size(), r.draws);
        EXPECT_EQ(kzCurrentTexState->texList, r.draws ? &list : &other);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    }
}

TEST_F(Effects, TheVortexDrawsItsPointsAddingLightAndItsGlowOnlyWhenLit) {
    GpuFixture fx;
    const TextureListsLoaded common(CommonObjectTextureLists()); // as a stage's table binds them
    TaskData1 player{};
    PlayerData1Tbl[0] = &player;
    const KZS_VECTOR centre = {0, 0, -300};
    Task* t = WpHoleStart(0, &centre, 100.0f, 1.0f, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->disp, WpHoleDisplay);
    const u32 blend = kzCurrentTexState->attribute;
    size_t plain = 0;
    for (const f32 glow : {0.0f, 0.5f}) {
        WpHoleGlowSet(t, glow);
        fx.gpu.draws.clear();
        t->disp(t);
        // Every point lies in front of the eye: two passes of all of them, then the glow's two.
        ASSERT_GE(fx.gpu.draws.size(), 2u * WPHOLE_POINTS) << glow;
        for (const auto& d : fx.gpu.draws)
            EXPECT_EQ(d.destBlend, (uint32_t)plat::GpuBlendOne) << glow;
        EXPECT_EQ(kzCurrentTexState->attribute, blend) << glow;
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        if (glow == 0.0f)
            plain = fx.gpu.draws.size();
        else
            EXPECT_EQ(fx.gpu.draws.size(), plain + 2);
    }
    // Drawn without fog, which it gives back as it found it: a pass without fog stays so.
    for (const u8 fog : {0, 1}) {
        KzFogEnable = fog;
        kzUpdateFog();
        t->disp(t);
        EXPECT_EQ(KzFogEnable, fog);
    }
    TaskRelease(t);
    PlayerData1Tbl[0] = nullptr;
}

TEST_F(Effects, LandingInShallowWaterThrowsARingSizedByTheFall) {
    ScriptedRandom random({0});
    TaskData1 player{};
    PlayerWork work{};
    TaskWork64 move{};
    PlayerData1Tbl[0] = &player;
    PlayerWorkTbl[0] = &work;
    PlayerWork64Tbl[0] = &move;
    work.probe.upperFlags = 0x2002; // water at the feet
    work.probe.upperHeight = 1.0f;  // 1 deep
    Task* t = SplashTaskCreate(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SplashTaskCreate(0), nullptr);
    for (int i = 0; i < 13; i++)
        TaskRunLevel(1);
    PlayerMove(&move)->velocity = {0.0f, -3.0f, 0.0f};
    TaskRunLevel(1); // falling at 3 a frame
    PlayerMove(&move)->velocity = {0.0f, 0.0f, 0.0f};
    player.status = 1; // landed
    TaskRunLevel(1);
    ASSERT_EQ(Count(SplashKindC), 12);
    for (Particle* p = SplashKindC.first; p; p = p->next) {
        EXPECT_NEAR(std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z), 2.3f, 1e-4f);
        EXPECT_FLOAT_EQ(p->pos.y, 1.0f);
        EXPECT_FLOAT_EQ(ParticleVelocity(p).y, 0.25f + 2.1f * 0.03f); // the rise is capped at 0.25
    }
    PlayerData1Tbl[0] = nullptr;
    PlayerWorkTbl[0] = nullptr;
    PlayerWork64Tbl[0] = nullptr;
}
