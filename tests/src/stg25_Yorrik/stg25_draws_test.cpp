// The tomb's objects and scenery, and those of the dark building (stage 26, which shares some of
// the tomb's decorations with models of its own), draw the data module's models by name: each
// display of the tables, made by its own creation routine and put into the state it is tested in,
// issues the draws of the shapes its models get (boxes, discs, sprites), and without the module it
// draws nothing.
#include <gtest/gtest.h>

#include <optional>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/stg25_Yorrik/o_dc_bug.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/stg25_Yorrik/o_dc_map.h"
#include "src/stg25_Yorrik/o_dc_mecha.h"
#include "src/stg25_Yorrik/o_dc_mikoshi.h"
#include "src/stg25_Yorrik/o_dc_mouth.h"
#include "src/stg25_Yorrik/o_dc_painting.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/stg25_Yorrik/o_dc_spinner.h"
#include "src/stg25_Yorrik/o_dc_store.h"
#include "src/stg25_Yorrik/o_dc_torch.h"
#include "src/stg25_Yorrik/o_dc_torch2.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/stg25_Yorrik/o_lionhead.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg26_Palvane/o_eq_coffin.h"
#include "src/stg26_Palvane/o_eq_deco.h"
#include "src/stg26_Palvane/o_eq_fire.h"
#include "src/stg26_Palvane/o_eq_vase.h"
#include "src/stg26_Palvane/stg26.h"
#include "src/stg28_Hobbrin/o_pc_sandglass.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/main_gc.h"
#include "src/stage_play.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_lists.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

// The strips of the writers' shapes by their vertex counts.
constexpr uint32_t kBox = 34, kDisc = 70, kSprite = 10;
using Counts = std::map<uint32_t, int>;

constexpr u8 D1 = TASK_DATA1;
constexpr u8 D7 = TASK_DATA1 | TASK_WORK56 | TASK_WORK64;
constexpr u8 DA = TASK_DATA1 | TASK_WORK16;

struct TombCase {
    const char* what;
    u8 flags;
    TaskRoutine create;
    std::function<void(Task*)> arrange;
    Counts expected;
};

void SandglassState(Task* t, u8 state, s32 count) {
    t->data1->action = state;
    t->data1->scale.x = 600.0f;
    SandglassWorkOf(t)->count = count;
}

const std::vector<TombCase>& Cases() {
    static const std::vector<TombCase> cases = {
        // Standing: the frame, both sand cones, the sand pile and the glass; the floor shadow twice.
        {"SANDGLASS standing", D7, SandglassCreate, nullptr, {{kBox, 5}, {kDisc, 2}}},
        // Running: also the stream and the run-out flash.
        {"SANDGLASS running", D7, SandglassCreate, [](Task* t) { SandglassState(t, SANDGLASS_RUNNING, 10); },
         {{kBox, 6}, {kSprite, 1}, {kDisc, 2}}},
        // Hopping: the falling sand instead of stream and pile, and no shadow.
        {"SANDGLASS hopping", D7, SandglassCreate, [](Task* t) { SandglassState(t, SANDGLASS_HOPPING, 0); },
         {{kBox, 5}}},
        // A stone door of type 0 with its frame; a floor panel (type 1) without one.
        {"DOOR upright", D7, DoorCreate, nullptr, {{kBox, 2}}},
        {"DOOR panel", D7, DoorCreate, nullptr, {{kBox, 1}}},
        // The light's base and its pulsing glow.
        {"DOOR LIGHT", D1, DoorLightCreate, nullptr, {{kSprite, 2}}},
        // The shrine's display sits in both display slots.
        {"MIKOSHI", D1, MikoshiCreate, nullptr, {{kBox, 2}}},
        {"TREASURE", D1, TreasureCreate, nullptr, {{kBox, 1}}},
        {"LIONHEAD", TASK_DATA1 | TASK_WORK64, LionHeadCreate, nullptr, {{kBox, 1}}},
        {"WARP", D1, WarpCreate, nullptr, {{kBox, 1}}},
        {"WARP2", D1, Warp2Create, nullptr, {{kBox, 1}}},
        {"BUG", D1, BugCreate, nullptr, {{kBox, 1}}},
        // Pot and flame; torch, floor spot and flame; torch and flame; mouth and flow.
        {"FIREPOT", D1, FirepotCreate, nullptr, {{kBox, 2}}},
        {"TORCH", D1, TorchCreate, nullptr, {{kBox, 3}}},
        {"TORCH2", D1, Torch2Create, nullptr, {{kBox, 2}}},
        {"MOUTH", D1, stg25::MouthCreate, nullptr, {{kBox, 2}}},
        {"STORE", D1, stg25::StoreCreate, nullptr, {{kBox, 1}}},
        // The turning trees at their motion frame and the fan.
        {"SPINNER", D1, stg25::SpinnerCreate, nullptr, {{kBox, 1}}},
        {"SHAFT", D1, stg25::ShaftCreate, nullptr, {{kBox, 1}}},
        {"FAN", D1, stg25::FanCreate, nullptr, {{kBox, 1}}},
        // The map, its frame, both glyph models and the marker.
        {"MAP", DA, stg25::MapCreate, nullptr, {{kBox, 5}}},
        {"PAINTING", D1, stg25::PaintingCreate, nullptr, {{kBox, 1}}},
        {"SCORPION", D1, stg25::ScorpionCreate, nullptr, {{kBox, 1}}},
        {"MECHA", D1, stg25::MechaCreate, nullptr, {{kBox, 1}}},
        {"SHADOW", D1, stg25::ShadeDecalCreate, nullptr, {{kDisc, 1}}},
    };
    return cases;
}

