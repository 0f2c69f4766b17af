// Stage 7's water surfaces drawn on the recording device: each surface of the level draws its
// sheet from above (a plain quad, or a sheet with a clear patch about the player whose texture
// coordinates follow the player), nothing from below or on a hidden screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/o_switch.h"
#include "src/player.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/task.h"
#include "src/task_disp.h"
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

} // namespace
