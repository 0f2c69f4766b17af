// Particle core: emission into the pool and the heap, aging and retiring by the kinds'
// routines, time stop, the active-kind chain, billboard drawing into the device, colour helpers.
#include <gtest/gtest.h>

#include "platform/recording_gpu.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/land.h"
#include "src/Kzutil/kztexture.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/particlecore.h"
#include "src/Camera/camera.h"
#include "src/task_disp.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/memory_probe.h"

namespace {

s32 g_calls = 0;

// Ages by user[1] steps: frame counts down; returns 0 when the count runs out.
s32 CountDown(ParticleKind*, Particle* p) {
    ++g_calls;
    p->pos.x += 1.0f;
    return --p->user[1] > 0 ? 1 : 0;
}
// Lowers the frame below 0 once.
s32 Vanish(ParticleKind*, Particle* p) {
    ++g_calls;
    p->frame = -1.0f;
    return 1;
}

// Kinds are static records that outlive the core task, as the effects' kinds do.
ParticleKind g_kinds[3];
ParticleKind& MakeKind(s32 n, ParticleUpdateFn fn) {
    g_kinds[n] = ParticleKind{};
    g_kinds[n].update = fn;
    return g_kinds[n];
}

// Dies at once, leaving one spark of its own kind and one of kind 2 behind.
s32 Burst(ParticleKind* k, Particle*) {
    ++g_calls;
    if (Particle* p = ParticleEmit(k)) p->user[1] = 5;
    if (Particle* p = ParticleEmit(&g_kinds[2])) p->user[1] = 5;
    return 0;
}

class ParticleCore : public ::testing::Test {
  protected:
    MemoryProbe probe;
    void SetUp() override {
        g_calls = 0;
        TimeStopMask = 0;
        TaskReleaseAll();
        ParticleCoreTaskCreate();
        ASSERT_NE(ParticleCoreTaskPtr, nullptr);
        EXPECT_STREQ(ParticleCoreTaskPtr->name, "ParticleCoreTask");
        TaskRunLevel(1); // first step: the pool is made
    }
    void TearDown() override {
        ParticleCoreTaskRelease();
        TaskReleaseAll();
        TimeStopMask = 0;
        probe.flushAll();
    }
    static s32 Count(const ParticleKind& k) {
        s32 n = 0;
        for (Particle* p = k.first; p; p = p->next)
            ++n;
        return n;
    }
};

TEST_F(ParticleCore, EmissionCopiesTheTemplateAndLinksNewestFirst) {
    ASSERT_NE(ParticlePool, nullptr);
    ParticleKind& k = MakeKind(0, CountDown);
    k.initFrame = 3;
    Particle* a = ParticleEmit(&k);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, ParticlePool); // lowest address first
    EXPECT_FLOAT_EQ(a->size, 1.0f);
    EXPECT_EQ(a->colour, 0xFFFFFFFFu);
    EXPECT_EQ(a->user[0], 0x4000u);
    EXPECT_FLOAT_EQ(a->frame, 3.0f);
    EXPECT_EQ(a->flags, 0u);

    Particle t = ParticleDefault;
    t.size = 8.0f;
    t.colour = 0x80FF0000u;
    t.depthOffset = 2.5f;
    k.templ = &t;
    Particle* b = ParticleEmit(&k);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b, ParticlePool + 1);
    EXPECT_FLOAT_EQ(b->size, 8.0f);
    EXPECT_EQ(b->colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(b->depthOffset, 2.5f);
    EXPECT_EQ(k.first, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(ParticleActiveKinds, &k);

    EXPECT_EQ(ParticleEmit(nullptr), nullptr);
}

TEST_F(ParticleCore, NoCoreTaskNoParticle) {
    ParticleCoreTaskRelease();
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(ParticlePool, nullptr); // the destructor freed the pool
    ParticleKind& k = MakeKind(0, CountDown);
    EXPECT_EQ(ParticleEmit(&k), nullptr);
    EXPECT_EQ(ParticleActiveKinds, nullptr);
}

TEST_F(ParticleCore, PoolOverflowGoesToTheHeapAndIsFreedWhenItDies) {
    ParticleKind& k = MakeKind(0, CountDown);
    for (s32 i = 0; i < PARTICLE_POOL_COUNT; ++i) {
        Particle* p = ParticleEmit(&k);
        ASSERT_NE(p, nullptr);
        p->user[1] = 5;
    }
    EXPECT_EQ(ParticleFreeList, nullptr);
    const int live = MemLiveBlockCount();
    Particle* extra = ParticleEmit(&k);
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra < ParticlePool || extra >= ParticlePool + PARTICLE_POOL_COUNT);
    EXPECT_EQ(MemLiveBlockCount(), live + 1);
    extra->user[1] = 1; // dies in the next step

    // With the heap exhausted as well, the emission is refused.
    probe.failAfter(0);
    EXPECT_EQ(ParticleEmit(&k), nullptr);
    probe.failAfter(1000000);

    TaskRunLevel(1);
    EXPECT_EQ(Count(k), PARTICLE_POOL_COUNT);
    EXPECT_EQ(MemLiveBlockCount(), live); // the heap block went back to the memory manager
    EXPECT_EQ(ParticleFreeList, nullptr); // and not into the pool

    for (s32 i = 0; i < 4; ++i)
        TaskRunLevel(1);
    EXPECT_EQ(k.first, nullptr);
    EXPECT_EQ(ParticleActiveKinds, nullptr);
    s32 free = 0;
    for (Particle* p = ParticleFreeList; p; p = p->poolLink)
        ++free;
    EXPECT_EQ(free, PARTICLE_POOL_COUNT);
}