// Stage 26's own displays, and the tomb's decorations it places (drawing its own models).
const std::vector<TombCase>& DarkBuildingCases() {
    static const std::vector<TombCase> cases = {
        // Pot and flame; torch, foot and flame; torch and flame; mouth and flow.
        {"FIREPOT", D1, stg26::FirepotCreate, nullptr, {{kBox, 2}}},
        {"TORCH", D1, stg26::TorchCreate, nullptr, {{kBox, 3}}},
        {"TORCH2", D1, stg26::Torch2Create, nullptr, {{kBox, 2}}},
        {"MOUTH", D1, stg26::MouthCreate, nullptr, {{kBox, 2}}},
        {"COFFIN", D1, stg26::CoffinCreate, nullptr, {{kBox, 1}}},
        // The sign and its pulsing glow.
        {"ARROW", D1, stg26::ArrowCreate, nullptr, {{kBox, 1}, {kSprite, 1}}},
        {"NOREN", D1, stg26::NorenCreate, nullptr, {{kBox, 1}}},
        {"PROPELLER", D1, stg26::PropellerCreate, nullptr, {{kBox, 1}}},
        {"PROPELLER2", D1, stg26::Propeller2Create, nullptr, {{kBox, 1}}},
        {"VASE", TASK_DATA1 | TASK_WORK64, stg26::VaseCreate, nullptr, {{kBox, 1}}},
        {"NOCOLSKULL", D1, stg26::NoColSkullCreate, nullptr, {{kBox, 1}}},
        {"STORE", D1, stg25::StoreCreate, nullptr, {{kBox, 1}}},
        {"PAINTING", D1, stg25::PaintingCreate, nullptr, {{kBox, 1}}},
        {"FAN", D1, stg25::FanCreate, nullptr, {{kBox, 1}}},
        {"MECHA", D1, stg25::MechaCreate, nullptr, {{kBox, 1}}},
        {"SHAFT", D1, stg25::ShaftCreate, nullptr, {{kBox, 1}}},
        {"SPINNER", D1, stg25::SpinnerCreate, nullptr, {{kBox, 1}}},
        {"TREASURE", D1, TreasureCreate, nullptr, {{kBox, 1}}},
    };
    return cases;
}

