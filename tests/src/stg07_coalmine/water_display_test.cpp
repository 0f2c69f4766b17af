// Stage 7's water surfaces drawn on the recording device: each surface of the level draws its
// sheet from above (a plain quad, or a sheet with a clear patch about the player whose texture
// coordinates follow the player), nothing from below or on a hidden screen. The mine lamp's flame
// sprite burns at its flame point under the camera's matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/OBJECT/o_switch.h"
#include "src/player.h"
#include "src/stg07_coalmine/o_cm_props.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "tests/support/made_block.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/object_stage.h"

namespace {

// A drawn sheet vertex: position, ARGB colour, texture coordinates (the chunk vertices carry
// colours, so no normal is sent).
struct SheetVertex {
    f32 pos[3];
    u32 colour;
    f32 u, v;
};
static_assert(sizeof(SheetVertex) == 24);

constexpr u32 kRim = 0xDCB2B2B2u, kPatch = 0xA0B2B2B2u;

class WaterDisplay : public ObjectStage {
  protected:
    void SetUp() override { playStage = 7; }
    void TearDown() override {
        ObjectStage::TearDown();
        gpu.reset();
    }
    void StartWater() {
        gpu = std::make_unique<GpuFixture>();
        Start({});
        ASSERT_GE(Until(20, [] { return SuimenManagerTask && SuimenManagerTask->child; }), 0);
    }
    // The surface task of table record i (null when its level is not shown).
    static Task* Surface(s32 i) {
        Task* first = SuimenManagerTask ? SuimenManagerTask->child : nullptr;
        Task* t = first;
        while (t) {
            if (reinterpret_cast<const WaterSurfaceRecord*>(t->work64) == &WaterSurfaceTable[i]) return t;
            t = t->next;
            if (t == first) break;
        }
        return nullptr;
    }
    // The vertices of the draws one second-pass display makes with the camera at height camY.
    std::vector<SheetVertex> Draw(Task* t, f32 camY) {
        CameraCurScreen = 0;
        CameraViewPtr[0]->pos = {0.0f, camY, 0.0f};
        kzInitMatrixStack();
        const size_t before = gpu->gpu.draws.size();
        t->disp2(t);
        std::vector<SheetVertex> out;
        for (size_t i = before; i < gpu->gpu.draws.size(); i++) {
            const auto& d = gpu->gpu.draws[i];
            EXPECT_EQ(d.stride, sizeof(SheetVertex));
            const size_t n = d.vertices.size() / sizeof(SheetVertex);
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(&out[at], d.vertices.data(), n * sizeof(SheetVertex));
        }
        return out;
    }
    static std::vector<SheetVertex> Coloured(const std::vector<SheetVertex>& vs, u32 colour) {
        std::vector<SheetVertex> out;
        for (const SheetVertex& v : vs)
            if (v.colour == colour) out.push_back(v);
        return out;
    }
    std::unique_ptr<GpuFixture> gpu;
};

TEST_F(WaterDisplay, SheetsDrawFromAboveOnly) {
    StartWater();
    ASSERT_EQ(WaterLevel, 0);
    Task* big = Surface(1); // kind 0: centre (0, 120, 0), half extents 270
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->disp2, WaterSurfaceDisplay);
    EXPECT_EQ(big->data1->action, 0);

    // From above: one sheet with its patch centre (alpha 160) where the player stands.
    Put(0, {50.0f, 110.0f, -30.0f}, false);
    const std::vector<SheetVertex> above = Draw(big, 500.0f);
    const std::vector<SheetVertex> centre = Coloured(above, kPatch);
    ASSERT_FALSE(centre.empty());
    // u = trunc((x + 270) * 128 / 27) / 255, v = trunc(255 - (z + 270) * 128 / 27) / 255.
    EXPECT_FLOAT_EQ(centre[0].u, 1517.0f / 255.0f);
    EXPECT_FLOAT_EQ(centre[0].v, -882.0f / 255.0f);
    EXPECT_FALSE(Coloured(above, kRim).empty());

    // At the surface's own height it still draws; below it nothing.
    EXPECT_FALSE(Draw(big, 120.0f).empty());
    EXPECT_TRUE(Draw(big, 119.0f).empty());

    // A hidden first screen draws nothing.
    ObjectLevelsHidden = 1;
    EXPECT_TRUE(Draw(big, 500.0f).empty());
    ObjectLevelsHidden = 0;
}

