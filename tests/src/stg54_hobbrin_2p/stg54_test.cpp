// Stage 54, the two-player arena on the stone halls' ground: the ship's volume and motion steps,
// the land areas, the list; then through the program's own path a ship with an even scale z
// carries player 1 on its deck while one with an odd scale z has no collision, both sounding by
// distance, and the arena's walls, camera entries and fog lock come and go with the stage.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stg28_Hobbrin/o_pc_ship.h"
#include "src/stg54_hobbrin_2p/stg54.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_lists.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

constexpr f32 G = -20.0f;

TEST(Stage54Pieces, ShipVolumeMotionAreasAndList) {
    const struct {
        f32 d;
        bool on;
        s32 volume;
    } volumes[] = {{1500.0f, false, 0}, {1499.0f, true, -24}, {1125.0f, true, 30}, {750.0f, true, 85}, {10.0f, true, 85}};
    for (const auto& v : volumes) {
        s32 got = 1000;
        EXPECT_EQ(ShipVolume(v.d, &got), v.on) << v.d;
        if (v.on) {
            EXPECT_EQ(got, v.volume) << v.d;
        }
    }
    // Rate -1 stands still; below -1 runs backwards and wraps to the last frame; past the last
    // frame back to 0; a rate that is no number counts as 0.
    const struct {
        f32 frame, rate, want;
    } steps[] = {{10.0f, -1.0f, 10.0f}, {0.0f, -3.0f, 59.0f}, {5.0f, -3.0f, 5.0f - 1.334f},
                 {59.0f, 0.0f, 0.0f},   {10.0f, 0.0f, 10.667f}, {10.0f, __builtin_nanf(""), 10.667f}};
    for (const auto& s : steps) EXPECT_NEAR(ShipFrameStep(s.frame, s.rate, 60), s.want, 1e-4f) << s.frame << " " << s.rate;
    const struct {
        f32 x, z;
        s32 area;
    } areas[] = {{-1300, 0, 512}, {0, 4000, 2},    {1000, 5000, 4},   {2000, 7000, 8},  {5000, 9000, 16},
                 {5000, 9300, 32}, {7000, 9300, 64}, {9000, 9300, 128}, {9840, 9300, 256}};
    for (const auto& a : areas) EXPECT_EQ(Stage54AreaOf(a.x, a.z), a.area) << a.x << " " << a.z;
    ASSERT_EQ(Stage54Objects.count, 73u);
    const struct {
        s32 i;
        const char* name;
    } names[] = {{17, "RING   "}, {42, "KDDRNGL"}, {65, "WALL"}, {66, "CHIMNEY"}, {67, "NEON"}, {68, "FIREPOT"},
                 {69, "WARP"},    {70, "SHIP"},    {71, "G LIGHT SW"}, {72, "LINKLINK"}};
    for (const auto& n : names) EXPECT_STREQ(Stage54Objects.entries[n.i].name, n.name) << n.i;
}

// The ship draws the data module's tree posed by its motion (one box shape) with its texture
// list; the deck it carries players on is the module's collision template. Without its list it
// draws nothing and leaves the current list alone (it drew the tree untextured).
TEST(Stage54Pieces, ShipDrawsTheDataModulesTree) {
    for (const bool lacking : {false, true}) {
        GpuFixture fx;
        const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
        ResourceFolder res;
        res.Put("DLL/Win32/Data_DLL.dll",
                lacking ? StageDataModuleWithout({"texlist_stg54_ship"}) : StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
        Task task{};
        TaskData1 data{};
        task.data1 = &data;
        data.pos = {0.0f, 0.0f, -60.0f};
        kzInitMatrixStack();
        KZS_TEXTURE_LIST other = {nullptr, 0};
        kzSetTextureList(&other);
        const size_t before = fx.gpu.draws.size();
        ShipDisplay(&task);
        if (lacking) {
            EXPECT_EQ(fx.gpu.draws.size(), before);
            EXPECT_EQ(kzCurrentTexState->texList, &other);
        } else {
            EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 1}}));
            EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg54_ship"));
        }
        DataLibraryUnload();
    }
}