class TombDraws : public ::testing::Test {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        dataLists.emplace(); // the module's lists bind as under a stage's texture table
        StageFixtureWrite(res, stage);
        GameModeInit();
        ownLists.emplace(std::vector<s32>{25, 26});
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        keptView = CameraViewPtr[0];
        CameraViewPtr[0] = &view;
        CameraCurScreen = 0;
    }
    void TearDown() override {
        ownLists.reset();
        dataLists.reset();
        StageNumber = 0;
        CameraViewPtr[0] = keptView;
        StageFixtureReset();
        TaskReleaseAll();
        DataLibraryUnload();
        GameShutdown();
        VertexBatchBufferFree();
        gpu.reset();
    }
    // The case's task in front of the viewer, never culled, arranged.
    Task* Make(const TombCase& c) {
        Task* t = TaskSpawn(c.flags, 2, c.create, c.what);
        if (!t) return nullptr;
        status = {};
        status.flags = SET_STATUS_NOCULL;
        t->setStatus = &status;
        t->data1->pos = {0.0f, -20.0f, -120.0f};
        if (std::string(c.what) == "DOOR panel") t->data1->ang[0] = 1;
        c.create(t);
        if (c.arrange) c.arrange(t);
        return t;
    }
    // The draws of every display slot of the task at the identity view, then of the late list.
    Counts Display(Task* t) {
        kzInitMatrixStack();
        const size_t before = gpu->gpu.draws.size();
        for (TaskRoutine r : {t->disp, t->disp2, t->disp3})
            if (r) r(t);
        LateDrawFlush();
        return gpu->VertexCountsSince(before, 1, 400);
    }

    std::unique_ptr<GpuFixture> gpu;
    std::optional<DataListsBound> dataLists;
    std::optional<StageListsLoaded> ownLists; // the stages' own lists, as after their archives' load
    ResourceFolder res;
    StageFixture stage;
    SetStatus status{};
    CameraView view{};
    CameraView* keptView = nullptr;
};

TEST_F(TombDraws, EachDisplayDrawsItsModelsFromTheDataModule) {
    ASSERT_EQ(LoadDataLibrary(), 1);
    for (const TombCase& c : Cases()) {
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        ASSERT_NE(t->disp, nullptr) << c.what;
        EXPECT_EQ(Display(t), c.expected) << c.what;
        TaskRelease(t);
    }
}

// The flames and the mouth's flow add their light (the tomb's and the dark building's): the
// pass's flame draw blends one onto the screen, and the usual blend is back after it.
TEST_F(TombDraws, FlamesDrawAddingLightAndPutTheBlendBack) {
    ASSERT_EQ(LoadDataLibrary(), 1);
    const std::vector<TombCase>* lists[] = {&Cases(), &DarkBuildingCases()};
    for (const char* what : {"FIREPOT", "TORCH", "TORCH2", "MOUTH", "FIREPOT 26", "TORCH 26", "TORCH2 26", "MOUTH 26"}) {
        const bool dark = std::string(what).size() > 3 && std::string(what).substr(std::string(what).size() - 3) == " 26";
        const std::string name = dark ? std::string(what).substr(0, std::string(what).size() - 3) : std::string(what);
        const TombCase* c = nullptr;
        for (const TombCase& k : *lists[dark ? 1 : 0])
            if (name == k.what) c = &k;
        ASSERT_NE(c, nullptr) << what;
        Task* t = Make(*c);
        ASSERT_TRUE(t && t->disp2) << what;
        kzInitMatrixStack();
        KzChunkBlendBits = 0x2500u;
        const size_t before = gpu->gpu.draws.size();
        t->disp2(t);
        LateDrawFlush();
        ASSERT_GT(gpu->gpu.draws.size(), before) << what;
        // The torch's floor spot is drawn plainly first; the flame is the pass's last draw.
        EXPECT_EQ(gpu->gpu.draws.back().destBlend, (uint32_t)plat::GpuBlendOne) << what;
        EXPECT_EQ(KzChunkBlendBits, 0x2500u) << what;
        EXPECT_EQ(DrawCtrlFlags & DRAWCTRL_KEEP_BLEND, 0u) << what;
        TaskRelease(t);
    }
}

