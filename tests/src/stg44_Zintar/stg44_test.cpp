// Stage 44, the gravity-bending treasure hunt: the gravity sources' pull (spheres, cylinders,
// normal-gravity zones, their order and bad values), the circuit arithmetic, the fog blend, the
// sky and the chase light, and the stage through the program's own path (direct start,
// game-mode machine, stage frame loop): a gravity source turning player 1's gravity and letting
// it go, the ambient hum, the trucks and mad boxes that the object-set manager keeps running, a
// rider carried by a trailer and a hunt piece woken by a player near the box that carries it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "src/Kzutil/kzrender.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_gravsource.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/player_hunt.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/OBJECT/comobj.h"
#include "src/stg44_Zintar/o_ms_fittings.h"
#include "src/stg44_Zintar/o_ms_gravsw.h"
#include "src/stg44_Zintar/o_ms_madbox.h"
#include "src/stg44_Zintar/o_ms_meteo.h"
#include "src/stg44_Zintar/o_ms_ore.h"
#include "src/stg44_Zintar/o_ms_parts.h"
#include "src/stg44_Zintar/o_ms_truck.h"
#include "src/stg44_Zintar/stg44.h"
#include "src/stg44_Zintar/o_ms_solid.h"
#include "src/task.h"
#include "src/vibration.h"
#include "platform/system.h"
#include "tests/support/log_count.h"
#include "tests/support/colli_inject.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/made_block.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {
using namespace stg44;

// ---- Gravity sources --------------------------------------------------------------------------

struct Source {
    s32 angX, angY, angZ;
    KZS_VECTOR pos;
    f32 r, h;
};

class GravitySources : public ::testing::Test {
  protected:
    void TearDown() override {
        for (Task* t : tasks_) {
            GravSwFree(t);
            TaskRelease(t);
        }
        EXPECT_EQ(GravSourceList, nullptr);
    }
    // Links sources in the given order (the last one is the newest).
    void Add(const Source& s) {
        Task* t = TaskSpawn(TASK_DATA1, 2, NullRoutine, "test source");
        ASSERT_NE(t, nullptr);
        t->data1->ang[0] = s.angX;
        t->data1->ang[1] = s.angY;
        t->data1->ang[2] = s.angZ;
        t->data1->pos = s.pos;
        t->data1->scale = {s.r, s.h, 0.0f};
        GravSourceAdd(t, GravSwPull);
        tasks_.push_back(t);
    }
    std::vector<Task*> tasks_;
};

struct PullCase {
    const char* what;
    KZS_VECTOR point;
    u32 flags;
    KZS_VECTOR dir;
};

void ExpectPulls(const PullCase* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const PullCase& c = cases[i];
        GravityRecord g;
        GravityAt(&g, &c.point);
        EXPECT_EQ(g.flags & 1u, c.flags) << c.what;
        EXPECT_NEAR(g.direction.x, c.dir.x, 1e-3f) << c.what;
        EXPECT_NEAR(g.direction.y, c.dir.y, 1e-3f) << c.what;
        EXPECT_NEAR(g.direction.z, c.dir.z, 1e-3f) << c.what;
    }
}