TEST_F(ParticleCore, AgingRetiringAndTheKindChain) {
    ParticleKind& a = MakeKind(0, CountDown);
    ParticleKind& b = MakeKind(1, CountDown);
    Particle* pa = ParticleEmit(&a);
    pa->user[1] = 2;
    Particle* pb = ParticleEmit(&b);
    pb->user[1] = 3;
    EXPECT_EQ(ParticleActiveKinds, &b);
    EXPECT_EQ(b.nextActive, &a);

    TaskRunLevel(1);
    EXPECT_FLOAT_EQ(pa->pos.x, 1.0f);
    TaskRunLevel(1); // a's last particle dies: a leaves the chain
    EXPECT_EQ(a.first, nullptr);
    EXPECT_EQ(ParticleActiveKinds, &b);
    EXPECT_EQ(b.nextActive, nullptr);

    Particle* again = ParticleEmit(&a); // back at the head
    again->user[1] = 9;
    EXPECT_EQ(ParticleActiveKinds, &a);
    EXPECT_EQ(a.nextActive, &b);

    // A particle whose routine lowers the frame below 0 is removed without another call.
    ParticleKind& v = MakeKind(2, Vanish);
    ParticleEmit(&v);
    g_calls = 0;
    TaskRunLevel(1);
    EXPECT_EQ(g_calls, 3); // a, b and v once each
    g_calls = 0;
    TaskRunLevel(1);
    EXPECT_EQ(g_calls, 1); // only a: b ran out, v removed unseen
    EXPECT_EQ(v.first, nullptr);
    EXPECT_EQ(ParticleActiveKinds, &a);
}

TEST_F(ParticleCore, RoutinesMayEmitWhileTheyRun) {
    ParticleKind& a = MakeKind(0, Burst);
    MakeKind(2, CountDown);
    Particle* first = ParticleEmit(&a);
    TaskRunLevel(1);
    EXPECT_EQ(g_calls, 1);
    // The dying particle is gone; the new ones are linked and their kinds in the chain.
    ASSERT_NE(a.first, nullptr);
    EXPECT_NE(a.first, first);
    EXPECT_EQ(a.first->next, nullptr);
    EXPECT_EQ(Count(g_kinds[2]), 1);
    s32 kinds = 0;
    for (ParticleKind* k = ParticleActiveKinds; k; k = k->nextActive)
        ++kinds;
    EXPECT_EQ(kinds, 2);
    s32 free = 0;
    for (Particle* p = ParticleFreeList; p; p = p->poolLink)
        ++free;
    EXPECT_EQ(free, PARTICLE_POOL_COUNT - 2);
}

TEST_F(ParticleCore, TimeStopFreezesOnlyParticlesEmittedBeforeIt) {
    ParticleKind& k = MakeKind(0, CountDown);
    Particle* before = ParticleEmit(&k);
    before->user[1] = 100;
    TimeStopMask = 2;
    Particle* during = ParticleEmit(&k);
    during->user[1] = 100;
    EXPECT_EQ(during->flags & PARTICLE_RUN_IN_TIMESTOP, 1u);
    TaskRunLevel(1);
    TaskRunLevel(1);
    EXPECT_FLOAT_EQ(before->pos.x, 0.0f);
    EXPECT_FLOAT_EQ(during->pos.x, 2.0f);
    TimeStopMask = 0;
    TaskRunLevel(1);
    EXPECT_FLOAT_EQ(before->pos.x, 1.0f);
    EXPECT_FLOAT_EQ(during->pos.x, 3.0f);
}

