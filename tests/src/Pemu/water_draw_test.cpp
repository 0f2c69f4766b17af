// A garden water surface drawn on the recording device: each step's scrolled coordinates reach the
// draw, not the vertices of the surface's first draw.
#include <gtest/gtest.h>

#include <vector>

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu_main.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"

namespace {

// One strip of four vertices with positions, colours and texture coordinates (16-bit indices).
struct ScrolledStrip {
    f32 positions[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    u32 colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    s16 uv[4][2] = {{0, 0}, {0, 256}, {256, 0}, {256, 256}};
    KZS_MESH_ATTR attrs[4] = {{1, 12, 4, 0, positions, sizeof positions},
                              {3, 4, 4, 0, colours, sizeof colours},
                              {5, 4, 4, 0, uv, sizeof uv},
                              {255, 0, 0, 0, nullptr, 0}};
    KZS_MESH_PARAM params[4] = {{0, {}, (1u << 16) | (1u << 12) | (4u << 8)}, // position: xyz floats
                                {0, {}, (3u << 16) | (1u << 12) | (5u << 8)}, // colour: RGBA bytes
                                {0, {}, (5u << 16) | (1u << 12) | (3u << 8) | 8u}, // coordinates: s16
                                {1, {}, (3u << 2) | (3u << 6) | (3u << 10)}};      // 16-bit indices
    u8 strip[27] = {0x98, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 2, 0, 2, 0, 2, 0, 3, 0, 3, 0, 3};
    KZS_MESH mesh{params, 4, strip, sizeof strip};
    KZS_MESH_MODEL model{attrs, nullptr, &mesh, nullptr, 1, 0, {0, 0, 0}, 0};
    KZS_OBJECT object{};
    ScrolledStrip() { object.model = &model; }
};

TEST(GardenWaterDraw, EachStepsScrolledCoordinatesAreDrawn) {
    GpuFixture harness;
    kzInitMatrixStack();
    GardenArea = GardenAreaRequested = 0;
    ScrolledStrip shape;
    KZS_TEXTURE_SLOT slot{};
    KZS_TEXTURE_NAME entry = {"water", 0, &slot};
    KZS_TEXTURE_LIST list = {&entry, 1};
    WaterSurfaceRecord surfaces[2] = {{&shape.object, &list, 0, 1, 0.0f, 0.0f, 0.0f, 1, 16.0f, 0.0f}, {}};
    WaterManagersCreate(surfaces);
    Task* water = nullptr;
    for (Task* t = TaskLevelHeads[1]; t && !water;) {
        if (reinterpret_cast<WaterSurfaceRecord*>(t->work64) == surfaces) water = t;
        t = t->next == TaskLevelHeads[1] ? nullptr : t->next;
    }
    ASSERT_NE(water, nullptr);
    std::vector<std::vector<uint8_t>> drawn;
    for (s32 step = 0; step < 3; step++) {
        water->exec(water);
        const size_t mark = harness.gpu.draws.size();
        water->disp3(water);
        ASSERT_GT(harness.gpu.draws.size(), mark);
        drawn.push_back(harness.gpu.draws.back().vertices);
    }
    EXPECT_NE(drawn[1], drawn[0]);
    EXPECT_NE(drawn[2], drawn[1]);
    TaskRelease(water);
}

// A surface without a scroll record is drawn from its own data too: coordinates changed between
// two draws reach the second, not a primitive list kept from the first.
TEST(GardenWaterDraw, UnscrolledSurfaceIsDrawnFromItsDataEachTime) {
    GpuFixture harness;
    kzInitMatrixStack();
    GardenArea = GardenAreaRequested = 0;
    ScrolledStrip shape;
    KZS_TEXTURE_SLOT slot{};
    KZS_TEXTURE_NAME entry = {"water", 0, &slot};
    KZS_TEXTURE_LIST list = {&entry, 1};
    WaterSurfaceRecord surfaces[2] = {{&shape.object, &list, 0, 1, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f}, {}};
    WaterManagersCreate(surfaces);
    Task* water = nullptr;
    for (Task* t = TaskLevelHeads[1]; t && !water;) {
        if (reinterpret_cast<WaterSurfaceRecord*>(t->work64) == surfaces) water = t;
        t = t->next == TaskLevelHeads[1] ? nullptr : t->next;
    }
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(water->work16, nullptr);
    std::vector<std::vector<uint8_t>> drawn;
    for (s32 step = 0; step < 2; step++) {
        if (step == 1)
            for (auto& uv : shape.uv) uv[0] = static_cast<s16>(uv[0] + 64);
        water->exec(water);
        const size_t mark = harness.gpu.draws.size();
        water->disp3(water);
        ASSERT_GT(harness.gpu.draws.size(), mark);
        drawn.push_back(harness.gpu.draws.back().vertices);
        EXPECT_EQ(kzDisplayListCacheOn, 1);
    }
    EXPECT_NE(drawn[1], drawn[0]);
    TaskRelease(water);
}

// A garden water surface of the data module has its texture entries set only where its mesh may
// lead: a parameter list the module's mesh names outside the module is not written.
TEST(GardenWaterDraw, TextureEntriesAreSetOnlyWithinTheModule) {
    GpuFixture harness;
    kzInitMatrixStack();
    struct Module {
        KZS_MESH mesh;
        KZS_MESH_MODEL model;
        KZS_OBJECT object;
        KZS_MESH_PARAM own[1];
    };
    std::vector<KZS_MESH_PARAM> outside = {{8, {}, 0xA0000u}}; // apart from the module's block
    for (bool inside : {true, false}) {
        Module m{};
        m.own[0] = {8, {}, 0xA0000u};
        m.mesh = {inside ? m.own : outside.data(), 1, nullptr, 0};
        m.model.opaqueMeshes = &m.mesh;
        m.model.opaqueCount = 1;
        m.object.model = &m.model;
        KZS_TEXTURE_LIST list = {nullptr, 0};
        WaterSurfaceRecord surfaces[2] = {{&m.object, &list, 0, 1, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f}, {}};
        const void* base = &m;
        const u32 size = sizeof m;
        ConvertModuleSpansSet(&base, &size, 1);
        WaterManagersCreate(surfaces);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        if (inside)
            EXPECT_EQ(m.own[0].value, 0x50000u); // entry kept, addressing switched
        else
            EXPECT_EQ(outside[0].value, 0xA0000u);
        TaskReleaseAll();
    }
}

} // namespace