TEST_F(GravitySources, SpheresAndCylindersPullWithin10BeyondTheirRadius) {
    Add({0, 0, 0, {0.0f, 300.0f, 400.0f}, 200.0f, 0.0f});                 // sphere
    Add({1, 0, 0, {1000.0f, 0.0f, 0.0f}, 50.0f, 100.0f});                 // upright cylinder
    Add({0x11, 0x4000, 0x4000, {-1000.0f, 0.0f, 0.0f}, 50.0f, 100.0f});   // cylinder along z
    Add({0x21, 0, 0x4000, {0.0f, 0.0f, -1000.0f}, 50.0f, 100.0f});        // cylinder along x
    const PullCase cases[] = {
        {"sphere at r + 9.9", {-209.9f, 300.0f, 400.0f}, 1, {1.0f, 0.0f, 0.0f}},
        {"sphere at r + 10", {-210.0f, 300.0f, 400.0f}, 0, {0.0f, 0.0f, 0.0f}},
        {"sphere above", {0.0f, 500.0f, 400.0f}, 1, {0.0f, -1.0f, 0.0f}},
        {"beside the upright axis", {1059.9f, 50.0f, 0.0f}, 1, {-1.0f, 0.0f, 0.0f}},
        {"beyond its top end", {1030.0f, 140.0f, 0.0f}, 1, {-0.6f, -0.8f, 0.0f}},
        {"beyond its bottom end", {1000.0f, -150.0f, 0.0f}, 1, {0.0f, 1.0f, 0.0f}},
        {"out of its reach", {1061.0f, 0.0f, 0.0f}, 0, {0.0f, 0.0f, 0.0f}},
        {"beside the z axis", {-1000.0f, 40.0f, 70.0f}, 1, {0.0f, -1.0f, 0.0f}},
        {"beyond the z axis' end", {-960.0f, 0.0f, 130.0f}, 1, {-0.8f, 0.0f, -0.6f}},
        {"beside the x axis", {-70.0f, 0.0f, -1030.0f}, 1, {0.0f, 0.0f, 1.0f}},
        {"beyond the x axis' end", {-130.0f, 40.0f, -1000.0f}, 1, {0.6f, -0.8f, 0.0f}},
    };
    ExpectPulls(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(GravitySources, TheNewerSourceWinsAndANormalZoneOverridesAll) {
    Add({2, 0, 0, {0.0f, 0.0f, 0.0f}, 30.0f, 0.0f});      // zone (oldest)
    Add({0, 0, 0, {100.0f, 0.0f, 0.0f}, 200.0f, 0.0f});   // sphere A
    Add({0x10, 0, 0, {0.0f, 0.0f, 100.0f}, 200.0f, 0.0f}); // sphere B (newest; 0x10 & 0xF is 0)
    const PullCase cases[] = {
        {"both spheres: the newer", {0.0f, 0.0f, 50.0f + 0.0f}, 1, {0.0f, 0.0f, 1.0f}},
        {"only the older", {250.0f, 0.0f, -50.0f}, 1, {-0.9487f, 0.0f, 0.3162f}},
        {"inside the zone", {0.0f, 10.0f, 0.0f}, 1, {0.0f, -1.0f, 0.0f}},
        {"the zone's rim", {0.0f, 39.9f, 0.0f}, 1, {0.0f, -1.0f, 0.0f}},
        {"no source", {0.0f, 5000.0f, 0.0f}, 0, {0.0f, 0.0f, 0.0f}},
    };
    ExpectPulls(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(GravitySources, KindsWrapAndSizesNotAboveZeroMakeNoSource) {
    struct Kind {
        s32 angX, kind;
    };
    const Kind kinds[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {0x13, 0}, {0x5, 2}, {0xF, 0}, {0xE, 2}, {-1, 0}};
    for (const Kind& k : kinds) EXPECT_EQ(GravSwKind(k.angX), k.kind) << k.angX;
    Add({0, 0, 0, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f});       // sphere of radius 0
    Add({1, 0, 0, {500.0f, 0.0f, 0.0f}, 50.0f, 0.0f});    // cylinder of no length
    Add({2, 0, 0, {-500.0f, 0.0f, 0.0f}, -5.0f, 0.0f});   // zone of negative radius
    Add({0, 0, 0, {0.0f, 500.0f, 0.0f}, NAN, 0.0f});      // radius not a number
    const PullCase cases[] = {
        {"radius 0", {0.0f, 5.0f, 0.0f}, 0, {0.0f, 0.0f, 0.0f}},
        {"length 0", {510.0f, 0.0f, 0.0f}, 0, {0.0f, 0.0f, 0.0f}},
        {"negative zone", {-500.0f, 1.0f, 0.0f}, 0, {0.0f, 0.0f, 0.0f}},
        {"radius NaN", {0.0f, 505.0f, 0.0f}, 0, {0.0f, 0.0f, 0.0f}},
    };
    ExpectPulls(cases, sizeof cases / sizeof cases[0]);
}

// ---- Circuits, fog, sky, lights ---------------------------------------------------------------

// Every display of the stage's objects draws the data module's models on the recording device:
// the writers' boxes are one strip of 34 vertices and a "light" mesh a sprite, one strip of 10,
// when drawn plainly; a tinted mesh draw sends each quad as a strip of 4 (the ore's box six, a
// sprite two: the truck's running light is drawn both ways, the rising light line and the fence's
// scrolling light band tinted); the writers' trees have no light child; an open shutter draws
// nothing.
TEST(Stage44Pieces, TheObjectsDrawTheDataModulesModels) {
    GpuFixture fx;
    const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    const struct {
        const char* what;
        void (*draw)(Task*);
        u8 action, index;
        std::map<uint32_t, int> draws;
    } cases[] = {
        {"pole", PoleDisplay, 0, 0, {{34, 1}}},
        {"planter", PlanterDisplay, 0, 0, {{34, 1}}},
        {"mark", DmkDisplay, 0, 0, {{34, 1}}},
        {"shutter closed", ShutDisplay, 0, 0, {{34, 1}}},
        {"shutter open", ShutDisplay, SHUT_OPEN, 0, {}},
        {"footing", AshibaDisplay, 0, 0, {{34, 1}}},
        {"lamp", SlDisplay, 0, 0, {{34, 1}}},
        {"ore", OreDisplay, 0, 0, {{4, 6}}},
        {"ore broken", OreDisplay, 0, ORE_BROKEN, {{4, 6}}},
        {"mad box", MadBoxDisplay, 0, 0, {{34, 1}}},
        {"truck head", TruckDisplay, 0, 0, {{34, 1}, {10, 1}, {4, 2}}},
        {"trailer", TruckDisplay, 0, 1, {{34, 1}}},
        {"light line", LightLineDisplay, 0, 0, {{4, 2}}},
        {"pic", PicDisplay, 0, 0, {{34, 1}}},
        {"fence", FenceDisplay, 0, 0, {{34, 1}, {4, 2}}},
        {"fire mine", Stage44FireballDisplay, 0, 0, {{34, 1}}},
        {"meteor", OrbitMeteorDisplay, 0, 0, {{34, 1}}},
    };
    for (const auto& c : cases) {
        Task task{};
        TaskData1 data{};
        task.data1 = &data;
        data.pos = {0.0f, 0.0f, -100.0f};
        data.action = c.action;
        data.index = c.index;
        kzInitMatrixStack();
        const size_t before = fx.gpu.draws.size();
        c.draw(&task);
        EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), c.draws) << c.what;
    }
    // The truck's head is drawn with the ordinary alpha blend whatever the blend before; the
    // trailer keeps the blend it finds.
    ASSERT_NE(kzCurrentTexState, nullptr);
    for (u8 part : {0, 1}) {
        Task task{};
        TaskData1 data{};
        task.data1 = &data;
        data.index = part;
        kzCurrentTexState->attribute = 0x20000123u;
        kzInitMatrixStack();
        TruckDisplay(&task);
        EXPECT_EQ(kzCurrentTexState->attribute, part == 0 ? 0x94000123u : 0x20000123u) << (int)part;
    }
    DataLibraryUnload();
}

// Every display of the stage's objects draws nothing where the data module lacks its texture list
// (each variant of PIC), whatever list an earlier display left current.
TEST(Stage44Pieces, PiecesWithoutTheirTextureListsDrawNothing) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll",
            StageDataModuleWithout({"texlist_stg44_lightline", "texlist_stg44_pic0", "texlist_stg44_pic1",
                                    "texlist_stg44_pic2", "texlist_stg44_fence", "texlist_stg44_pole",
                                    "texlist_stg44_planter", "texlist_stg44_dmk0", "texlist_stg44_shut",
                                    "texlist_stg44_ashiba0", "texlist_stg44_sl0", "texlist_stg44_ore_a",
                                    "texlist_stg44_ore_a_broken", "texlist_stg44_madbox", "texlist_stg44_truck",
                                    "texlist_stg44_fireball", "texlist_stg44_meteor"}));
    ASSERT_EQ(LoadDataLibrary(), 1);
    ASSERT_NE(GetDataExport("mesh_stg44_pic"), nullptr);
    const struct {
        const char* what;
        void (*draw)(Task*);
        f32 scaleX;
        u8 index;
    } cases[] = {{"light line", LightLineDisplay, 0.0f, 0}, {"pic 0", PicDisplay, 0.0f, 0},
                 {"pic 1", PicDisplay, 1.0f, 0},            {"pic 2", PicDisplay, 2.0f, 0},
                 {"fence", FenceDisplay, 0.0f, 0},          {"pole", PoleDisplay, 0.0f, 0},
                 {"planter", PlanterDisplay, 0.0f, 0},      {"mark", DmkDisplay, 0.0f, 0},
                 {"shutter", ShutDisplay, 0.0f, 0},         {"footing", AshibaDisplay, 0.0f, 0},
                 {"lamp", SlDisplay, 0.0f, 0},              {"ore", OreDisplay, 0.0f, 0},
                 {"ore broken", OreDisplay, 0.0f, ORE_BROKEN}, {"mad box", MadBoxDisplay, 0.0f, 0},
                 {"truck head", TruckDisplay, 0.0f, 0},     {"trailer", TruckDisplay, 0.0f, 1},
                 {"fire mine", Stage44FireballDisplay, 0.0f, 0}, {"meteor", OrbitMeteorDisplay, 0.0f, 0}};
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const auto& c : cases) {
        Task task{};
        TaskData1 data{};
        task.data1 = &data;
        data.pos = {0.0f, 0.0f, -100.0f};
        data.scale.x = c.scaleX;
        data.index = c.index;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = fx.gpu.draws.size();
        c.draw(&task);
        EXPECT_EQ(fx.gpu.draws.size(), before) << c.what;
    }
    DataLibraryUnload();
}