// A ship tree whose root node carries no model of its own is still drawn: its children are.
TEST(Stage54Pieces, AShipTreeWhoseRootHasNoModelDrawsItsChildren) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    auto* ship = static_cast<KZS_OBJECT*>(GetDataExport("object_stg54_ship"));
    ASSERT_NE(ship, nullptr);
    KZS_OBJECT part = *ship;
    part.sibling = nullptr;
    KZS_OBJECT root{};
    root.evalFlags = KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE | KZOBJ_NO_SCALE;
    root.scale[0] = root.scale[1] = root.scale[2] = 1.0f;
    root.child = &part;
    TaskData1 data{};
    data.pos = {0.0f, 0.0f, -60.0f};
    kzInitMatrixStack();
    const size_t before = fx.gpu.draws.size();
    ShipDraw(&data, 0.0f, &root, nullptr, nullptr);
    EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 1}}));
    DataLibraryUnload();
}

// The deck rocks with the tree's first child, or with a childless root: the motion's entries run
// in tree order, so the child's angle is its own entry's (the second), with or without a model at
// the root.
TEST(Stage54Pieces, TheDeckRocksWithItsNodesOwnMotionEntry) {
    // Root entry: x angle 0x100 throughout; child entry: 0x800 throughout.
    KZS_KEY_ANGLE3 rootKeys[2] = {{0, {0x100, 0, 0}}, {59, {0x100, 0, 0}}};
    KZS_KEY_ANGLE3 childKeys[2] = {{0, {0x800, 0, 0}}, {59, {0x800, 0, 0}}};
    uintptr_t table[4] = {(uintptr_t)rootKeys, 2, (uintptr_t)childKeys, 2};
    const KZS_MOTION motion = {table, 60, KZMOT_ANGLES, 1};
    KZS_CHUNK_MODEL body{};
    KZS_OBJECT child{};
    KZS_OBJECT root{};
    root.child = &child;
    const struct {
        bool rootModel, withChild;
        KZS_ANGLE want;
    } cases[] = {{true, true, 0x800}, {false, true, 0x800}, {true, false, 0x100}};
    for (const auto& c : cases) {
        root.model = c.rootModel ? &body : nullptr;
        root.child = c.withChild ? &child : nullptr;
        EXPECT_EQ(ShipRockAngle(&root, &motion, 10.0f), c.want) << c.rootModel << " " << c.withChild;
    }
    EXPECT_EQ(ShipRockAngle(&root, nullptr, 10.0f), 0);
}

// Fires stand at the children of the point tree: within 1000 of the camera and in front of it
// (view z below 0) each draws the fire model as a billboard, its first texture chunk set to the
// cell (frame - 5 i) mod 16 of its point's index; a model without a texture chunk keeps its
// polygon words (the cell went into the list's eighth word, whatever chunk lay there).
TEST(Stage54Pieces, FiresDrawAtTheNearPointsInFrontAndStepTheirCell) {
    GpuFixture fx;
    const StageListsLoaded lists({54}); // the fire's list, as after the stage's archive load
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    kzInitMatrixStack();
    CameraView view{};
    CameraView* keptView = CameraViewPtr[0];
    const s32 keptScreen = CameraCurScreen;
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    // Points 0 and 3 near and in front, 1 behind, 2 too far.
    KZS_OBJECT nodes[5] = {};
    const f32 at[4][3] = {{0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, -2000.0f}, {50.0f, 0.0f, -200.0f}};
    for (s32 i = 0; i < 4; i++) {
        std::memcpy(nodes[i + 1].pos, at[i], sizeof(at[i]));
        nodes[i + 1].sibling = i < 3 ? &nodes[i + 2] : nullptr;
    }
    nodes[0].child = &nodes[1];
    const s32 keptFrame = GameFrameCount;
    GameFrameCount = 3;

    auto* shape = static_cast<KZS_OBJECT*>(GetDataExport("object_stg54_fire"));
    ASSERT_NE(shape, nullptr);
    auto* fire = static_cast<KZS_CHUNK_MODEL*>(shape->model);
    ASSERT_NE(fire, nullptr);
    u16 before[16];
    std::memcpy(before, fire->polygonChunks, sizeof(before));
    const size_t first = fx.gpu.draws.size();
    EXPECT_EQ(Stage54FirePointsDraw(&nodes[0], fire), 2);
    EXPECT_EQ(fx.VertexCountsSince(first, 1, 400), (std::map<uint32_t, int>{{34, 2}}));
    EXPECT_EQ(std::memcmp(before, fire->polygonChunks, sizeof(before)), 0);

    // A texture chunk (type 8, both flag bits set), the end, then words that are not the model's.
    u16 list[10] = {0x0008, 0xC000, 0x00FF, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777};
    KZS_CHUNK_MODEL cells{nullptr, list, {0.0f, 0.0f, 0.0f}, 0.0f};
    const struct {
        s32 points; // the first this many children
        u16 word;   // the last drawn fire's cell: 3 for point 0, (3 - 15) mod 16 = 4 for point 3
    } cases[] = {{1, 0xC003}, {4, 0xC004}};
    for (const auto& c : cases) {
        nodes[1].sibling = c.points == 1 ? nullptr : &nodes[2];
        Stage54FirePointsDraw(&nodes[0], &cells);
        EXPECT_EQ(list[1], c.word) << c.points;
        for (s32 w = 3; w < 10; w++) EXPECT_EQ(list[w], (u16)(0x1111 * (w - 2))) << w;
    }
    EXPECT_EQ(Stage54FirePointsDraw(nullptr, fire), 0);
    EXPECT_EQ(Stage54FirePointsDraw(&nodes[0], nullptr), 0);
    // A damaged chain that loops back on itself is walked to its cap, not for ever: point 0,
    // the one near point in front of the camera, is met once every two steps.
    nodes[1].sibling = &nodes[2];
    nodes[2].sibling = &nodes[1];
    EXPECT_EQ(Stage54FirePointsDraw(&nodes[0], fire), (s32)DATA_CHAIN_NODES_MAX / 2);

    // The background's further display draws the data module's fire at each of its points: the
    // writers' six stand ahead of the start, all near a camera among them and in front of the view.
    view.pos = {260.0f, 0.0f, 0.0f};
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, -260.0f, 20.0f, -300.0f);
    const s32 keptMask = LandAreaMask[0];
    LandAreaMask[0] = 2; // no chimneys here
    const size_t bg = fx.gpu.draws.size();
    Stage54FireDisplay(nullptr);
    EXPECT_EQ(fx.VertexCountsSince(bg, 1, 400), (std::map<uint32_t, int>{{34, 6}}));
    LandAreaMask[0] = keptMask;
    GameFrameCount = keptFrame;
    CameraViewPtr[0] = keptView;
    CameraCurScreen = keptScreen;
    DataLibraryUnload();
}

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

