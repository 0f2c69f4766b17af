// Viewports, sprites and billboards, point lights and the late draw list, seen through the
// recording device's draw log and registers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kzviewport.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "tests/support/texture_archive.h"
#include "tests/support/raster.h"

namespace {

class KzDraw : public ::testing::Test {
  protected:
    raster::DrawHarness harness;
    void SetUp() override {
        kzInitMatrixStack();
        kzInitLibrary();
        kzSetViewAngle(10922);
        ViewportReset();
        harness.gpu.draws.clear();
        harness.gpu.extras.clear();
    }
    void TearDown() override {
        LateListRelease();
        PointLightReset();
        DrawCtrlFlags = 0;
        KzPort = KzPortDraw{};
    }
    raster::RasterGpu& gpu() { return harness.gpu; }
};

TEST_F(KzDraw, ViewportFullAndSplit) {
    EXPECT_EQ(gpu().viewport.x, 0);
    EXPECT_EQ(gpu().viewport.width, 640);
    EXPECT_EQ(gpu().viewport.height, 480);
    EXPECT_FLOAT_EQ(KzAspectFactor, 640.0f / 480.0f);

    ViewportSetRect(&ViewportTwoPlayerRect);
    ViewportApply(VIEWPORT_PLAYER1);
    EXPECT_EQ(gpu().viewport.x, 0);
    EXPECT_EQ(gpu().viewport.width, 320);
    EXPECT_EQ(kzScreen.cx, 160.0f);
    ViewportApply(VIEWPORT_PLAYER2);
    EXPECT_EQ(kzScreen.cx, 480.0f);
    EXPECT_EQ(kzScreen.cy, 240.0f);
    EXPECT_EQ(kzScreen.width, 321.0f);
    EXPECT_EQ(kzScreen.height, 480.0f);
    EXPECT_EQ(gpu().viewport.width, 321);

    ViewportReset();
    kzSetProjectionFromAngle(10922, 640.0f / 480.0f, 1.0f, 100000.0f);
    const KZS_SCREEN before = kzScreen;
    const KZS_ANGLE angle = KzViewAngle;
    ViewportSave();
    ViewportSetRect(&ViewportTwoPlayerRect);
    ViewportApply(VIEWPORT_PLAYER1);
    ViewportRestore();
    EXPECT_EQ(KzViewAngle, angle);
    EXPECT_EQ(kzScreen.cx, before.cx);
    EXPECT_EQ(kzScreen.width, before.width);
    EXPECT_NEAR(kzScreen.dist, before.dist, 1e-3f);
    EXPECT_EQ(gpu().viewport.width, 640);
    ViewportApply(7); // refused with a log line
    EXPECT_EQ(gpu().viewport.width, 640);
}

const KZS_SPRITE_FRAME kFrame = {32, 32, 16, 16, 0, 0, 256, 128, 0, 0};

struct Vtx {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
Vtx VertexOf(const plat::GpuDrawRecord& d, int i) {
    Vtx v;
    std::memcpy(&v, d.vertices.data() + (size_t)i * d.stride, sizeof(v));
    return v;
}

TEST_F(KzDraw, SpriteCoversTheExamplePixels) {
    MenuSpriteRec rec = {nullptr, &kFrame, 0, 100.0f, 100.0f, -0.5f, 1.0f, 1.0f, 0, 0};
    MenuDrawSprite(&rec);
    ASSERT_EQ(gpu().draws.size(), 1u);
    int32_t x0, y0, x1, y1;
    ASSERT_TRUE(raster::DrawBounds(gpu(), 0, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 84);
    EXPECT_EQ(x1, 116);
    EXPECT_EQ(y0, 84);
    EXPECT_EQ(y1, 116);
    const plat::GpuDrawRecord& d = gpu().draws[0];
    EXPECT_EQ(d.stride, 24u);
    EXPECT_EQ(VertexOf(d, 0).z, -1.0f); // depth -0.5 drawn at -1
    EXPECT_EQ(VertexOf(d, 0).colour, 0xFFFFFFFFu);
}

TEST_F(KzDraw, SpriteMirrorFlags) {
    KZS_SPRITE s = {{200, 200, -2}, 1, 1, 0, nullptr, &kFrame};
    struct Case {
        u32 flags;
        float u0, v0;
    } cases[] = {
        {0, 0.0f, 0.0f}, {SPRITE_MIRROR_U, 1.0f, 0.0f}, {SPRITE_MIRROR_U | SPRITE_MIRROR_V, 1.0f, 0.5f}};
    for (const Case& c : cases) {
        gpu().draws.clear();
        gpu().extras.clear();
        kzDrawSprite2D(0, &s, -2.0f, c.flags);
        ASSERT_EQ(gpu().draws.size(), 1u);
        Vtx tl = VertexOf(gpu().draws[0], 0), br = VertexOf(gpu().draws[0], 3);
        EXPECT_EQ(tl.u, c.u0) << c.flags;
        EXPECT_EQ(tl.v, c.v0) << c.flags;
        EXPECT_EQ(br.u, 1.0f - c.u0) << c.flags;
    }
}

// A tinted sprite's vertices carry the constant material colour as A8R8G8B8, the device's
// vertex colour form: a fully faded blue stays blue and faded, on screen and in 3D.
TEST_F(KzDraw, TintedSpritesCarryTheConstantColourAsArgb) {
    const KzColourF saved = ConstMaterialColour;
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 1.0f}; // a, r, g, b
    KZS_SPRITE flat = {{200, 200, -2}, 1, 1, 0, nullptr, &kFrame};
    KZS_SPRITE deep = {{0, 0, -kzScreen.dist}, 1, 1, 0, nullptr, &kFrame};
    kzDrawSprite2D(0, &flat, -2.0f, SPRITE_TINT);
    kzDrawSprite3D(0, &deep, SPRITE_TINT);
    ConstMaterialColour = {1.0f, 1.0f, 0.0f, 0.0f};
    kzDrawSprite2D(0, &flat, -2.0f, SPRITE_TINT);
    kzDrawSprite2D(0, &flat, -2.0f, 0); // untinted: white
    ConstMaterialColour = saved;
    ASSERT_EQ(gpu().draws.size(), 4u);
    EXPECT_EQ(VertexOf(gpu().draws[0], 0).colour, 0x000000FFu);
    EXPECT_EQ(VertexOf(gpu().draws[1], 3).colour, 0x000000FFu);
    EXPECT_EQ(VertexOf(gpu().draws[2], 0).colour, 0xFFFF0000u);
    EXPECT_EQ(VertexOf(gpu().draws[3], 0).colour, 0xFFFFFFFFu);
}

TEST_F(KzDraw, Sprite3DShrinksWithDistanceAndBillboardBehindDrawsNothing) {
    const float dist = kzScreen.dist;
    KZS_SPRITE near = {{0, 0, -dist}, 1, 1, 0, nullptr, &kFrame};
    KZS_SPRITE far = {{0, 0, -2 * dist}, 1, 1, 0, nullptr, &kFrame};
    kzDrawSprite3D(0, &near, 0);
    kzDrawSprite3D(0, &far, 0);
    ASSERT_EQ(gpu().draws.size(), 2u);
    int32_t a0, b0, a1, b1, c0, d0, c1, d1;
    ASSERT_TRUE(raster::DrawBounds(gpu(), 0, &a0, &b0, &a1, &b1));
    ASSERT_TRUE(raster::DrawBounds(gpu(), 1, &c0, &d0, &c1, &d1));
    EXPECT_EQ(a1 - a0, 32);
    EXPECT_EQ(c1 - c0, 16);
    EXPECT_EQ((c0 + c1) / 2, 320);

    SpriteDrawBegin(1);
    KZS_VECTOR behind = {0, 0, 10};
    BillboardDraw(&behind, 0, 5, 5, 0, 0xFFFFFFFF, 0);
    EXPECT_EQ(gpu().draws.size(), 2u);
    KZS_VECTOR front = {0, 0, -10};
    BillboardDraw(&front, 0, 5, 5, 0, 0x11223344, 0x40);
    ASSERT_EQ(gpu().draws.size(), 3u);
    Vtx v0 = VertexOf(gpu().draws[2], 0), v1 = VertexOf(gpu().draws[2], 1);
    EXPECT_EQ(v0.y, 0.0f); // flag 0x40 grows the quad upward from the point
    EXPECT_EQ(v1.y, 10.0f);
    EXPECT_EQ(v0.colour, 0x11223344u);
}

TEST_F(KzDraw, PointLightChoice) {
    KZS_MATRIX m = kzUnitMatrix;
    KZS_VECTOR centre = {0, 0, 0};
    KZS_VECTOR exact = {0, 0, 15}, beyond = {0, 0, 15.5f};
    PointLightAdd(&beyond, 1, 10, nullptr, 0, &m);
    PointLightAdd(&exact, 0x100, 10, nullptr, 0, &m); // low byte zero: never chosen
    PointLightAdd(&exact, 2, 10, nullptr, 0, &m);
    const u32 flags = DrawCtrlFlags, bits = ShaderFeatureBits;
    PointLightPick(&centre, 5);
    ASSERT_EQ(PointLightChosenCount, 1);
    EXPECT_EQ(PointLightChosen[0].active, 2u);
    EXPECT_TRUE(DrawCtrlFlags & DRAWCTRL_HOOKS);
    EXPECT_TRUE(ShaderFeatureBits & 1);
    EXPECT_EQ(KzMeshHooks.stages.extra, &PointLightHookMatrices);
    PointLightSwitchOff();
    EXPECT_EQ(DrawCtrlFlags, flags);
    EXPECT_EQ(ShaderFeatureBits, bits);
    PointLightSwitchOff(); // nothing chosen: nothing changes
    EXPECT_EQ(DrawCtrlFlags, flags);

    // Seven qualifying lights: the first five registered, though the last two are nearest.
    PointLightReset();
    for (int i = 0; i < 7; i++) {
        KZS_VECTOR p = {0, 0, i < 5 ? 9.0f : 1.0f};
        PointLightAdd(&p, 1, 10, nullptr, (u32)i, &m);
    }
    PointLightPick(&centre, 1);
    ASSERT_EQ(PointLightChosenCount, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(PointLightChosen[i].user, (u32)i);

    // The matrices reach the shaders through the matrix-stage hook.
    KZS_VECTOR pos = {1, 2, 3};
    PointLightSwitchOn(&pos, nullptr);
    PointLightHookMatrices(0);
    const float* c = gpu().VertexConstant(160);
    EXPECT_FLOAT_EQ(c[3], 1.0f); // first row: (1, 0, 0, tx)
    EXPECT_FLOAT_EQ(c[7], 2.0f);
    PointLightSwitchOff();
}

TEST_F(KzDraw, SquareTargetEyeHeight) {
    for (s32 n : {128, 256}) {
        kzInitMatrixStack();
        KZS_VECTOR point = {10, 20, 30};
        KZS_MATRIX out;
        DrawToSquareTarget(n, &point, &out, nullptr, nullptr, nullptr);
        KZS_VECTOR eye = {10, 20 + (n == 128 ? 8000.0f : 13000.0f), 30}, v;
        kzCalcPoint(kzMatrixStack.current, &v, &eye, 0);
        EXPECT_NEAR(v.x, 0, 0.05f);
        EXPECT_NEAR(v.y, 0, 0.05f);
        EXPECT_NEAR(v.z, 0, 0.05f);
        kzPopMatrix();
    }
}

// ---- Late draw list ----

std::vector<int> g_order;
void DrawA(Task*) {
    g_order.push_back(1);
}
void DrawB(Task*) {
    g_order.push_back(2);
}
void DrawC(Task*) {
    g_order.push_back(3);
}

Task MakeTask(TaskData1* d, float z, TaskRoutine disp3) {
    Task t{};
    t.data1 = d;
    d->pos = {0, 0, z};
    t.disp3 = disp3;
    t.exec = NullRoutine;
    return t;
}

TEST_F(KzDraw, LateFlushFarToNearStableAndFogByte) {
    LateListCreate(8);
    TaskData1 da{}, db{}, dc{};
    Task a = MakeTask(&da, -10, DrawA), b = MakeTask(&db, -50, DrawB), c = MakeTask(&dc, -10, DrawC);
    Task retiring = MakeTask(&dc, -100, DrawC);
    retiring.exec = TaskRelease;
    Task behind = MakeTask(&dc, 40, DrawC);
    g_order.clear();
    LateDrawTask(&a, -1);
    LateDrawTask(&b, -1);
    LateDrawTask(&c, -1);
    LateDrawTask(&retiring, -1);
    LateDrawTask(&behind, -1); // radius -1: no view test, queued although behind the camera
    EXPECT_EQ(LateDrawList.count, 4);
    KzFogEnable = 0;
    LateDrawFlush();
    EXPECT_EQ(g_order, (std::vector<int>{2, 1, 3, 3}));
    EXPECT_EQ(KzFogEnable, 1);
    EXPECT_EQ(LateDrawList.count, 0);
}

TEST_F(KzDraw, LateFullListDropsRequests) {
    LateListCreate(1);
    TaskData1 d{};
    Task a = MakeTask(&d, -10, DrawA), b = MakeTask(&d, -20, DrawB);
    KZS_VECTOR p = {0, 0, -10};
    g_order.clear();
    LateDrawAddTask(&p, &a, DrawA, 1);
    LateDrawAddTask(&p, &b, DrawB, 1); // full: dropped, not drawn at once
    EXPECT_EQ(g_order.size(), 0u);
    LateDrawFlush();
    EXPECT_EQ(g_order, (std::vector<int>{1}));
    LateListRelease();
    LateDrawTask(&a, -1); // no list: dropped
    EXPECT_EQ(LateDrawList.count, 0);
}

// A task whose second display routine queues a draw after the frame's flush, and is released
// before the next frame's flush: the queued draw must not reach the freed task.
std::vector<Task*> g_lateSeen;
void LateSeen(Task* t) {
    g_lateSeen.push_back(t);
}
void QueueAfterFlush(Task* t) {
    KZS_VECTOR p = {0, 0, -10};
    LateDrawAddTask(&p, t, LateSeen, 1);
}

TEST_F(KzDraw, AReleasedTaskLeavesTheLateList) {
    LateListCreate(8);
    Task* t = TaskSpawn(TASK_DATA1, 2, NullRoutine, "late");
    ASSERT_NE(t, nullptr);
    t->disp2 = QueueAfterFlush;
    g_lateSeen.clear();
    TaskDrawPasses();
    ASSERT_EQ(LateDrawList.count, 1); // queued after the flush, waits for the next one
    TaskRelease(t);
    TaskDrawPasses();
    EXPECT_TRUE(g_lateSeen.empty());
    EXPECT_EQ(LateDrawList.count, 0);
    TaskReleaseAll();
}

TEST_F(KzDraw, SortBuckets) {
    SortNode nodes[3];
    nodes[0].next = &nodes[1];
    nodes[1].next = &nodes[2];
    nodes[2].next = nullptr;
    SortNodeFree = &nodes[0];
    std::memset(SortBuckets, 0, sizeof(SortBuckets));
    EXPECT_EQ(SortBucketInsert(-1.5f), &nodes[0]);
    EXPECT_EQ(SortBuckets[63].head, &nodes[0]);
    EXPECT_EQ(SortBucketInsert(1024.0f), &nodes[1]);
    EXPECT_EQ(SortBuckets[127].head, &nodes[1]);
    EXPECT_EQ(SortBucketInsert(-2000.0f), nullptr); // the last free node is never handed out
    SortJoinRec r{};
    SortBucketJoin(&r);
    EXPECT_EQ(r.first, &nodes[0]);
    EXPECT_EQ(r.last, &nodes[1]);
    EXPECT_EQ(nodes[0].next, &nodes[1]);
}

// A mesh model with one translucent mesh and the attribute arrays the variants redirect.
const void* g_seenUv;
const void* g_seenColour;
s16 g_lightsAtDraw = -1;
void SeeAttrib(s32 kind, const void* data, s32, s32) {
    if (kind == 5) g_seenUv = data;
    if (kind == 3) g_seenColour = data;
    g_lightsAtDraw = PointLightChosenCount;
}

TEST_F(KzDraw, ModelVariantsAndScratchBound) {
    u16 uv[4] = {0, 10, 5, 20};
    u32 colours[2] = {0xFF804020u, 0x80808080u};
    static std::vector<u8> huge(LATE_SCRATCH_BYTES + 64);
    KZS_MESH_ATTR attrs[4] = {{5, 4, 2, 0x38, uv, sizeof(uv)},
                              {3, 4, 2, 0xA6, colours, sizeof(colours)},
                              {5, 4, 1, 0x38, huge.data(), (u32)huge.size()},
                              {0xFF, 0, 0, 0, nullptr, 0}};
    KZS_MESH mesh = {nullptr, 0, nullptr, 0};
    KZS_MESH_MODEL model = {attrs, nullptr, nullptr, &mesh, 0, 1, {0, 0, 0}, 1};
    KzPort.attribSourceSet = SeeAttrib;
    LateListCreate(4);

    MeshModelDrawParam2(&model, 0xFFFF, 1);
    ASSERT_NE(g_seenUv, nullptr);
    EXPECT_EQ(g_seenUv, huge.data()); // last seen: the oversize array, drawn as it is
    EXPECT_EQ(attrs[0].data, uv);     // pointers put back
    const u16* copy = (const u16*)LateScratch.base;
    EXPECT_EQ(copy[0], 0xFFFF); // 0 + 0xFFFF wraps: one unit down
    EXPECT_EQ(copy[2], 4);
    EXPECT_EQ(copy[1], 11);
    EXPECT_LE(LateScratch.used, LateScratch.capacity);

    u32 out[2];
    ColourModulateArray(out, 2, 0x80FF8000u, colours);
    EXPECT_EQ(out[0], 0xFE400010u); // (channel x channel) >> 8 each
    EXPECT_EQ(out[1], 0x7F400040u);

    // Queued with point lights wanted: lit at flush, switched off after.
    KZS_MATRIX m = kzUnitMatrix;
    KZS_VECTOR lp = {0, 0, -10};
    PointLightAdd(&lp, 1, 100, nullptr, 0, &m);
    kzPushMatrix();
    kzTranslate(kzMatrixStack.current, 0, 0, -10);
    DrawCtrlFlags |= KZ_DRAWCTRL_WANT_POINTLIGHTS;
    LateDrawModel(&model);
    DrawCtrlFlags &= ~KZ_DRAWCTRL_WANT_POINTLIGHTS;
    kzPopMatrix();
    ASSERT_EQ(LateDrawList.count, 1);
    g_lightsAtDraw = -1;
    LateDrawFlush();
    EXPECT_EQ(g_lightsAtDraw, 1);
    EXPECT_EQ(PointLightChosenCount, 0);
    EXPECT_EQ(DrawCtrlFlags & DRAWCTRL_HOOKS, 0u);
}

// A model of a file image: the one-draw copy reads only the attribute's words within the image,
// and the draw takes the copy (a block the program made) as the attribute's data.
s32 g_seenColourCount = -1;
void SeeColourCount(s32 kind, const void* data, s32, s32 count) {
    if (kind == 3) {
        g_seenColour = data;
        g_seenColourCount = count;
    }
}

TEST_F(KzDraw, ModelVariantCopiesOnlyTheAttributeWithinItsImage) {
    std::vector<u32> words(64, 0);
    u8* img = reinterpret_cast<u8*>(words.data());
    auto* attrs = reinterpret_cast<KZS_MESH_ATTR*>(img);
    u32* colours = reinterpret_cast<u32*>(img + 2 * sizeof(KZS_MESH_ATTR));
    const u32 imageBytes = (u32)(2 * sizeof(KZS_MESH_ATTR) + 4 * 4); // four colours, then the end
    for (u32 i = 0; i < 4; i++)
        colours[i] = 0xFFFFFFFFu;
    attrs[0] = {3, 4, 4, 0xA6, colours, 64 * 4}; // claims 64 colours
    attrs[1] = {0xFF, 0, 0, 0, nullptr, 0};
    KZS_MESH mesh = {nullptr, 0, nullptr, 0};
    KZS_MESH_MODEL model = {attrs, nullptr, nullptr, &mesh, 0, 1, {0, 0, 0}, 1};
    KzPort.attribSourceSet = SeeColourCount;
    LateListCreate(4);
    u32* scratch = reinterpret_cast<u32*>(LateScratch.base);
    for (u32 i = 0; i < 64; i++)
        scratch[i] = 0x5A5A5A5Au;
    ASSERT_EQ(ConvertImageRegister(img, imageBytes), 1);
    MeshModelDrawParam(&model, 0x80FFFFFFu);
    ConvertRegionRelease(img);
    EXPECT_EQ(scratch[3], 0xFEFEFE7Fu); // the fourth colour, tinted
    EXPECT_EQ(scratch[4], 0x5A5A5A5Au);                    // nothing past the image copied
    EXPECT_EQ(g_seenColour, scratch);
    EXPECT_EQ(g_seenColourCount, 4);
    EXPECT_EQ(attrs[0].data, colours);
}

s32 g_landDraws;
void CountDraws(s32 kind, const void*, s32, s32) {
    if (kind == 5) g_landDraws++;
}

TEST_F(KzDraw, LateDrawLandQueuesTranslucentPartsAndDrawsOpaqueOnes) {
    u16 uv[2] = {0, 0};
    KZS_MESH_ATTR attrs[2] = {{5, 4, 1, 0x38, uv, sizeof(uv)}, {0xFF, 0, 0, 0, nullptr, 0}};
    KZS_MESH mesh = {nullptr, 0, nullptr, 0};
    KZS_MESH_MODEL both = {attrs, nullptr, &mesh, &mesh, 1, 1, {0, 0, 0}, 1};
    KZS_MESH_MODEL clear = {attrs, nullptr, nullptr, &mesh, 0, 1, {0, 0, 0}, 1};
    KZS_MESH_MODEL solid = {attrs, nullptr, &mesh, nullptr, 1, 0, {0, 0, 0}, 1};
    KZS_OBJECT objs[3] = {};
    KZS_MESH_MODEL* models[3] = {&both, &clear, &solid};
    for (int i = 0; i < 3; i++) {
        objs[i].model = models[i];
        objs[i].pos[2] = -50.0f;
        objs[i].scale[0] = objs[i].scale[1] = objs[i].scale[2] = 1.0f;
    }
    struct Case {
        const char* name;
        u32 flags, group;
        u8 hidden;
        s32 queued, drawn;
        bool listless = false; // a table without its texture list draws nothing
    } cases[] = {
        {"drawn entries", 0x80000000u, 0, 0, 2, 2},       {"without bit 31", 0, 0, 0, 0, 0},
        {"group of the screen", 0x80000000u, 1, 0, 2, 2}, {"other group", 0x80000000u, 2, 0, 0, 0},
        {"hidden screen", 0x80000000u, 0, 3, 0, 0},       {"no texture list", 0x80000000u, 0, 0, 0, 0, true},
    };
    FakeTextureSlots slots;
    KZS_TEXTURE_LIST list = {nullptr, 0};
    const TextureListsLoaded loaded({&list}, 1); // as the land's archive's load fills it
    KzPort.attribSourceSet = CountDraws;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateListCreate(8);
        LandTable table{};
        LandEntry entries[3];
        for (int i = 0; i < 3; i++)
            entries[i] = {{0, 0, -50}, 5, &objs[i], 0, c.group, c.flags};
        table.count = 3;
        table.drawDistance = 1000.0f;
        table.entries = entries;
        table.texList = c.listless ? nullptr : &list;
        LandScreenMask[0] = 1;
        ObjectLevelsHidden = c.hidden;
        g_landDraws = 0;
        MeshSetMask = 3;
        LateDrawLand(&table, 7);
        ObjectLevelsHidden = 0;
        EXPECT_EQ(LateDrawList.count, c.queued);
        EXPECT_EQ(g_landDraws, c.drawn);
        for (s32 i = 0; i < LateDrawList.count; i++) {
            EXPECT_EQ(LateDrawList.entries[i].kind, -1);
            EXPECT_EQ(LateDrawList.entries[i].offsetV, 7);
            EXPECT_EQ(LateDrawList.entries[i].task, nullptr);
        }
        EXPECT_EQ(MeshSetMask, 3u);
        EXPECT_EQ(DrawCtrlFlags & 0x2400u, 0u);
        LateListRelease();
    }
}

TEST_F(KzDraw, TheDeferredMeshListFlushesEveryTenModelsAndUploadsSlotZeroAgain) {
    // Twelve mesh nodes in a sibling chain, node i translated to x = i + 1; the models have no
    // mesh sets, so only the list and the matrices are seen.
    KZS_MESH_MODEL empty = {nullptr, nullptr, nullptr, nullptr, 0, 0, {0, 0, 0}, 0};
    std::vector<KZS_OBJECT> nodes(12);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i] = {6, &empty, {f32(i + 1), 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
        if (i > 0) nodes[i - 1].sibling = &nodes[i];
    }
    kzDrawMeshObject(&nodes[0]);
    EXPECT_EQ(KzDeferredMeshList.count, 0);
    // The first ten were flushed together: the last flush held nodes 11 and 12 in entries 0
    // and 1, and entry 2 still holds node 3 of the first flush.
    KZS_MATRIX m;
    const f32 want[3] = {11, 12, 3};
    for (int e = 0; e < 3; ++e) {
        kzMatrixFrom4x4(&m, KzDeferredMeshList.entries[e].world);
        EXPECT_EQ(m.m[3], want[e]) << e;
    }
    // After the flush the world matrix is slot 0 again (node 11), not the last drawn (node 12):
    // the transposed upload puts the x translation in word 3 of register 0.
    EXPECT_EQ(gpu().VertexConstant(0)[3], 11.0f);
}

TEST_F(KzDraw, LayeredStripsLoadEachLayersTextureMatrix) {
    kzChunkWorkInit();
    // Stored texture matrices of layers 1 and 2 (scales 2 and 3); their registers then cleared.
    float m1[16] = {}, m2[16] = {};
    for (int i = 0; i < 4; ++i)
        m1[i * 5] = 2.0f, m2[i * 5] = 3.0f;
    ShaderManagerPtr->SetBlendMatrix(1, m1, 0);
    ShaderManagerPtr->SetBlendMatrix(2, m2, 0);
    const float zero[16] = {};
    ShaderRenderDevice->SetConstantMatrix(false, 164, zero);
    ShaderRenderDevice->SetConstantMatrix(false, 168, zero);
    // A type-65 strip announcing two further layers, then the two layer chunks.
    std::vector<uint32_t> v = {0xFF};
    std::vector<uint16_t> poly = {
        65, 7, 1 | (2 << 14), 1, 0, 10, 20, 7, 8, 65, 5, 1, 1, 0, 30, 40, 65, 5, 1, 1, 0, 50, 60, 0x00FF};
    KZS_CHUNK_MODEL m = {v.data(), poly.data(), {0, 0, 0}, 0};
    kzDrawChunkLists(&m);
    EXPECT_FLOAT_EQ(gpu().VertexConstant(164)[0], 2.0f); // layer 1: block 160 + 4
    EXPECT_FLOAT_EQ(gpu().VertexConstant(165)[1], 2.0f);
    EXPECT_FLOAT_EQ(gpu().VertexConstant(168)[0], 3.0f); // layer 2: block 160 + 8
    EXPECT_FLOAT_EQ(gpu().VertexConstant(171)[3], 3.0f);
}

} // namespace

TEST_F(KzDraw, ATreeDeeperThanTheMatrixStackLeavesTheCallersLevelsInPlace) {
    // A chain of 40 nodes, each translated by one along x, below a caller that has pushed two
    // levels of its own: the stack's 32 slots run out inside the chain.
    std::vector<KZS_OBJECT> chain(40);
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i] = {8, nullptr, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
        if (i + 1 < chain.size()) chain[i].child = &chain[i + 1];
    }
    const struct {
        const char* walk;
        void (*draw)(KZS_OBJECT*);
    } walks[] = {
        {"chunk tree", [](KZS_OBJECT* o) { kzDrawObjectCallback(o, [](void*) { return 0; }); }},
        {"mesh tree", [](KZS_OBJECT* o) { kzDrawMeshObject(o); }},
        {"late tree", [](KZS_OBJECT* o) { LateDrawObject(o); }},
    };
    for (const auto& w : walks) {
        ASSERT_EQ(kzInitMatrixStack(), 1);
        ASSERT_EQ(kzPushMatrix(), 1);
        kzTranslate(kzMatrixStack.current, 0, 5, 0);
        ASSERT_EQ(kzPushMatrix(), 1);
        kzTranslate(kzMatrixStack.current, 0, 0, 7);
        KZS_MATRIX* const before = kzMatrixStack.current;
        w.draw(chain.data());
        // The caller finds its own two levels where it left them and pops them.
        EXPECT_EQ(kzMatrixStack.current, before) << w.walk;
        EXPECT_EQ(kzMatrixStack.current->m[7], 5.0f) << w.walk;
        EXPECT_EQ(kzMatrixStack.current->m[11], 7.0f) << w.walk;
        EXPECT_EQ(kzMatrixStack.current[-1].m[7], 5.0f) << w.walk;
        EXPECT_EQ(kzMatrixStack.current[-1].m[11], 0.0f) << w.walk;
    }
}