TEST_F(ParticleCore, EmittedBeforeTheFirstStepComeFromTheHeapAndAreReturned) {
    ParticleCoreTaskRelease();
    ParticleCoreTaskCreate();
    const int live = MemLiveBlockCount();
    ParticleKind& k = MakeKind(0, CountDown);
    ASSERT_NE(ParticleEmit(&k), nullptr);
    EXPECT_EQ(MemLiveBlockCount(), live + 1);
    TaskRunLevel(1); // pool set-up returns the particle
    EXPECT_EQ(k.first, nullptr);
    EXPECT_EQ(ParticleActiveKinds, nullptr);
    EXPECT_NE(ParticlePool, nullptr);
    EXPECT_EQ(MemLiveBlockCount(), live + 1); // the heap particle freed, the pool made
}

// A core task released before its first step (a mode that ends at once) is forgotten, and the
// particles emitted before it are returned: the next mode makes a core of its own.
TEST_F(ParticleCore, ReleasedBeforeItsFirstStepTheCoreIsForgotten) {
    ParticleCoreTaskRelease();
    ParticleCoreTaskCreate();
    const int live = MemLiveBlockCount();
    ParticleKind& k = MakeKind(0, CountDown);
    ASSERT_NE(ParticleEmit(&k), nullptr);
    TaskReleaseAll();
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(k.first, nullptr);
    EXPECT_EQ(ParticleActiveKinds, nullptr);
    EXPECT_EQ(MemLiveBlockCount(), live - 1); // the task and the heap particle freed
    ParticleCoreTaskCreate();
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
}

TEST(ParticleColours, LerpAndModulate) {
    struct {
        u32 a, b;
        f32 t;
        u32 want;
    } lerp[] = {
        {0x00000000u, 0xFFFFFFFFu, 2.0f, 0xFFFFFFFFu}, // over 255 becomes 255
        {0x00000000u, 0xFFFFFFFFu, 0.5f, 0x7F7F7F7Fu}, {0xFF0080FFu, 0x00008000u, 1.0f, 0x00008000u},
        {0x10101010u, 0x00000000u, 3.0f, 0xFFFFFFFFu}, // negative becomes 255 as well
        {0x10203040u, 0x10203040u, 0.3f, 0x10203040u},
    };
    for (const auto& c : lerp)
        EXPECT_EQ(ArgbLerp(c.a, c.b, c.t), c.want) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(ArgbModulate(0xFF808080u, 0xFFFFFFFFu), 0xFF808080u);
    EXPECT_EQ(ArgbModulate(0xFF808080u, 0x00000000u), 0u);
    EXPECT_EQ(ArgbModulate(0x80FF0000u, 0x80FF00FFu) >> 24, 0x40u);
}

class ParticleDraw : public ParticleCore {
  protected:
    GpuFixture fx;
};

TEST_F(ParticleDraw, BillboardsReachTheDevice) {
    KZS_TEXTURE_NAME names[2] = {{"spark", 0, &fx.slots[0]}, {"smoke", 0, &fx.slots[1]}};
    KZS_TEXTURE_LIST list = {names, 2};
    ParticleKind& k = MakeKind(0, CountDown);
    k.flags = 1; // additive
    k.texList = &list;
    Particle* p1 = ParticleEmit(&k);
    p1->pos = {0, 0, -50};
    p1->size = 10;
    p1->colour = 0x80FF8040u;
    Particle* p2 = ParticleEmit(&k);
    p2->pos = {5, 5, -40};
    p2->frame = 7; // outside the list: skipped
    Particle* p3 = ParticleEmit(&k);
    p3->pos = {1, 1, -30};
    p3->frame = 1.9f; // entry 1

    fx.gpu.draws.clear();
    ParticleCoreDraw(ParticleCoreTaskPtr);
    ASSERT_EQ(fx.gpu.draws.size(), 2u);
    for (const auto& d : fx.gpu.draws) {
        EXPECT_EQ(d.primitive, plat::GpuPrimitive::TriangleStrip);
        EXPECT_EQ(d.primitiveCount, 2u);
    }
    EXPECT_EQ(kzCurrentTexState->attribute >> 26, (4u << 3) | 5u); // restored to source 4, dest 5

    // A kind whose list's first entry has no texture draws nothing.
    names[0].slot = nullptr;
    fx.gpu.draws.clear();
    ParticleCoreDraw(ParticleCoreTaskPtr);
    EXPECT_EQ(fx.gpu.draws.size(), 0u);
}