// Without the data module every display still runs, draws nothing, and names what it misses once.
TEST_F(TombDraws, WithoutTheDataModuleNothingIsDrawnAndEachNameIsLoggedOnce) {
    plat::DebugCaptureStart();
    for (const TombCase& c : Cases()) {
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(Display(t), Counts{}) << c.what;
        TaskRelease(t);
    }
    const std::string log = plat::DebugCaptureTake();
    for (const char* name : {"\"object_stg25_sandglass_frame\"", "\"shape_stg25_sandglass_sand\"", "\"object_stg25_door00\"",
                             "\"mesh_stg25_doorframe00\"", "\"object_stg25_map_marker\"", "\"motion_stg25_spinner\""})
        EXPECT_EQ(Occurrences(log, name), 1u) << name;
}

// Without their texture lists of the data module the tomb's and the dark building's displays and the
// southern hall's floor tiles draw nothing, whatever list an earlier display left current (they drew
// their models with no list at all, untextured). The skull without collision keeps a list of its own.
TEST_F(TombDraws, WithoutTheirTextureListsNothingIsDrawn) {
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleWithoutPrefixed({"texlist_stg25_", "texlist_stg26_"}));
    ASSERT_EQ(LoadDataLibrary(), 1);
    ASSERT_EQ(GetDataExport("texlist_stg25_sandglass"), nullptr);
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const s32 stage : {25, 26}) {
        StageNumber = stage;
        for (const TombCase& c : stage == 25 ? Cases() : DarkBuildingCases()) {
            if (std::string(c.what) == "NOCOLSKULL") continue;
            Task* t = Make(c);
            ASSERT_NE(t, nullptr) << c.what;
            kzSetTextureList(&other);
            EXPECT_EQ(Display(t), Counts{}) << stage << " " << c.what;
            EXPECT_EQ(kzCurrentTexState->texList, &other) << stage << " " << c.what;
            TaskRelease(t);
        }
    }
    StageNumber = 25;
    Task bg{};
    LandAreaMask[0] = 0x200000;
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, -100.0f, -2000.0f);
    kzSetTextureList(&other);
    const size_t before = gpu->gpu.draws.size();
    Stage25FloorDisp(&bg);
    EXPECT_EQ(gpu->gpu.draws.size(), before);
    EXPECT_EQ(kzCurrentTexState->texList, &other);
    LandAreaMask[0] = -1;
}

// A display whose own texture list the data module lacks leaves that part out (the list another
// display left current stays), where it drew it with no list at all; the stone halls' doors are the
// tomb's doors' twins.
TEST_F(TombDraws, APartWithoutItsOwnTextureListIsLeftOut) {
    const struct {
        const char* what;
        u8 flags;
        TaskRoutine create;
        std::vector<const char*> without;
        Counts expected;
    } cases[] = {
        {"DOOR upright", D7, DoorCreate, {"texlist_stg25_door00", "texlist_stg25_doorframe00"}, {}},
        {"DOOR upright", D7, DoorCreate, {"texlist_stg25_doorframe00"}, {{kBox, 1}}},
        {"DOOR upright", D7, DoorCreate, {"texlist_stg25_door00"}, {{kBox, 1}}},
        {"DOOR panel", D7, DoorCreate, {"texlist_stg25_door10"}, {}},
        {"DOOR LIGHT", D1, DoorLightCreate, {"texlist_stg25_doorlight0"}, {}},
        {"MIKOSHI", D1, MikoshiCreate, {"texlist_stg25_mikoshi0"}, {}},
        {"TREASURE", D1, TreasureCreate, {"texlist_stg25_treasure0"}, {}},
        {"LIONHEAD", TASK_DATA1 | TASK_WORK64, LionHeadCreate, {"texlist_stg25_lionhead"}, {}},
        {"SAND DOOR", D7, SandDoorCreate, {"texlist_stg28_sanddoor00", "texlist_stg28_sanddoor_frame00"}, {}},
        {"SAND DOOR", D7, SandDoorCreate, {"texlist_stg28_sanddoor_frame00"}, {{kBox, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " without " + c.without.back());
        DataLibraryUnload();
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleWithout(c.without));
        ASSERT_EQ(LoadDataLibrary(), 1);
        for (const char* list : c.without) ASSERT_EQ(GetDataExport(list), nullptr) << list;
        const TombCase tc = {c.what, c.flags, c.create, nullptr, {}};
        Task* t = Make(tc);
        ASSERT_NE(t, nullptr);
        KZS_TEXTURE_LIST other = {nullptr, 0};
        kzSetTextureList(&other);
        EXPECT_EQ(Display(t), c.expected);
        if (c.expected.empty()) {
            EXPECT_EQ(kzCurrentTexState->texList, &other);
        }
        TaskRelease(t);
    }
}

// Stage 26 draws its own models, also through the decorations it shares with the tomb; the tomb's
// names are not looked up there.
TEST_F(TombDraws, DarkBuildingDisplaysDrawItsOwnModels) {
    ASSERT_EQ(LoadDataLibrary(), 1);
    StageNumber = 26;
    plat::DebugCaptureStart();
    for (const TombCase& c : DarkBuildingCases()) {
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        ASSERT_NE(t->disp, nullptr) << c.what;
        EXPECT_EQ(Display(t), c.expected) << c.what;
        TaskRelease(t);
    }
    DataLibraryUnload();
    for (const TombCase& c : DarkBuildingCases()) {
        Task* t = Make(c);
        Display(t);
        TaskRelease(t);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "\"mesh_stg26_store0\""), 1u);
    EXPECT_EQ(Occurrences(log, "\"motion_stg26_spinner\""), 1u);
    EXPECT_EQ(Occurrences(log, "stg25_"), 0u) << log;
}

