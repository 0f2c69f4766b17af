// Deformable model copies (set-up, release, pulse, bend, sway, blend, region and segment modes)
// and the 3D line batches with their drawing tasks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/log.h"
#include "platform/recording_gpu.h"
#include "platform/system.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/deform.h"
#include "src/memmgr.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"

namespace {

// A chunk-model node with one type-41 vertex chunk {position, normal} and the end header.
struct Node {
    std::vector<u32> words;
    KZS_CHUNK_MODEL model = {};
    KZS_OBJECT node = {};
    explicit Node(const std::vector<std::array<f32, 3>>& pos, f32 radius = 2.0f) {
        const u32 n = (u32)pos.size();
        words.push_back(41u | ((1 + n * 6) << 16));
        words.push_back(n << 16);
        for (const auto& p : pos) {
            const f32 v[6] = {p[0], p[1], p[2], 0, 1, 0};
            for (f32 f : v) {
                u32 u;
                std::memcpy(&u, &f, 4);
                words.push_back(u);
            }
        }
        words.push_back(0xFFu);
        model.vertexChunks = words.data();
        model.radius = radius;
        node.model = &model;
        node.scale[0] = node.scale[1] = node.scale[2] = 1;
    }
};

const f32* Vtx(const KZS_OBJECT* node, s32 i) {
    return (const f32*)((const u8*)((KZS_CHUNK_MODEL*)node->model)->vertexChunks + 8 + 24 * i);
}
f32* VtxW(KZS_OBJECT* node, s32 i) {
    return const_cast<f32*>(Vtx(node, i));
}

void ExpectVertex(const KZS_OBJECT* node, s32 i, f32 x, f32 y, f32 z, const char* what) {
    const f32* v = Vtx(node, i);
    EXPECT_NEAR(v[0], x, 1e-4f) << what << " vertex " << i;
    EXPECT_NEAR(v[1], y, 1e-4f) << what << " vertex " << i;
    EXPECT_NEAR(v[2], z, 1e-4f) << what << " vertex " << i;
}

class Deform : public ::testing::Test {
  protected:
    MemoryProbe probe;
    Node src{{{{1, 0.5f, 0.5f}}, {{-2, 3, 1}}, {{1, -2, 3}}, {{0.5f, 1, 0.5f}}, {{0, 6, 0}}}};
    ModelDeform* w = nullptr;
    void SetUp() override {
        w = ModelDeformCreate(&src.node);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        ModelDeformFree(w);
        MemFreeG(w, "test", 1);
        probe.flushAll();
    }
};

TEST_F(Deform, CreateCopiesTheNodeModelAndListWithStartValues) {
    EXPECT_EQ(w->vertexCount, 5);
    EXPECT_FLOAT_EQ(w->amplitude, 0.9f);
    EXPECT_EQ(w->frequency, 4096);
    EXPECT_EQ(w->phase, 0);
    EXPECT_EQ(w->speed, 1024);
    EXPECT_EQ(w->source, &src.node);
    ASSERT_NE(w->copy, nullptr);
    EXPECT_NE(w->copy, &src.node);
    auto* cm = (KZS_CHUNK_MODEL*)w->copy->model;
    EXPECT_NE(cm, &src.model);
    EXPECT_NE(cm->vertexChunks, src.model.vertexChunks);
    EXPECT_EQ(std::memcmp(cm->vertexChunks, src.words.data(), src.words.size() * 4), 0);
    EXPECT_FLOAT_EQ(cm->radius, 2.0f);
    EXPECT_FLOAT_EQ(w->chain[7].y, 7.0f);

    const int live = MemLiveBlockCount();
    ModelDeformFree(w);
    EXPECT_EQ(w->copy, nullptr);
    EXPECT_EQ(MemLiveBlockCount(), live - 3);
    ModelDeformFree(w); // again: nothing
    ModelDeformFree(nullptr);
}

TEST_F(Deform, CreateFailuresFreeWhatWasMade) {
    const int live = MemLiveBlockCount();
    for (int ok = 0; ok < 4; ++ok) {
        probe.failAfter(ok);
        EXPECT_EQ(ModelDeformCreate(&src.node), nullptr) << ok;
        probe.failAfter(1000000);
        EXPECT_EQ(MemLiveBlockCount(), live) << ok;
    }
    KZS_OBJECT empty = {};
    EXPECT_EQ(ModelDeformCreate(&empty), nullptr);
    EXPECT_EQ(ModelDeformCreate(nullptr), nullptr);
    // A list whose chunk claims more vertices than it holds is bounded by its size.
    Node liar{{{{1, 1, 1}}}};
    liar.words[1] = 50u << 16;
    ModelDeform* l = ModelDeformCreate(&liar.node);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->vertexCount, 1);
    ModelDeformApply(l);
    ModelDeformFree(l);
    MemFreeG(l, "test", 1);
    // A list off a word boundary is not read.
    std::vector<u8> shifted(src.words.size() * 4 + 1);
    std::memcpy(shifted.data() + 1, src.words.data(), src.words.size() * 4);
    Node odd{{{{1, 1, 1}}}};
    odd.model.vertexChunks = shifted.data() + 1;
    EXPECT_EQ(ModelDeformCreate(&odd.node), nullptr);
}