class Stage54Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_F(Stage54Scenario, EvenShipCarriesThePlayerOddShipHasNoCollision) {
    stage.stage = 54;
    stage.objectList = &Stage54Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 0.0f}, {0.0f, 0.0f, 2.0f}, "SHIP"},
                        {0, {0, 0, 0}, {0.0f, G, 1000.0f}, {0.0f, 0.0f, 1.0f}, "SHIP"}};
    pads.input.SetPadConnected(0, true);
    Start();
    DirectStart = {54, 0, 0};
    TestCharacterTakesOver({0.0f, G + 40.0f, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG54   ", 8) == 0);
    EXPECT_EQ(TaskCountByName("ColiExec"), stg54::COLI_WALLS);
    for (const char* name : {"BgClip", "BgmStart", "BgExec"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(KzFogLock, 1);
    Until(40, [] { return false; });
    // The first frame stood a collision column at each chimney of the data module's two trees.
    EXPECT_EQ(TaskCountByName("ChimneyBGExec"), 4);

    Task* even = Placed(stg54::TYPE_SHIP, 0);
    Task* odd = Placed(stg54::TYPE_SHIP, 1);
    ASSERT_NE(even, nullptr);
    ASSERT_NE(odd, nullptr);
    ASSERT_NE(DynLandSlot(even), nullptr);
    EXPECT_EQ(DynLandSlot(odd), nullptr);
    // Player 1 stands on the even ship's deck (30 up), which marks the player near it.
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, G + 30.0f, 1.0f);
    EXPECT_NE(even->data1->status & 0x100, 0);
    EXPECT_EQ(odd->data1->status & 0x100, 0);
    // Both sound: the near one at 85, the one about 1000 away at about 48.
    const s32 near = SeFind(even, stg54::SHIP_ENGINE_SE);
    const s32 far = SeFind(odd, stg54::SHIP_ENGINE_SE);
    ASSERT_GE(near, 0);
    ASSERT_GE(far, 0);
    EXPECT_EQ(SeTable->slots[near].volume, 85);
    EXPECT_NEAR(SeTable->slots[far].volume, 48, 1);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(KzFogLock, 0);
    EXPECT_EQ(TaskCountByName("ColiExec"), 0);
}

} // namespace