// A tree of the data module is queued only where its records lead: a child outside the module
// or off a word boundary, and a model outside it, are left, whether the tree is queued plainly
// or with a texture offset.
TEST_F(KzDraw, ALateTreeOfTheDataModuleIsWalkedOnlyWhereItsRecordsLead) {
    struct Module {
        KZS_OBJECT root, child, sibling;
        KZS_MESH_MODEL model;
        KZS_MESH mesh;
    };
    KZS_MESH_MODEL own = {nullptr, nullptr, nullptr, nullptr, 0, 0, {0, 0, 0}, 1};
    KZS_OBJECT outside = {0, &own, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    struct Case {
        const char* what;
        void (*damage)(Module&, KZS_OBJECT* outside, KZS_MESH_MODEL* own);
        s32 queued;
    } cases[] = {
        {"whole", [](Module&, KZS_OBJECT*, KZS_MESH_MODEL*) {}, 3},
        {"child outside", [](Module& m, KZS_OBJECT* o, KZS_MESH_MODEL*) { m.root.child = o; }, 1},
        {"sibling outside", [](Module& m, KZS_OBJECT* o, KZS_MESH_MODEL*) { m.child.sibling = o; }, 2},
        {"model outside", [](Module& m, KZS_OBJECT*, KZS_MESH_MODEL* o) { m.child.model = o; }, 2},
        {"child off a word",
         [](Module& m, KZS_OBJECT*, KZS_MESH_MODEL*) {
             m.root.child = reinterpret_cast<KZS_OBJECT*>(reinterpret_cast<uint8_t*>(&m.child) + 2);
         },
         1},
    };
    for (const Case& c : cases) {
        for (bool offset : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (offset ? " offset" : " plain"));
            auto m = std::make_unique<Module>();
            m->mesh = {nullptr, 0, nullptr, 0};
            m->model = {nullptr, nullptr, nullptr, &m->mesh, 0, 1, {0, 0, 0}, 1};
            m->root = {0, &m->model, {0, 0, -50}, {0, 0, 0}, {1, 1, 1}, &m->child, nullptr, 0};
            m->child = {0, &m->model, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, &m->sibling, 0};
            m->sibling = {0, &m->model, {2, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
            own.translucentMeshes = &m->mesh;
            own.translucentCount = 1;
            c.damage(*m, &outside, &own);
            const void* base = m.get();
            const u32 size = sizeof(Module);
            ConvertModuleSpansSet(&base, &size, 1);
            LateListCreate(8);
            if (offset)
                LateDrawObjectParam2(&m->root, 0, 3);
            else
                LateDrawObject(&m->root);
            ConvertModuleSpansSet(nullptr, nullptr, 0);
            EXPECT_EQ(LateDrawList.count, c.queued);
            for (s32 i = 0; i < LateDrawList.count; i++)
                EXPECT_EQ(LateDrawList.entries[i].routine, &m->model) << i;
            EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
            LateDrawList.count = 0;
            LateListRelease();
        }
    }
}

// Every flush selects stage light 2, whether it holds entries or not: what is drawn after it
// (the second display routines) is lit alike in frames with and without translucent entries.
TEST_F(KzDraw, EveryLateFlushSelectsStageLightTwo) {
    LateListCreate(8);
    TaskData1 d{};
    Task a = MakeTask(&d, -10, DrawA);
    StageLightEntries[0] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 0}, 1, 0, 0};
    StageLightEntries[2] = {{0, 0, -1}, {0, 1, 0}, {0, 0, 0}, 1, 0, 0};
    for (bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "one entry" : "empty");
        StageLightSet(0);
        const LightRecord* l = kzLightRecord(0);
        ASSERT_NE(l, nullptr);
        ASSERT_FLOAT_EQ(l->f[6], 1.0f);
        if (queued) LateDrawTask(&a, -1);
        LateDrawFlush();
        EXPECT_FLOAT_EQ(l->f[6], 0.0f); // light 2's diffuse: green, no red
        EXPECT_FLOAT_EQ(l->f[7], 1.0f);
    }
    StageLightEntriesClear();
}