// The scenery of the central hall and the floor tiles of the southern hall, by the screen's area.
TEST_F(TombDraws, HallSceneryAndFloorTilesByArea) {
    ASSERT_EQ(LoadDataLibrary(), 1);
    view.pos = {0.0f, 20000.0f, 0.0f}; // far above any water: no surface
    Task bg{};
    const auto draws = [&](u32 mask, TaskRoutine display, f32 z) {
        LandAreaMask[0] = (s32)mask;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -100.0f, -z - 1200.0f); // 1200 in front of z
        const size_t before = gpu->gpu.draws.size();
        display(&bg);
        LateDrawFlush();
        return gpu->VertexCountsSince(before, 1, 400);
    };
    // Pieces 1-3, the hall's tree at its motion frame, piece 4 and the four sparks.
    EXPECT_EQ(draws(0x20u, Stage25BgDisp, 0.0f), (Counts{{kBox, 5}, {kSprite, 4}}));
    // The southern hall: piece 5 on both sides and piece 6.
    EXPECT_EQ(draws(0x200000u, Stage25BgDisp, 800.0f), (Counts{{kBox, 3}}));
    // Three rows of eight tiles there; none outside that hall.
    EXPECT_EQ(draws(0x200000u, Stage25FloorDisp, 800.0f), (Counts{{kBox, 24}}));
    EXPECT_EQ(draws(0x2u, Stage25FloorDisp, 800.0f), Counts{});
    LandAreaMask[0] = -1;
}

// The dark building's scenery by the screen's area: from an east hall (areas 0x02000000 and 0x4)
// the north glowing piece, the east one (sprites, by their names) and the four bobbing pieces; its
// water surface (a disc) from above the pool; neither on a screen the screen-skip byte leaves out
// (1 names screen 0, 3 both).
TEST_F(TombDraws, DarkBuildingSceneryAndWaterByAreaAndScreenSkip) {
    ASSERT_EQ(LoadDataLibrary(), 1);
    StageNumber = 26;
    view.pos = {0.0f, 20000.0f, 300.0f}; // above the pool at (0, 300)
    Task bg{};
    const auto draws = [&](u32 mask, u8 skip, TaskRoutine display) {
        LandAreaMask[0] = (s32)mask;
        ObjectLevelsHidden = skip;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -100.0f, -2000.0f);
        const size_t before = gpu->gpu.draws.size();
        display(&bg);
        LateDrawFlush();
        ObjectLevelsHidden = 0;
        return gpu->VertexCountsSince(before, 1, 400);
    };
    EXPECT_EQ(draws(0x02000004u, 0, Stage26BgDisp), (Counts{{kSprite, 2}, {kBox, 4}}));
    EXPECT_EQ(draws(0x02000004u, 1, Stage26BgDisp), Counts{});
    EXPECT_EQ(draws(0x40000000u, 0, Stage26WaterDisp), (Counts{{kDisc, 1}}));
    EXPECT_EQ(draws(0x40000000u, 3, Stage26WaterDisp), Counts{});
    LandAreaMask[0] = -1;
}