// ---- Effect land ----

// A land table of three entries: two drawn mesh models with translucent sets only (queued, not
// drawn at once), the third for collision.
struct FxScene {
    f32 positions[2][3] = {{-1, -2, -1}, {1, 3, 1}};
    KZS_MESH_ATTR attrs[2] = {{1, 12, 2, 0x41, positions, sizeof positions}, {0xFF, 0, 0, 0, nullptr, 0}};
    KZS_MESH glass = {};
    KZS_MESH_MODEL model = {attrs, nullptr, nullptr, &glass, 0, 1, {0, 0, 0}, 4};
    KZS_OBJECT objects[3] = {};
    LandEntry entries[3] = {};
    LandTable table = {};
    FxScene() {
        for (s32 i = 0; i < 3; ++i) {
            objects[i].model = &model;
            objects[i].pos[0] = (f32)i * 2;
            objects[i].pos[2] = -60;
            objects[i].scale[0] = objects[i].scale[1] = objects[i].scale[2] = 2;
            entries[i] = {{(f32)i * 2, 0, -60}, 8, &objects[i], 0, 0, LAND_DRAWN};
        }
        objects[1].ang[1] = 0x4000;
        table.count = 3;
        table.drawCount = 2;
        table.drawDistance = 1000;
        table.entries = entries;
    }
};

class EffectLand : public ::testing::Test {
  protected:
    GpuFixture fx;
    MemoryProbe probe;
    void SetUp() override { TaskReleaseAll(); }
    void TearDown() override {
        TaskReleaseAll();
        probe.flushAll();
    }
};

TEST_F(EffectLand, SetUpSplitsTheTableAndPreparesRecords) {
    FxScene s;
    FxLightBandMode = 1;
    LandManagerCreateFx(16, &s.table);
    ASSERT_NE(EpTaskPtr, nullptr);
    EXPECT_STREQ(EpTaskPtr->name, "epTaskExec");
    EXPECT_NE(EpTaskPtr->data1, nullptr);
    EXPECT_EQ(LateDrawList.capacity, 16);
    EXPECT_EQ(LateScratch.capacity, (u32)LATE_SCRATCH_BYTES);
    EXPECT_EQ(FxLandTable.count, 2);
    EXPECT_EQ(FxLandRest.count, 1);
    EXPECT_EQ(FxLandRest.drawCount, 0);
    EXPECT_EQ(FxLandRest.entries, &s.entries[2]);
    EXPECT_EQ(LandCurrent, &FxLandRest);
    EXPECT_EQ(LandMeshMode, 1);
    EXPECT_EQ(FxLightBandMode, 0);
    ASSERT_NE(FxRecords, nullptr);
    EXPECT_EQ(FxRecords[1].object, &s.objects[1]);
    EXPECT_FLOAT_EQ(FxRecords[1].matrix.m[3], 2.0f); // translation
    EXPECT_FLOAT_EQ(FxRecords[1].matrix.m[11], -60.0f);
    EXPECT_FLOAT_EQ(FxRecords[0].minY, -4.0f); // model heights scaled by 2
    EXPECT_FLOAT_EQ(FxRecords[0].maxY, 6.0f);
    EXPECT_EQ(EpTaskCreate(16, &FxLandTable), nullptr); // only one

    const int live = MemLiveBlockCount();
    TaskRelease(EpTaskPtr);
    EXPECT_EQ(EpTaskPtr, nullptr);
    EXPECT_EQ(FxRecords, nullptr);
    EXPECT_EQ(LateDrawList.capacity, 0);
    EXPECT_EQ(LateDrawList.entries, nullptr);
    EXPECT_LT(MemLiveBlockCount(), live);
}