TEST_F(Deform, PulseAndModesWithoutEffect) {
    w->amplitude = 1.0f; // mode 0 at full amplitude keeps the source
    for (int i = 0; i < 3; ++i)
        ModelDeformApply(w);
    for (s32 i = 0; i < 5; ++i)
        ExpectVertex(w->copy, i, Vtx(&src.node, i)[0], Vtx(&src.node, i)[1], Vtx(&src.node, i)[2], "a=1");
    EXPECT_EQ(w->phase, 3 * 1024);

    w->amplitude = 0.5f; // sine 0: k = 0.5, scaled about the radius height
    w->frequency = 0;
    w->phase = 0;
    ModelDeformApply(w);
    ExpectVertex(w->copy, 1, -1.0f, 2.0f + (3 - 2.0f) * 0.5f, 0.5f, "pulse");

    for (u8 mode : {20, 21, 255}) {
        w->mode = mode;
        VtxW(w->copy, 0)[0] = 42.0f;
        const s32 phase = w->phase;
        ModelDeformApply(w);
        EXPECT_FLOAT_EQ(Vtx(w->copy, 0)[0], 42.0f);
        EXPECT_EQ(w->phase, phase);
    }
}

TEST_F(Deform, BendKeepsVerticesBelowZeroAndSetsTheBeat) {
    w->mode = 5;
    w->phase = 0;
    w->frequency = 0;
    ModelDeformApply(w);
    ExpectVertex(w->copy, 2, 1.0f, -2.0f * 1.15f, 3.0f, "below 0");
    EXPECT_EQ(w->speed, 768); // beat 0 of phase 1024
    w->phase = 3 << 16;
    ModelDeformApply(w);
    EXPECT_EQ(w->speed, 640);
}

TEST_F(Deform, SwayBendsTheChainAboveTheRoot) {
    for (u8 mode : {6, 7, 12}) {
        ModelDeform* s = ModelDeformCreate(&src.node);
        ASSERT_NE(s, nullptr);
        s->mode = mode;
        s->amplitude = 0.2f;
        for (int f = 0; f < 30; ++f)
            ModelDeformApply(s);
        EXPECT_FLOAT_EQ(s->chain[0].x, 0.0f) << (int)mode; // the root never moves
        for (s32 k = 1; k < DEFORM_CHAIN_POINTS; ++k) {
            const KZS_VECTOR& a = s->chain[k - 1];
            const KZS_VECTOR& b = s->chain[k];
            const f32 len =
                std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
            if (mode == 7) {
                EXPECT_LE(b.x, 0.2f) << "link " << k; // limited after the length constraint
            } else {
                EXPECT_NEAR(len, 1.0f, 1e-4f) << (int)mode << " link " << k;
            }
        }
        EXPECT_GT(s->chain[1].x, 0.0f) << (int)mode; // the rest pose leans the chain
        EXPECT_NE(Vtx(s->copy, 3)[0], Vtx(&src.node, 3)[0]) << (int)mode;
        // Moving: the velocity follows the motion words.
        s->motion[0] = 0.5f;
        ModelDeformApply(s);
        EXPECT_FLOAT_EQ(s->velocity[4].y, 0.5f);
        ModelDeformFree(s);
        MemFreeG(s, "test", 1);
    }
}

