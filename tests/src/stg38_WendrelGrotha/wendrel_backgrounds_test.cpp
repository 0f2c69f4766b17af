// The background and set-piece displays of stages 37, 38 and 40 (and the space skies) on the recording device, drawing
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
#include "src/Kzutil/kzmotion.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stage_loop.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/stg38_WendrelGrotha/o_cc_beamfence.h"
#include "src/stg38_WendrelGrotha/stg38.h"
#include "src/stg40_Tollask/o_fc_gcyl.h"
#include "src/stg40_Tollask/o_fc_glind_railb.h"
#include "src/stg40_Tollask/o_fc_meteo.h"
#include "src/stg40_Tollask/o_fc_stage.h"
#include "src/stg40_Tollask/stg40.h"
#include "src/stg43_Ferrun/o_cw_lazer.h"
#include "src/stg43_Ferrun/o_cw_meteo.h"
#include "src/stg43_Ferrun/o_cw_valucan.h"
#include "src/stg43_Ferrun/stg43.h"
#include "src/stg44_Zintar/stg44.h"
#include "src/stg53_Ferrun2P/stg53.h"
#include "src/stg58_garmish_2p/stg58.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/list_draws.h"
#include "tests/support/made_block.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_lists.h"
#include "tests/support/texture_archive.h"