// A fitting's light parts hang in its look's tree (the first child, the shutter's second light in
// that child's sibling). A link that leads off a word boundary (damaged data), whether the first
// child or the shutter's good first light's sibling, leaves the tree not whole: it is refused
// when first looked up (one line naming it) and nothing of the fitting is drawn or read.
TEST(Stage44Pieces, ALightLinkOffAWordBoundaryIsNotRead) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    const struct {
        const char* what;
        void (*draw)(Task*);
        const char* look;
        bool viaGoodChild; // the bad link is the sibling of a good first child
        std::map<uint32_t, int> draws;
    } cases[] = {
        {"pole", PoleDisplay, "meshobject_stg44_pole", false, {}},
        {"lamp", SlDisplay, "meshobject_stg44_sl0", false, {}},
        {"mark", DmkDisplay, "meshobject_stg44_dmk0", false, {}},
        {"footing", AshibaDisplay, "meshobject_stg44_ashiba0", false, {}},
        {"shutter", ShutDisplay, "meshobject_stg44_shut", true, {}},
    };
    for (const auto& c : cases) {
        auto* tree = static_cast<KZS_OBJECT*>(GetDataExport(c.look));
        ASSERT_NE(tree, nullptr) << c.what;
        // A readable light node two bytes into a word-aligned buffer.
        alignas(4) static u8 bad[sizeof(KZS_OBJECT) + 4];
        KZS_OBJECT light = *tree;
        light.child = light.sibling = nullptr;
        std::memcpy(bad + 2, &light, sizeof light);
        KZS_OBJECT good = light;
        good.sibling = reinterpret_cast<KZS_OBJECT*>(bad + 2);
        const MadeBlock goodLent(&good, sizeof good); // hung under the module's tree
        tree->child = c.viaGoodChild ? &good : reinterpret_cast<KZS_OBJECT*>(bad + 2);
        Task task{};
        TaskData1 data{};
        task.data1 = &data;
        data.pos = {0.0f, 0.0f, -100.0f};
        kzInitMatrixStack();
        const size_t before = fx.gpu.draws.size();
        plat::DebugCaptureStart();
        c.draw(&task);
        const std::string log = plat::DebugCaptureTake();
        tree->child = nullptr;
        EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), c.draws) << c.what;
        EXPECT_EQ(Occurrences(log, std::string("\"") + c.look + "\" is not a whole tree"), 1u) << log;
    }
    DataLibraryUnload();
}

// Placed at rest on a circuit whose first side runs along +z with pitch 0x1000 and bank 0x800 at
// every point: the truck takes both (its heading is the chord turned by the pitch, then the bank,
// which leaves it straight ahead); the mad box keeps only the heading.
// A solid fitting or a mover whose collision template the data module lacks goes on without
// collision: no node, nothing registered, and its free has nothing to undo.
TEST(Stage44Pieces, ASolidFittingWithoutItsTemplateHasNoCollision) {
    Task task{};
    TaskData1 data{};
    task.data1 = &data;
    const s32 before = DynColliCount;
    for (const s32 angles : {SOLID_ANGLES_XYZ, SOLID_ANGLES_Y, SOLID_ANGLES_XYZ_BARE}) {
        EXPECT_EQ(Stage44SolidCreate(&task, nullptr, 0x1u, angles), 1) << angles;
        EXPECT_EQ(Stage44SolidNode(&task), nullptr) << angles;
        EXPECT_EQ(DynColliCount, before) << angles;
        Stage44SolidFree(&task);
    }
    Task mover{};
    mover.data1 = &data;
    auto* w = static_cast<MoverWork*>(MEM_CALLOC(1, sizeof(MoverWork)));
    ASSERT_NE(w, nullptr);
    SlotSet(mover.work64, w);
    MoverNodeRegister(&mover, nullptr);
    EXPECT_EQ(w->registered, 0);
    EXPECT_EQ(w->node.model, nullptr);
    EXPECT_EQ(DynColliCount, before);
    MoverFree(&mover);
    EXPECT_EQ(mover.work64, nullptr);
    EXPECT_EQ(DynColliCount, before);
}