// A data module's table names objects only within the module: an entry whose object word leads
// elsewhere gets a record without an object (nothing read from it), its neighbours theirs.
TEST_F(EffectLand, ADataModuleEntryWhoseObjectLiesOutsideTheModuleIsSkipped) {
    FxScene s;
    const void* base = &s.model;
    const u32 size = (u32)((const u8*)(&s.table + 1) - (const u8*)&s.model);
    ConvertModuleSpansSet(&base, &size, 1);
    s.entries[0].object = reinterpret_cast<KZS_OBJECT*>(0x40A66666u); // a float, not an object
    LandManagerCreateFx(16, &s.table);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    ASSERT_NE(FxRecords, nullptr);
    EXPECT_EQ(FxRecords[0].object, nullptr);
    EXPECT_EQ(FxRecords[1].object, &s.objects[1]);
    EXPECT_FLOAT_EQ(FxRecords[1].matrix.m[3], 2.0f);
}

TEST_F(EffectLand, NoDrawnEntriesOrNoLateListStillHandTheRestToTheLandManager) {
    FxScene s;
    s.table.drawCount = 0;
    LandManagerCreateFx(16, &s.table);
    EXPECT_EQ(FxLandTable.count, 0);
    EXPECT_EQ(FxLandRest.count, 3);
    EXPECT_EQ(FxLandRest.entries, s.entries);
    EXPECT_EQ(FxRecords, nullptr);
    EXPECT_EQ(LandCurrent, &FxLandRest);
    TaskReleaseAll();

    probe.failAfter(0); // the late list cannot be made
    EXPECT_EQ(EpTaskCreate(16, &FxLandTable), nullptr);
    probe.failAfter(1000000);
    EXPECT_EQ(LateDrawList.capacity, 0);
    EXPECT_EQ(EpTaskPtr, nullptr);
    LateListCreate(0);
    EXPECT_EQ(LateDrawList.capacity, 0);
    LandManagerCreateFx(8, nullptr); // logged, nothing made
    EXPECT_EQ(EpTaskPtr, nullptr);
}

TEST_F(EffectLand, ANegativeDrawnCountKeepsEveryEntryForCollisionToo) {
    FxScene s;
    s.table.drawCount = -1;
    LandManagerCreateFx(16, &s.table);
    EXPECT_EQ(FxLandTable.count, 3); // all drawn by the effect land
    EXPECT_EQ(FxLandRest.count, 3);  // and all handed to the land manager as collision
    EXPECT_EQ(FxLandRest.entries, s.entries);
    EXPECT_EQ(FxLandRest.drawCount, 0);
    EXPECT_EQ(LandCurrent, &FxLandRest);
    EXPECT_EQ(LandColliStart(LandCurrent), 0);
    EXPECT_EQ(LandDrawEnd(LandCurrent), 0); // the land manager draws none of them
    ASSERT_NE(FxRecords, nullptr);
    EXPECT_EQ(FxRecords[2].object, &s.objects[2]);
}

TEST_F(EffectLand, DisplayQueuesVisibleTranslucentModels) {
    FxScene s;
    s.entries[1].flags |= LAND_NO_FOG;
    s.entries[1].groupMask = 0x4; // not in the screen's mask
    LandManagerCreateFx(16, &s.table);
    ASSERT_NE(EpTaskPtr, nullptr);
    LandScreenMask[0] = 0x1;
    LateDrawList.count = 0;
    EpTaskDisplay(EpTaskPtr);
    ASSERT_EQ(LateDrawList.count, 1);
    const LateDrawEntry& e = LateDrawList.entries[0];
    EXPECT_EQ(e.routine, &s.model);
    EXPECT_EQ(e.task, nullptr);
    EXPECT_EQ(e.kind, -1);
    EXPECT_LT(e.depth, -50.0f);
    EXPECT_EQ(MeshSetMask, 3u);
    EXPECT_EQ(KzFogEnable, 1);

    LandScreenMask[0] = 0x4; // now both
    LateDrawList.count = 0;
    EpTaskDisplay(EpTaskPtr);
    ASSERT_EQ(LateDrawList.count, 2);
    EXPECT_EQ(LateDrawList.entries[1].flags & LATE_FLAG_FOG_OFF, LATE_FLAG_FOG_OFF);

    // Out of reach: the draw distance is measured from the sphere's near side.
    s.table.drawDistance = 10;
    FxLandTable.drawDistance = 10;
    LateDrawList.count = 0;
    EpTaskDisplay(EpTaskPtr);
    EXPECT_EQ(LateDrawList.count, 0);
}