TEST_F(Deform, BlendTowardTargets) {
    Node goal{{{{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}, {{10, 10, 10}}}};
    w->mode = 8;
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    for (int frame = 0; frame < 3; ++frame)
        ModelDeformApply(w); // no target: nothing, said once
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "mode 8 without a target model"), 1u);
    ExpectVertex(w->copy, 4, 0, 6, 0, "no target");
    w->target1 = &goal.node;
    ModelDeformApply(w);
    ExpectVertex(w->copy, 4, 1.0f, 6 * 0.9f + 1.0f, 1.0f, "mode 8");
    w->mode = 9;
    w->target2 = &goal.node;
    ModelDeformApply(w);
    ExpectVertex(w->copy, 4, 0.5f + 5, (6 * 0.9f + 1.0f) * 0.5f + 5, 0.5f + 5, "mode 9");
}

TEST_F(Deform, RegionPulses) {
    w->mode = 13;
    w->amplitude = 0;
    ModelDeformApply(w);
    for (s32 i = 0; i < 5; ++i)
        ExpectVertex(w->copy, i, Vtx(&src.node, i)[0], Vtx(&src.node, i)[1], Vtx(&src.node, i)[2], "a=0");
    EXPECT_EQ(w->phase, 1152);

    w->amplitude = 2.0f;
    w->frequency = 16384;
    w->phase = 0; // s = 1: f = 0.9
    ModelDeformApply(w);
    EXPECT_FLOAT_EQ(w->amplitude, 1.84f);
    ExpectVertex(w->copy, 3, 0.5f + 0.45f, 1 - 0.09f, 0.5f + 0.18f * 0.5f, "f 0.9");
    ExpectVertex(w->copy, 0, 1, 0.5f, 0.5f, "outside");
    w->amplitude = 0.00005f;
    ModelDeformApply(w);
    EXPECT_EQ(w->amplitude, 0.0f);
}