TEST(Stage44Pieces, MoversTakeTheirAnglesFromTheCircuit) {
    PathPoint1 pts[5] = {{0x1000, 0x800, 100.0f, {0.0f, 0.0f, 0.0f}},
                         {0x1000, 0x800, 100.0f, {0.0f, 0.0f, 100.0f}},
                         {0x1000, 0x800, 100.0f, {100.0f, 0.0f, 100.0f}},
                         {0x1000, 0x800, 100.0f, {100.0f, 0.0f, 0.0f}},
                         {0x1000, 0x800, 0.0f, {0.0f, 0.0f, 0.0f}}};
    PathData c = {1, 5, 400.0f, pts, nullptr};
    const struct {
        const char* what;
        s32 (*place)(Task*, f32, KZS_VECTOR*);
        s32 x, y, z;
        f32 along; // half the chord
    } cases[] = {{"truck", TruckPlace, 0x1000, 0, 0x800, 15.0f}, {"mad box", MadBoxPlace, 0, 0, 0, 10.0f}};
    for (const auto& k : cases) {
        Task task{};
        TaskData1 data{};
        MoverWork work{};
        task.data1 = &data;
        SlotSet(task.work64, &work);
        SlotSet(task.userWord, static_cast<const PathData*>(&c));
        EXPECT_EQ(k.place(&task, 0.0f, nullptr), 0) << k.what;
        EXPECT_EQ((u16)data.ang[0], (u16)k.x) << k.what;
        EXPECT_EQ((u16)data.ang[1], (u16)k.y) << k.what;
        EXPECT_EQ((u16)data.ang[2], (u16)k.z) << k.what;
        EXPECT_NEAR(data.pos.z, k.along, 1e-3f) << k.what;
    }
}

