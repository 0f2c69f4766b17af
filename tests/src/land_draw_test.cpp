// Drawing the land through the real port into the recording device: the visible entries of a
// mesh-mode table reach the draw log once in the main pass and again in the third pass, hidden
// screens, a land switched off and a table without its texture list draw nothing, and the render
// words come back as they were.
#include <gtest/gtest.h>

#include <vector>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/land.h"
#include "src/task_disp.h"
#include "tests/support/land_builder.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/texture_archive.h"

namespace {

// A mesh model of one opaque strip over four positions and normals (16-bit indices).
struct StripMesh {
    float positions[4][3] = {
        {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
    float normals[4][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    KZS_MESH_ATTR attrs[3] = {{1, 12, 4, 0, positions, sizeof(positions)},
                              {2, 12, 4, 0, normals, sizeof(normals)},
                              {255, 0, 0, 0, nullptr, 0}};
    KZS_MESH_PARAM params[4];
    uint8_t strip[19] = {0x98, 0, 4, 0, 0, 0, 0, 0, 1, 0, 1, 0, 2, 0, 2, 0, 3, 0, 3};
    KZS_MESH opaque{params, 4, strip, sizeof(strip)};
    KZS_MESH_MODEL model{attrs, nullptr, &opaque, nullptr, 1, 0, {0, 0, 0}, 0};
    StripMesh() {
        const uint32_t position = (1u << 16) | (1u << 12) | (4u << 8), normal = (2u << 16) | (4u << 8);
        const uint32_t indices = (3u << 2) | (3u << 4);
        KZS_MESH_PARAM p[4] = {{0, {}, position}, {0, {}, normal}, {1, {}, indices}, {2, {}, 1u | (1u << 4)}};
        std::memcpy(params, p, sizeof(p));
    }
};

class LandDraw : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        view = {};
        CameraViewPtr[0] = &view;
        CameraCurScreen = 0;
        ObjectLevelsHidden = 0;
    }
    void TearDown() override {
        ObjectLevelsHidden = 0;
        LandTestBase::TearDown();
    }
    CameraView view{};
    FakeTextureSlots slots;
    KZS_TEXTURE_LIST list{nullptr, 0};           // the tables' own texture list, declared without entries
    const TextureListsLoaded loaded{{&list}, 1}; // as the land's archive's load fills it
};

TEST_F(LandDraw, VisibleEntriesReachTheDrawLog) {
    GpuFixture f;
    StripMesh mesh;
    KZS_OBJECT near = MakeObject(&mesh.model, {0, 0, -5});
    KZS_OBJECT foggy = MakeObject(&mesh.model, {1, 0, -6});
    KZS_OBJECT far = MakeObject(&mesh.model, {0, 0, -5000});
    std::vector<LandEntry> e = {
        MakeEntry(&near, {0, 0, -5}, 1.0f, LAND_DRAWN | LAND_NO_POINTLIGHTS),
        MakeEntry(&foggy, {1, 0, -6}, 1.0f, LAND_DRAWN | LAND_NO_FOG),
        MakeEntry(&far, {0, 0, -5000}, 1.0f, LAND_DRAWN),        // beyond the reach
        MakeEntry(&near, {0, 0, -5}, 1.0f, LAND_NO_POINTLIGHTS), // not flagged as drawn
        MakeEntry(&near, {0, 0, -5}, 1.0f, LAND_DRAWN | 1),      // collision part
    };
    LandTable t = MakeTable(e, 4, 200.0f);
    t.texList = &list;
    ASSERT_EQ(LandManagerCreateSorted(&t), 1);
    EXPECT_EQ(LandMeshMode, 1);

    const u32 ctrl = DrawCtrlFlags;
    KzFogEnable = 1;
    f.gpu.draws.clear();
    LandManagerDisplay(LandManagerTask);
    EXPECT_EQ(LandVisibleCount, 2);
    ASSERT_EQ(f.gpu.draws.size(), 2u);
    for (const plat::GpuDrawRecord& d : f.gpu.draws) {
        EXPECT_EQ(d.primitive, plat::GpuPrimitive::TriangleStrip);
        EXPECT_EQ(d.vertexCount, 4u);
    }
    EXPECT_EQ(DrawCtrlFlags, ctrl);
    EXPECT_EQ(KzFogEnable, 1);

    // The third pass draws the list again in mesh mode.
    LandManagerDisplay2(LandManagerTask);
    EXPECT_EQ(f.gpu.draws.size(), 4u);

    // A screen whose land is hidden, and land switched off, draw nothing.
    for (u8 hide : {1, 3}) {
        ObjectLevelsHidden = hide;
        LandManagerDisplay(LandManagerTask);
        LandManagerDisplay2(LandManagerTask);
    }
    ObjectLevelsHidden = 2; // hides screen 1 only
    LandManagerDisplay(LandManagerTask);
    EXPECT_EQ(f.gpu.draws.size(), 6u);
    ObjectLevelsHidden = 0;
    LandDrawOn = 0;
    LandManagerDisplay(LandManagerTask);
    EXPECT_EQ(f.gpu.draws.size(), 6u);

    // Out of mesh mode the third pass draws nothing.
    LandDrawOn = 1;
    LandMeshMode = 0;
    LandManagerDisplay2(LandManagerTask);
    EXPECT_EQ(f.gpu.draws.size(), 6u);
}

// A data module's entry names an object only within the module: one whose object word leads
// elsewhere is not drawn (nothing read from it); the same entry of the program's own is.
TEST_F(LandDraw, ADataModuleEntryWhoseObjectLiesOutsideTheModuleIsNotDrawn) {
    GpuFixture f;
    StripMesh mesh;
    KZS_OBJECT near = MakeObject(&mesh.model, {0, 0, -5});
    std::vector<LandEntry> e = {MakeEntry(&near, {0, 0, -5}, 1.0f, LAND_DRAWN | LAND_NO_POINTLIGHTS)};
    LandTable t = MakeTable(e, 1, 200.0f);
    t.texList = &list;
    ASSERT_EQ(LandManagerCreateSorted(&t), 1);
    const void* base = e.data();
    const u32 size = sizeof(LandEntry);
    ConvertModuleSpansSet(&base, &size, 1);
    f.gpu.draws.clear();
    LandManagerDisplay(LandManagerTask);
    EXPECT_EQ(f.gpu.draws.size(), 0u);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    LandManagerDisplay(LandManagerTask);
    EXPECT_EQ(f.gpu.draws.size(), 1u);
}

// A table without its texture list (a data module's list word empty) draws no entry and no
// animation in either pass, and a table whose list leads outside the module draws none either;
// the visible list and the screen's mask, which other displays read, are still made.
TEST_F(LandDraw, ATableWithoutItsTextureListDrawsNothing) {
    GpuFixture f;
    StripMesh mesh;
    KZS_OBJECT near = MakeObject(&mesh.model, {0, 0, -5});
    std::vector<LandEntry> e = {MakeEntry(&near, {0, 0, -5}, 1.0f, LAND_DRAWN | LAND_NO_POINTLIGHTS)};
    LandTable t = MakeTable(e, 1, 200.0f);
    ASSERT_EQ(LandManagerCreateSorted(&t), 1);
    LandAreaMask[0] = 0x5;
    f.gpu.draws.clear();
    LandManagerDisplay(LandManagerTask);
    LandManagerDisplay2(LandManagerTask);
    EXPECT_EQ(f.gpu.draws.size(), 0u);
    EXPECT_EQ(LandVisibleCount, 1);
    EXPECT_EQ(LandScreenMask[0], 0x5);

    // A list word that leads outside the module holding the table is no list.
    t.texList = &list;
    const void* base = &t;
    const u32 size = sizeof(LandTable);
    ConvertModuleSpansSet(&base, &size, 1);
    LandManagerDisplay(LandManagerTask);
    EXPECT_EQ(f.gpu.draws.size(), 0u);
    ConvertModuleSpansSet(nullptr, nullptr, 0);

    // With its list the same table is drawn in both passes.
    LandManagerDisplay(LandManagerTask);
    LandManagerDisplay2(LandManagerTask);
    EXPECT_EQ(f.gpu.draws.size(), 2u);
}

// The land manager fills the table's list from the archive the table names: while that archive is
// missing (or unreadable) the list holds no texture, and neither pass draws the table's models,
// where both drew them untextured; once the archive is there, both draw. (The direct draw of a
// table, ModelListDrawWith, is held to the same in StageDisplays.)
TEST_F(LandDraw, ATableWhoseArchiveDidNotLoadDrawsNothing) {
    StripMesh mesh;
    KZS_OBJECT near = MakeObject(&mesh.model, {0, 0, -5});
    std::vector<LandEntry> e = {MakeEntry(&near, {0, 0, -5}, 1.0f, LAND_DRAWN | LAND_NO_POINTLIGHTS)};
    KZS_TEXTURE_NAME names[1] = {{"ground", 0, nullptr}};
    KZS_TEXTURE_LIST own = {names, 1};
    const struct {
        const char* what;
        void (*draw)(Task* manager);
    } displays[] = {{"first pass", LandManagerDisplay}, {"third pass", LandManagerDisplay2}};
    for (const bool written : {false, true}) {
        ResourceFolder res;
        if (written) {
            const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed({"ground"}));
            res.Put("landtx_test.PRS", std::string(archive.begin(), archive.end()));
        }
        GpuFixture f;
        LandTable t = MakeTable(e, 1, 200.0f);
        t.texName = "landtx_test";
        t.texList = &own;
        ASSERT_EQ(LandManagerCreateSorted(&t), 1);
        EXPECT_EQ(names[0].slot != nullptr, written);
        LandVisibleListBuild();
        for (const auto& d : displays) {
            f.gpu.draws.clear();
            d.draw(LandManagerTask);
            EXPECT_EQ(f.gpu.draws.size(), written ? 1u : 0u) << d.what << (written ? "" : ", no archive");
        }
        LandManagerFree();
        TaskReleaseAll();
        EXPECT_EQ(names[0].slot, nullptr); // the manager's end gave the textures back
    }
}

} // namespace