TEST_F(Deform, SegmentChains) {
    // Mode 15 at amplitude 0: angles 0, the copy converges on the source by a tenth a frame.
    w->mode = 15;
    w->amplitude = 0;
    w->frequency = 3;
    VtxW(w->copy, 3)[0] = 10.5f; // (0.5, 1, 0.5) lies in the bent chain region
    VtxW(w->copy, 3)[1] = 11.0f;
    ModelDeformApply(w);
    ExpectVertex(w->copy, 3, 0.9f * 10.5f + 0.05f, 0.9f * 11 + 0.1f, 0.5f, "mode 15");
    EXPECT_EQ(w->frequency, 2);

    // Mode 16: a vertex at y >= 5 comes straight from target1.
    Node goal{{{{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}, {{7, 8, 9}}}};
    w->mode = 16;
    w->target1 = &goal.node;
    ModelDeformApply(w);
    ExpectVertex(w->copy, 4, 7, 8, 9, "mode 16");
    EXPECT_EQ(w->frequency, 120);

    // Mode 17 writes directly; with amplitude 0 that is the source.
    w->mode = 17;
    w->amplitude = 0;
    ModelDeformApply(w);
    for (s32 i = 0; i < 4; ++i)
        ExpectVertex(w->copy, i, Vtx(&src.node, i)[0], Vtx(&src.node, i)[1], Vtx(&src.node, i)[2], "17");
    // Mode 17 at a large swing stays finite (the asin argument is held in range).
    w->amplitude = 1.8f;
    w->phase = 16384;
    ModelDeformApply(w);
    for (s32 i = 0; i < 5; ++i)
        for (s32 j = 0; j < 3; ++j)
            EXPECT_TRUE(std::isfinite(Vtx(w->copy, i)[j]));

    // Modes 18, 19: weight 0.9 while counting down, 0.1 afterwards.
    w->mode = 19;
    w->amplitude = 0;
    w->frequency = 0;
    VtxW(w->copy, 1)[0] = 8.0f; // (-2, 3, 1) lies in the x chain of mode 19
    ModelDeformApply(w);
    EXPECT_NEAR(Vtx(w->copy, 1)[0], 0.1f * 8 + 0.9f * -2, 1e-4f);
}

// The randomly stepped phases keep turning however long they have run: near the top of the
// integer range each frame still moves the angle by its step.
TEST_F(Deform, RandomlySteppedPhasesKeepTurningAfterHours) {
    Node goal{{{{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}}};
    w->target1 = &goal.node;
    const struct {
        u8 mode;
        s32 least, most; // the step a frame: (3 + r) x 1024 / 4, or 2048 (1 + r), r in [0, 1)
    } kCases[] = {{1, 768, 1024}, {3, 768, 1024}, {16, 2048, 4096}};
    for (const auto& c : kCases) {
        w->mode = c.mode;
        w->speed = 1024;
        w->phase = 0x7FFFFF00;
        for (int frame = 0; frame < 3; ++frame) {
            const s32 before = w->phase;
            ModelDeformApply(w);
            const s32 step = (s32)((u32)(w->phase - before) & 0xFFFFu);
            EXPECT_GE(step, c.least) << "mode " << (int)c.mode << " frame " << frame;
            EXPECT_LE(step, c.most) << "mode " << (int)c.mode << " frame " << frame;
        }
    }
}

// ---- 3D lines ----

class Lines : public ::testing::Test {
  protected:
    GpuFixture fx;
    void SetUp() override { TaskReleaseAll(); }
    void TearDown() override { TaskReleaseAll(); }
    static s32 Batches() {
        s32 n = 0;
        for (Task* t : LineBatchTasks)
            n += t != nullptr;
        return n;
    }
};

TEST_F(Lines, BatchesByKindAndColourDrawnOncePerFrame) {
    const KZS_VECTOR seg[2] = {{0, 0, -10}, {1, 1, -10}};
    const u32 red = 0xFFFF0000u, blue = 0xFF0000FFu;
    DrawLine3D(seg, &red, 0);
    DrawLine3D(seg, &red, 0);
    DrawLine3D(seg, &blue, 0);
    DrawLine3D(seg, &red, 1);
    ASSERT_EQ(Batches(), 3);
    Task* t = LineBatchTasks[0];
    EXPECT_STREQ(t->name, "DrawLine3DExec");
    EXPECT_EQ(LineBatches[0].count, 4u);
    EXPECT_NE(t->disp, nullptr);
    EXPECT_EQ(LineBatchTasks[2]->disp, nullptr);
    EXPECT_NE(LineBatchTasks[2]->disp2, nullptr); // kind 1: the first further pass

    fx.gpu.draws.clear();
    t->disp(t);
    ASSERT_EQ(fx.gpu.draws.size(), 1u);
    EXPECT_EQ(fx.gpu.draws[0].primitive, plat::GpuPrimitive::LineList);
    EXPECT_EQ(fx.gpu.draws[0].primitiveCount, 2u);
    EXPECT_EQ(LineBatches[0].count, 0u); // drawn once
    t->disp(t);
    EXPECT_EQ(fx.gpu.draws.size(), 1u);

    // A batch without new lines for a step retires.
    TaskRunLevel(5);
    TaskRunLevel(5);
    EXPECT_EQ(LineBatchTasks[0], nullptr);
    EXPECT_NE(LineBatchTasks[1], nullptr);
}

TEST_F(Lines, ALineQueuedWhileItsBatchRetiresIsDrawnThatFrame) {
    const KZS_VECTOR seg[2] = {{0, 0, -10}, {1, 1, -10}};
    const u32 red = 0xFFFF0000u;
    DrawLine3D(seg, &red, 0);
    Task* first = LineBatchTasks[0];
    ASSERT_NE(first, nullptr);
    first->disp(first);
    TaskRunLevel(5); // a step without new lines: the batch marks itself for release
    ASSERT_EQ(first->exec, TaskRelease);
    // An object of an earlier level queues a line in the next step, before the batch is freed.
    DrawLine3D(seg, &red, 0);
    TaskRunLevel(5);
    Task* now = nullptr;
    for (Task* t : LineBatchTasks)
        if (t) now = t;
    ASSERT_NE(now, nullptr) << "the line went with the released batch";
    fx.gpu.draws.clear();
    now->disp(now);
    ASSERT_EQ(fx.gpu.draws.size(), 1u);
    EXPECT_EQ(fx.gpu.draws[0].primitiveCount, 1u);
}

TEST_F(Lines, FullBatchesOverflowAndTheNinthColourIsDropped) {
    const KZS_VECTOR seg[2] = {{0, 0, -10}, {1, 1, -10}};
    const u32 c = 0xFF00FF00u;
    for (int i = 0; i < 257; ++i)
        DrawLine3D(seg, &c, 0);
    EXPECT_EQ(LineBatches[0].count, 512u);
    EXPECT_EQ(LineBatches[1].count, 2u);
    for (u32 k = 2; k < 8; ++k) {
        const u32 other = 0xFF000000u | k;
        DrawLine3D(seg, &other, 0);
    }
    ASSERT_EQ(Batches(), 8);
    const u32 ninth = 0xFF123456u;
    DrawLine3D(seg, &ninth, 0); // dropped
    fx.gpu.draws.clear();
    DrawLine3D(seg, &ninth, 3); // a strip point is drawn at once instead
    EXPECT_EQ(Batches(), 8);
    for (u32 k = 0; k < 8; ++k)
        EXPECT_NE(LineBatches[k].colour, ninth);
    EXPECT_LE(fx.gpu.draws.size(), 1u);
}

TEST_F(Lines, KindThreeDotsOfManyParticlesDrawAsPointsNotAStrip) {
    // Dust and sparks queue one dot each; the dots of particles far apart share one batch.
    const u32 c = 0xFFFF9060u;
    const KZS_VECTOR pts[3] = {{-50, 0, -10}, {60, 5, -10}, {0, 40, -10}};
    for (const auto& p : pts)
        DrawLine3D(&p, &c, 3);
    ASSERT_EQ(Batches(), 1);
    fx.gpu.draws.clear();
    LineBatchTasks[0]->disp(LineBatchTasks[0]);
    ASSERT_EQ(fx.gpu.draws.size(), 1u);
    EXPECT_EQ(fx.gpu.draws[0].primitive, plat::GpuPrimitive::PointList);
    EXPECT_EQ(fx.gpu.draws[0].primitiveCount, 3u);
}

TEST_F(Lines, KindFiveStreaksAreLinesOfTheirOwnInTheBrightenedColour) {
    // Two streaks far apart share their colour's batch but are never joined to each other.
    const u32 c = 0x802040C0u;
    const KZS_VECTOR a[2] = {{-50, 0, -10}, {-49, 1, -10}}, b[2] = {{60, 5, -10}, {61, 4, -10}};
    DrawLine3D(a, &c, 5);
    DrawLine3D(b, &c, 5);
    ASSERT_EQ(Batches(), 1);
    EXPECT_EQ(LineBatches[0].count, 4u);
    fx.gpu.draws.clear();
    kzCurrentTexState->attribute = 0x00000123u;
    LineBatchTasks[0]->disp(LineBatchTasks[0]);
    ASSERT_EQ(fx.gpu.draws.size(), 1u);
    const auto& d = fx.gpu.draws[0];
    EXPECT_EQ(d.primitive, plat::GpuPrimitive::LineList);
    EXPECT_EQ(d.primitiveCount, 2u);
    ASSERT_EQ(d.vertices.size(), 4u * 16u);
    const KZS_VECTOR* expected[4] = {&a[0], &a[1], &b[0], &b[1]};
    for (int i = 0; i < 4; i++) {
        f32 xyz[3];
        u32 colour;
        std::memcpy(xyz, d.vertices.data() + 16 * i, 12);
        std::memcpy(&colour, d.vertices.data() + 16 * i + 12, 4);
        EXPECT_EQ(xyz[0], expected[i]->x) << i;
        EXPECT_EQ(xyz[1], expected[i]->y) << i;
        EXPECT_EQ(colour, 0x8080A0FFu) << i; // channels below 160 raised by 96, the others 255
    }
    EXPECT_EQ(kzCurrentTexState->attribute, 0x94000123u);
}

TEST(DeformHelpers, VectorsAndMaterial) {
    const KZS_VECTOR o = {1, 1, 1}, a = {2, 1, 1}, b = {1, 3, 1}, c = {3, 1, 1};
    EXPECT_FLOAT_EQ(PointDot(&o, &a, &b), 0.0f);
    EXPECT_FLOAT_EQ(PointDot(&o, &a, &c), 2.0f);
    KZS_VECTOR d;
    VecSub(&d, &a, &b);
    EXPECT_FLOAT_EQ(d.x, -1);
    EXPECT_FLOAT_EQ(d.y, 2);
    EXPECT_FLOAT_EQ(PointDistance(&o, &b), 2.0f);
    EXPECT_FLOAT_EQ(PointDistance(&o, &o), 0.0f);
    ConstMaterialSet(0.5f, 0.25f, 0.125f, 1.0f);
    EXPECT_FLOAT_EQ(ConstMaterialColour.a, 0.5f);
    EXPECT_FLOAT_EQ(ConstMaterialColour.b, 1.0f);
}

} // namespace
