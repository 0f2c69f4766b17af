// The background and set-piece displays of stages 37, 38 and 40 on the recording device, drawing
// the tests' data module's shapes by the names they look up (model tables the module lacks draw
// nothing, with a log line). A placed-node list is the child chain
// of its root: each case hangs one node (the root's own model) under every list root it reads, so
// every list draws one shape. Draws are counted by their vertex counts (a box shape 34 vertices,
// a disc 70, a sprite 10); the counts follow the land area mask and the scene states.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/stg38_WendrelGrotha/stg38.h"
#include "src/stg40_Tollask/o_fc_gcyl.h"
#include "src/stg40_Tollask/stg40.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

constexpr uint32_t kBox = 34, kDisc = 70, kSprite = 10, kQuad = 4;
using Counts = std::map<uint32_t, int>;

// The roots the displays read as placed-node lists.
const char* const kListRoots[] = {
    "object_stg38_flip_hall", "object_stg38_flip_hall_low", "object_stg38_flip_deep", "object_stg38_flip_far",
    "object_stg38_flip_deep2", "object_stg38_flip_gate2", "object_stg38_flip_far2", "object_stg38_flip_top2",
    "object_stg38_tex_deep", "object_stg38_tex_far", "object_stg38_water_surface", "object_stg38_sheet_up",
    "object_stg38_sheet_down", "object_stg37_anime_rest", "object_stg37_cover_nodes", "object_stg37_flip_top",
    "object_stg37_flip_mid", "object_stg37_deep", "object_stg37_tex_deep", "object_stg37_deep2",
};

class WendrelBackgrounds : public ::testing::Test {
  protected:
    void SetUp() override {
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
        keptView = CameraViewPtr[0];
        CameraViewPtr[0] = &view;
        CameraCurScreen = 0;
        keptMask = LandAreaMask[0];
        keptFrame = GameFrameCount;
        for (size_t i = 0; i < std::size(kListRoots); i++) {
            auto* root = static_cast<KZS_OBJECT*>(GetDataExport(kListRoots[i]));
            ASSERT_NE(root, nullptr) << kListRoots[i];
            nodes[i] = {};
            nodes[i].model = root->model;
            nodes[i].scale[0] = nodes[i].scale[1] = nodes[i].scale[2] = 1.0f;
            root->child = &nodes[i];
        }
    }
    void TearDown() override {
        for (const char* name : kListRoots)
            if (auto* root = static_cast<KZS_OBJECT*>(GetDataExport(name))) root->child = nullptr;
        CameraViewPtr[0] = keptView;
        LandAreaMask[0] = keptMask;
        GameFrameCount = keptFrame;
        DataLibraryUnload();
    }
    // The draws of one display with the world point `look` 60 in front of the eye, 5 below.
    Counts Draw(const std::function<void()>& display, KZS_VECTOR look = {}) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -look.x, -look.y - 5.0f, -look.z - 60.0f);
        const size_t before = fx.gpu.draws.size();
        display();
        LateDrawFlush();
        return fx.VertexCountsSince(before, 1, 400);
    }

    GpuFixture fx;
    ResourceFolder res;
    CameraView view{};
    CameraView* keptView = nullptr;
    s32 keptMask = 0;
    s32 keptFrame = 0;
    KZS_OBJECT nodes[std::size(kListRoots)]{};
};

// A scene task in a state at a count.
struct Scene {
    Task task{};
    TaskData1 data{};
    Scene(u8 state, u32 count) {
        task.data1 = &data;
        data.index = state;
        task.userWord = count;
    }
};

TEST_F(WendrelBackgrounds, Stage38HallDrawsThePiecesOfTheAreasShown) {
    const struct Case {
        u32 mask;
        Counts expected;
    } cases[] = {
        // Both hall flipbooks and the motion piece's four quarter turns.
        {0x2, {{kBox, 6}}},
        // The deep flipbook, the texture-id root and the second deep flipbook.
        {0x8, {{kBox, 3}}},
        // The far flipbook and texture-id root, the gate and far flipbooks of the later group.
        {0x1000, {{kBox, 4}}},
        // The hall flipbooks, the four quarter turns, the top flipbook and the raised piece's two
        // half turns.
        {0x400000, {{kBox, 9}}},
    };
    GameFrameCount = 7;
    for (const Case& c : cases) {
        LandAreaMask[0] = (s32)c.mask;
        EXPECT_EQ(Draw([] { Stage38BgDisplay(nullptr); }), c.expected) << std::hex << c.mask;
    }
}