TEST(Stage44Pieces, CircuitsWrapFogFollowsThePitchAndTheLightsFold) {
    // A square of side 100 closed by its first point: 400 long.
    PathPoint1 pts[5] = {{0, 0, 100.0f, {0.0f, 0.0f, 0.0f}},
                         {0, 0, 100.0f, {100.0f, 0.0f, 0.0f}},
                         {0, 0, 100.0f, {100.0f, 0.0f, 100.0f}},
                         {0, 0, 100.0f, {0.0f, 0.0f, 100.0f}},
                         {0, 0, 0.0f, {0.0f, 0.0f, 0.0f}}};
    const PathData c = {1, 5, 400.0f, pts, nullptr};
    struct Walk {
        s32 seg;
        f32 frac, d;
        s32 seg2;
        f32 frac2;
        KZS_VECTOR at;
    };
    const Walk walks[] = {
        {0, 0.0f, 450.0f, 0, 0.5f, {50.0f, 0.0f, 0.0f}},   // once round and on
        {0, 0.0f, -50.0f, 3, 0.5f, {0.0f, 0.0f, 50.0f}},   // back past the start
        {2, 0.5f, 0.0f, 2, 0.5f, {50.0f, 0.0f, 100.0f}},   // standing
        {7, 0.25f, 25.0f, 2, 0.5f, {50.0f, 0.0f, 100.0f}}, // a stored segment beyond the count wraps
    };
    for (const Walk& w : walks) {
        s32 seg = w.seg;
        f32 frac = w.frac;
        KZS_VECTOR p;
        EXPECT_EQ(Stage44PathAdvance(&c, &p, &seg, &frac, w.d, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(seg, w.seg2) << w.d;
        EXPECT_NEAR(frac, w.frac2, 1e-4f) << w.d;
        EXPECT_NEAR(p.x, w.at.x, 1e-3f) << w.d;
        EXPECT_NEAR(p.z, w.at.z, 1e-3f) << w.d;
    }

    struct Pitch {
        KZS_ANGLE pitch;
        FogRecord* to;
        f32 factor;
    };
    const Pitch pitches[] = {{0, &stg44::FogB, 0.0f},
                             {0x4000, &stg44::FogA, 1.0f},
                             {-0x2000, &stg44::FogB, 0.70711f},
                             {0xC000, &stg44::FogB, 1.0f}};
    for (const Pitch& p : pitches) {
        Stage44FogBlend(p.pitch);
        EXPECT_EQ(FogRecordA, &stg44::FogNone);
        EXPECT_EQ(FogRecordB, p.to) << p.pitch;
        EXPECT_NEAR(FogBlend, p.factor, 1e-3f) << p.pitch;
    }
    FogRecordA = FogRecordB = nullptr;
    FogBlend = 0.0f;

    // Variants wrap; FB2 scales are held to their ranges.
    struct Variant {
        f32 x;
        s32 dmk, sl, ashiba, pic;
    };
    const Variant variants[] = {{0.0f, 0, 0, 0, 0}, {1.0f, 1, 1, 1, 1}, {3.9f, 3, 0, 1, 0},
                                {5.0f, 1, 2, 1, 2}, {4.0f, 0, 1, 1, 1}, {NAN, 0, 0, 0, 0}};
    for (const Variant& v : variants) {
        EXPECT_EQ(DmkVariant(v.x), v.dmk) << v.x;
        EXPECT_EQ(SlVariant(v.x), v.sl) << v.x;
        EXPECT_EQ(AshibaVariant(v.x), v.ashiba) << v.x;
        EXPECT_EQ(PicVariant(v.x), v.pic) << v.x;
    }
    EXPECT_EQ(OreVariant(0.99f), 0);
    EXPECT_EQ(OreVariant(1.0f), 1);
    EXPECT_FLOAT_EQ(Fb2Speed(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(Fb2Speed(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(Fb2Speed(1e9f), 50.0f);
    EXPECT_FLOAT_EQ(Fb2Size(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(Fb2Size(-7.0f), 0.0f);
    EXPECT_FLOAT_EQ(Fb2Size(NAN), 1.0f);
    // The fence light wraps every 512; scale x 0 leaves it still.
    EXPECT_EQ(FenceScroll(3.0f, 100), 300);
    EXPECT_EQ(FenceScroll(3.0f, 200), 600 - 512);
    EXPECT_EQ(FenceScroll(0.0f, 12345), 0);
    // The pole light climbs 0, 1, 2, 1 in steps of 21 frames; the clock counts as unsigned, so past
    // the top of the integers the light goes on in its cycle and stays on the pole.
    const s32 pole[][2] = {{0, 0}, {20, 0}, {21, 1}, {42, 2}, {63, 1}, {84, 0}, {INT32_MIN, 2}, {-64, 1}};
    for (const auto& p : pole) EXPECT_EQ(PoleLightStep(p[0]), p[1]) << p[0];

    // The chase light steps every 15 frames through 0, 1, 2, 3, 4, 3, 2, 1 (the clock as unsigned).
    const s32 frames[][2] = {{0, 0},  {14, 0}, {15, 1},  {30, 2},  {45, 3}, {60, 4},
                             {75, 3}, {90, 2}, {119, 1}, {120, 0}, {-1, 1}, {-46, 2}};
    for (const auto& f : frames) EXPECT_EQ(stg44::TruckLightPlace(f[0]), f[1]) << f[0];
}

// ---- The stage ----------------------------------------------------------------------------------

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SET_STATUS_MAX; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

std::vector<Task*> Children(Task* parent) {
    std::vector<Task*> out;
    if (parent && parent->child) {
        Task* c = parent->child;
        do {
            out.push_back(c);
            c = c->next;
        } while (c && c != parent->child);
    }
    return out;
}

class Stage44Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        CrashPieceParams = {0.989f, 0.089f, 160, 55.0f};
        LandGravityReset();
        PlayerGravityDirSet(1, {0.0f, -1.0f, 0.0f});
    }
    void Play() {
        stage.stage = 44;
        stage.objectList = &Stage44Objects;
        Start();
        DirectStart = {44, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void End() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    void HoldAt(const KZS_VECTOR& p, int frames) {
        for (int f = 0; f < frames; f++) {
            PlayerSetPosition(0, p.x, p.y, p.z);
            PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
            Frame();
        }
    }
};

TEST_F(Stage44Scenario, AGravitySourceTurnsPlayerOneAndLetsGoTheSameFrameAndTheHumStopsHigh) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 300.0f, 400.0f}, {200.0f, 0.0f, 0.0f}, "GRAV_SW"},
                        {0, {1, 0, 0}, {-400.0f, G + 50.0f, 0.0f}, {60.0f, 100.0f, 0.0f}, "GRAV_SW"}};
    Play();
    EXPECT_EQ(CurrentMode->init, Stage44Init);
    EXPECT_NE(Stage44BgTask, nullptr);
    // The hunt's eight candidate sets come from the data module.
    const auto* sets = static_cast<const PathData*>(GetDataExport("pathlist_stg44_hunt"));
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, 8);
    ASSERT_NE(HuntPieceRoutes, nullptr);
    EXPECT_EQ(HuntPieceRoutes[7]->points, sets[7].points);
    EXPECT_EQ(HuntPieceRoutes[8], nullptr);
    // So do the circuits of the trucks and the mad boxes (37, 37 and 25 points).
    const auto* circuits = static_cast<const PathData*>(GetDataExport("pathlist_stg44_circuit"));
    ASSERT_NE(circuits, nullptr);
    const PathData* own[3] = {&stg44::CircuitTruckA, &stg44::CircuitTruckB, &stg44::CircuitMadBox};
    for (s32 i = 0; i < 3; i++) {
        EXPECT_EQ(own[i]->points, circuits[i].points) << i;
        EXPECT_EQ(own[i]->count, i < 2 ? 37 : 25) << i;
    }
    EXPECT_FLOAT_EQ(CrashPieceParams.gravity, 0.03f);
    EXPECT_EQ(CrashPieceParams.lifeBase, 60);
    Task* source = Placed(stg44::TYPE_GRAV_SW, 0);
    Task* cylinder = Placed(stg44::TYPE_GRAV_SW, 1);
    ASSERT_TRUE(source && cylinder);
    EXPECT_EQ(GravSourceList, cylinder); // the newer first
    EXPECT_EQ(SlotAs<Task*>(cylinder->work16), source);


    // Walking toward it: normal gravity until within 210 of its centre, then toward the centre
    // with one vibration at the turn.
    const f32 zs[] = {0.0f, 100.0f, 180.0f};
    for (f32 z : zs) {
        HoldAt({0.0f, 160.0f, z}, 1);
        EXPECT_FLOAT_EQ(GravityDir.y, -1.0f) << z;
    }
    EXPECT_EQ(VibTasks[0], nullptr);
    HoldAt({0.0f, 160.0f, 260.0f}, 1); // 198 from the centre
    const f32 k = 1.0f / std::sqrt(140.0f * 140.0f + 140.0f * 140.0f);
    // (The pull has moved the player a little within the frame.)
    EXPECT_NEAR(GravityDir.x, 0.0f, 1e-3f);
    EXPECT_NEAR(GravityDir.y, 140.0f * k, 1e-3f);
    EXPECT_NEAR(GravityDir.z, 140.0f * k, 1e-3f);
    EXPECT_NEAR(GravityAngX, -8192, 8); // asin(-0.7071): an eighth of a turn down
    EXPECT_NE(VibTasks[0], nullptr);
    // Back out: normal gravity the same frame.
    HoldAt({0.0f, 160.0f, 180.0f}, 1);
    EXPECT_FLOAT_EQ(GravityDir.x, 0.0f);
    EXPECT_FLOAT_EQ(GravityDir.y, -1.0f);
    EXPECT_FLOAT_EQ(GravityDir.z, 0.0f);
    EXPECT_EQ(GravityAngX, 0);
    EXPECT_EQ(GravityAngZ, 0);

    // The cylinder hums only while player 1 is inside it.
    HoldAt({-400.0f, G + 50.0f, 100.0f}, 1);
    EXPECT_LT(SeFind(cylinder, GRAVSW_SE_HUM), 0);
    HoldAt({-400.0f, G + 50.0f, 40.0f}, 1);
    EXPECT_GE(SeFind(cylinder, GRAVSW_SE_HUM), 0);
    EXPECT_NEAR(GravityDir.z, -1.0f, 1e-3f); // toward its axis

    // The ambient hum low in the level stops 31 frames after player 1 rises to y 500.
    Task* stageTask = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(stageTask, nullptr);
    HoldAt({0.0f, G, -300.0f}, 1);
    EXPECT_GE(SeFind(stageTask, stg44::SE_AMBIENT), 0);
    // (The scenario frame leaves out the program's sound step, which comes before the logic of
    // a frame: it is run here.)
    s32 heard = 0;
    while (SeFind(stageTask, stg44::SE_AMBIENT) >= 0 && heard < 60) {
        SeTableUpdate();
        HoldAt({0.0f, 505.0f, -300.0f}, 1); // (it falls a little within the frame)
        heard++;
    }
    EXPECT_EQ(heard, 31);

    // The sky has its meteor only in one-player play.
    EXPECT_EQ(Stage44SkyModels(), 5);
    TwoPlayerMode = 1;
    EXPECT_EQ(Stage44SkyModels(), 4);
    TwoPlayerMode = 0;
    End();
    EXPECT_EQ(GravSourceList, nullptr);
}

TEST_F(Stage44Scenario, TheManagerKeepsTrucksAndMadBoxesRunningAndATrailerCarriesItsRider) {
    Play();
    Frame();
    ASSERT_NE(Stage44ObjSetTask, nullptr);
    std::vector<Task*> movers = Children(Stage44ObjSetTask);
    ASSERT_EQ(movers.size(), 3u);
    EXPECT_EQ(movers[0]->exec, stg44::TruckExec);
    EXPECT_EQ(movers[1]->exec, stg44::TruckExec);
    EXPECT_EQ(movers[2]->exec, MadBoxExec);
    EXPECT_EQ(movers[0]->data1->byte3, 3);
    EXPECT_EQ(movers[1]->data1->byte3, 2);
    EXPECT_EQ(movers[2]->data1->byte3, 1);
    for (Task* m : movers) {
        ASSERT_NE(m->child, nullptr); // the trailer or the second box
        ASSERT_NE(m->child->child, nullptr);
        EXPECT_EQ(m->child->child->data1->byte3, MOVER_PIECE); // its hunt piece
        EXPECT_EQ(m->child->child->data1->ang[0] & 0xFF, m->data1->byte3 - 1);
    }

    // Head and trailer 80 apart at 1.2 a frame; the boxes about 180 apart.
    Task* head = movers[1];
    Task* trailer = head->child;
    HoldAt({0.0f, G, 0.0f}, 5);
    const KZS_VECTOR h0 = head->data1->pos;
    HoldAt({0.0f, G, 0.0f}, 10);
    auto dist = [](const KZS_VECTOR& a, const KZS_VECTOR& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    };
    EXPECT_NEAR(dist(head->data1->pos, h0), 12.0f, 0.2f);
    EXPECT_NEAR(dist(head->data1->pos, trailer->data1->pos), 80.0f, 1.0f);
    // The trailer runs from its head's first frame: their running frames are the same.
    EXPECT_EQ(trailer->data1->timer, head->data1->timer);
    // Along the mad boxes' circuit (24 even segments).
    const MoverWork* w0 = MoverWorkOf(movers[2]);
    const MoverWork* w1 = MoverWorkOf(movers[2]->child);
    ASSERT_TRUE(w0 && w1);
    const f32 seg = stg44::CircuitMadBox.length / 24.0f;
    const f32 ahead = std::fmod((w0->segment + w0->fraction - w1->segment - w1->fraction) * seg + 939.79f, 939.79f);
    EXPECT_NEAR(ahead, 180.0f, 2.0f);
    // Both boxes keep the same speed law from the same first frame: the spacing stays 180.
    EXPECT_NEAR(ahead, 180.0f, 0.05f);

    // A circuit on the floor for truck B: the manager makes it anew when its movers are gone.
    static PathPoint1 pts[5] = {{0, 0, 0.0f, {0.0f, G, 200.0f}},
                                {0, 0, 0.0f, {400.0f, G, 200.0f}},
                                {0, 0, 0.0f, {400.0f, G, 600.0f}},
                                {0, 0, 0.0f, {0.0f, G, 600.0f}},
                                {0, 0, 0.0f, {0.0f, G, 200.0f}}};
    stg44::CircuitTruckB = {1, 5, 1600.0f, pts, nullptr};
    TaskRelease(Stage44ObjSetTask);
    EXPECT_EQ(Stage44ObjSetTask, nullptr);
    Frame();
    ASSERT_NE(Stage44ObjSetTask, nullptr);
    movers = Children(Stage44ObjSetTask);
    ASSERT_EQ(movers.size(), 3u);
    trailer = movers[1]->child;
    ASSERT_NE(trailer, nullptr);
    Frame();
    // Stand on the trailer (its block is 30 high) and ride.
    const KZS_VECTOR t0 = trailer->data1->pos;
    HoldAt({t0.x, t0.y + 31.0f, t0.z}, 1);
    ASSERT_GE(Until(30, [&] { return PlayerStandsOn(0, trailer) != 0; }), 0);
    const KZS_VECTOR p0 = PlayerData1Tbl[0]->pos, b0 = trailer->data1->pos;
    Until(40, [] { return false; });
    const KZS_VECTOR p1 = PlayerData1Tbl[0]->pos, b1 = trailer->data1->pos;
    EXPECT_GT(dist(b1, b0), 40.0f);
    EXPECT_NEAR(p1.x - p0.x, b1.x - b0.x, 2.5f);
    EXPECT_NEAR(p1.z - p0.z, b1.z - b0.z, 2.5f);
    EXPECT_EQ(trailer->data1->status & 0x100, 0x100);
    // Near it, the horn sounds when the trailer's running frames reach a multiple of 120.
    ASSERT_GE(Until(121, [&] { return SeFind(trailer, 1) >= 0; }), 0);
    EXPECT_EQ(trailer->data1->timer % TRUCK_HORN, 0);
    EXPECT_LT(SeFind(movers[0]->child, 1), 0); // truck A's trailer is far away

    // Near the trailer its hidden hunt piece asks the hunt again (index 3 -> 1).
    Task* piece = trailer->child;
    ASSERT_NE(piece, nullptr);
    piece->data1->action = 5;
    HoldAt({0.0f, G, 1500.0f}, 1);
    ASSERT_EQ(trailer->child, piece);
    EXPECT_EQ(piece->data1->action, 5);
    HoldAt({0.0f, G, 300.0f}, 1);
    ASSERT_EQ(trailer->child, piece);
    EXPECT_EQ(piece->data1->action, 4);
    End();
}

TEST_F(Stage44Scenario, OreBreaksByBlowsShuttersOpenOnlyToMissilesAndFittingsAreSolidNear) {
    stage.setObjects = {{0, {0, 0, 0}, {200.0f, G, -100.0f}, {0.0f, 0.0f, 0.0f}, "ORE"},
                        {0, {0, 0, 0}, {300.0f, G, -100.0f}, {1.0f, 0.0f, 0.0f}, "ORE"},
                        {0, {0, 0, 0}, {0.0f, G, 300.0f}, {0.0f, 0.0f, 0.0f}, "SHUT"},
                        {0, {0, 0, 0}, {-300.0f, G, 0.0f}, {5.0f, 0.0f, 0.0f}, "DMK"},
                        {0, {0, 0, 0}, {-300.0f, G, 300.0f}, {0.0f, 0.0f, 0.0f}, "ASHIBA"},
                        {0, {0, 0, 0}, {300.0f, G, 300.0f}, {1.0f, 0.0f, 0.0f}, "LINE"}};
    Play();
    Task* oreA = Placed(stg44::TYPE_ORE, 0);
    Task* oreB = Placed(stg44::TYPE_ORE, 1);
    Task* shut = Placed(stg44::TYPE_SHUT);
    Task* dmk = Placed(stg44::TYPE_DMK);
    Task* ashiba = Placed(stg44::TYPE_ASHIBA);
    Task* line = Placed(stg44::TYPE_LINE);
    ASSERT_TRUE(oreA && oreB && shut && dmk && ashiba && line);
    EXPECT_EQ(oreA->exec, OreExec);
    EXPECT_EQ(shut->exec, ShutExec);

    // An attack (kind 6) against the ores; a touch is none.
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    Task* attack = ColliTestObject(1, &ball, 1, {250.0f, G, -100.0f});
    ASSERT_NE(attack, nullptr);
    attack->data1->kind = 6;
    auto blow = [&](Task* ore) {
        ASSERT_EQ(ColliInjectHit(ore, 0, attack, 0), 1);
        HoldAt({0.0f, G, 0.0f}, 1);
    };
    const s32 score = Score;
    blow(oreA);
    EXPECT_EQ(oreA->data1->index, 1);
    HoldAt({0.0f, G, 0.0f}, 14);
    blow(oreA); // 15 frames after: too soon, and the wait starts again
    EXPECT_EQ(oreA->data1->index, 1);
    HoldAt({0.0f, G, 0.0f}, 15);
    blow(oreA); // 16 frames after
    EXPECT_EQ(oreA->data1->index, ORE_BROKEN);
    EXPECT_EQ(Score - score, ORE_POINTS);
    EXPECT_NE(oreA->data1->colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(oreA->data1->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    blow(oreB);
    EXPECT_EQ(oreB->data1->index, ORE_BROKEN);
    EXPECT_EQ(Score - score, 2 * ORE_POINTS);

    // A touch by a body (kind 0 hitter without the attack kind) leaves the shutter closed; a
    // rocket missile's shape (tag 19) opens it for 20 points.
    ColliShape missileShape = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    Task* body = ColliTestObject(1, &missileShape, 1, {0.0f, G, 290.0f});
    missileShape.tag = SHUT_TAG;
    Task* missile = ColliTestObject(1, &missileShape, 1, {0.0f, G, 290.0f});
    ASSERT_TRUE(body && missile);
    ColliInjectHit(shut, 0, body, 0);
    HoldAt({0.0f, G, 200.0f}, 1);
    EXPECT_EQ(shut->data1->action, 0);
    EXPECT_EQ(shut->data1->status & 0x100, 0x100); // closed and a player within 120
    ColliInjectHit(shut, 0, missile, 0);
    HoldAt({0.0f, G, 200.0f}, 1);
    EXPECT_EQ(shut->data1->action, SHUT_OPEN);
    EXPECT_EQ(Score - score, 2 * ORE_POINTS + SHUT_POINTS);
    EXPECT_EQ(shut->data1->status & 0x100, 0); // open: not solid
    TaskRelease(body);
    TaskRelease(missile);
    TaskRelease(attack);

    // Near bits: the marker within 22, the footing within 80.
    struct Near {
        Task* t;
        KZS_VECTOR at;
        u16 bit;
    };
    const Near nears[] = {{dmk, {-300.0f, G, 21.0f}, 0x100},   {dmk, {-300.0f, G, 30.0f}, 0},
                          {ashiba, {-300.0f, G, 379.0f}, 0x100}, {ashiba, {-300.0f, G, 390.0f}, 0}};
    for (const Near& n : nears) {
        HoldAt(n.at, 1);
        EXPECT_EQ(n.t->data1->status & 0x100, n.bit) << n.at.z;
    }

    // The light line rises 150 in 100 frames and starts again: frames from one start to the next.
    auto nextStart = [&](int limit) {
        for (int f = 1; f <= limit; f++) {
            const f32 was = line->data1->scale.z;
            HoldAt({0.0f, G, 0.0f}, 1);
            EXPECT_GE(line->data1->scale.z, 0.0f);
            EXPECT_LE(line->data1->scale.z, 1.0f);
            if (line->data1->scale.z < was) return f;
        }
        return -1;
    };
    ASSERT_GT(nextStart(110), 0);
    const int period = nextStart(110);
    EXPECT_GE(period, 100);
    EXPECT_LE(period, 101);

    // Away and back: the ore comes back broken, the shutter open, and no more points.
    const s32 before = Score;
    HoldAt({0.0f, G, -3500.0f}, 4);
    EXPECT_EQ(Placed(stg44::TYPE_ORE, 0), nullptr);
    EXPECT_EQ(Placed(stg44::TYPE_SHUT), nullptr);
    HoldAt({0.0f, G, 0.0f}, 4);
    Task* again = Placed(stg44::TYPE_ORE, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->data1->index, ORE_BROKEN);
    EXPECT_NE(again->data1->colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    Task* shutAgain = Placed(stg44::TYPE_SHUT);
    ASSERT_NE(shutAgain, nullptr);
    EXPECT_EQ(shutAgain->data1->action, SHUT_OPEN);
    EXPECT_EQ(Score, before);
    End();
}

// A fire mine whose fuse runs bursts on it even when the player leaves its clip distance at once
// (the stage 40 fireball's rule, which the stage 42 ball shares).
TEST_F(Stage44Scenario, ALitFireMineBurstsWhileThePlayerIsFarAway) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 20.0f, -300.0f}, {50.0f, 0.0f, 0.0f}, "FIREBALL"}};
    Play();
    Task* mine = Placed(stg44::TYPE_FIREBALL, 0);
    ASSERT_NE(mine, nullptr);
    SetStatus* s = mine->setStatus;
    const u8 spawns = s->spawnCount;
    HoldAt({0.0f, G, -230.0f}, 1);
    ASSERT_EQ(mine->data1->timer, 1);
    HoldAt({5000.0f, G, 5000.0f}, 130);
    HoldAt({0.0f, G, -200.0f}, 10);
    EXPECT_EQ(Placed(stg44::TYPE_FIREBALL, 0), nullptr);
    EXPECT_EQ(s->spawnCount, spawns);
    EXPECT_EQ(s->flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(Stage44Scenario, FireMinesBurstOnTheirFuseOrATouchAndMeteorsCircleTheirLoop) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 20.0f, -300.0f}, {50.0f, 0.0f, 0.0f}, "FIREBALL"},
                        {0, {0, 0, 0}, {300.0f, G + 20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "FIREBALL"},
                        {0, {0, 0, 0}, {-400.0f, G + 200.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, "FB2"},
                        {0, {0, 0, 0}, {-400.0f, G + 200.0f, -300.0f}, {0.0f, 1.0f, 0.0f}, "FB2"}};
    Play();
    Task* mine = Placed(stg44::TYPE_FIREBALL, 0);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->exec, Stage44FireballExec);
    // Within 80: the fuse starts; 121 frames later it bursts although the player has left.
    HoldAt({0.0f, G, -230.0f}, 1);
    EXPECT_EQ(mine->data1->timer, 1);
    HoldAt({0.0f, G, 0.0f}, 1);
    const int waited = Until(140, [] { return Placed(stg44::TYPE_FIREBALL, 0) == nullptr ||
                                               Placed(stg44::TYPE_FIREBALL, 0)->data1->index == 1; });
    EXPECT_EQ(waited, 120); // 121 frames after the fuse started
    HoldAt({0.0f, G, -200.0f}, 30);
    EXPECT_EQ(Placed(stg44::TYPE_FIREBALL, 0), nullptr); // gone for good, although near
    ASSERT_NE(Placed(stg44::TYPE_FIREBALL, 1), nullptr);
    // A touch bursts the other at once.
    Rings[0] = 50;
    HoldAt({300.0f, G + 20.0f, 0.0f}, 1);
    ASSERT_GE(Until(3, [] { return Placed(stg44::TYPE_FIREBALL, 1) == nullptr; }), 0);

    // The meteors: harmless with scale z 1, hurting below; a loop of radius about 51 (twice with
    // scale y 1) done in 647 frames.
    Task* fb0 = Placed(stg44::TYPE_FB2, 0);
    Task* fb1 = Placed(stg44::TYPE_FB2, 1);
    ASSERT_TRUE(fb0 && fb1 && fb0->child && fb1->child);
    const auto* loopData = static_cast<const PathData*>(GetDataExport("pathlist_stg44_meteo"));
    ASSERT_NE(loopData, nullptr);
    EXPECT_EQ(MeteorLoop.points, loopData[0].points); // the loop is the data module's
    EXPECT_EQ(fb0->child->data1->colli->shapes[0].state & 3, 0); // attack level
    EXPECT_EQ(fb1->child->data1->colli->shapes[0].state & 3, 2);
    auto from = [](Task* fb) {
        const KZS_VECTOR& p = fb->child->data1->pos;
        const KZS_VECTOR& c = fb->data1->pos;
        return std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z));
    };
    EXPECT_NEAR(from(fb0), 51.5f, 1.0f);
    EXPECT_NEAR(from(fb1), 103.0f, 2.0f);
    const KZS_VECTOR start = fb1->child->data1->pos;
    f32 farthest = 0.0f;
    for (int f = 0; f < 647; f++) {
        HoldAt({0.0f, G, 0.0f}, 1);
        const KZS_VECTOR& p = fb1->child->data1->pos;
        const f32 d = std::sqrt((p.x - start.x) * (p.x - start.x) + (p.z - start.z) * (p.z - start.z));
        if (d > farthest) farthest = d;
    }
    EXPECT_NEAR(farthest, 206.0f, 3.0f);
    const KZS_VECTOR& end = fb1->child->data1->pos;
    EXPECT_NEAR(end.x, start.x, 1.5f);
    EXPECT_NEAR(end.z, start.z, 1.5f);
    End();
}

TEST_F(Stage44Scenario, SixteenHoldablesTakeTheTableAndOnlyALoosePicAttacks) {
    for (int i = 0; i < 17; i++)
        stage.setObjects.push_back({0, {0, 0, 0}, {-200.0f + 20.0f * (f32)i, G + 5.0f, -150.0f}, {0.0f, 0.0f, 0.0f}, "PIC"});
    Play();
    s32 taken = 0;
    for (KZS_VECTOR* slot : HoldablePosTable) taken += slot ? 1 : 0;
    EXPECT_EQ(taken, HOLDABLE_POS_MAX);
    Task* pic = Placed(stg44::TYPE_PIC, 0);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->exec, PicExec);
    ASSERT_NE(pic->child, nullptr);
    HoldAt({0.0f, G, 0.0f}, 1);
    EXPECT_EQ(pic->child->data1->action, 0); // loose: its attack sphere works
    pic->data1->status |= 0x8000;           // carried
    HoldAt({0.0f, G, 0.0f}, 1);
    EXPECT_EQ(pic->child->data1->action, 1);
    pic->data1->status &= (u16)~0x8000;
    End();
    for (KZS_VECTOR* slot : HoldablePosTable) EXPECT_EQ(slot, nullptr);
}

} // namespace