// The patch's ring: radius 25 - |dy| / 2 about the player (10 below the sheet: radius 20), so its
// easternmost point is 20 east of the player; 50 or more away it shrinks to the player's point.
TEST_F(WaterDisplay, PatchShrinksWithThePlayersDistance) {
    StartWater();
    Task* big = Surface(1);
    ASSERT_NE(big, nullptr);
    auto maxU = [](const std::vector<SheetVertex>& vs) {
        f32 m = -1e9f;
        for (const SheetVertex& v : vs)
            if (v.colour == kRim && v.u < 2000.0f / 255.0f) m = std::fmax(m, v.u); // not the far corners
        return m;
    };
    Put(0, {10.0f, 110.0f, 0.0f}, false);
    EXPECT_FLOAT_EQ(maxU(Draw(big, 500.0f)), 1422.0f / 255.0f); // trunc(300 * 128 / 27)
    Put(0, {10.0f, 60.0f, 0.0f}, false);
    EXPECT_FLOAT_EQ(maxU(Draw(big, 500.0f)), 1327.0f / 255.0f); // trunc(280 * 128 / 27): the point
}

// The plain sheets of the lowest level: surface 11 is a quad of four vertices, all in the rim
// colour, its corners at +-200 about (0, -248, 0).
TEST_F(WaterDisplay, PlainSheetIsAQuad) {
    StartWater();
    SwitchFlags[3] |= 1;
    ASSERT_GE(Until(5, [] { return Surface(11) != nullptr; }), 0);
    Task* plain = Surface(11);
    EXPECT_EQ(plain->data1->action, 1);
    const std::vector<SheetVertex> vs = Draw(plain, 0.0f);
    ASSERT_EQ(vs.size(), 4u);
    EXPECT_EQ(Coloured(vs, kRim).size(), 4u);
    f32 us[4];
    for (int i = 0; i < 4; i++)
        us[i] = vs[(size_t)i].u * 255.0f;
    EXPECT_FLOAT_EQ(std::fmin(std::fmin(us[0], us[1]), std::fmin(us[2], us[3])), 331.0f);  // trunc(70 * 128 / 27)
    EXPECT_FLOAT_EQ(std::fmax(std::fmax(us[0], us[1]), std::fmax(us[2], us[3])), 2228.0f); // trunc(470 * 128 / 27)
}


// The shape's polygon list with a texture chunk (texture 5, both top flag bits set) put first:
// the writers' shapes carry no texture chunk of their own.
std::vector<u16> TexturedList(const KZS_CHUNK_MODEL* m) {
    const u16* list = static_cast<const u16*>(m->polygonChunks);
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, list, kzPolyChunkRoom(list), "test");
    for (KzPolyChunk c; kzPolyChunkNext(&walk, &c) > 0;) {
    }
    std::vector<u16> out = {8, 0xC005};
    out.insert(out.end(), list, list + walk.next);
    out.push_back(0x00FF);
    return out;
}

// The backdrop of the shown level: level 0 and 1 draw their own tree of the data module and step
// its texture to the game frame modulo 15 (the backdrop's animation, entries 0-14 of the water
// list); level 2 has none, and a hidden screen draws nothing.
TEST_F(WaterDisplay, BackdropDrawsTheLevelsTreeAndStepsItsTexture) {
    StartWater();
    ASSERT_EQ(SuimenManagerTask->disp, SuimenManagerDisplay);
    struct Case {
        s32 level;
        const char* tree;
        u32 frame;
    };
    const Case cases[] = {{0, "object_stg07_suimen_backdrop0", 38}, {1, "object_stg07_suimen_backdrop1", 44}};
    for (const Case& c : cases) {
        const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport(c.tree));
        ASSERT_NE(tree, nullptr) << c.tree;
        ASSERT_NE(tree->model, nullptr);
        auto* model = static_cast<KZS_CHUNK_MODEL*>(tree->model);
        std::vector<u16> textured = TexturedList(model);
        void* const shapeList = model->polygonChunks;
        model->polygonChunks = textured.data();
        const MadeBlock made(textured.data(), (u32)(textured.size() * 2));
        WaterLevel = c.level;
        GameFrameCount = c.frame;
        CameraCurScreen = 0;
        kzInitMatrixStack();
        size_t before = gpu->gpu.draws.size();
        SuimenManagerDisplay(SuimenManagerTask);
        EXPECT_EQ(gpu->gpu.draws.size(), before + 1) << c.tree;
        EXPECT_EQ(textured[1], 0xC000u | (c.frame % 15)) << c.tree;
        model->polygonChunks = shapeList;
        ObjectLevelsHidden = 1;
        before = gpu->gpu.draws.size();
        SuimenManagerDisplay(SuimenManagerTask);
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c.tree;
        ObjectLevelsHidden = 0;
    }
    WaterLevel = 2;
    const size_t before = gpu->gpu.draws.size();
    SuimenManagerDisplay(SuimenManagerTask);
    EXPECT_EQ(gpu->gpu.draws.size(), before);
    WaterLevel = 0;
}