namespace {

constexpr uint32_t kBox = 34, kDisc = 70, kSprite = 10, kQuad = 4;
using Counts = std::map<uint32_t, int>;

// The roots the displays read as placed-node lists.
const char* const kListRoots[] = {
    "object_stg38_flip_hall",  "object_stg38_flip_hall_low", "object_stg38_flip_deep",
    "object_stg38_flip_far",   "object_stg38_flip_deep2",    "object_stg38_flip_gate2",
    "object_stg38_flip_far2",  "object_stg38_flip_top2",     "object_stg38_tex_deep",
    "object_stg38_tex_far",    "object_stg38_water_surface", "object_stg38_sheet_up",
    "object_stg38_sheet_down", "object_stg37_anime_rest",    "object_stg37_cover_nodes",
    "object_stg37_flip_top",   "object_stg37_flip_mid",      "object_stg37_deep",
    "object_stg37_tex_deep",   "object_stg37_deep2",         "object_stg38_anime1_0",
    "object_stg38_anime1_1",   "object_stg38_anime1_2",      "object_stg38_anime1_3",
    "object_stg38_anime2_0",   "object_stg38_anime2_1",      "object_stg38_anime2_2",
    "object_stg38_anime2_3",   "object_stg38_anime2_4",      "object_stg38_anime3_0",
    "object_stg38_anime3_1",   "object_stg38_anime3_2",      "object_stg38_anime3_3",
    "object_stg38_anime3_4",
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
    DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    CameraView view{};
    CameraView* keptView = nullptr;
    s32 keptMask = 0;
    s32 keptFrame = 0;
    KZS_OBJECT nodes[std::size(kListRoots)]{};
    MadeBlock nodesLent{nodes, sizeof nodes}; // hung under the module's list roots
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
        // Both hall flipbooks, the motion piece's four quarter turns and two roots of each model
        // table.
        {0x2, {{kBox, 12}}},
        // The deep flipbook, the texture-id root, one root of tables 2 and 3 and the second deep
        // flipbook.
        {0x8, {{kBox, 5}}},
        // The far flipbook and texture-id root, two roots of each table, the gate and far
        // flipbooks of the later group.
        {0x1000, {{kBox, 10}}},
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

// The raised piece's cycle (3n - 2 frames of its n-frame motion) is worked out without wrapping:
// a damaged frame count whose cycle would wrap to 0 in 32 bits still draws the hall.
TEST_F(WendrelBackgrounds, Stage38RaisedPieceTakesAnyFrameCount) {
    auto* motion = static_cast<KZS_MOTION*>(GetDataExport("motion_stg38_turn2"));
    ASSERT_NE(motion, nullptr);
    GameFrameCount = 7;
    LandAreaMask[0] = 0x400000;
    const Counts shown = Draw([] { Stage38BgDisplay(nullptr); });
    const u32 kept = motion->frameCount;
    motion->frameCount = 0x55555556u;
    EXPECT_EQ(Draw([] { Stage38BgDisplay(nullptr); }), shown);
    motion->frameCount = kept;
}

// Each model table draws its entry frame mod 16, every entry a tree of its own: with entry 7 of
// the first table a ring, its two roots in area 0x1000 draw rings at frames 7 and 23 only.
TEST_F(WendrelBackgrounds, Stage38ModelTablesDrawTheirEntryOfTheFrame) {
    constexpr uint32_t kRing = 286;
    auto* entry = static_cast<KZS_OBJECT*>(GetDataExport("object_stg38_anime1_m07"));
    auto* ring = static_cast<KZS_OBJECT*>(GetDataExport("object_goalring"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(ring, nullptr);
    void* const kept = entry->model;
    entry->model = ring->model;
    LandAreaMask[0] = 0x1000;
    const struct {
        s32 frame;
        Counts expected;
    } cases[] = {{7, {{kBox, 8}, {kRing, 2}}}, {23, {{kBox, 8}, {kRing, 2}}}, {8, {{kBox, 10}}}};
    for (const auto& c : cases) {
        GameFrameCount = c.frame;
        EXPECT_EQ(Draw([] { Stage38BgDisplay(nullptr); }), c.expected) << c.frame;
    }
    entry->model = kept;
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

// The beam fences draw the data module's chains ("beam": sprites): closed, every frame (plainly
// or at half brightness), fence 1 only in the areas that see it; in the scene, on odd frames of
// its first 60 only; open, nothing.
TEST_F(WendrelBackgrounds, Stage38BeamFencesDrawWhileClosedAndFadingOnly) {
    const struct {
        const char* what;
        void (*display)(Task*);
        u8 state;
        u32 count;
        s32 mask, frame;
        KZS_VECTOR look;
        Counts expected;
    } cases[] = {
        {"fence 1 closed, seen", BeamFence1Display, FENCE_CLOSED, 0, 0x2, 7, {}, {{kSprite, 1}}},
        {"fence 1 closed, even frame", BeamFence1Display, FENCE_CLOSED, 0, 0x200000, 8, {}, {{kSprite, 1}}},
        {"fence 1 closed, out of sight", BeamFence1Display, FENCE_CLOSED, 0, 0x1000, 7, {}, {}},
        {"fence 1 fading", BeamFence1Display, FENCE_SCENE, 30, 0x1000, 7, {}, {{kSprite, 1}}},
        {"fence 1 fading, even frame", BeamFence1Display, FENCE_SCENE, 30, 0x2, 8, {}, {}},
        {"fence 1 faded", BeamFence1Display, FENCE_SCENE, 60, 0x2, 7, {}, {}},
        {"fence 1 open", BeamFence1Display, FENCE1_OPEN, 0, 0x2, 7, {}, {}},
        {"fence 2 closed", BeamFence2Display, FENCE_CLOSED, 0, 0x1000, 7, {0.0f, 70.0f, -650.0f}, {{kSprite, 1}}},
        {"fence 2 open", BeamFence2Display, FENCE2_OPEN, 0, 0x1000, 7, {0.0f, 70.0f, -650.0f}, {}},
    };
    for (const auto& c : cases) {
        Scene fence(0, c.count);
        fence.data.action = c.state;
        LandAreaMask[0] = c.mask;
        GameFrameCount = c.frame;
        EXPECT_EQ(Draw([&] { c.display(&fence.task); }, c.look), c.expected) << c.what;
    }
}

TEST_F(WendrelBackgrounds, SpaceSkiesDrawTheirFourLayersWithoutFog) {
    // The camera somewhere in space; stage 40's sky and the space skies of stages 43 and 53 (the
    // same layers) draw their two shells, the planet and the backdrop (sky shapes); fog off for
    // the sky only.
    view.pos = {100.0f, 50.0f, -300.0f};
    const u8 fog = KzFogEnable;
    GameFrameCount = 100;
    const struct {
        const char* what;
        void (*sky)();
    } cases[] = {{"stage 40", Stage40Sky}, {"stage 43", Stage43SkyDraw}, {"stage 53", Stage53SkyDraw}};
    for (const auto& c : cases) {
        KzFogEnable = 1;
        EXPECT_EQ(Draw(c.sky, view.pos), (Counts{{kSprite, 4}})) << c.what;
        EXPECT_EQ(KzFogEnable, 1) << c.what;
    }
    // Stage 44's sky: five models in one-player play (sky shapes of chunk trees), also without
    // fog for the sky only.
    ASSERT_EQ(TwoPlayerMode, 0);
    KzFogEnable = 1;
    EXPECT_EQ(Draw(Stage44SkyDraw, view.pos), (Counts{{kSprite, 5}}));
    EXPECT_EQ(KzFogEnable, 1);
    // A backdrop tree whose root holds no model draws its child.
    auto* backdrop = static_cast<KZS_OBJECT*>(GetDataExport("object_stg44_sky0"));
    ASSERT_NE(backdrop, nullptr);
    const KZS_OBJECT kept = *backdrop;
    KZS_OBJECT child = kept;
    child.child = child.sibling = nullptr;
    const MadeBlock childLent(&child, sizeof child); // hung under the module's tree
    backdrop->model = nullptr;
    backdrop->child = &child;
    EXPECT_EQ(Draw(Stage44SkyDraw, view.pos), (Counts{{kSprite, 5}}));
    *backdrop = kept;
    KzFogEnable = fog;
}

// A space sky model with a texture list of its own draws only with it: the model whose list the
// data module lacks is left out and the others still draw (stage 40's planet and backdrop, which
// have none, draw with the list its layers leave current).
TEST(SpaceSkyLists, ASkyModelWithoutItsTextureListIsLeftOut) {
    CameraView view{};
    view.pos = {100.0f, 50.0f, -300.0f};
    CameraView* const kept = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    ASSERT_EQ(TwoPlayerMode, 0);
    const struct {
        void (*sky)();
        std::vector<const char*> lists;
        size_t models;
    } cases[] = {
        {Stage44SkyDraw,
         {"texlist_stg44_sky0", "texlist_stg44_sky1", "texlist_stg44_sky2", "texlist_stg44_sky3", "texlist_stg44_sky4"},
         5},
        {Stage43SkyDraw,
         {"texlist_stg43_sky_shell1", "texlist_stg43_sky_shell2", "texlist_stg43_sky_planet",
          "texlist_stg43_sky_backdrop"},
         4},
        {Stage53SkyDraw,
         {"texlist_stg53_sky_shell1", "texlist_stg53_sky_shell2", "texlist_stg53_sky_planet",
          "texlist_stg53_sky_backdrop"},
         4},
        {Stage40Sky, {"texlist_stg40_sky1", "texlist_stg40_sky2"}, 4},
    };
    for (const auto& c : cases)
        for (const char* list : c.lists) {
            const ListDraws n = DrawsWithAndWithoutList(list, c.sky);
            EXPECT_EQ(n.whole, c.models) << list;
            EXPECT_EQ(n.lacking, c.models - 1) << list;
        }
    CameraViewPtr[0] = kept;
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
        {"closing scene waiting",
         [] {
             Scene s(stg37::SCENE_WAIT, 0);
             BgAnimeDisplay(&s.task);
         },
         0x2,
         {{kBox, 1}}},
        {"closing scene waiting, deeper",
         [] {
             Scene s(stg37::SCENE_WAIT, 0);
             BgAnimeDisplay(&s.task);
         },
         0x4,
         {}},
        {"closing scene first frames",
         [] {
             Scene s(stg37::SCENE_RUN, 10);
             BgAnimeDisplay(&s.task);
         },
         0x4,
         {{kBox, 1}}},
        {"closing scene's surface",
         [] {
             Scene s(stg37::SCENE_END, 300);
             BgAnimeDisplay2(&s.task);
         },
         0x2,
         {{kBox, 1}}},
        {"closing scene's surface before the end",
         [] {
             Scene s(stg37::SCENE_RUN, 30);
             BgAnimeDisplay2(&s.task);
         },
         0x2,
         {}},
        // The placed list and the closed cover.
        {"cover closed",
         [] {
             Scene s(stg37::SCENE_WAIT, 0);
             BgCoverOpenDisplay(&s.task);
         },
         0x2,
         {{kBox, 2}}},
        {"cover closed from below",
         [] {
             Scene s(stg37::SCENE_WAIT, 0);
             BgCoverOpenDisplay(&s.task);
         },
         0x8,
         {}},
        {"cover opening",
         [] {
             Scene s(stg37::SCENE_RUN, 130);
             BgCoverOpenDisplay(&s.task);
         },
         0x8,
         {{kBox, 1}}},
        {"cover open",
         [] {
             Scene s(stg37::SCENE_IDLE, 480);
             BgCoverOpenDisplay(&s.task);
         },
         0x4,
         {{kBox, 1}}},
    };
    for (const Case& c : cases) {
        LandAreaMask[0] = (s32)c.mask;
        EXPECT_EQ(Draw(c.display), c.expected) << c.what;
    }
}

// Stage 40's pieces. The cylinders: body, ring (a ring shape) and top; the second pass the body
// only. The fitting, the ring, the sign and the picture through the late list.
TEST_F(WendrelBackgrounds, Stage40PiecesDrawTheirModels) {
    constexpr uint32_t kRing = 286;
    const struct {
        const char* what;
        TaskRoutine display;
        Counts expected;
    } cases[] = {
        {"cylinder 0", FcgCyl0Display, {{kBox, 2}, {kRing, 1}}},
        {"cylinder 1", FcgCyl1Display, {{kBox, 2}, {kRing, 1}}},
        {"cylinder 0 second pass", FcgCyl0Display2, {{kBox, 1}}},
        {"cylinder 1 second pass", FcgCyl1Display2, {{kBox, 1}}},
        {"fitting", FcgCylPartsDisplay, {{kBox, 1}}},
        {"falling meteor", MeteorDisplay, {{kBox, 1}}},
        {"fireball", Stage40FireballDisplay, {{kBox, 1}}},
        {"placed meteor", MeteoDisplay, {{kBox, 1}}},
        // The ring, then the wind with its texture scrolled (quad by quad through the late list).
        {"whoosh ring", RingKazDisplay, {{kRing, 1}, {kQuad, 6}}},
        // The sign (a sprite shape), its light tinted (quad by quad).
        {"end sign", Stage40SignEndDisplay, {{kSprite, 1}, {kQuad, 2}}},
        // The picture, its light tinted and its glow scrolled.
        {"picture", Stage40PicDisplay, {{kBox, 1}, {kQuad, 4}}},
        // A rail of kind 0: the rail, its glow scrolled and its light tinted (quad by quad).
        {"rail", GlindRbDisplay, {{kBox, 1}, {kQuad, 4}}},
        // A platform (x angle 0x10: side part 1) with its light tinted; an arrow sign's base.
        {"platform", FrStageDisplay, {{kBox, 2}, {kQuad, 2}}},
        {"arrow sign", Stage40ArrowDisplay, {{kBox, 1}}},
        // Stage 43's rocks and its sign of the first set (one light, tinted quad by quad).
        {"stage 43 meteor", MeteoBulletDisplay, {{kBox, 1}}},
        {"stage 43 second meteor", MeteoBullet2Display, {{kBox, 1}}},
        {"stage 43 arrow", ArrowDisplay, {{kBox, 1}, {kQuad, 2}}},
        // Stage 43's laser cannon: its base and its barrel through the late list.
        {"stage 43 laser cannon", Stage43LazerDisplay, {{kBox, 2}}},
        // A lock-on target's body and turning ring (a ring shape); an indicator's panel and its
        // sheet with its texture scrolled (quad by quad through the late list).
        {"stage 43 lock-on target", LockonDisplay, {{kBox, 1}, {286, 1}}},
        {"stage 43 indicator", IndctrDisplay, {{kBox, 1}, {kQuad, 6}}},
    };
    for (const auto& c : cases) {
        Scene cyl(0, 0);
        cyl.data.ang[0] = 0x10; // a slow spin
        EXPECT_EQ(Draw([&] { c.display(&cyl.task); }), c.expected) << c.what;
    }
    // The second sign set has a second light.
    Scene arrow(0, 0);
    arrow.data.scale.x = 1.0f;
    EXPECT_EQ(Draw([&] { ArrowDisplay(&arrow.task); }), (Counts{{kBox, 1}, {kQuad, 4}}));
    // The gun turret: its body and its lamp tinted (quad by quad).
    Scene turret(0, 0);
    TaskWork64 work{};
    turret.task.work64 = &work;
    EXPECT_EQ(Draw([&] { VulcanDisplay(&turret.task); }), (Counts{{kBox, 1}, {kQuad, 6}}));
    // Stage 58's laser barrier: both emitters (the camera near them), and the beam without fog on
    // every other frame (a sprite shape).
    const StageListsLoaded lists58({58}); // the barrier's list, as after the stage's archive load
    Scene barrier(0, 0);
    stg58::LazerPose pose{};
    barrier.task.work64 = reinterpret_cast<TaskWork64*>(&pose); // as the barrier keeps it
    EXPECT_EQ(Draw([&] { Stage58LazerDisplay(&barrier.task); }), (Counts{{kBox, 2}}));
    const s32 kept = GameFrameCount;
    const u8 fog = KzFogEnable;
    KzFogEnable = 1;
    GameFrameCount = 1;
    EXPECT_EQ(Draw([&] { Stage58LazerBeamDisplay(&barrier.task); }), (Counts{{kSprite, 1}}));
    EXPECT_EQ(KzFogEnable, 1);
    GameFrameCount = 2;
    EXPECT_EQ(Draw([&] { Stage58LazerBeamDisplay(&barrier.task); }), Counts{});
    GameFrameCount = kept;
    KzFogEnable = fog;
    // A destroyed cannon draws its broken model alone.
    Scene cannon(0, 0);
    cannon.data.action = LAZER_DESTROYED;
    EXPECT_EQ(Draw([&] { Stage43LazerDisplay(&cannon.task); }), (Counts{{kBox, 1}}));
}

// Player 2's appearance: the flash at the effect point of player 2's work record when no point is
// given, shown on every other frame, the task gone after 60 frames.
using Player2Appearance = WendrelBackgrounds;
TEST_F(Player2Appearance, FlashFlickersAtTheEffectPointFor60Frames) {
    PlayerWork* kept = PlayerWorkTbl[1];
    PlayerWork second{};
    second.nodePos[6] = {10.0f, 20.0f, 30.0f};
    PlayerWorkTbl[1] = &second;
    Task* t = Player2AppearEffect(nullptr);
    PlayerWorkTbl[1] = nullptr;
    EXPECT_EQ(Player2AppearEffect(nullptr), nullptr); // neither a point nor a player 2
    PlayerWorkTbl[1] = kept;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->disp, Player2AppearDisplay);
    EXPECT_EQ(t->data1->pos.x, 10.0f);
    EXPECT_EQ(t->data1->pos.y, 20.0f);
    EXPECT_EQ(t->data1->pos.z, 30.0f);
    for (s32 frame = 0; frame < 60; frame++) {
        const Counts expected = frame % 2 == 0 ? Counts{{kSprite, 1}} : Counts{};
        EXPECT_EQ(Draw([&] { t->disp(t); }, t->data1->pos), expected) << frame;
        ASSERT_NE(t->exec, TaskRelease) << frame;
        t->exec(t);
    }
    EXPECT_EQ(t->exec, TaskRelease);
    TaskRelease(t);
}

} // namespace