TEST_F(EffectLand, ViewSphereTestsCullByTheScreenEdgesAndTheClipDistances) {
    // The current matrix moves the world 50 along -z; the library's clip distances are 1 and
    // 60000 (the view looks down -z).
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -50.0f);
    struct Case {
        KZS_VECTOR at;
        f32 radius, depth;
        s32 outside;
    } cases[] = {
        {{0, 0, 0}, 2, -50, 0},          {{0, 0, 60}, 2, 10, 1},       // behind the eye
        {{0, 0, 49.5f}, 2, -0.5f, 0},    {{0, 0, -60000}, 2, -60050, 1}, // beyond the far distance
        {{5000, 0, 0}, 2, -50, 1},       {{-5000, 0, 0}, 2, -50, 1},   // past the right, left edge
        {{0, 5000, 0}, 2, -50, 1},       {{0, -5000, 0}, 2, -50, 1},   // past the top, bottom edge
        {{5000, 0, 0}, 10000, -50, 0},   // a sphere that wide still reaches into the view
    };
    for (const Case& c : cases) {
        f32 depth = 0.0f;
        EXPECT_EQ(SphereOutsideView(&c.at, c.radius, &depth), c.outside) << c.at.x << " " << c.at.y << " " << c.at.z;
        EXPECT_FLOAT_EQ(depth, c.depth);
        // The same sphere at the origin of the matrix moved to its centre.
        ASSERT_TRUE(kzPushMatrix());
        kzTranslate(kzMatrixStack.current, c.at.x, c.at.y, c.at.z);
        depth = 0.0f;
        EXPECT_EQ(SphereOutsideViewHere(&depth, c.radius), c.outside) << c.at.x << " " << c.at.y << " " << c.at.z;
        EXPECT_FLOAT_EQ(depth, c.depth);
        kzPopMatrix();
    }
}

TEST_F(EffectLand, HiddenScreensDrawNothingAndTheTableServesWithoutRecords) {
    FxScene s;
    LandManagerCreateFx(16, &s.table);
    ASSERT_NE(EpTaskPtr, nullptr);
    LandScreenMask[0] = 0x1;
    CameraCurScreen = 0;
    struct Case {
        u8 hidden;
        s32 queued;
    } cases[] = {{1, 0}, {2, 2}, {3, 0}, {0, 2}}; // 1 hides screen 0, 2 screen 1, 3 every screen
    for (const Case& c : cases) {
        ObjectLevelsHidden = c.hidden;
        LateDrawList.count = 0;
        EpTaskDisplay(EpTaskPtr);
        EXPECT_EQ(LateDrawList.count, c.queued) << (int)c.hidden;
    }
    ObjectLevelsHidden = 0;

    // Centres 60 ahead, radius 8. With records the reach is drawDistance + r = 56: out of reach.
    FxLandTable.drawDistance = 48;
    LateDrawList.count = 0;
    EpTaskDisplay(EpTaskPtr);
    EXPECT_EQ(LateDrawList.count, 0);
    // Without records the entries are walked from the table and reach 2r + drawDistance = 64.
    FxRecord* records = FxRecords;
    FxRecords = nullptr;
    LateDrawList.count = 0;
    EpTaskDisplay(EpTaskPtr);
    FxRecords = records;
    ASSERT_EQ(LateDrawList.count, 2);
    EXPECT_EQ(LateDrawList.entries[0].routine, &s.model);
    EXPECT_NEAR(LateDrawList.entries[0].depth, -60.0f - 8.0f, 1e-3f);
}

// Without records a data module table's entries are read as the records would have been: an
// entry whose object word leads outside the module is skipped, its neighbour drawn.
TEST_F(EffectLand, WithoutRecordsAnEntryWhoseObjectLiesOutsideTheModuleIsSkipped) {
    FxScene s;
    const void* base = &s.model;
    const u32 size = (u32)((const u8*)(&s.table + 1) - (const u8*)&s.model);
    ConvertModuleSpansSet(&base, &size, 1);
    s.entries[0].object = reinterpret_cast<KZS_OBJECT*>(0x40A66666u); // a float, not an object
    LandManagerCreateFx(16, &s.table);
    ASSERT_NE(EpTaskPtr, nullptr);
    LandScreenMask[0] = 0x1;
    CameraCurScreen = 0;
    FxRecord* records = FxRecords;
    FxRecords = nullptr;
    LateDrawList.count = 0;
    EpTaskDisplay(EpTaskPtr);
    FxRecords = records;
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    ASSERT_EQ(LateDrawList.count, 1);
    EXPECT_EQ(LateDrawList.entries[0].routine, &s.model);
}

} // namespace