// Each surface of the shown level stands as dynamic land: its node (at the rectangle's centre)
// carries the data module's collision model of that surface, registered with flags 3 and owned
// by the surface's task; a level change takes the old level's surfaces off the land.
TEST_F(WaterDisplay, SurfacesStandAsLandWithTheirCollisionModels) {
    StartWater();
    auto entryOf = [](const Task* t) -> const DynColliEntry* {
        for (s32 i = 0; i < DynColliCount; i++)
            if (DynColliList[i].owner == t) return &DynColliList[i];
        return nullptr;
    };
    const struct {
        s32 surface;
        const char* land;
    } level0[] = {{0, "object_stg07_cl_suimen00"}, {1, "object_stg07_cl_suimen01"}, {6, "object_stg07_cl_suimen06"}};
    for (const auto& c : level0) {
        Task* t = Surface(c.surface);
        ASSERT_NE(t, nullptr) << c.land;
        const DynColliEntry* e = entryOf(t);
        ASSERT_NE(e, nullptr) << c.land;
        EXPECT_EQ(e->object, WaterSurfaceTable[c.surface].node);
        EXPECT_EQ(e->flags & 0xFFu, 3u);
        const auto* tmpl = static_cast<const KZS_OBJECT*>(GetDataExport(c.land));
        ASSERT_NE(tmpl, nullptr) << c.land;
        EXPECT_EQ(e->object->model, tmpl->model) << c.land;
    }
    EXPECT_FLOAT_EQ(WaterSurfaceTable[1].node->pos[1], 120.0f);

    Task* old = Surface(1);
    SwitchFlags[2] |= 1; // level 1
    ASSERT_GE(Until(5, [] { return Surface(9) != nullptr; }), 0);
    EXPECT_EQ(entryOf(old), nullptr);
    ASSERT_NE(entryOf(Surface(9)), nullptr);
    EXPECT_EQ(entryOf(Surface(9))->object->model,
              static_cast<const KZS_OBJECT*>(GetDataExport("object_stg07_cl_suimen09"))->model);
}

// The flame's sprite stands at the lamp's flame point placed by the lamp's pose, seen through the
// camera's matrix once: a camera moved back by 1000 puts the sprite 1000 further off, not 2000.
class MineLampFlame : public ObjectStage {
  protected:
    void SetUp() override { playStage = 7; }
    void TearDown() override {
        ObjectStage::TearDown();
        gpu.reset();
    }
    std::unique_ptr<GpuFixture> gpu;
};

TEST_F(MineLampFlame, SpriteStandsAtTheFlamePointUnderTheCamera) {
    gpu = std::make_unique<GpuFixture>();
    const KZS_VECTOR lampAt = {30.0f, 10.0f, -40.0f};
    Start({{56, {0, 0, 0}, {lampAt.x, lampAt.y, lampAt.z}, {0, 0, 0}}});
    Task* lamp = Placed(0);
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(lamp->disp3, MineLampFlameDisplay);
    const KZS_VECTOR flame = MineLampFlamePoint();
    struct Case {
        f32 back; // the camera's matrix: a move along z
    } cases[] = {{0.0f}, {-1000.0f}};
    for (const Case& c : cases) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, c.back - 500.0f);
        const size_t before = gpu->gpu.draws.size();
        MineLampFlameDisplay(lamp);
        ASSERT_EQ(gpu->gpu.draws.size(), before + 1) << c.back;
        const auto& d = gpu->gpu.draws[before];
        ASSERT_EQ(d.vertices.size(), 4 * sizeof(SheetVertex)) << c.back;
        SheetVertex v[4];
        std::memcpy(v, d.vertices.data(), sizeof(v));
        const f32 cx = (v[0].pos[0] + v[3].pos[0]) / 2.0f, cy = (v[0].pos[1] + v[3].pos[1]) / 2.0f;
        EXPECT_NEAR(cx, lampAt.x + flame.x, 1e-3f) << c.back;
        EXPECT_NEAR(cy, lampAt.y + flame.y, 1e-3f) << c.back;
        EXPECT_NEAR(v[0].pos[2], lampAt.z + flame.z + c.back - 500.0f, 1e-3f) << c.back;
    }
}

} // namespace