// A struck shrine and a struck chest throw the pieces of their variant's parts tree, drawn with the
// variant's list; without its textures (no archive it binds to loaded) they fly unseen.
TEST_F(TombDraws, BrokenShrineAndChestThrowTheirParts) {
    ASSERT_EQ(LoadDataLibrary(), 1);
    for (const bool bound : {true, false}) {
        if (!bound) dataLists.reset();
        for (TaskRoutine create : {MikoshiCreate, TreasureCreate}) {
            Task* t = Make({"breakable", D1, create, nullptr, {}});
            ASSERT_NE(t, nullptr);
            if (create == MikoshiCreate)
                MikoshiBreak(t);
            else
                TreasureBreak(t);
            // The writers' parts tree has one node with a model: one piece, counted by the pieces' step.
            ASSERT_NE(CrashManager, nullptr);
            CrashManagerExec(CrashManager);
            EXPECT_EQ(CrashPieceCount(), 1);
            kzInitMatrixStack();
            const size_t before = gpu->gpu.draws.size();
            CrashManager->disp(CrashManager);
            LateDrawFlush();
            EXPECT_EQ(gpu->gpu.draws.size() > before, bound) << bound;
            TaskRelease(CrashManager);
            TaskRelease(t);
        }
    }
}

// Through the program's own path: a direct start of the tomb with a sandglass, a door, a fire pot
// and a torch placed from its SET file; once it plays, every placed object's displays draw the
// data module's shapes on the recording device, and so does the background in the central hall.
class TombScenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_F(TombScenario, PlacedObjectsAndTheHallDrawOnceTheStagePlays) {
    constexpr f32 G = -20.0f; // the synthetic stage's floor
    stage.stage = 25;
    stage.objectList = &Stage25Objects;
    stage.setObjects = {{0, {0, 0, 0}, {30.0f, G, 80.0f}, {0, 0, 0}, "SANDGLASS"},
                        {0, {0, 0, 0}, {-30.0f, G, 80.0f}, {0, 0, 0}, "DOOR"},
                        {0, {0, 0, 0}, {0.0f, G, 120.0f}, {0, 0, 0}, "FIREPOT"},
                        {0, {0, 0, 0}, {60.0f, G, 120.0f}, {0, 0, 0}, "TORCH"}};
    Start();
    DirectStart = {25, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Frame();

    GpuFixture harness;
    const auto draws = [&](Task* t) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -t->data1->pos.x, -t->data1->pos.y - 20.0f, -t->data1->pos.z - 120.0f);
        const size_t before = harness.gpu.draws.size();
        for (TaskRoutine r : {t->disp, t->disp2, t->disp3})
            if (r) r(t);
        LateDrawFlush();
        return harness.VertexCountsSince(before, 1, 400);
    };
    const struct {
        const char* name;
        TaskRoutine create;
        Counts expected;
    } placed[] = {{"SANDGLASS", SandglassCreate, {{kBox, 5}, {kDisc, 2}}},
                  {"DOOR", DoorCreate, {{kBox, 2}}},
                  {"FIREPOT", FirepotCreate, {{kBox, 2}}},
                  {"TORCH", TorchCreate, {{kBox, 3}}}};
    for (const auto& c : placed) {
        Task* t = nullptr;
        for (s32 i = 0; i < SetStatusCount && !t; i++)
            if (SetStatusTbl[i].task && SetStatusTbl[i].entry &&
                Stage25Objects.entries[SetStatusTbl[i].entry->id & 0x7FFF].create == c.create)
                t = SetStatusTbl[i].task;
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(draws(t), c.expected) << c.name;
    }
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->disp, nullptr);
    LandAreaMask[0] = 0x20;
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, -100.0f, -1200.0f);
    const size_t before = harness.gpu.draws.size();
    bg->disp(bg);
    EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), (Counts{{kBox, 5}, {kSprite, 4}}));
}

} // namespace