TEST_F(WendrelBackgrounds, Stage38SecondPassDrawsTheSurfaceAboveAndTheSheetsUnderWater) {
    const s32 keptState = stg38::FogState, keptCounter = stg38::SheetCounter;
    const s16 keptLoop = StageLoopState;
    StageLoopState = 0;
    LandAreaMask[0] = 0x400000;
    stg38::FogState = stg38::FOG_ABOVE;
    stg38::SheetCounter = 0;
    EXPECT_EQ(Draw([] { Stage38BgDisplay2(nullptr); }), (Counts{{kDisc, 1}}));
    EXPECT_EQ(stg38::SheetCounter, 0);
    stg38::FogState = stg38::FOG_START;
    EXPECT_EQ(Draw([] { Stage38BgDisplay2(nullptr); }), Counts{});
    // Under water: both sheets, fog off for the pass only; the counter advances, but not while the
    // stage loop is in state 17.
    LandAreaMask[0] = 0x2;
    stg38::FogState = stg38::FOG_UNDER;
    stg38::SheetCounter = 45;
    const u8 fog = KzFogEnable;
    KzFogEnable = 1;
    EXPECT_EQ(Draw([] { Stage38BgDisplay2(nullptr); }), (Counts{{kBox, 2}}));
    EXPECT_EQ(KzFogEnable, 1);
    EXPECT_EQ(stg38::SheetCounter, 46);
    StageLoopState = 17;
    Draw([] { Stage38BgDisplay2(nullptr); });
    EXPECT_EQ(stg38::SheetCounter, 46);
    KzFogEnable = fog;
    StageLoopState = keptLoop;
    stg38::FogState = keptState;
    stg38::SheetCounter = keptCounter;
}

TEST_F(WendrelBackgrounds, Stage40SkyDrawsItsFourLayersAboutTheCamera) {
    // The camera somewhere in space: the turning layers 2509 below it, the third 1500 above it,
    // the fourth at it; fog off for the sky only.
    view.pos = {100.0f, 50.0f, -300.0f};
    const u8 fog = KzFogEnable;
    KzFogEnable = 1;
    GameFrameCount = 100;
    EXPECT_EQ(Draw([] { Stage40Sky(); }, view.pos), (Counts{{kSprite, 4}}));
    EXPECT_EQ(KzFogEnable, 1);
    KzFogEnable = fog;
}

// The base plainly; the arcs with their textures scrolled, which the late list draws quad by quad
// (a sprite shape's two quads each).
TEST_F(WendrelBackgrounds, Stage40SparkDrawsItsBaseAndThreeArcs) {
    Scene spark(0, 0);
    EXPECT_EQ(Draw([&] { FcgCylSparkDisplay(&spark.task); }), (Counts{{kQuad, 6}, {kSprite, 1}}));
}

TEST_F(WendrelBackgrounds, Stage37ShaftAndSetPiecesDrawByAreaAndSceneState) {
    GameFrameCount = 9; // odd: the upper model plainly
    const struct Case {
        const char* what;
        std::function<void()> display;
        u32 mask;
        Counts expected;
    } cases[] = {
        // The upper model, both top flipbooks, the turning piece's four quarter turns, the three
        // top nodes (the fourth comes from a table the module lacks), the shared piece and the
        // surface node.
        {"shaft top", [] { Stage37BgDisplay(nullptr); }, 0x2, {{kBox, 12}}},
        // The deep piece with its model, the texture-id list, the second deep piece, the shared piece.
        {"shaft bottom", [] { Stage37BgDisplay(nullptr); }, 0x8, {{kBox, 4}}},
        {"closing scene waiting", [] { Scene s(stg37::SCENE_WAIT, 0); BgAnimeDisplay(&s.task); }, 0x2, {{kBox, 1}}},
        {"closing scene waiting, deeper", [] { Scene s(stg37::SCENE_WAIT, 0); BgAnimeDisplay(&s.task); }, 0x4, {}},
        {"closing scene first frames", [] { Scene s(stg37::SCENE_RUN, 10); BgAnimeDisplay(&s.task); }, 0x4,
         {{kBox, 1}}},
        {"closing scene's surface", [] { Scene s(stg37::SCENE_END, 300); BgAnimeDisplay2(&s.task); }, 0x2,
         {{kBox, 1}}},
        {"closing scene's surface before the end", [] { Scene s(stg37::SCENE_RUN, 30); BgAnimeDisplay2(&s.task); },
         0x2, {}},
        // The placed list and the closed cover.
        {"cover closed", [] { Scene s(stg37::SCENE_WAIT, 0); BgCoverOpenDisplay(&s.task); }, 0x2, {{kBox, 2}}},
        {"cover closed from below", [] { Scene s(stg37::SCENE_WAIT, 0); BgCoverOpenDisplay(&s.task); }, 0x8, {}},
        {"cover opening", [] { Scene s(stg37::SCENE_RUN, 130); BgCoverOpenDisplay(&s.task); }, 0x8, {{kBox, 1}}},
        {"cover open", [] { Scene s(stg37::SCENE_IDLE, 480); BgCoverOpenDisplay(&s.task); }, 0x4, {{kBox, 1}}},
    };
    for (const Case& c : cases) {
        LandAreaMask[0] = (s32)c.mask;
        EXPECT_EQ(Draw(c.display), c.expected) << c.what;
    }
}

} // namespace
