// The displays of stages 27 to 34 (and stage 5's background, the skies of stages 39, 52 and 56,
// stage 8's cash boxes and vault pieces, stage 12's platforms and truck, stage 13's trees) on the recording device, drawing the tests' data module's
// shapes by the names they look up: each case draws a task record made here and counts the
// draws by their vertex counts (a box shape draws 34 vertices, a sprite shape 10, a single quad
// 4), looking at
// the point of the scene the case is about. The door's glow level and the debris fade colour
// are checked by table.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <algorithm>
#include <cstring>
#include <vector>

#include "port/render_glue.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_rocket.h"
#include "src/datalib.h"
#include "src/stg03_Jungle/stg03.h"
#include "src/stg04_Quillmere/stg04.h"
#include "src/stg05_pumpkin/o_pp_gstrain.h"
#include "src/stg05_pumpkin/stg05.h"
#include "src/stg06_mountain/stg06.h"
#include "src/stg10_juvaro/mh_sea.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/stg17_mission/stg17.h"
#include "src/stg17_mission/o_ms_light.h"
#include "src/stg17_mission/o_ms_car.h"
#include "src/c_colli.h"
#include "src/stg14_highway/o_rh_light.h"
#include "src/stg19_tarvovsdravik/stg19.h"
#include "src/stg08_rendel/ef_sh_paper.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/o_sh_bombe.h"
#include "src/stg08_rendel/o_sh_cashbox.h"
#include "src/stg13_brisvale/o_poster.h"
#include "src/stg08_rendel/o_sh_cont.h"
#include "src/stg08_rendel/o_sh_dobj.h"
#include "src/stg08_rendel/o_sh_lamp.h"
#include "src/stg08_rendel/o_sh_lazer.h"
#include "src/stg08_rendel/o_sh_stage.h"
#include "src/stg08_rendel/o_sh_tank.h"
#include "src/stg12_kelvash/o_wb_cont.h"
#include "src/stg12_kelvash/o_wb_truck.h"
#include "src/stg10_juvaro/ef_mh_cloud.h"
#include "src/stg10_juvaro/o_board.h"
#include "src/stg10_juvaro/o_mh_cont.h"
#include "src/stg10_juvaro/o_mh_kazani.h"
#include "src/stg10_juvaro/o_mh_missile.h"
#include "src/stg13_brisvale/o_board13.h"
#include "src/stg13_brisvale/o_car.h"
#include "src/stg13_brisvale/o_ramp.h"
#include "src/stg13_brisvale/o_roadobj.h"
#include "src/stg13_brisvale/o_truck.h"
#include "src/stg13_brisvale/stg13.h"
#include "src/stg13_brisvale/o_tree.h"
#include "src/stg22_Fennick/o_cg_shutter.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg34_WendrelTarvo/o_wd_block.h"
#include "src/stg34_WendrelTarvo/o_wd_shutter.h"
#include "src/stg27_Nimbrel/o_lc_asiba.h"
#include "src/stg27_Nimbrel/o_lc_cont.h"
#include "src/stg27_Nimbrel/o_lc_lastasiba.h"
#include "src/stg34_WendrelTarvo/o_cc_lastasiba.h"
#include "src/stg27_Nimbrel/o_lc_light.h"
#include "src/stg28_Hobbrin/o_pc_keyhole.h"
#include "src/stg28_Hobbrin/stg28.h"
#include "src/stg29_ewvstw2/stg29.h"
#include "src/stg30_Drevan/o_fr_rocket.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/stg30_Drevan/stg30.h"
#include "src/stg31_Lumora/stg31.h"
#include "src/stg32_Castiv/EF_asiato.h"
#include "src/stg32_Castiv/o_md_contbox.h"
#include "src/stg32_Castiv/o_md_contwood.h"
#include "src/stg32_Castiv/o_md_fireball.h"
#include "src/stg32_Castiv/o_md_meteo.h"
#include "src/stg32_Castiv/o_md_meteobig.h"
#include "src/stg32_Castiv/o_md_small.h"
#include "src/stg32_Castiv/stg32.h"
#include "src/stg42_tarvovsdravik2/stg42.h"
#include "src/stg47_ulmaro_2p/stg47.h"
#include "src/stg55_nimbrel_2p/stg55.h"
#include "src/stg33_grothavsvireen/o_updraft.h"
#include "src/stg33_grothavsvireen/stg33.h"
#include "src/stg24_Quessar/ef_ee_hatchair.h"
#include "src/stg24_Quessar/o_ee_capsulebomb.h"
#include "src/stg24_Quessar/o_ee_drr.h"
#include "src/stg24_Quessar/o_ee_mujingun.h"
#include "src/stg24_Quessar/stg24.h"
#include "src/stg26_Palvane/o_eq_robot.h"
#include "src/stg34_WendrelTarvo/o_cc_balkandoor.h"
#include "src/stg34_WendrelTarvo/o_cc_breakdoor.h"
#include "src/stg34_WendrelTarvo/o_cc_drr.h"
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"
#include "src/stg34_WendrelTarvo/o_cc_goaldoor.h"
#include "src/stg34_WendrelTarvo/o_wd_elepil.h"
#include "src/stg34_WendrelTarvo/o_wd_lazer.h"
#include "src/stg34_WendrelTarvo/o_wd_switch.h"
#include "src/stg39_Mission2P/stg39.h"
#include "src/stg40_Tollask/stg40.h"
#include "src/stg52_Brisvale2P/stg52.h"
#include "src/stg56_Walker2P/stg56.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/Kzutil/kzmotion.h"
#include "src/player_file.h"
#include "src/set.h"
#include "src/stg18_Teskara/o_ts_butterfly.h"
#include "src/stg18_Teskara/o_ts_cont.h"
#include "src/stg18_Teskara/o_ts_fish.h"
#include "src/stg18_Teskara/o_ts_kame.h"
#include "src/stg18_Teskara/o_ts_scenery.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg03_Jungle/o_yaji.h"
#include "src/stg13_brisvale/o_hammer.h"
#include "src/stg16_Koruna/o_wc_stonehead.h"
#include "src/stg18_Teskara/o_ts_tsubo.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/stg22_Fennick/stg22.h"
#include "src/stg22_Fennick/o_cg_mecha.h"
#include "src/stg22_Fennick/o_cg_glind.h"
#include "src/stg24_Quessar/o_ee_lamp.h"
#include "src/stg22_Fennick/o_cg_gsw.h"
#include "src/stg22_Fennick/o_cg_tube.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/stg23_Ulmaro/stg23.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/stg21_Mirradun/o_so_fire.h"
#include "src/stg21_Mirradun/o_so_decor.h"
#include "src/stg17_mission/o_ms_fixtures.h"
#include "src/stg17_mission/o_ms_light.h"
#include "src/stg16_Koruna/o_wc_small.h"
#include "src/stg16_Koruna/o_wc_warp.h"
#include "src/stg14_highway/o_rh_roadobj.h"
#include "src/stg14_highway/o_rh_scenery.h"
#include "src/stg14_highway/stg14.h"
#include "src/stg15/stg15.h"
#include "src/stg20_ewvstw/stg20.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/stage_draw.h"
#include "src/task_disp.h"
#include "src/task.h"
#include "src/stage_loop.h"
#include "src/texture.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/made_block.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_lists.h"
#include "tests/support/texture_archive.h"

namespace {

constexpr uint32_t kBox = 34, kSprite = 10, kQuad = 4, kDisc = 70, kRing = 286, kSeaGrid = 238;
using Counts = std::map<uint32_t, int>;

// A display's task: a common record, and the work records the displays read.
struct Object {
    Task task{};
    TaskData1 data{};
    KeyholeWork keyhole{};
    GoalDoorWork door{};
    DebrisFragment debris[DEBRIS_MAX]{};
    Object() { task.data1 = &data; }
    void Work(void* w) { task.work16 = static_cast<TaskWork16*>(w); }
};

// A ghost train's record at the origin in the alpha.
void GhostTrain(Object& o, f32 alpha) {
    static TrainWork work;
    work = TrainWork{};
    work.alpha = alpha;
    SlotSet(o.task.work64, &work);
}

KZS_OBJECT* Tree(const char* name) {
    return static_cast<KZS_OBJECT*>(GetDataExport(name));
}

class StageDisplays : public ::testing::Test {
  protected:
    void SetUp() override {
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
        keptView = CameraViewPtr[0];
        CameraViewPtr[0] = &view;
        CameraCurScreen = 0;
    }
    void TearDown() override {
        CameraViewPtr[0] = keptView;
        DataLibraryUnload();
    }
    // The draws of one display with the world point `look` 60 in front of the eye, 5 below.
    Counts Draw(const std::function<void()>& display, KZS_VECTOR look) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -look.x, -look.y - 5.0f, -look.z - 60.0f);
        const size_t before = fx.gpu.draws.size();
        display();
        LateDrawFlush();
        return fx.VertexCountsSince(before, 1, 400);
    }

    GpuFixture fx;
    std::optional<StageListsLoaded> ownLists{
        std::in_place}; // the stages' own lists, as after their archives' load
    std::optional<DataListsBound> dataLists{
        std::in_place}; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    CameraView view{};
    CameraView* keptView = nullptr;
};

// Stage 19's background exec steps the water's first material through its 14 textures (13 wraps
// to 0), the material's top two bits kept.
TEST_F(StageDisplays, Stage19WaterStepsThroughItsFourteenTextures) {
    KZS_OBJECT* tree = Tree("object_stg19_water");
    ASSERT_NE(tree, nullptr);
    auto* water = static_cast<KZS_CHUNK_MODEL*>(tree->model);
    ASSERT_NE(water, nullptr);
    u16 list[] = {0x0001, 0x0008, 0xC000, 0x0009, 0x0003, 0x00FF};
    const MadeBlock lent(list, sizeof list); // lent to a model of the data module
    void* kept = water->polygonChunks;
    water->polygonChunks = list;
    Object o;
    o.data.timer = 11;
    for (const s32 expected : {12, 13, 0, 1}) {
        Stg19BgTexAnim(&o.task);
        EXPECT_EQ(o.data.timer, expected);
        EXPECT_EQ(list[2] & 0x3FFF, expected);
        EXPECT_EQ(list[2] & 0xC000, 0xC000);
    }
    water->polygonChunks = kept;
}

// Stage 23's block draws each of its three looks with that look's own texture list; gone, it
// draws nothing.
TEST_F(StageDisplays, Stage23BlockBindsTheListOfItsLook) {
    const char* const lists[3] = {"texlist_stg23_block_whole", "texlist_stg23_block_cracked",
                                  "texlist_stg23_block_broken"};
    for (u8 look = 0; look < 3; look++) {
        Object o;
        o.data.action = look;
        kzCurrentTexState->texList = nullptr;
        EXPECT_EQ(Draw([&] { StageBlockDraw(&o.task); }, {}), (Counts{{kBox, 1}})) << (int)look;
        ASSERT_NE(GetDataExport(lists[look]), nullptr) << lists[look];
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(lists[look])) << lists[look];
    }
    Object gone;
    gone.data.action = BLOCK_GONE;
    EXPECT_TRUE(Draw([&] { StageBlockDraw(&gone.task); }, {}).empty());
}

// Stage 23's wall (second look) draws the model of its state with that model's own list, then its
// foot with the foot's list; the foot is taken out first so that the state's list stays bound.
TEST_F(StageDisplays, Stage23WallBindsTheListOfEachModel) {
    auto* foot = static_cast<KZS_OBJECT*>(GetDataExport("object_stg23_wall1_foot"));
    ASSERT_NE(foot, nullptr);
    const struct {
        u8 state;
        bool withFoot;
        const char* list;
        Counts draws;
    } cases[] = {{0, false, "texlist_stg23_wall1_whole", {{kBox, 1}}},
                 {1, false, "texlist_stg23_wall1_cracked", {{kBox, 1}}},
                 {2, false, "texlist_stg23_wall1_broken", {{kBox, 1}}},
                 {2, true, "texlist_stg23_wall1_foot", {{kBox, 2}}},
                 {3, true, "texlist_stg23_wall1_foot", {{kBox, 1}}}}; // 3: gone
    void* footModel = foot->model;
    for (const auto& c : cases) {
        foot->model = c.withFoot ? footModel : nullptr;
        DataLibraryGeneration++; // the display looks its models up afresh
        Object o;
        o.data.scale.z = 1.0f;
        o.data.action = c.state;
        kzCurrentTexState->texList = nullptr;
        EXPECT_EQ(Draw([&] { Stg23WallDraw(&o.task); }, {}), c.draws) << c.list;
        ASSERT_NE(GetDataExport(c.list), nullptr) << c.list;
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(c.list)) << c.list;
    }
    foot->model = footModel;
}

// Stage 5's sky and first cloud layer stand over the camera's x and z; the second layer turns
// about the world's origin under the caller's matrix alone.
TEST_F(StageDisplays, Stage5SecondCloudLayerTurnsAboutTheOrigin) {
    raster::DrawHarness harness;
    view.pos = {3000.0f, 40.0f, -2000.0f};
    kzInitMatrixStack();
    Stage05BgDisplay(nullptr);
    ASSERT_EQ(harness.gpu.extras.size(), 3u);
    const f32 want[3][2] = {{3000.0f, -2000.0f}, {3000.0f, -2000.0f}, {0.0f, 0.0f}};
    for (size_t i = 0; i < 3; i++) {
        const float* w = harness.gpu.extras[i].world;
        // The world registers in the library's column-vector form: the translation in 3, 7, 11.
        EXPECT_NEAR(w[3], want[i][0], 0.01f) << i;
        EXPECT_NEAR(w[7], 0.0f, 0.01f) << i;
        EXPECT_NEAR(w[11], want[i][1], 0.01f) << i;
    }
}

// The displays of the stages drawn from the data module, each with its set-up, the point it is
// looked at and what it draws.
struct DisplayCase {
    const char* what;
    TaskRoutine display;
    std::function<void(Object&)> setUp;
    KZS_VECTOR look;
    Counts expected;
    KZS_VECTOR camera = {};
};
const std::vector<DisplayCase>& DisplayCases() {
    static const std::vector<DisplayCase> cases = {
        {"stage 30 falling meteor", stg30::MeteoFallDisplay, nullptr, {}, {{kBox, 1}}},
        {"stage 32 falling meteor", stg32::MeteoFall32Display, nullptr, {}, {{kBox, 1}}},
        {"stage 32 meteor", stg32::Meteo32Display, [](Object& o) { o.data.scale.x = 1.0f; }, {}, {{kBox, 1}}},
        // Body, the glow (a sprite) and the core.
        {"stage 32 big meteor", stg32::MeteoBigDisplay, nullptr, {}, {{kBox, 2}, {kSprite, 1}}},
        // The sky (a sky shape) and the two pieces, following the camera.
        {"stage 29 background", Stage29BgDisp, nullptr, {}, {{kSprite, 1}, {kBox, 2}}},
        // Stage 56 draws stage 29's background from its own copies of the models.
        {"stage 56 background", Stage56BgDisplay, nullptr, {}, {{kSprite, 1}, {kBox, 2}}},
        // The two-player skies: stage 39's tree 886.5 above the camera, stage 52's mesh object.
        {"stage 39 sky", Stage39BgDisplay, nullptr, {0.0f, 886.5248f, 0.0f}, {{kSprite, 1}}},
        {"stage 52 sky", Stage52SkyDisplay, nullptr, {}, {{kSprite, 1}}},
        // The sky (a sky shape) and the two turning cloud layers.
        {"stage 5 background", Stage05BgDisplay, nullptr, {}, {{kSprite, 1}, {kBox, 2}}},
        // Stage 3's sky, 15 below the camera.
        {"stage 3 sky", Stage3SkyDisplay, nullptr, {0.0f, -15.0f, 0.0f}, {{kSprite, 1}}},
        // Stage 4's sky 15 below the camera; its middle model and the rain curtain there too.
        {"stage 4 sky", Stage4SkyDisplay, nullptr, {0.0f, -15.0f, 0.0f}, {{kSprite, 1}}},
        {"stage 4 middle", Stage4MiddleDisplay, nullptr, {0.0f, -15.0f, 0.0f}, {{kBox, 2}}},
        // Stage 6's sky tree (a sky shape) and its three clouds, 400 above the camera.
        {"stage 6 sky", Stage6SkyDisplay, nullptr, {0.0f, 400.0f, 0.0f}, {{kSprite, 1}}},
        {"stage 6 clouds", Stage6CloudDisplay, nullptr, {0.0f, 400.0f, 0.0f}, {{kBox, 3}}},
        // The seas of stages 12 and 10 under the camera: the module's grid of ten strips of 22
        // vertices (one draw of 238 with the joins), and their skies at the camera.
        {"stage 12 sky", Stg12BgDisplay, nullptr, {}, {{kSprite, 1}}},
        {"stage 12 sea", Stg12SeaDisplay, nullptr, {0.0f, -331.0f, 0.0f}, {{kSeaGrid, 1}}},
        {"stage 10 sky", Stg10BgDisplay, nullptr, {0.0f, -0.1f, 0.0f}, {{kSprite, 1}}},
        {"stage 10 sea", Stg10BgSeaDisplay, nullptr, {0.0f, -330.0f, 0.0f}, {{kSeaGrid, 1}}},
        // Stage 17's sky tree (a sky shape) 886.5 above the camera.
        {"stage 17 sky", Stg17BgDisplay, nullptr, {0.0f, 886.5248f, 0.0f}, {{kSprite, 1}}},
        // Stage 19's sky (a sky shape) and water (a disc shape) 920 up at the camera.
        {"stage 19 background", Stg19BgDraw, nullptr, {0.0f, 920.0f, 0.0f}, {{kSprite, 1}, {kDisc, 1}}},
        // Stage 21's three skies (sky shapes) in areas 1 and 6, its far piece ahead (a box), and the
        // sand flows of those areas (flat plates): three flows (the first, fifth and seventh) and
        // four smoke edges.
        {"stage 21 background",
         [](Task* t) {
             LandAreaMask[0] = 0x2 | 0x40;
             Stg21BgDraw(t);
             LandAreaMask[0] = 0;
         },
         nullptr,
         {},
         {{kSprite, 3}, {kBox, 1}, {kDisc, 7}}},
        // Stage 18's first pool seen from above: its surface (a flat disc shape, "suimen") and the
        // ripple sheet of this frame (a box shape; without a material chunk its tint leaves it whole).
        {"stage 18 pool",
         [](Task* t) {
             LandAreaMask[0] = 0x2;
             Stg18BgDisplay(t);
             LandAreaMask[0] = 0;
         },
         nullptr,
         {200.0f, 0.0f, -70.0f},
         {{kDisc, 1}, {kBox, 1}},
         {200.0f, 1000.0f, -70.0f}},
        // Both domes at the camera; the two turning models (sky shapes too) 2509 below the world's
        // origin: the camera stands there.
        {"stage 30 sky",
         stg30::Stage30BgSkyOnly,
         nullptr,
         {0.0f, -2509.28f, 0.0f},
         {{kSprite, 4}},
         {0.0f, -2509.28f, 0.0f}},
        // The beam and its glow, whose colour draws quad by quad.
        {"stage 27 laser A", RedLaserADisp, nullptr, {}, {{kBox, 1}, {kQuad, 2}}},
        {"stage 27 laser B",
         RedLaserBDisp,
         [](Object& o) { o.data.ang[2] = 0x4000; },
         {},
         {{kBox, 1}, {kQuad, 2}}},
        // The spark's sprite, from frame 11 whatever the frame counter says beyond it.
        {"stage 27 spark", SparkObjDisp, [](Object& o) { o.task.userWord = 0x41A00000u; }, {}, {{kQuad, 1}}},
        {"clear switch", ClearSwitchDisplay, [](Object& o) { o.Work(&o.keyhole); }, {}, {{kBox, 2}}},
        {"goal door waiting", SwitchGoalDoorDisplay, [](Object& o) { o.Work(&o.door); }, {}, {{kBox, 1}}},
        {"goal door opening",
         SwitchGoalDoorDisplay,
         [](Object& o) {
             o.door.state = GOALDOOR_OPENING;
             o.door.motionFrame = 20;
             o.Work(&o.door);
         },
         {},
         {{kBox, 1}}},
        // The intact door (flashing) and its glow panel; a broken door draws nothing.
        {"intact goal door",
         BreakDoorDisplay,
         [](Object& o) { o.task.userWord = 13; },
         {},
         {{kBox, 1}, {kSprite, 1}}},
        {"broken goal door", BreakDoorDisplay, [](Object& o) { o.data.action = BREAKDOOR_BROKEN; }, {}, {}},
        // The Wendrel gun's homing shot: its core and the four glow shells; in its last 120 frames
        // it shows on every other pair of frames.
        {"wendrel homing shot", DrrShotDisplay,
         [](Object& o) {
             static DrrShotRecord shot{};
             shot = {0.5f, {0, 0, 0}, 100.0f};
             o.Work(&shot);
         },
         {}, {{kBox, 5}}},
        {"wendrel homing shot flickering off", DrrShotDisplay,
         [](Object& o) {
             static DrrShotRecord shot{};
             shot = {1.0f, {0, 0, 0}, 100.0f};
             o.Work(&shot);
             o.data.timer = 1082;
         },
         {}, {}},
        // Placed objects: a model each; a lamp tinted through the late list draws quad by quad (a box
        // shape's six quads); the platform's parts 0 and 2 (rotation x 0x0101).
        {"stage 30 meteor", stg30::MeteoDisplay, nullptr, {}, {{kBox, 1}}},
        // The launch pad posed at its rise factor, and a rocket away from its pad (fully open).
        {"stage 30 launch pad",
         stg30::StRocketPadDisplay,
         [](Object& o) {
             static RocketPadWork pad{};
             pad.fade = 0.5f;
             SlotSet(o.task.work64, &pad);
         },
         {},
         {{kBox, 1}}},
        {"stage 30 launch rocket", stg30::StRocketBodyDisplay, nullptr, {}, {{kBox, 1}}},
        // Stage 34's laser fence of two rows 60 wide: a right and a left post a row, and a row's
        // beam piece (a sprite) in the further display.
        {"stage 34 laser posts",
         stg34::LazerDrawPosts,
         [](Object& o) {
             o.data.scale = {60.0f, 10.0f, 2.0f};
         },
         {},
         {{kBox, 4}}},
        {"stage 34 laser beams",
         stg34::LazerDrawBeams,
         [](Object& o) {
             o.data.scale = {60.0f, 10.0f, 2.0f};
         },
         {},
         {{kSprite, 2}}},
        {"stage 30 platform",
         stg30::PlatformDisplay,
         [](Object& o) { o.data.ang[0] = 0x0101; },
         {},
         {{kBox, 3}, {kQuad, 6}}},
        // Stage 32's fireball: its ball plain in flight; landed, tinted, built anew from the tinted
        // colours (as six quads).
        {"stage 32 fireball", stg32::FireBallDisplay, nullptr, {}, {{kBox, 1}}},
        {"stage 32 landed fireball", stg32::FireBallDisplay, [](Object& o) { o.data.timer = 30; }, {}, {{kQuad, 6}}},
        {"stage 32 box", stg32::IronDisplay, nullptr, {}, {{kBox, 1}}},
        {"stage 32 container", stg32::ContBoxDisplay, nullptr, {}, {{kBox, 1}, {kQuad, 6}}},
        {"stage 32 tank", stg32::Tank32Display, nullptr, {}, {{kBox, 1}}},
        {"stage 34 pillar", stg34::ElePilDraw, nullptr, {}, {{kBox, 1}, {kSprite, 1}}},
        // The second pillar, then its phase's model of the electric flip-book (the stage
        // background's table).
        {"stage 34 pillar 2", stg34::ElePil2Draw, nullptr, {}, {{kBox, 2}}},
        // The unmanned gun's model (stage 36's and stage 24's); the homing shot's core and the four rings of its glow shell,
        // and nothing on the flickering shot's off frames (age above 1080 with bit 1 set).
        {"unmanned gun", MujinGunDisplay, nullptr, {}, {{kBox, 1}}},
        {"stage 24 unmanned gun", MujinGunDraw, nullptr, {}, {{kBox, 1}}},
        {"homing shot",
         DrrTamaDraw,
         [](Object& o) {
             static DrrTamaRecord shot{};
             o.Work(&shot);
         },
         {},
         {{kBox, 1}, {kRing, 4}}},
        {"homing shot flickering off",
         DrrTamaDraw,
         [](Object& o) {
             static DrrTamaRecord shot{};
             o.Work(&shot);
             o.data.timer = 1082;
         },
         {},
         {}},
        {"stage 27 container", stg27::ContDisp, nullptr, {}, {{kBox, 1}}},
        // Stage 27's step: the step (a box), then its glow (a sprite) with the fog off.
        {"stage 27 step",
         stg27::StepDisp,
         [](Object& o) {
             static StepWork step{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&step);
         },
         {},
         {{kBox, 1}, {kSprite, 1}}},
        // Stage 13's street trees: the trunk, then the crown facing the camera.
        {"stage 13 street tree", TreeDisplay, nullptr, {}, {{kBox, 2}}},
        {"stage 13 street tree without collider", TreeNoColliDisplay, nullptr, {}, {{kBox, 2}}},
        {"stage 13 jump ramp", RampDisplay, nullptr, {}, {{kBox, 1}}},
        // Stage 13's street furniture: a road object, a sign and a stretched piece of their
        // tables, the lamp, and the signboard (one textured board).
        {"stage 13 road object", RoadObjectDraw,
         [](Object& o) { o.task.work64 = reinterpret_cast<TaskWork64*>(const_cast<RoadObjKind*>(RoadObjKinds)); },
         {}, {{kBox, 1}}},
        {"stage 13 stretched road object", RoadObjectDrawStretched,
         [](Object& o) {
             o.task.work64 = reinterpret_cast<TaskWork64*>(const_cast<RoadObjKind*>(RoadObjKinds));
             o.data.ang[0] = 11;
         },
         {}, {{kBox, 1}}},
        {"stage 13 sign", RoadObjectDraw,
         [](Object& o) {
             o.task.work64 = reinterpret_cast<TaskWork64*>(const_cast<RoadObjKind*>(RoadSignKinds));
             o.data.ang[0] = 7;
         },
         {}, {{kSprite, 1}}},
        {"stage 13 lamp", LampDraw, nullptr, {}, {{kBox, 1}}},
        // Stage 10's missile on its pad, and in the sky (the sky quad behind it, its flame's
        // UV record applied).
        {"stage 10 missile on its pad", MhMissileDisplay, nullptr, {}, {{kBox, 1}}},
        {"stage 10 missile in the sky", MhMissileDisplay,
         [](Object& o) {
             o.data.action = MH_MISSILE_RIDE;
             o.data.timer = MH_LAUNCH_FRAMES + 1;
         },
         {}, {{kBox, 1}, {kQuad, 1}}},
        // Stage 10's cloud layer: two sheets of the module's sheet model (no puff faded in yet).
        {"stage 10 cloud sheets", MhCloudDisplay,
         [](Object& o) {
             static MhCloudSheet sheets[2] = {{0.0f, 0.0f, 0.0f, 0, 0, 0x40ffffffu, 10, 20},
                                              {0.0f, 5.0f, 0.0f, 0x2000, 0, 0x00ffffffu, 0, 0}};
             static MhCloudWork work = {nullptr, 0, sheets, 2, nullptr};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = MhCloudDestroy; // names the record (never run here)
         },
         {}, {{kBox, 2}}},
        // Stage 10's truck: its body, the lamp (tinted: its strips one by one) and two axles.
        {"stage 10 truck", MhTruckDisplay,
         [](Object& o) {
             static MhContWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = MhTruckDestroy; // names the kind (never run here)
         },
         {}, {{kBox, 3}, {kQuad, 6}}},
        {"stage 13 signboard", SignboardDraw, nullptr, {0.0f, 25.0f, 0.0f}, {{kQuad, 1}}},
        // Stage 13's background 60 behind the first prop: the sky (a sky shape) at the camera, and
        // base and top of the first and fourth props (depths 60 and 117); the second lies exactly
        // 80 behind the eye, the third and fifth further: not drawn.
        {"stage 13 background", Stage13BgDisplay, nullptr, {6745.0f, -11101.9f, 4725.0f},
         {{kSprite, 1}, {kBox, 4}}, {6745.0f, -11101.9f, 4725.0f}},
        // The vents' tree at its motion frame, 340 below the pit's centre, through the late list.
        {"stage 33 vents", VentDraw33, nullptr, {0.0f, -340.0f, 0.0f}, {{kBox, 1}}},
        // Stage 33's sky tree and its three turning models (sky shapes) 3000 up, and the pit.
        {"stage 33 background", Stg33BgDraw, nullptr, {0.0f, 3000.0f, 0.0f}, {{kSprite, 4}, {kBox, 1}}},
        // Stage 28's distant hall in the areas that show it.
        {"stage 28 far hall",
         Stage28BgDisplay,
         [](Object&) { LandAreaMask[0] = 0x20; },
         {-2600.0f, -2480.0f, -11000.0f},
         {{kBox, 1}}},
        // Stage 16's far background at its task's place, with its picture as the stage's archive
        // binds it; without the picture nothing.
        {"stage 16 far background", Stg16Bg2Draw,
         [](Object&) {
             static KZS_TEXTURE_SLOT picture{};
             Stg16FarTextureLists[0]->entries[0].slot = &picture;
         },
         {}, {{kBox, 1}}},
        {"stage 16 far background without its picture", Stg16Bg2Draw,
         [](Object&) { Stg16FarTextureLists[0]->entries[0].slot = nullptr; }, {}, {}},
        // Stage 22's blinking panels: both trees' four models (no piece is seen from area 0).
        {"stage 22 panels", Stage22BgDraw2, nullptr, {}, {{kBox, 8}}},
        // Stage 22's sky piece tree at the camera where screen 0's land mask sees out (the
        // camera far along z, so that no conveyor beam lies within 2000 in front).
        {"stage 22 sky",
         [](Task* t) {
             LandScreenMask[0] = 0x10;
             Stage22BgDraw(t);
             LandScreenMask[0] = 0;
         },
         nullptr,
         {0.0f, 0.0f, 5000.0f},
         {{kSprite, 1}},
         {0.0f, 0.0f, 5000.0f}},
        // Stage 23's start area (area 1): two far pieces, the first (areas 0x2) and the second
        // (areas 0x3E) both cover it, the third does not; and the area's machinery piece.
        {"stage 23 background in area 1",
         [](Task* t) {
             LandAreaMask[0] = 0x2;
             Stage23BgDraw(t);
             LandAreaMask[0] = 0;
         },
         nullptr,
         {0.0f, 0.0f, -2250.0f},
         {{kBox, 3}}},
        // The upper deck (area 0x400): the third far piece and the deck's two machinery pieces.
        {"stage 23 background in the upper deck",
         [](Task* t) {
             LandAreaMask[0] = 0x400;
             Stage23BgDraw(t);
             LandAreaMask[0] = 0;
         },
         nullptr,
         {-3830.0f, 900.0f, -5310.0f},
         {{kBox, 3}}},
        // Stage 24's two sky shells (sky shapes) at the camera, away from the core room.
        {"stage 24 sky", Stage24BgDraw, nullptr, {}, {{kSprite, 2}}},
        // A travelling capsule bomb with its shaft end caps (rotation x bit 8): each cap (a box)
        // with its glow (a sprite) from the cap trees (the core goes to the late list, none here).
        {"stage 24 capsule and caps",
         CapsuleBombDraw,
         [](Object& o) { o.data.ang[0] = 0x100; },
         {},
         {{kBox, 2}, {kSprite, 2}}},
        // Stage 15 draws the harbour's sky and sea, but neither on a screen the screen skip
        // leaves out (skip byte 1 names screen 0, 3 both).
        {"stage 15 sky", Stg15BgSkyDraw, nullptr, {}, {{kSprite, 1}}},
        {"stage 15 sea", Stg15BgWaterDraw, nullptr, {0.0f, -331.0f, 0.0f}, {{kSeaGrid, 1}}},
        {"stage 15 sky, screen 0 skipped",
         [](Task* t) {
             ObjectLevelsHidden = 1;
             Stg15BgSkyDraw(t);
             ObjectLevelsHidden = 0;
         },
         nullptr, {}, {}},
        {"stage 15 sea, both screens skipped",
         [](Task* t) {
             ObjectLevelsHidden = 3;
             Stg15BgWaterDraw(t);
             ObjectLevelsHidden = 0;
         },
         nullptr, {0.0f, -331.0f, 0.0f}, {}},
        // Stage 14's sky around the camera, none with both screens skipped; stage 20's harbour sky
        // with its own list, and the harbour sea 329.058 below the camera.
        {"stage 14 sky", Stage14SkyDisplay, nullptr, {}, {{kSprite, 1}}},
        {"stage 14 sky, both screens skipped",
         [](Task* t) {
             ObjectLevelsHidden = 3;
             Stage14SkyDisplay(t);
             ObjectLevelsHidden = 0;
         },
         nullptr, {}, {}},
        // Stage 14's furniture with lamps (the module's hand-made trees: a body box, sprite lamps;
        // a tinted sprite draws its two quads one by one): the rail's two lamps blinking in turn
        // (frame 2: alphas 153 and 102), the gantry's two beam strips, the road block's lit lamp
        // (plain), and the arrow board's chasing lamps: at frame 0 lamp 0 is full and lamp 2 starts
        // at 0 (one drawn), at frame 4 both at half, at frame 10 lamp 2 alone.
        {"stage 14 guard rail",
         [](Task* t) {
             GameFrameCount = 2;
             Stg14RoadObjDraw(t);
             GameFrameCount = 0;
         },
         [](Object& o) {
             SlotSet(o.task.work64, Tree("meshobject_stg14_robj_rail0"));
             SlotSet(o.task.work16, Stg14RoadObjTable[0].texLists[1]); // its variant's list
             o.data.ang[0] = 1;
         },
         {}, {{kBox, 1}, {kQuad, 4}}},
        {"stage 14 gantry with lights", Stg14PoleDraw,
         [](Object& o) {
             SlotSet(o.task.work64, Tree("meshobject_stg14_pole2"));
             SlotSet(o.task.work16, Stg14RoadObjTable[1].texLists[2]);
         }, {}, {{kBox, 1}, {kQuad, 2}}},
        {"stage 14 road block", RoadBlockDraw, [](Object& o) { o.data.index = 1; }, {}, {{kBox, 1}, {kSprite, 1}}},
        {"stage 14 arrow board, frame 0", Stg14ArrowDraw,
         [](Object& o) {
             SlotSet(o.task.work64, Tree("meshobject_stg14_arrow"));
             SlotSet(o.task.work16, Stg14RoadObjTable[2].texLists[0]);
         }, {}, {{kBox, 1}, {kQuad, 2}}},
        {"stage 14 arrow board, frame 4",
         [](Task* t) {
             GameFrameCount = 4;
             Stg14ArrowDraw(t);
             GameFrameCount = 0;
         },
         [](Object& o) {
             SlotSet(o.task.work64, Tree("meshobject_stg14_arrow"));
             SlotSet(o.task.work16, Stg14RoadObjTable[2].texLists[0]);
         }, {}, {{kBox, 1}, {kQuad, 4}}},
        {"stage 14 arrow board, frame 10",
         [](Task* t) {
             GameFrameCount = 10;
             Stg14ArrowDraw(t);
             GameFrameCount = 0;
         },
         [](Object& o) {
             SlotSet(o.task.work64, Tree("meshobject_stg14_arrow"));
             SlotSet(o.task.work16, Stg14RoadObjTable[2].texLists[0]);
         }, {}, {{kBox, 1}, {kQuad, 2}}},
        {"stage 20 sky", Stg20BgSkyDraw, nullptr, {}, {{kSprite, 1}}},
        {"stage 20 sea", Stg20BgWaterDraw, nullptr, {0.0f, -331.0f, 0.0f}, {{kSeaGrid, 1}}},
        // Stage 23's flags: the flag frame and the pole (HATA), the pole and the flag (HATA2);
        // the staff standing and knocked down (its fallen tree posed by its fall motion); the oil
        // posed by its motion and shape motion.
        {"stage 23 flag", HataDraw, nullptr, {}, {{kBox, 2}}},
        {"stage 23 flag on its pole", Hata2Draw, nullptr, {}, {{kBox, 2}}},
        {"stage 23 staff", StaffDraw, nullptr, {}, {{kBox, 1}}},
        {"stage 23 staff knocked down", StaffDraw,
         [](Object& o) {
             o.data.action = STAFF_DOWN;
             o.data.timer = 12;
         },
         {}, {{kBox, 1}}},
        {"stage 23 oil", OilDraw, [](Object& o) { o.task.userWord = 17; }, {}, {{kBox, 1}}},
        // A stage 18 butterfly: its kind's wing frame of this frame.
        {"stage 18 butterfly", stg18::ButterflyDisplay,
         [](Object& o) {
             static Butterfly b{};
             b.kind = 1;
             b.scale = 1.0f;
             SlotSet(o.task.work16, &b);
         },
         {}, {{kBox, 1}}},
        // A stage 18 splash at its frame 5: that frame's model (with that frame's list).
        {"stage 18 splash", stg18::EffectShibukiDisplay,
         [](Object& o) {
             o.data.timer = 5;
             o.data.scale = {1.0f, 1.0f, 1.0f};
         },
         {}, {{kBox, 1}}},
        {"stage 15 sky, screen 1 skipped",
         [](Task* t) {
             ObjectLevelsHidden = 2;
             Stg15BgSkyDraw(t);
             ObjectLevelsHidden = 0;
         },
         nullptr, {}, {{kSprite, 1}}},
        // Stage 8's vault pieces: the container at its slide offset, a decorative piece and a
        // floor piece on the camera's storey (nothing off it), the tank with its tinted lamp (its
        // quads one by one) and the breakable piece.
        {"stage 8 container", ContDisplay,
         [](Object& o) {
             static ContWork work{};
             work.slide.x = 10.0f;
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = ContDestruct; // names the record (never run here)
         },
         {10.0f, 0.0f, 0.0f}, {{kBox, 1}}},
        {"stage 8 decorative piece", DobjDisplay, [](Object& o) { o.data.byte3 = 1; }, {}, {{kBox, 1}}},
        {"stage 8 decorative piece off the storey", DobjDisplay, nullptr, {}, {}},
        {"stage 8 floor piece", StageFloorDisplay, [](Object& o) { o.data.byte3 = 1; }, {}, {{kBox, 1}}},
        {"stage 8 floor piece off the storey", StageFloorDisplay, nullptr, {}, {}},
        {"stage 8 tank", GasTankDisplay,
         [](Object& o) {
             static GasTankWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.exec = GasTankExec; // names the record (never run here)
         },
         {}, {{kBox, 1}, {kQuad, 6}}},
        {"stage 8 breakable piece", Stg08BombeDisplay, nullptr, {}, {{kBox, 1}}},
        // The laser's two emitters near the camera, its beam (a sprite shape) on its frames of
        // the flicker; a lamp of the "ManDraw" list with its tinted glow; the fan.
        {"stage 8 laser emitters", LaserDisplay,
         [](Object& o) {
             static LaserWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = LaserDestruct; // names the record (never run here)
         },
         {}, {{kBox, 2}}},
        {"stage 8 laser beam", LaserBeamDisplay,
         [](Object& o) {
             static LaserWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = LaserDestruct;
             o.data.action = (u8)((GameFrameCount + 1) & 1);
         },
         {}, {{kSprite, 1}}},
        {"stage 8 laser beam off", LaserBeamDisplay,
         [](Object& o) {
             static LaserWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = LaserDestruct;
             o.data.action = (u8)(GameFrameCount & 1);
         },
         {}, {}},
        {"stage 8 lamps", ManDrawDisplay,
         [](Object&) {
             ManDrawList[0] = {};
             ManDrawList[0].spin = 0x4000;
             ManDrawCount = 1;
         },
         {}, {{kBox, 1}, {kQuad, 2}}},
        {"stage 8 fan", FanDisplay, nullptr, {}, {{kBox, 1}}},
        // Two banknotes of the paper manager: a solid one, and a fading one drawn in its alpha
        // (the late list's tinted draw: quad by quad).
        {"stage 8 banknotes",
         [](Task* t) {
             PaperPiece solid{}, fading{};
             solid.node = fading.node = Banknote();
             solid.tex = fading.tex = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_stg08_banknote"));
             solid.alpha = 1.0f;
             fading.alpha = 0.5f;
             solid.next = &fading;
             PaperPiece* kept = PaperList;
             PaperList = &solid;
             PaperDisplay(t);
             PaperList = kept;
         },
         nullptr, {}, {{kBox, 1}, {kQuad, 6}}},
        // Stage 12's platforms: the container deck and its container, the container gone five
        // frames after the break, the bare deck; the truck's chassis, cab, the cab's mirror copy
        // and two axles with the tinted lamp, and the wreck's chassis and body.
        {"stage 12 container deck", Stg12ContDisplay,
         [](Object& o) {
             static Stg12PlatformWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = Stg12ContDestruct; // names the record (never run here)
         },
         {}, {{kBox, 2}}},
        {"stage 12 container deck broken", Stg12ContDisplay,
         [](Object& o) {
             static Stg12PlatformWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = Stg12ContDestruct;
             o.data.byte3 = 5;
         },
         {}, {{kBox, 1}}},
        {"stage 12 bare deck", Stg12ContDisplay,
         [](Object& o) {
             static Stg12PlatformWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = Stg12ContDestruct;
             o.task.userWord = 1;
         },
         {}, {{kBox, 1}}},
        {"stage 12 truck", Stg12TruckDisplay,
         [](Object& o) {
             static Stg12TruckWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = Stg12TruckDestruct;
         },
         {}, {{kBox, 5}, {kQuad, 6}}},
        {"stage 12 truck wrecked", Stg12TruckDisplay,
         [](Object& o) {
             static Stg12TruckWork work{};
             o.task.work64 = reinterpret_cast<TaskWork64*>(&work);
             o.task.dest = Stg12TruckDestruct;
             o.data.byte3 = TRUCK_WRECK_DONE;
         },
         {}, {{kBox, 2}, {kQuad, 6}}},
        // Stage 5's ghost train, solid and fading: trailing car, front car, spinning and bobbing
        // parts; a parked (invisible) one draws nothing.
        {"stage 5 ghost train", TrainDisplay, [](Object& o) { GhostTrain(o, 1.0f); }, {}, {{kBox, 4}}},
        {"stage 5 ghost train fading", TrainDisplay, [](Object& o) { GhostTrain(o, 0.5f); }, {}, {{kBox, 4}}},
        {"stage 5 ghost train parked", TrainDisplay, [](Object& o) { GhostTrain(o, 0.0f); }, {}, {}},
        // Stage 18's standable scenery: the canoe (a mesh model), a rock (a chunk model), a stake
        // of its second look, the pool's rim and its water (a flat disc shape), each with its own
        // list; a warp ring, the pot, the small pot and a crate of the second look.
        {"stage 18 canoe", stg18::SceneryDisplay, nullptr, {}, {{kBox, 1}}},
        {"stage 18 rock", stg18::SceneryDisplay, [](Object& o) { o.task.userWord = 1; }, {}, {{kBox, 1}}},
        {"stage 18 stake", stg18::StakeDisplay, [](Object& o) { o.data.scale.z = -3.0f; }, {}, {{kBox, 1}}},
        {"stage 18 pool rim", stg18::PoolDisplay, nullptr, {}, {{kBox, 1}}},
        {"stage 18 pool water", stg18::PoolWaterDisplay, nullptr, {}, {{kDisc, 1}}},
        {"stage 18 warp ring", stg18::WarpDisplay, [](Object& o) { o.data.byte3 = 60; }, {}, {{kBox, 1}}},
        {"stage 18 pot", stg18::TsuboDisplay, nullptr, {}, {{kBox, 1}}},
        {"stage 18 broken pot", stg18::TsuboDisplay, [](Object& o) { o.data.action = TSUBO_BROKEN; }, {}, {}},
        {"stage 18 small pot", stg18::MiniTsuboDisplay, nullptr, {}, {{kBox, 1}}},
        {"stage 18 crate", stg18::ContDisplay, [](Object& o) { o.data.scale.x = 1.0f; }, {}, {{kBox, 1}}},
        // A school of two fish (kinds 1 and 3), both within the active count.
        {"stage 18 fish", stg18::FishDisplay,
         [](Object& o) {
             static u32 school[4] = {2, 2, 0, 0};
             static Fish fish[2] = {};
             fish[0].flags = 1;
             fish[1].flags = 3;
             fish[1].pos = {5.0f, 0.0f, 0.0f};
             o.Work(school);
             SlotSet(o.task.work64, &fish[0]);
         },
         {}, {{kBox, 2}}},
        // Stage 16's small objects and the warp hole, each with its own texture list: the box
        // whole and broken, the bone, the pole, a fan's body and its blades, a hole.
        {"stage 16 box", BoxDraw, nullptr, {}, {{kBox, 1}}},
        {"stage 16 broken box", BoxDraw, [](Object& o) { o.data.action = 1; }, {}, {{kBox, 1}}},
        {"stage 16 bone", BoneDraw, nullptr, {}, {{kBox, 1}}},
        {"stage 16 pole", PoleDraw, nullptr, {}, {{kBox, 1}}},
        {"stage 16 fan", FanDraw, nullptr, {}, {{kBox, 1}}},
        {"stage 16 fan blades", FanBladesDraw, nullptr, {}, {{kBox, 1}}},
        {"stage 16 warp hole", WarpHoleDraw, [](Object& o) { o.data.byte3 = 50; }, {}, {{kBox, 1}}},
        // Stage 21's wall corner and fence draw stage 21's own models by stage 23's rules (a
        // fence of two segments draws two); stage 17's press draws its body and its tinted glow.
        {"stage 21 corner", Stg21CornerDraw, nullptr, {}, {{kBox, 1}}},
        {"stage 21 fence", Stg21FenceDraw, [](Object& o) { o.data.scale.y = 2.0f; }, {}, {{kBox, 2}}},
        {"stage 17 press", Stg17PressDisplay, nullptr, {}, {{kBox, 1}, {kQuad, 2}}},
        // Stage 17's fan and lamp post: the housing (the post) and the part of its tree above it.
        {"stage 17 fan", Stg17FanDisplay, nullptr, {}, {{kBox, 2}}},
        {"stage 17 lamp post", Stg17TreeStDisplay, nullptr, {}, {{kBox, 2}}},
        // Stage 17's sand heap: the morphing tree while it grows and in the frame it settles
        // (timer 0), the fading final model in the third pass from the next frame on.
        {"stage 17 sand heap growing", Stg17SandDisplay, [](Object& o) { SlotSet(o.task.userWord, 3.5f); }, {},
         {{kBox, 1}}},
        {"stage 17 sand heap settling", Stg17SandDisplay,
         [](Object& o) {
             SlotSet(o.task.userWord, 7.0f);
             o.data.action = 1;
         },
         {}, {{kBox, 1}}},
        {"stage 17 sand heap settled", Stg17SandDisplay,
         [](Object& o) {
             o.data.action = 1;
             o.data.timer = 1;
         },
         {}, {}},
        {"stage 17 sand heap settling, third pass", Stg17SandDisplay3, [](Object& o) { o.data.action = 1; }, {}, {}},
        {"stage 17 sand heap settled, third pass", Stg17SandDisplay3,
         [](Object& o) {
             o.data.action = 1;
             o.data.timer = 1;
         },
         {}, {{kBox, 1}}},
        // Stage 22's open shutter door (mode 0): its own two leaves, top and housing, and its three
        // tinted lamps (each box shape of the tinted late pass as its six quads).
        {"stage 22 shutter", Stg22ShutterDraw,
         [](Object& o) {
             static WdShutterWork work{};
             work = WdShutterWork{};
             work.open = 1.0f;
             SlotSet(o.task.work64, &work);
             o.data.action = WDSHUT_OPEN;
         },
         {}, {{kBox, 4}, {kQuad, 18}}},
        // Stage 22's piston block: the body and the six pistons of its tree; the ditch: its base,
        // then its moving part plainly and tinted (as six quads).
        {"stage 22 pistons", stg22::MechaDraw,
         [](Object& o) {
             static MechaWork work{};
             SlotSet(o.task.work64, &work);
         },
         {}, {{kBox, 7}}},
        {"stage 22 ditch", stg22::DitchDraw, nullptr, {}, {{kBox, 2}, {kQuad, 6}}},
        // Stage 22's tube exit: its body, then the inner piece and the lid of its tree.
        {"stage 22 tube exit", TubeExitDraw, nullptr, {}, {{kBox, 3}}},
        // Stage 22's gravity switch: its body, then the panel (its texture shifted) and the lever of its
        // tree.
        {"stage 22 gravity switch", GravitySwitchDraw, nullptr, {}, {{kBox, 2}, {kQuad, 6}}},
        // Stage 22's rail: the middle piece and the two end pieces of its tree.
        {"stage 22 rail", stg22::RailDraw, nullptr, {}, {{kBox, 3}}},
        // Stage 24's security cameras: the mount, the head, and the head tree's lamp or light bar
        // (tinted).
        {"stage 24 camera", CamDraw, nullptr, {}, {{kBox, 2}, {kQuad, 2}}},
        {"stage 24 sweeping camera", CamDraw, [](Object& o) { o.data.byte3 = 1; }, {}, {{kBox, 2}, {kQuad, 2}}},
    };
    return cases;
}

// Without the stages' archives that fill their own lists, these backgrounds and objects draw
// nothing and leave the current list alone, their models there all the same (they drew
// untextured).
TEST_F(StageDisplays, WithoutTheirStagesArchivesTheseDisplaysDrawNothing) {
    ownLists.reset();
    const std::set<std::string> own = {"stage 29 background", "stage 56 background",
                                       "stage 30 sky",        "stage 3 sky",
                                       "stage 4 sky",         "stage 4 middle",
                                       "stage 5 background",  "stage 5 ghost train",
                                       "stage 6 sky",         "stage 6 clouds",
                                       "stage 14 guard rail", "stage 14 gantry with lights",
                                       "stage 14 road block", "stage 14 arrow board, frame 0",
                                       "stage 18 pool water", "stage 19 background",
                                       "stage 39 sky",        "stage 52 sky"};
    // Stages 17 and 21 to 28.
    const std::set<std::string> own17To28 = {"stage 17 sky",
                                             "stage 17 press",
                                             "stage 17 fan",
                                             "stage 17 lamp post",
                                             "stage 17 sand heap growing",
                                             "stage 17 sand heap settled, third pass",
                                             "stage 28 far hall"};
    size_t seen = 0;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const DisplayCase& c : DisplayCases()) {
        if (!own.count(c.what) && !own17To28.count(c.what)) continue;
        seen++;
        Object o;
        if (c.setUp) c.setUp(o);
        view.pos = c.camera;
        kzSetTextureList(&other);
        EXPECT_EQ(Draw([&] { c.display(&o.task); }, c.look), Counts{}) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
    }
    EXPECT_EQ(seen, own.size() + own17To28.size());
    // The backgrounds of stages 32, 42, 47, 48 and 55, each seen from where it draws (stage 42's
    // space structure, drawn with the data module's list, stays).
    const struct {
        const char* what;
        TaskRoutine display;
        KZS_VECTOR look;
        Counts drawn;
    } backgrounds[] = {{"stage 32 sky", stg32::Stage32BgDisplay, {0.0f, 3000.0f, 0.0f}, {}},
                       {"stage 42 background", Stage42BgDisp, {}, {{kBox, 6}}},
                       {"stage 47 sky and sands", Stage47BgDisplay, {}, {}},
                       {"stage 48 lamps and signs", Stage48LampDisplay, {0.0f, 100.0f, -60.0f}, {}},
                       {"stage 48 far pieces", Stage48FarDisplay, {-5900.0f, 1540.0f, -9800.0f}, {}},
                       {"stage 55 poison", Stage55PoisonDisplay, {}, {}}};
    for (const auto& b : backgrounds) {
        view.pos = {};
        kzSetTextureList(&other);
        EXPECT_EQ(Draw([&] { b.display(nullptr); }, b.look), b.drawn) << b.what;
        if (b.drawn.empty()) {
            EXPECT_EQ(kzCurrentTexState->texList, &other) << b.what;
        }
    }
    LandAreaMask[0] = -1;
}

// Without the textures of their lists (neither the stage's archives nor those the data module's
// lists bind to loaded), these displays draw nothing and leave the current list alone, the module's
// lists and models there all the same (they drew with the lists empty, untextured).
TEST_F(StageDisplays, WithoutTheirListsTexturesTheseDisplaysDrawNothing) {
    ownLists.reset();
    dataLists.reset();
    const std::set<std::string> empty = {"stage 21 background",
                                         "stage 21 fence",
                                         "stage 22 sky",
                                         "stage 23 background in area 1",
                                         "stage 23 background in the upper deck",
                                         "stage 27 spark"};
    size_t seen = 0;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const DisplayCase& c : DisplayCases()) {
        if (!empty.count(c.what)) continue;
        seen++;
        Object o;
        if (c.setUp) c.setUp(o);
        view.pos = c.camera;
        kzSetTextureList(&other);
        EXPECT_EQ(Draw([&] { c.display(&o.task); }, c.look), Counts{}) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
    }
    EXPECT_EQ(seen, empty.size());
    LandAreaMask[0] = -1;
}

TEST_F(StageDisplays, EachDisplayDrawsItsModelsFromTheDataModule) {
    for (const DisplayCase& c : DisplayCases()) {
        Object o;
        if (c.setUp) c.setUp(o);
        view.pos = c.camera;
        EXPECT_EQ(Draw([&] { c.display(&o.task); }, c.look), c.expected) << c.what;
    }
    LandAreaMask[0] = -1;
}

// Without the archives that fill their lists of the data module (the lists there, none bound),
// these displays draw nothing and leave the current list alone (they drew untextured): stage 13's
// road objects and signs, the meteor rains of stages 30 and 32, stage 32's footprints and stage
// 34's door debris.
TEST_F(StageDisplays, WithoutTheArchivesOfTheirDataModuleListsTheseDisplaysDrawNothing) {
    dataLists.reset();
    const std::set<std::string> unbound = {"stage 13 road object", "stage 13 stretched road object",
                                           "stage 13 sign", "stage 30 falling meteor",
                                           "stage 32 falling meteor"};
    std::vector<DisplayCase> cases;
    for (const DisplayCase& c : DisplayCases())
        if (unbound.count(c.what)) cases.push_back(c);
    ASSERT_EQ(cases.size(), unbound.size());
    cases.push_back({"stage 32 footprints",
                     stg32::AsiatoDisplay,
                     [](Object& o) {
                         static stg32::AsiatoWork prints{};
                         prints = {};
                         prints.count = 1;
                         for (s32 k = 0; k < 4; k++)
                             prints.prints[0].v[k] = {(f32)(k & 1) * 4.0f, 0.0f, (f32)(k >> 1) * 8.0f,
                                                      0xFFFFFFFFu,         0.0f, 0.0f};
                         o.task.work64 = reinterpret_cast<TaskWork64*>(&prints);
                     },
                     {},
                     {}});
    cases.push_back(
        {"stage 34 door debris",
         DebrisDisplay,
         [](Object& o) {
             o.Work(o.debris);
             o.debris[0] = {static_cast<KZS_CHUNK_MODEL*>(Tree("object_stg34_breakdoor_rubble")->model),
                            nullptr,
                            1,
                            0,
                            {0.0f, 0.0f, 0.0f},
                            {0, 0x1000, 0},
                            {0.5f, 0.5f, 0.5f},
                            {},
                            {},
                            0,
                            DEBRIS_LIFE,
                            1,
                            0xFFFF4040u,
                            0};
             o.debris[0].texlist = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_stg34_breakdoor"));
         },
         {},
         {}});
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const DisplayCase& c : cases) {
        Object o;
        if (c.setUp) c.setUp(o);
        view.pos = c.camera;
        const Counts drawn = Draw(
            [&] {
                kzSetTextureList(&other);
                c.display(&o.task);
            },
            c.look);
        EXPECT_EQ(drawn, Counts{}) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
    }
    LandAreaMask[0] = -1;
}

// Without their texture lists of the data module these displays draw nothing, whatever list an
// earlier display left current (they drew their models with no list at all, untextured).
TEST_F(StageDisplays, WithoutTheirTextureListsTheseDisplaysDrawNothing) {
    DataLibraryUnload();
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleWithoutPrefixed({"texlist_"}));
    ASSERT_EQ(LoadDataLibrary(), 1);
    const std::set<std::string> unlisted = {
        "stage 27 laser A",        "clear switch",        "goal door waiting", "stage 30 meteor",
        "stage 34 pillar",         "stage 34 pillar 2",   "unmanned gun",      "stage 24 unmanned gun",
        "stage 27 container",      "stage 27 step",       "stage 33 vents",    "stage 33 background",
        "stage 32 meteor",         "stage 32 big meteor", "stage 32 fireball", "stage 32 box",
        "stage 32 container",      "stage 32 tank",       "intact goal door",  "stage 30 falling meteor",
        "stage 32 falling meteor", "stage 8 banknotes"};
    std::vector<DisplayCase> cases;
    for (const DisplayCase& c : DisplayCases())
        if (unlisted.count(c.what)) cases.push_back(c);
    ASSERT_EQ(cases.size(), unlisted.size());
    cases.push_back({"stage 30 platform", stg30::PlatformDisplay, nullptr, {}, {}});
    cases.push_back({"stage 31 sky", Stg31BgDisplay, nullptr, {}, {}});
    const auto lastStep = [](Object& o) {
        static StepWork step{};
        step = {};
        step.holdTimer = 40; // the clamps out too
        o.task.work64 = reinterpret_cast<TaskWork64*>(&step);
    };
    cases.push_back({"stage 27 last step", stg27::LastStepDisp, lastStep, {}, {}});
    cases.push_back({"stage 34 last step", stg34::LastStepDisp, lastStep, {}, {}});
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const DisplayCase& c : cases) {
        Object o;
        if (c.setUp) c.setUp(o);
        view.pos = c.camera;
        const Counts drawn = Draw(
            [&] {
                kzSetTextureList(&other);
                c.display(&o.task);
            },
            c.look);
        EXPECT_EQ(drawn, Counts{}) << c.what;
        // Stage 33's land below its sky takes the stage's own list, whatever the module holds.
        if (std::string(c.what) != "stage 33 background") {
            EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
        }
    }
    LandAreaMask[0] = -1;
}

// A land table drawn entry by entry (the scrolled and animated lands of stages 30 to 44) draws its
// models only with a texture list that holds its textures: without one (the data module lacks it),
// or with one whose archive did not load, nothing is drawn and the list current before stays so.
TEST_F(StageDisplays, ALandTableWithoutATextureListDrawsNothing) {
    auto* land = static_cast<LandTable*>(GetDataExport("objLandTable0027_uv"));
    ASSERT_NE(land, nullptr);
    const s32 count = land->count;
    land->count = 1; // the module's table counts its box only for tests that want it
    KZS_TEXTURE_LIST other = {nullptr, 0}, own = {nullptr, 0};
    const TextureListsLoaded loaded({&own}, 1); // as the stage's table loads its archive into it
    KZS_TEXTURE_NAME unloadedNames[1] = {{"uv", 0, nullptr}};
    KZS_TEXTURE_LIST unloaded = {unloadedNames, 1}; // its archive did not load
    const KZS_VECTOR look = {-20.0f, 0.0f, 4800.0f};
    view.pos = look;
    const struct {
        const char* what;
        KZS_TEXTURE_LIST* list;
        Counts drawn;
        KZS_TEXTURE_LIST* after;
    } cases[] = {{"with a list", &own, {{kBox, 1}}, &own},
                 {"without", nullptr, {}, &other},
                 {"with a list its archive did not fill", &unloaded, {}, &other}};
    for (const auto& c : cases) {
        const Counts drawn = Draw(
            [&] {
                kzSetTextureList(&other);
                ModelListDrawWith(land, c.list, 2000.0f);
            },
            look);
        EXPECT_EQ(drawn, c.drawn) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, c.after) << c.what;
    }
    land->count = count;
}

// Background passes that draw part of themselves with the fog off give the fog back as they found
// it: on a pass drawn without fog, what is queued after them is queued unfogged; with fog, fogged.
TEST_F(StageDisplays, BackgroundPassesGiveTheFogBackAsTheyFoundIt) {
    const struct {
        const char* what;
        std::function<void(Task*)> display;
    } cases[] = {
        {"stage 22 panels", Stage22BgDraw2},
        {"stage 23 background in area 1",
         [](Task* t) {
             LandAreaMask[0] = 0x2;
             Stage23BgDraw(t);
             LandAreaMask[0] = -1;
         }},
    };
    for (const auto& c : cases) {
        for (u8 fog : {0, 1}) {
            Object o;
            KzFogEnable = fog;
            kzUpdateFog();
            const size_t before = fx.gpu.draws.size();
            kzInitMatrixStack();
            kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
            c.display(&o.task);
            EXPECT_GT(fx.gpu.draws.size(), before) << c.what;
            EXPECT_EQ(KzFogEnable, fog) << c.what << (fog ? " fogged" : " unfogged");
        }
    }
    KzFogEnable = 0;
    kzUpdateFog();
}

// Fogless parts of object displays give the fog back as they found it: stage 22's tube ring, stage
// 33's rising sprites (a run of one), stage 14's gantry beams and stage 34's block panels.
TEST_F(StageDisplays, FoglessObjectPartsGiveTheFogBackAsTheyFoundIt) {
    const struct {
        const char* what;
        std::function<void()> draw;
    } cases[] = {
        {"stage 22 tube ring",
         [] {
             Object o;
             o.data.pos = {0.0f, 0.0f, -100.0f};
             TubeRingDraw(&o.task);
         }},
        {"stage 33 rising sprite",
         [] {
             Task* man = TaskSpawn(TASK_DATA1, 2, NullRoutine, "RisingSpriteMan");
             ASSERT_NE(man, nullptr);
             Task* sprite = TaskSpawnChild(TASK_DATA1, NullRoutine, man);
             ASSERT_NE(sprite, nullptr);
             sprite->data1->scale.x = 1.0f;
             RisingSpriteDraw(sprite);
             TaskRelease(man);
         }},
        {"stage 14 gantry beams",
         [] {
             Object o;
             SlotSet(o.task.work64, Tree("meshobject_stg14_pole2"));
             Stg14PoleDraw(&o.task);
         }},
        {"stage 34 block's panels",
         [] {
             Object o;
             WdBlockWork work{};
             o.Work(&work);
             stg34::BlockDraw(&o.task);
         }},
    };
    for (const auto& c : cases) {
        for (u8 fog : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (fog ? " fogged" : " unfogged"));
            KzFogEnable = fog;
            kzUpdateFog();
            kzInitMatrixStack();
            kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
            c.draw();
            EXPECT_EQ(KzFogEnable, fog);
        }
    }
    KzFogEnable = 0;
    kzUpdateFog();
}

// A background's fogless parts give the fog back as they found it for what the pass draws next:
// stage 22's conveyor beams after its flip-book land are drawn unfogged on a pass drawn without
// fog and fogged with it, and its pulsing land leaves the fog as the pass found it.
TEST_F(StageDisplays, DrawsAfterAFoglessPartHaveTheFogFound) {
    const struct {
        const char* what;
        TaskRoutine display;
        KZS_VECTOR look;
        bool foglessOnly = false; // every draw of the display is fogless
    } cases[] = {
        {"stage 22 land and beams", Stage22BgDraw, {-1050.0f, -80.0f, -277.5f}},
        // The camera-following skies of the two-player stages (39, 52, 57 share one) and the sky
        // and sea of stage 12, which stage 51 draws on its fogless pass.
        {"stage 39 sky", Stage39BgDisplay, {0.0f, 886.5248f, 0.0f}, true},
        {"stage 12 sky", Stg12BgDisplay, {}, true},
        {"stage 12 sea", Stg12SeaDisplay, {0.0f, -331.0f, 0.0f}, true},
    };
    // A stage fog of mode 5, not locked (a background drawn earlier in this program may have left
    // the lock set).
    const s32 mode = KzFogMode, lock = KzFogLock;
    KzFogMode = 5;
    KzFogLock = 0;
    for (const auto& c : cases) {
        for (u8 fog : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (fog ? " fogged" : " unfogged"));
            Object o;
            KzFogEnable = fog;
            kzUpdateFog();
            const size_t before = fx.gpu.draws.size();
            u8 after = 0xFF;
            Draw(
                [&] {
                    c.display(&o.task);
                    after = KzFogEnable;
                },
                c.look);
            s32 fogged = 0, drawn = 0;
            for (size_t i = before; i < fx.gpu.draws.size(); i++, drawn++)
                if (fx.gpu.draws[i].fog != 0.0f) fogged++;
            EXPECT_GT(drawn, 0);
            if (fog && !c.foglessOnly)
                EXPECT_GT(fogged, 0);
            else
                EXPECT_EQ(fogged, 0);
            // The draws after the pass (the stage's objects) find the fog as it was.
            EXPECT_EQ(after, fog);
        }
    }
    KzFogMode = mode;
    KzFogLock = lock;
    KzFogEnable = 0;
    kzUpdateFog();
}

// The skies of stages 3 and 4 switch the fog off only for their own level: with the matrix stack
// full (deep under another display) they draw nothing and leave the fog as they found it.
TEST_F(StageDisplays, ASkyRefusedItsLevelLeavesTheFogOn) {
    for (TaskRoutine sky : {Stage3SkyDisplay, Stage4SkyDisplay}) {
        Object o;
        KzFogEnable = 1;
        kzInitMatrixStack();
        while (kzPushMatrix()) {
        }
        const size_t before = fx.gpu.draws.size();
        sky(&o.task);
        EXPECT_EQ(KzFogEnable, 1);
        EXPECT_EQ(fx.gpu.draws.size(), before);
    }
    kzInitMatrixStack();
    KzFogEnable = 0;
    kzUpdateFog();
}

// Hide byte 3 hides every screen: the backgrounds that hide with the object levels draw nothing on
// the third screen of a four-screen frame either, and draw there as on screen 0 with nothing
// hidden.
TEST_F(StageDisplays, HideByteThreeHidesTheBackgroundsOnEveryScreen) {
    const struct {
        const char* what;
        TaskRoutine display;
        KZS_VECTOR look;
        Counts shown;
        KZS_VECTOR camera = {};
    } cases[] = {
        {"stage 3 sky", Stage3SkyDisplay, {0.0f, -15.0f, 0.0f}, {{kSprite, 1}}},
        {"stage 6 sky", Stage6SkyDisplay, {0.0f, 400.0f, 0.0f}, {{kSprite, 1}}},
        {"stage 13 background", Stage13BgDisplay, {6745.0f, -11101.9f, 4725.0f}, {{kSprite, 1}, {kBox, 4}},
         {6745.0f, -11101.9f, 4725.0f}},
        // Stage 40's four sky layers (sky shapes).
        {"stage 40 sky", Stage40SkyDisplay2, {}, {{kSprite, 4}}},
    };
    CameraView* const keptThird = CameraViewPtr[2];
    CameraViewPtr[2] = &view;
    CameraCurScreen = 2;
    for (const auto& c : cases) {
        view.pos = c.camera;
        for (const u8 hide : {0, 3}) {
            ObjectLevelsHidden = hide;
            Object o;
            EXPECT_EQ(Draw([&] { c.display(&o.task); }, c.look), hide ? Counts{} : c.shown)
                << c.what << ", hide byte " << int(hide);
        }
    }
    ObjectLevelsHidden = 0;
    CameraCurScreen = 0;
    CameraViewPtr[2] = keptThird;
}

// A fading ghost train leaves the draw words it overrides for its draws as it found them (the
// constant colour cleared afterwards); a solid one touches none of them.
TEST_F(StageDisplays, GhostTrainFadeRestoresTheDrawWords) {
    Object o;
    for (const f32 alpha : {0.5f, 1.0f}) {
        GhostTrain(o, alpha);
        DrawCtrlFlags = 0x220u;
        StripFlagAndMask = 0x1234u;
        StripFlagOrMask = 0x10u;
        ConstMaterialColour = {0.25f, 0.5f, 0.5f, 0.5f};
        Draw([&] { TrainDisplay(&o.task); }, {});
        EXPECT_EQ(DrawCtrlFlags & 0xA30u, 0x220u) << alpha; // the bits the fade changes
        EXPECT_EQ(StripFlagAndMask, 0x1234u) << alpha;
        EXPECT_EQ(StripFlagOrMask, 0x10u) << alpha;
        EXPECT_FLOAT_EQ(ConstMaterialColour.a, alpha < 1.0f ? 0.0f : 0.25f) << alpha;
    }
    DrawCtrlFlags = 0;
    StripFlagAndMask = 0xFFFFFFFFu;
    StripFlagOrMask = 0;
    ConstMaterialColour = {};
}

// Live fragments are drawn, solid or fading, plain or scaled; dead ones are not; a burst whose
// list the data module lacks draws none of them. A damaged door draws every child model of its
// tree at its own matrix.
TEST_F(StageDisplays, DebrisAndTheDamagedDoorsParts) {
    auto* rubble = static_cast<KZS_CHUNK_MODEL*>(Tree("object_stg34_breakdoor_rubble")->model);
    auto* list = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_stg34_breakdoor"));
    ASSERT_NE(list, nullptr);
    TexTableListBind(list); // bound by name as the door's lookup binds it
    Object o;
    o.Work(o.debris);
    const struct {
        s32 alive, solid, scaled, age;
    } fragments[] = {{1, 1, 0, 0}, {1, 1, 1, 10}, {1, 0, 0, 30}, {1, 0, 1, 59}, {0, 1, 0, 60}};
    for (size_t i = 0; i < sizeof(fragments) / sizeof(fragments[0]); i++) {
        DebrisFragment& f = o.debris[i];
        f = {rubble, nullptr, fragments[i].alive, fragments[i].scaled, {0.0f, 0.0f, 0.0f}, {0, 0x1000, 0},
             {0.5f, 0.5f, 0.5f}, {}, {}, fragments[i].age, DEBRIS_LIFE, fragments[i].solid, 0xFFFF4040u, 0};
        f.texlist = list;
    }
    EXPECT_EQ(Draw([&] { DebrisDisplay(&o.task); }, {}), (Counts{{kBox, 4}}));
    o.debris[0].texlist = nullptr; // the burst's list, which the data module lacks
    EXPECT_EQ(Draw([&] { DebrisDisplay(&o.task); }, {}), Counts{});

    KZS_OBJECT parts[4]{};
    for (KZS_OBJECT& p : parts) p.model = rubble;
    parts[0].model = nullptr; // the root: its own model is not a part
    parts[0].child = &parts[1];
    parts[1].sibling = &parts[2];
    parts[2].sibling = &parts[3];
    parts[3].pos[1] = 1000.0f; // a child's own place is not applied
    EXPECT_EQ(Draw([&] { BreakDoorPartsDraw(&parts[0], 0xFFFF6060u); }, {}), (Counts{{kBox, 3}}));
    EXPECT_EQ(Draw([&] { BreakDoorPartsDraw(nullptr, 0xFFFFFFFFu); }, {}), Counts{});
}

// Stage 8's cash boxes: near (camera within 280, colour 0) the closed box and its dial, the lamp
// while the active box's blink is on, both door leaves once opening, the flash's glow; from afar
// (or in colours 1 and 2) the picture as one textured strip; the far table's pictures; the wall
// panel.
TEST_F(StageDisplays, CashBoxesDrawNearModelsOrTheirPicture) {
    struct Case {
        const char* what;
        s32 rotX;          // group << 4 | colour
        u8 action, active, flash;
        s32 frame;         // GameFrameCount
        KZS_VECTOR camera; // the screen's camera
        Counts expected;
    } cases[] = {
        {"closed, near", 0x10, CASHBOX_CLOSED, 0, 0, 30, {0.0f, 0.0f, 100.0f}, {{kBox, 2}}},
        {"closed, active, lamp on", 0x10, CASHBOX_CLOSED, 1, 0, 30, {0.0f, 0.0f, 100.0f}, {{kBox, 3}}},
        {"closed, active, lamp off", 0x10, CASHBOX_CLOSED, 1, 0, 20, {0.0f, 0.0f, 100.0f}, {{kBox, 2}}},
        // The glow is a sprite shape drawn with its colour: its two quads one by one.
        {"opening, flashing", 0x20, CASHBOX_OPENING, 1, 5, 30, {0.0f, 0.0f, 100.0f}, {{kBox, 2}, {kQuad, 2}}},
        {"far", 0x10, CASHBOX_CLOSED, 1, 0, 30, {0.0f, 0.0f, 300.0f}, {{kQuad, 1}}},
        {"colour 1, near", 0x11, CASHBOX_CLOSED, 1, 0, 30, {0.0f, 0.0f, 100.0f}, {{kQuad, 1}}},
    };
    const s32 frame = GameFrameCount;
    for (const Case& c : cases) {
        Object o;
        CashBoxWork w{};
        o.task.exec = CashBoxExec;
        o.task.work64 = reinterpret_cast<TaskWork64*>(&w);
        o.data.ang[0] = (KZS_ANGLE)c.rotX;
        o.data.action = c.action;
        o.data.index = c.active;
        o.data.byte3 = c.flash;
        CashBoxPicture(CashBoxGroupOf(c.rotX), 4, &o.data, w.far);
        GameFrameCount = c.frame;
        view.pos = c.camera;
        EXPECT_EQ(Draw([&] { CashBoxDisplay(&o.task); }, {}), c.expected) << c.what;
    }
    GameFrameCount = frame;

    // An opening box of group 2, colour 0 (texture set 2) draws its door leaves with the doors'
    // list of its set; a closed one its body with the body's list.
    for (const u8 action : {CASHBOX_OPENING, CASHBOX_CLOSED}) {
        Object o;
        CashBoxWork w{};
        o.task.exec = CashBoxExec;
        o.task.work64 = reinterpret_cast<TaskWork64*>(&w);
        o.data.ang[0] = 0x20;
        o.data.action = action;
        o.data.byte3 = 5;
        view.pos = {0.0f, 0.0f, 100.0f};
        KzFogEnable = 1;
        Draw([&] { CashBoxDisplay(&o.task); }, {});
        EXPECT_EQ(KzFogEnable, 1); // the glow's fog switch put back
        const char* list = action == CASHBOX_OPENING ? "texlist_stg08_cashbox_door2" : "texlist_stg08_cashbox2";
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(list)) << list;
    }

    // The flash's glow is drawn with the fog off and the fog is on again afterwards: with the
    // glow made a see-through model it goes into the late list, whose entry keeps the fog state.
    {
        Object o;
        CashBoxWork w{};
        o.task.exec = CashBoxExec;
        o.task.work64 = reinterpret_cast<TaskWork64*>(&w);
        o.data.ang[0] = 0x20;
        o.data.action = CASHBOX_OPENING;
        o.data.index = 1;
        o.data.byte3 = 5;
        view.pos = {0.0f, 0.0f, 100.0f};
        auto* glow = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg08_cashbox_glow"));
        ASSERT_NE(glow, nullptr);
        const KZS_MESH_MODEL kept = *glow;
        glow->translucentMeshes = glow->opaqueMeshes;
        glow->translucentCount = glow->opaqueCount;
        glow->opaqueMeshes = nullptr;
        glow->opaqueCount = 0;
        const u8 fog = KzFogEnable;
        KzFogEnable = 1;
        static LateDrawEntry entries[8];
        static LateDrawEntry* order[8];
        const LateDrawListRec keptList = LateDrawList;
        LateDrawList = {8, 0, entries, order};
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        CashBoxDisplay(&o.task);
        EXPECT_EQ(LateDrawList.count, 1);
        EXPECT_NE(entries[0].flags & LATE_FLAG_FOG_OFF, 0u);
        EXPECT_EQ(KzFogEnable, 1);
        LateDrawFlush();
        LateDrawList = keptList;
        *glow = kept;
        KzFogEnable = fog;
    }

    // The far table: one strip per record in use.
    const s32 count = CashBoxFarCount;
    CashBoxFarCount = 0; // the next put clears the table
    Object a, b;
    SetFileEntry entries[2]{};
    SetStatus status[2]{};
    Object* boxes[2] = {&a, &b};
    for (int i = 0; i < 2; i++) {
        status[i].entry = &entries[i];
        boxes[i]->task.setStatus = &status[i];
        boxes[i]->data.pos = {40.0f * (f32)i, 0.0f, 0.0f};
        CashBoxFarPut(&boxes[i]->task);
    }
    ASSERT_EQ(CashBoxFarCount, 2);
    const size_t first = fx.gpu.draws.size();
    EXPECT_EQ(Draw([] { CashBoxFarDraw(); }, {}), (Counts{{kQuad, 2}}));
    for (size_t i = first; i < fx.gpu.draws.size(); i++) // textured: combine code 0, not 5 (colour only)
        EXPECT_EQ(fx.gpu.draws[i].pixelConstant0[0], 0.0f) << i;
    for (Object* o : boxes)
        CashBoxFarDrop(&o->task);
    CashBoxFarCount = count;

    Object panel;
    EXPECT_EQ(Draw([&] { PanelAreaDisplay(&panel.task); }, {}), (Counts{{kBox, 1}}));
}

// Stage 13's posters draw their quad textured (combine code 0, not the colour-only 5), opaque or
// blended (texture 8 and the free poster).
TEST_F(StageDisplays, PostersDrawTextured) {
    const struct {
        const char* what;
        TaskRoutine display;
        u8 texture;
    } cases[] = {{"poster", PosterDisplay, 3}, {"blended poster", PosterDisplay, 8},
                 {"tinted poster", PosterTintDisplay, 3}, {"free poster", PosterFreeDisplay, 0}};
    for (const auto& c : cases) {
        Object o;
        o.data.index = c.texture;
        o.data.scale = {10.0f, 10.0f, 0.0f};
        o.task.userWord = 0xFF808080u;
        const size_t first = fx.gpu.draws.size();
        EXPECT_EQ(Draw([&] { c.display(&o.task); }, {}), (Counts{{kQuad, 1}})) << c.what;
        for (size_t i = first; i < fx.gpu.draws.size(); i++)
            EXPECT_EQ(fx.gpu.draws[i].pixelConstant0[0], 0.0f) << c.what;
    }
}

// Stage 14's poster is an opaque textured quad under its own place, whatever the draw before it
// left: here a coloured strip's untextured set-up under another matrix.
TEST_F(StageDisplays, Stage14PostersDrawTexturedAtTheirPlace) {
    Object o;
    o.data.index = 1;
    o.data.pos = {20.0f, 0.0f, -30.0f};
    o.data.scale = {10.0f, 10.0f, 3.0f};
    const size_t first = fx.gpu.draws.size();
    EXPECT_EQ(Draw(
                  [&] {
                      kzBeginPolygon3D(1);
                      Stg14PosterDraw(&o.task);
                  },
                  {}),
              (Counts{{kQuad, 1}}));
    ASSERT_EQ(fx.gpu.draws.size(), first + 1);
    EXPECT_EQ(fx.gpu.draws[first].pixelConstant0[0], 0.0f);
    const float* w = fx.gpu.extras[first].world;
    EXPECT_NEAR(w[3], 20.0f, 1e-4f);
    EXPECT_NEAR(w[11], -30.0f - 60.0f, 1e-4f);
}

// Stage 10's board draws the module's board object while its player is there (resting: the plain
// tree), and nothing without that player.
TEST_F(StageDisplays, Stage10BoardDrawsTheModulesBoardWhileItsPlayerIsThere) {
    static TaskData1 player{};
    static PlayerWork work{};
    TaskData1* const keptPlayer = PlayerData1Tbl[0];
    PlayerWork* const keptWork = PlayerWorkTbl[0];
    Object board;
    PlayerData1Tbl[0] = nullptr;
    PlayerWorkTbl[0] = nullptr;
    EXPECT_EQ(Draw([&] { MhBoardDisplay(&board.task); }, {}), Counts{});
    PlayerData1Tbl[0] = &player;
    PlayerWorkTbl[0] = &work;
    EXPECT_EQ(Draw([&] { MhBoardDisplay(&board.task); }, {}), (Counts{{kBox, 1}}));
    // Stage 13's board: its set's tree, resting and ridden in a board motion (posed by the board
    // motion of the rider's motion, entry + 24).
    BoardFollowWork follow{};
    board.task.work64 = reinterpret_cast<TaskWork64*>(&follow);
    EXPECT_EQ(Draw([&] { BoardDisplay(&board.task); }, {}), (Counts{{kBox, 1}}));
    const s16 keptMotion = work.motion.cur;
    KZS_MOTION* const keptSlot = PlayerMotionTbl[130 + BOARD_MOTION_SHIFT].motion;
    PlayerMotionTbl[130 + BOARD_MOTION_SHIFT].motion = static_cast<KZS_MOTION*>(GetDataExport("motion_stg03_player185"));
    ASSERT_NE(PlayerMotionTbl[130 + BOARD_MOTION_SHIFT].motion, nullptr);
    work.motion.cur = 130;
    board.data.action = BOARD_RIDDEN;
    EXPECT_EQ(Draw([&] { BoardDisplay(&board.task); }, {}), (Counts{{kBox, 1}}));
    PlayerMotionTbl[130 + BOARD_MOTION_SHIFT].motion = keptSlot;
    work.motion.cur = keptMotion;
    PlayerData1Tbl[0] = keptPlayer;
    PlayerWorkTbl[0] = keptWork;
}

// Stage 22's closed shutter far in front of the camera and facing it draws its far-view body with
// the far list, then its closed and state lamps (tinted, six quads each) with the door's own list,
// the one their models are made for.
TEST_F(StageDisplays, Stage22ShutterFarViewDrawsItsLampsWithTheDoorsList) {
    TaskData1* const keptPlayer = PlayerData1Tbl[0];
    PlayerData1Tbl[0] = nullptr;
    WdShutterWork work{};
    Object door;
    SlotSet(door.task.work64, &work);
    door.data.action = WDSHUT_CLOSED;
    door.data.pos = {0.0f, 0.0f, -100.0f}; // 160 in front of the eye
    door.data.ang[1] = 0x8000;              // its forward axis towards the camera
    void* const doorList = GetDataExport("texlist_stg22_shutter");
    ASSERT_NE(doorList, nullptr);
    ASSERT_NE(doorList, GetDataExport("texlist_stg22_shutter_far"));
    kzCurrentTexState->texList = nullptr;
    EXPECT_EQ(Draw([&] { Stg22ShutterDraw(&door.task); }, {}), (Counts{{kBox, 1}, {kQuad, 12}}));
    EXPECT_EQ(kzCurrentTexState->texList, doorList);
    PlayerData1Tbl[0] = keptPlayer;
}

// Stage 13's traffic cars take their kind's look by name: kinds 6 and 12 share one, 18 to 29 have
// detailed looks of their own (24 shares 18's) and the far looks of 6 to 11. Nearer than 200 the
// car draws its detailed body, beyond it the far model; with the camera inside its radius the
// see-through body, tinted (its strips drawn one by one); beyond 700 nothing, and the screen's
// hidden bit is set.
TEST_F(StageDisplays, TrafficCarsDrawTheirKindsLookByDistance) {
    EXPECT_EQ(CarKindOf(6)->detailObject, Tree("meshobject_stg13_car_taxi"));
    EXPECT_EQ(CarKindOf(12)->detailObject, Tree("meshobject_stg13_car_taxi"));
    EXPECT_EQ(CarKindOf(12)->simpleObject, Tree("meshobject_stg13_car_taxi_far"));
    EXPECT_EQ(CarKindOf(24)->detailObject, Tree("meshobject_stg13_car_cs_taxi"));
    EXPECT_EQ(CarKindOf(24)->simpleObject, Tree("meshobject_stg13_car_taxi_far"));
    EXPECT_EQ(CarKindOf(29)->nearObject, Tree("meshobject_stg13_car_cs_civic_near"));
    EXPECT_EQ(CarKindOf(5)->simpleTexlist, GetDataExport("texlist_stg13_car_cc_far"));
    EXPECT_EQ(CarKindOf(1)->detailTexlist, GetDataExport("texlist_stg13_car_rnd"));
    EXPECT_EQ(CarKinds[6].detailObject, nullptr); // the numbers' table keeps no models

    const struct {
        const char* what;
        f32 depth;
        Counts expected;
        bool hidden;
    } cases[] = {
        {"near", 60.0f, {{kBox, 1}}, false},
        {"far", 260.0f, {{kBox, 1}}, false},
        {"camera inside the car", 5.0f, {{kQuad, 6}}, false},
        {"beyond 700", 760.0f, {}, true},
    };
    for (const auto& c : cases) {
        Object o;
        CarWork w{};
        o.task.work64 = reinterpret_cast<TaskWork64*>(&w);
        o.data.scale.y = 18.0f;
        o.data.pos.z = 60.0f - c.depth;
        EXPECT_EQ(Draw([&] { TrafficCarDisplay(&o.task); }, {}), c.expected) << c.what;
        EXPECT_EQ((w.hiddenMask & 1u) != 0, c.hidden) << c.what;
    }
}

// Stage 13's truck: the three fittings, the cab, parts 2, 3 and 4, the trailer and four wheels,
// each its own node of the module; the second pass draws the fittings and part 3 again with their
// texture shifted, then the six lamp flares on the first screen only, and no flares on the wreck.
TEST_F(StageDisplays, TruckDrawsItsPartsAndItsLampsOnTheFirstScreen) {
    Object o;
    TruckWork w{};
    o.task.work64 = reinterpret_cast<TaskWork64*>(&w);
    o.data.pos = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Draw([&] { TruckDisplay(&o.task); }, {}), (Counts{{kBox, 12}}));
    EXPECT_EQ(MeshSetMask, 3u); // both mesh sets again after the opaque-only parts
    // The texture-shifted draws go strip by strip (six quads a part); a flare is one quad.
    EXPECT_EQ(Draw([&] { TruckDisplayLights(&o.task); }, {}), (Counts{{kQuad, 4 * 6 + 6}}));
    CameraCurScreen = 1;
    EXPECT_EQ(Draw([&] { TruckDisplayLights(&o.task); }, {}), (Counts{{kQuad, 4 * 6}}));
    CameraCurScreen = 0;
    o.data.action = 3; // crashed
    EXPECT_EQ(Draw([&] { TruckDisplayLights(&o.task); }, {}), (Counts{{kQuad, 4 * 6}}));
}

// Each lamp flare of the truck turns by 3 degrees per unit of the length of its place in view
// space, its depth divided by 1000 (read back from the drawn quad: its centre and its first edge),
// wherever in the world the truck stands.
TEST_F(StageDisplays, TruckFlaresTurnByTheirPlaceInView) {
    for (const KZS_VECTOR place : {KZS_VECTOR{0.0f, 0.0f, 0.0f}, KZS_VECTOR{5000.0f, -16000.0f, 9000.0f}}) {
        Object o;
        TruckWork w{};
        o.task.work64 = reinterpret_cast<TaskWork64*>(&w);
        o.data.pos = place;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -place.x, -place.y - 5.0f, -place.z - 60.0f);
        const size_t before = fx.gpu.draws.size();
        TruckDisplayLights(&o.task);
        std::vector<const plat::GpuDrawRecord*> quads;
        for (size_t i = before; i < fx.gpu.draws.size(); i++)
            if (fx.gpu.draws[i].vertexCount == 4) quads.push_back(&fx.gpu.draws[i]);
        ASSERT_EQ(quads.size(), 4u * 6u + 6u) << place.x;
        for (size_t k = quads.size() - 6; k < quads.size(); k++) {
            const plat::GpuDrawRecord& q = *quads[k];
            ASSERT_GE(q.stride, 12u);
            f32 v[4][3];
            for (s32 i = 0; i < 4; i++)
                std::memcpy(v[i], q.vertices.data() + (size_t)i * q.stride, sizeof v[i]);
            const f32 cx = (v[0][0] + v[1][0] + v[2][0] + v[3][0]) / 4.0f;
            const f32 cy = (v[0][1] + v[1][1] + v[2][1] + v[3][1]) / 4.0f;
            const f32 cz = v[0][2];
            const f64 turn = 3.0 * std::sqrt(cx * cx + cy * cy + (cz / 1000.0f) * (cz / 1000.0f)) *
                             3.14159265358979 / 180.0;
            const f64 ex = v[2][0] - v[0][0], ey = v[2][1] - v[0][1], len = std::sqrt(ex * ex + ey * ey);
            ASSERT_GT(len, 0.0);
            EXPECT_NEAR(ex / len, std::cos(turn), 0.02) << place.x << " flare " << k;
            EXPECT_NEAR(ey / len, std::sin(turn), 0.02) << place.x << " flare " << k;
        }
    }
}

// Stage 18's turtle: its mesh tree posed by its motion, first every node but the root, then (with
// flag 0x10 set, which the posing walk does not read) the whole tree under the point lights;
// nothing while player 1 is more than 500 away. A limb given to the writers' one-node tree shows
// the two passes (limb; root and limb); the root's flags are left as they were.
TEST_F(StageDisplays, Stage18TurtleDrawsItsLimbsThenItsBodyNearPlayerOne) {
    KZS_OBJECT* tree = Tree("meshobject_stg18_kame");
    ASSERT_NE(tree, nullptr);
    KZS_OBJECT limb = *tree;
    limb.child = limb.sibling = nullptr;
    const MadeBlock lent(&limb, sizeof limb); // the turtle's tree now leads to it
    KZS_OBJECT* keptChild = tree->child;
    tree->child = &limb;
    const u32 flags = tree->evalFlags;
    KZS_MATRIX body = kzUnitMatrix, carry = kzUnitMatrix, prev = kzUnitMatrix;
    KameWork w{};
    w.body = &body;
    w.carryMatrix = &carry;
    w.prevCarry = &prev;
    w.motion = static_cast<const KZS_MOTION*>(GetDataExport("motion_stg18_kame_rest"));
    w.frame = 5;
    Object o;
    SlotSet(o.task.work64, &w);
    TaskData1 player{};
    TaskData1* keptPlayer = PlayerData1Tbl[0];
    PlayerData1Tbl[0] = &player;
    player.pos = {0.0f, 0.0f, 400.0f};
    EXPECT_EQ(Draw([&] { stg18::KameDisplay(&o.task); }, {}), (Counts{{kBox, 3}}));
    EXPECT_EQ(tree->evalFlags, flags);
    player.pos = {0.0f, 0.0f, 600.0f};
    EXPECT_EQ(Draw([&] { stg18::KameDisplay(&o.task); }, {}), Counts{});
    PlayerData1Tbl[0] = keptPlayer;
    tree->child = keptChild;
}

// Stage 21's flame draws under the chunk draw state 0x900 and leaves 0x2500 (with the option bit 3)
// behind it, as stage 16's whirlwinds do.
TEST_F(StageDisplays, FlamesAndWhirlwindsLeaveTheDrawStateWord2500) {
    const struct {
        const char* what;
        TaskRoutine display;
    } cases[] = {{"stage 21 flame", FireFlameDraw}, {"stage 16 whirlwinds", Stg16BgWhirlwinds}};
    for (const auto& c : cases) {
        Object o;
        KzChunkBlendBits = 0;
        KzChunkStateDirty = 0;
        c.display(&o.task);
        EXPECT_EQ(KzChunkBlendBits, 0x2500u) << c.what;
        EXPECT_EQ(KzChunkStateDirty & 8u, 8u) << c.what;
    }
}

// Stage 16's whirlwinds step their picture with the frame clock (clock mod 16), the clock counted
// as unsigned: past the top of the integers it goes on in its cycle, never past the run.
TEST_F(StageDisplays, Stage16WhirlwindsStepTheirPictureAtAnyClock) {
    KZS_OBJECT* whirl = Tree("object_stg16_whirl_low");
    ASSERT_TRUE(whirl && whirl->model);
    auto* model = static_cast<KZS_CHUNK_MODEL*>(whirl->model);
    u16 list[] = {0x0001, 0x0008, 0xC000, 0x0009, 0x0003, 0x00FF};
    const MadeBlock lent(list, sizeof list); // lent to a model of the data module
    void* kept = model->polygonChunks;
    model->polygonChunks = list;
    const s32 keptFrame = GameFrameCount;
    const struct {
        s32 frame;
        u16 picture;
    } pictures[] = {{5, 5}, {21, 5}, {INT32_MIN, 0}, {-1, 15}, {-6, 10}};
    for (const auto& c : pictures) {
        GameFrameCount = c.frame;
        kzInitMatrixStack();
        Object o;
        Stg16BgWhirlwinds(&o.task);
        EXPECT_EQ(list[2] & 0x3FFF, c.picture) << c.frame;
        EXPECT_EQ(list[2] & 0xC000, 0xC000) << c.frame;
    }
    model->polygonChunks = kept;
    GameFrameCount = keptFrame;
}

// Stage 10's gulls: each bird the module's mesh tree posed by the flap motion; a bird more than 25
// behind the camera plane is passed over.
TEST_F(StageDisplays, GullsDrawTheModulesBirdUnlessBehindTheCamera) {
    Object flock;
    GullBird birds[3] = {};
    birds[0].pos = {0.0f, 0.0f, 0.0f};    // 60 ahead
    birds[1].pos = {20.0f, 0.0f, 80.0f};  // 20 behind: drawn
    birds[2].pos = {0.0f, 0.0f, 100.0f};  // 40 behind
    birds[1].pitch = -512;                // no tilt
    birds[0].flap = 4.5f;
    GullFlockWork work = {birds, 3};
    flock.task.work64 = reinterpret_cast<TaskWork64*>(&work);
    flock.task.dest = GullFlockDestroy; // the flock's own record (never run here)
    EXPECT_EQ(Draw([&] { GullFlockDisplay(&flock.task); }, {}), (Counts{{kBox, 2}}));
}

// Stage 34's time-stop switch draws while player 1 is within 400: the base, the lever, its three
// turning parts and the ring in the glow's colour (tinted through the late list: the ring shape's
// 48 quads one by one); the further display the knob's tree at its motion frame at the knob's
// place. Player 1 farther away: neither draws.
TEST_F(StageDisplays, Stage34SwitchDrawsItsPartsRingAndKnobNearPlayer1) {
    static TaskData1 player{};
    TaskData1* const keptPlayer = PlayerData1Tbl[0];
    Object sw, knob;
    WdSwitchLeverWork lever{};
    sw.Work(&lever);
    sw.task.child = &knob.task;
    knob.data.pos = {0.0f, WDSW_KNOB_HEIGHT, 0.0f};
    PlayerData1Tbl[0] = &player;
    player.pos = {0.0f, 0.0f, 399.0f};
    EXPECT_EQ(Draw([&] { WdSwitchDraw(&sw.task); }, {}), (Counts{{kBox, 5}, {kQuad, 48}}));
    EXPECT_EQ(Draw([&] { WdSwitchDrawKnob(&sw.task); }, {0.0f, WDSW_KNOB_HEIGHT, 0.0f}), (Counts{{kBox, 1}}));
    player.pos = {0.0f, 0.0f, 401.0f};
    EXPECT_EQ(Draw([&] { WdSwitchDraw(&sw.task); }, {}), Counts{});
    EXPECT_EQ(Draw([&] { WdSwitchDrawKnob(&sw.task); }, {}), Counts{});
    PlayerData1Tbl[0] = keptPlayer;
}

// Stage 32's footprints: one quad a kept print, oldest first through the ring's wrap, adding
// light (source alpha, one) on the device; the texture state's usual factors come back after.
// Without the texture list nothing is drawn.
TEST_F(StageDisplays, Stage32FootprintsDrawTheRingAddingLight) {
    Object o;
    stg32::AsiatoWork prints{};
    o.task.work64 = reinterpret_cast<TaskWork64*>(&prints);
    prints.count = 3;
    prints.start = 31; // slots 31, 0 and 1
    for (s32 slot : {31, 0, 1})
        for (s32 k = 0; k < 4; k++)
            prints.prints[slot].v[k] = {(f32)(k & 1) * 4.0f, 0.0f, (f32)(k >> 1) * 8.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    BlendFuncSet(4, 5, 1);
    EXPECT_EQ(Draw([&] { stg32::AsiatoDisplay(&o.task); }, {}), (Counts{{kQuad, 3}}));
    EXPECT_EQ(fx.gpu.renderStates[(int)plat::GpuRenderState::SrcBlend], plat::GpuBlendSrcAlpha);
    EXPECT_EQ(fx.gpu.renderStates[(int)plat::GpuRenderState::DestBlend], plat::GpuBlendOne);
    EXPECT_EQ(kzCurrentTexState->attribute >> KZATTR_DST_SHIFT, 0x94u >> 2); // source alpha, inverse
    prints.count = 0;
    EXPECT_EQ(Draw([&] { stg32::AsiatoDisplay(&o.task); }, {}), Counts{});
    DataLibraryUnload();
    prints.count = 3;
    EXPECT_EQ(Draw([&] { stg32::AsiatoDisplay(&o.task); }, {}), Counts{});
    ASSERT_EQ(LoadDataLibrary(), 1);
}

// The street lights' halos (stages 14 and 17) add light: each display issues one additive draw
// and leaves the texture state's blend at the usual source alpha, inverse.
TEST_F(StageDisplays, StreetLightHalosAddLight) {
    const struct {
        const char* what;
        TaskRoutine display;
    } cases[] = {{"stage 14 street light", GlowLightDraw}, {"stage 17 street light", Stg17GLightHalo}};
    for (const auto& c : cases) {
        Object o;
        GlowLightRecord lights{}; // no trails: the halo alone
        o.task.work64 = reinterpret_cast<TaskWork64*>(&lights);
        BlendFuncSet(4, 5, 1);
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        c.display(&o.task);
        LateDrawFlush();
        int adding = 0;
        for (size_t i = before; i < fx.gpu.draws.size(); i++)
            adding += fx.gpu.draws[i].destBlend == plat::GpuBlendOne;
        EXPECT_EQ(adding, 1) << c.what;
        EXPECT_EQ(kzCurrentTexState->attribute >> KZATTR_DST_SHIFT, 0x94u >> 2) << c.what;
    }
}

// Camera-facing quads are written in view space: each display that draws them after a model of
// its own (or after any other draw of the frame) first puts the unit world matrix back, so the
// quads are not moved a second time by the world matrix a model left, and binds the billboard
// state of its quads: their texture and their blend, not the ones an earlier draw left (the
// stage 24 hatch's air stream, stage 10's cloud puffs after their sheets, stage 26's robot glows
// and dust after the floor spot).
std::vector<std::array<float, 16>> g_worlds; // the world matrix (vertex registers 0-3) at each draw
void (*g_outerObserver)(plat::RecordingGpu&, const plat::GpuDrawRecord&) = nullptr;
void WorldAtDraw(plat::RecordingGpu& gpu, const plat::GpuDrawRecord& draw) {
    std::array<float, 16> w;
    std::memcpy(w.data(), gpu.VertexConstant(0), sizeof w);
    g_worlds.push_back(w);
    if (g_outerObserver) g_outerObserver(gpu, draw);
}

TEST_F(StageDisplays, BillboardsDrawUnderTheUnitWorldMatrix) {
    static KZS_VECTOR airPoints[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    static u16 airCountdown[3] = {};
    static HatchAirRecord air = {airPoints, airCountdown, 3};
    static MhCloudPuff puff = {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 10.0f, 10.0f, 1.0f};
    static MhCloudWork cloud = {&puff, 1, nullptr, 0, nullptr};
    static RobotWork robot;
    const struct {
        const char* what;
        TaskRoutine display;
        void (*prepare)(Object&);
        size_t quads; // the display's last draws
        bool adds;    // they add light
    } cases[] = {
        {"stage 24 hatch air", HatchAirDraw,
         [](Object& o) {
             o.task.work64 = reinterpret_cast<TaskWork64*>(&air);
             SlotSet(o.task.work16, 0.5f);
         },
         6, true},
        {"stage 10 cloud puffs", MhCloudDisplay,
         [](Object& o) {
             o.task.work64 = reinterpret_cast<TaskWork64*>(&cloud);
             o.task.dest = MhCloudDestroy; // the display knows its work by its destructor
             o.data.timer = 255;
         },
         1, true},
        {"stage 26 robot glow and dust", ObjectRobotLightDisp,
         [](Object& o) {
             robot = RobotWork{};
             robot.visible = 1;
             robot.matrix = kzUnitMatrix;
             for (RobotNode& n : robot.glow)
                 n.age = -1;
             for (RobotNode& n : robot.dust)
                 n.age = -1;
             robot.glow[0] = {{0.0f, 0.0f, 0.0f}, 1.0f, 0};
             robot.dust[0] = {{1.0f, 0.0f, 0.0f}, 1.0f, 0};
             SlotSet(o.task.work56, &robot);
         },
         2, false},
    };
    g_outerObserver = plat::RecordingGpu::drawObserver;
    plat::RecordingGpu::drawObserver = WorldAtDraw;
    for (const auto& c : cases) {
        Object o;
        c.prepare(o);
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        KZS_MATRIX moved = kzUnitMatrix; // a model's world matrix left by an earlier draw
        moved.m[3] = 100.0f;
        ShaderModelMatrixSet(0, &moved);
        BlendFuncSet(4, 5, 1); // the plain blend an earlier draw left
        g_worlds.clear();
        const size_t before = fx.gpu.draws.size();
        c.display(&o.task);
        const size_t drawn = fx.gpu.draws.size() - before;
        EXPECT_GE(drawn, c.quads) << c.what;
        EXPECT_EQ(g_worlds.size(), drawn) << c.what;
        if (drawn < c.quads || g_worlds.size() != drawn) continue;
        for (size_t i = drawn - c.quads; i < drawn; i++) {
            EXPECT_EQ(fx.gpu.draws[before + i].vertexCount, kQuad) << c.what << " draw " << i;
            EXPECT_FALSE(DrawSetupCheck::TexturesIgnored(fx.gpu.draws[before + i])) << c.what << " draw " << i;
            if (c.adds) {
                EXPECT_EQ(fx.gpu.draws[before + i].destBlend, plat::GpuBlendOne) << c.what << " draw " << i;
            }
            for (int k = 0; k < 16; k++)
                EXPECT_EQ(g_worlds[i][k], k % 5 == 0 ? 1.0f : 0.0f) << c.what << " draw " << i << " word " << k;
        }
    }
    plat::RecordingGpu::drawObserver = g_outerObserver;
    LateDrawFlush();
}

// The coloured street light (stage 17's "GLIGHT2") draws its halo in its own colour, also on its
// culled frame, when its exec is already the release.
TEST_F(StageDisplays, ColouredStreetLightHaloKeepsItsColourWhenCulled) {
    const u32 colour = 0xFFFF7F00u;
    for (const bool culled : {false, true}) {
        Object o;
        GlowLightRecord lights{};
        o.task.work64 = reinterpret_cast<TaskWork64*>(&lights);
        o.task.exec = culled ? TaskRelease : Stg17GLight2Exec;
        o.task.disp3 = Stg17GLight2Halo;
        o.data.ang[0] = (KZS_ANGLE)colour;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        o.task.disp3(&o.task);
        LateDrawFlush();
        bool found = false;
        for (size_t i = before; i < fx.gpu.draws.size(); i++) {
            const std::vector<uint8_t>& v = fx.gpu.draws[i].vertices;
            for (size_t at = 0; at + 4 <= v.size() && !found; at += 4)
                found = std::memcmp(&v[at], &colour, 4) == 0;
        }
        EXPECT_TRUE(found) << (culled ? "culled" : "live");
    }
}

// The highway street light's trail keeps a point on odd frames only: drawn once a frame over
// frames 1 to 8 (recording frames 0 to 7), it holds the four of frames 1, 3, 5 and 7; the street's
// light (stage 17) records every frame.
TEST_F(StageDisplays, HighwayStreetLightTrailRecordsOddFrames) {
    const struct {
        const char* what;
        TaskRoutine display;
        s32 points;
    } cases[] = {{"stage 14 street light", GlowLightDraw, 4}, {"stage 17 street light", Stg17GLightHalo, 8}};
    for (const auto& c : cases) {
        Object o;
        GlowLightRecord lights{};
        lights.trail[0] = TrailBufAlloc(nullptr, 9);
        ASSERT_NE(lights.trail[0], nullptr);
        o.task.work64 = reinterpret_cast<TaskWork64*>(&lights);
        for (s32 frame = 1; frame <= 8; frame++) {
            GameFrameCount = frame;
            kzInitMatrixStack();
            kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
            c.display(&o.task);
            LateDrawFlush();
        }
        GameFrameCount = 0;
        EXPECT_EQ(lights.trail[0]->trailCount, c.points) << c.what;
        TrailBufFree(nullptr, lights.trail[0]);
    }
}

// Stage 32's flickering light (also stage 33's): one quad of its half sizes, adding light on the
// device, without fog while it draws; the usual factors and the fog come back after.
TEST_F(StageDisplays, Stage32LightEffectDrawsOneQuadAddingLight) {
    Object o;
    o.data.scale = {6.0f, 3.0f, 1.0f};
    stg32::LightEffCreate(&o.task);
    ASSERT_NE(o.task.disp3, nullptr);
    BlendFuncSet(4, 5, 1);
    EXPECT_EQ(Draw([&] { o.task.disp3(&o.task); }, {}), (Counts{{kQuad, 1}}));
    EXPECT_EQ(fx.gpu.renderStates[(int)plat::GpuRenderState::SrcBlend], plat::GpuBlendSrcAlpha);
    EXPECT_EQ(fx.gpu.renderStates[(int)plat::GpuRenderState::DestBlend], plat::GpuBlendOne);
    EXPECT_EQ(kzCurrentTexState->attribute >> KZATTR_DST_SHIFT, 0x94u >> 2);
    EXPECT_EQ(KzFogEnable, 1);
}

// Stage 17's parked taxi (shadow half sizes 12.6 and 26.4): its shadow volume moves the common
// box's upper corners onto the car's outline 3.5 up and its lower ones 200 down toward +x +z; the
// display draws the volume and the body (two box shapes); with the camera inside the car the body
// is queued see-through with the constant alpha 255 and blend word 0x800.
TEST_F(StageDisplays, ParkedCarDrawsItsShadowVolumeAndSeeThroughBody) {
    const struct {
        KZS_ANGLE heading;
        f32 x, z; // the first upper corner
    } turns[] = {{0, -12.6f, -26.4f}, {(KZS_ANGLE)0x8000, 12.6f, 26.4f}};
    for (const auto& t : turns) {
        const KZS_ANGLE rot[3] = {0, t.heading, 0};
        KZS_CHUNK_MODEL* volume = Stg17CarShadowVolume(&CarTypeTable[2], rot);
        ASSERT_NE(volume, nullptr);
        const u32* w = static_cast<const u32*>(volume->vertexChunks);
        ASSERT_EQ(w[1] >> 16, 8u);
        auto at = [&](int v, int k) { return std::bit_cast<f32>(w[2 + v * 7 + k]); };
        const f32 upper[4][2] = {{t.x, t.z}, {t.x, -t.z}, {-t.x, t.z}, {-t.x, -t.z}};
        for (int v = 0; v < 4; v++) {
            EXPECT_NEAR(at(v, 0), upper[v][0], 1e-4f) << v;
            EXPECT_NEAR(at(v, 1), 3.5f, 1e-4f) << v;
            EXPECT_NEAR(at(v, 2), upper[v][1], 1e-4f) << v;
            EXPECT_NEAR(at(4 + v, 0), 0.12f * upper[v][0] + 70.0f, 1e-4f) << v;
            EXPECT_EQ(at(4 + v, 1), -200.0f) << v;
            EXPECT_NEAR(at(4 + v, 2), 0.12f * upper[v][1] + 70.0f, 1e-4f) << v;
        }
        EXPECT_EQ(w[2 + 8 * 7], 0xFFu);
    }

    Object o;
    o.data.pos = {0.0f, 0.0f, 0.0f};
    o.data.scale.y = 2.0f; // the taxi
    view.pos = {0.0f, 0.0f, 300.0f};
    Stg17CarSetup(&o.task);
    ASSERT_EQ(o.task.disp, Stg17CarDisplay);
    // The volume marks the stencil only (no colour, no depth writes, each face flipping the lowest
    // bit); one black half-transparent screen quad then darkens the marked pixels and clears them;
    // the stencil and colour states are back afterwards. The body draws as before.
    static std::vector<std::array<s32, 3>> sets; // {draws so far, state, value}
    static GpuFixture* gpu = nullptr;
    static KzRenderStateSetFn forward = nullptr;
    sets.clear();
    gpu = &fx;
    forward = kzRenderStateSetHook;
    kzRenderStateSetHook = [](s32 id, s32 value) {
        sets.push_back({(s32)gpu->gpu.draws.size(), id, value});
        if (forward) forward(id, value);
    };
    const size_t first = fx.gpu.draws.size();
    std::array<s32, 32> before{};
    for (s32 id = 0; id < 21; id++)
        before[id] = kzRenderStateGet(id);
    EXPECT_EQ(Draw([&] { Stg17CarDisplay(&o.task); }, {}), (Counts{{kBox, 2}, {kQuad, 1}}));
    kzRenderStateSetHook = forward;
    auto stateAt = [&](size_t draw, s32 id) { // the state the draw was made with
        s32 v = before[id];
        for (const auto& e : sets)
            if ((size_t)e[0] <= draw && e[1] == id) v = e[2];
        return v;
    };
    ASSERT_GE(fx.gpu.draws.size(), first + 3);
    const size_t volume = first, darken = first + 1;
    EXPECT_EQ(fx.gpu.draws[volume].vertexCount, kBox);
    EXPECT_EQ(fx.gpu.draws[darken].vertexCount, kQuad);
    const struct {
        s32 id, volume, darken; // -1: not checked
    } states[] = {{5, 0, 0},  {20, 0, 15}, {12, 1, 1},  {16, 7, 5},  {17, -1, 0},
                  {15, 5, 1}, {13, 0, -1}, {14, 0, -1}, {18, 1, 1}, {19, 1, 1}};
    for (const auto& st : states) {
        if (st.volume >= 0) {
            EXPECT_EQ(stateAt(volume, st.id), st.volume) << st.id;
        }
        if (st.darken >= 0) {
            EXPECT_EQ(stateAt(darken, st.id), st.darken) << st.id;
        }
    }
    EXPECT_EQ(ScreenColourQuads(fx.gpu.draws).back().colour, 0x80000000u);
    for (s32 id : {12, 13, 14, 15, 16, 17, 18, 19, 20}) // the depth states are the body's draw mode's
        EXPECT_EQ(kzRenderStateGet(id), before[id]) << id;
    view.pos = {0.0f, 2.0f, 0.0f};
    // Strip masks an earlier draw set: the see-through draw gives them back as it found them.
    StripFlagAndMask = 0xFFFF1FFFu;
    StripFlagOrMask = 0x100u;
    // The volume and its screen quad, and the body through the tinted path, which draws it quad
    // by quad.
    EXPECT_EQ(Draw([&] { Stg17CarDisplay(&o.task); }, {}), (Counts{{kQuad, 7}, {kBox, 1}}));
    EXPECT_EQ(StripFlagAndMask, 0xFFFF1FFFu);
    EXPECT_EQ(StripFlagOrMask, 0x100u);
    StripFlagAndMask = 0xFFFFFFFFu;
    StripFlagOrMask = 0;
    Stg17CarFree(&o.task);
    ColliDetach(&o.task);
}

// Stage 22's running light of kind 0: the body (a box) and only the lamps of its chain that glow
// (the writers' lamps are sprites, drawn tinted quad by quad, two quads a lamp): at frame 3 of the
// first step the first lamp fading out and the last fading in, at frames 10 and 40 one lamp full.
// In two-player play both screens draw the parked car each frame: it is off the screen (neither
// solid nor crashable) only while no screen shows it, whichever screen draws last, and it is
// see-through on the screen whose camera stands inside it.
TEST_F(StageDisplays, ParkedCarIsUnseenOnlyWhenNoScreenShowsIt) {
    Object o;
    o.data.pos = {0.0f, 0.0f, 0.0f};
    o.data.scale.y = 2.0f; // the taxi
    view.pos = {0.0f, 0.0f, 300.0f};
    Stg17CarSetup(&o.task);
    ASSERT_EQ(o.task.disp, Stg17CarDisplay);
    const KZS_VECTOR near = {0.0f, 0.0f, 0.0f}, far = {0.0f, 0.0f, 2000.0f};
    const u8 keptMode = TwoPlayerMode;
    const s32 keptScreens = CameraScreenCount;
    // The play bytes and screens as a play start leaves them: one player on one screen, a race
    // with a screen per player, a shooting battle with both players on one screen.
    const struct {
        u8 twoPlayer;
        s32 screens;
        bool seen0, seen1; // what screens 0 and 1 show (screen 1 drawn with two screens only)
        bool unseen;
    } cases[] = {{1, 2, true, false, false}, {1, 2, false, true, false}, {1, 2, false, false, true},
                 {1, 2, true, true, false},  {0, 1, false, false, true}, {0, 1, true, false, false},
                 {1, 1, false, false, true}, {1, 1, true, false, false}};
    for (const auto& c : cases) {
        TwoPlayerMode = c.twoPlayer;
        CameraScreenCount = c.screens;
        o.data.index &= (u8)~CARMS_UNSEEN;
        for (s32 frame = 0; frame < 2; frame++) {
            CameraCurScreen = 0;
            Draw([&] { Stg17CarDisplay(&o.task); }, c.seen0 ? near : far);
            if (c.screens > 1) {
                CameraCurScreen = 1;
                Draw([&] { Stg17CarDisplay(&o.task); }, c.seen1 ? near : far);
            }
        }
        CameraCurScreen = 0;
        EXPECT_EQ((o.data.index & CARMS_UNSEEN) != 0, c.unseen)
            << (int)c.twoPlayer << " on " << c.screens << " screens, seen " << c.seen0 << c.seen1;
    }
    CameraScreenCount = keptScreens;
    // The see-through body is for the screen whose camera stands inside the car: the second
    // player's camera in the car does not turn it see-through on the first screen.
    CameraView second{};
    second.pos = {0.0f, 2.0f, 0.0f};
    CameraView* keptSecond = CameraViewPtr[1];
    CameraViewPtr[1] = &second;
    TwoPlayerMode = 1;
    view.pos = {0.0f, 0.0f, 300.0f};
    for (s32 screen = 0; screen < 2; screen++) {
        CameraCurScreen = screen;
        // See-through: the body through the tinted path, quad by quad; else the plain body.
        const Counts seeThrough = {{kQuad, 7}, {kBox, 1}}, plain = {{kBox, 2}, {kQuad, 1}};
        EXPECT_EQ(Draw([&] { Stg17CarDisplay(&o.task); }, near), screen == 1 ? seeThrough : plain) << screen;
    }
    CameraCurScreen = 0;
    CameraViewPtr[1] = keptSecond;
    TwoPlayerMode = keptMode;
    Stg17CarFree(&o.task);
    ColliDetach(&o.task);
}

// The police car's beacon lamps are drawn without fog and give the fog back as they found it: on
// a pass drawn without fog the draws after them stay unfogged.
TEST_F(StageDisplays, PoliceCarBeaconsGiveTheFogBackAsTheyFoundIt) {
    KZS_OBJECT* tree = Tree("meshobject_stg17_car7");
    ASSERT_NE(tree, nullptr);
    KZS_OBJECT nodes[2] = {}; // the beacon node and its first lamp (no models of their own)
    const MadeBlock lent(nodes, sizeof nodes); // lent to the data module's tree
    KZS_OBJECT& beacon = nodes[0];
    beacon.sibling = &nodes[1];
    KZS_OBJECT* const keptChild = tree->child;
    tree->child = &beacon;
    Object o;
    o.data.pos = {0.0f, 0.0f, 0.0f};
    o.data.scale.y = 7.0f; // the police car
    view.pos = {0.0f, 0.0f, 300.0f};
    Stg17CarSetup(&o.task);
    tree->child = keptChild;
    ASSERT_EQ(o.task.disp, Stg17CarDisplay);
    const u8 keptFog = KzFogEnable;
    for (u8 fog : {0, 1}) {
        KzFogEnable = fog;
        kzUpdateFog();
        u8 after = 0xFF; // the fog the draws after the car are made with
        const Counts drawn = Draw(
            [&] {
                Stg17CarDisplay(&o.task);
                after = KzFogEnable;
            },
            {});
        EXPECT_EQ(after, fog);
        const auto quads = drawn.find(kQuad);
        ASSERT_NE(quads, drawn.end()); // the lamp's glow and the two flares
        EXPECT_GE(quads->second, 3);
    }
    KzFogEnable = keptFog;
    kzUpdateFog();
    TaskReleaseChildren(&o.task); // the siren
    Stg17CarFree(&o.task);
    ColliDetach(&o.task);
}

// The street's barrel is drawn see-through (the tinted path, quad by quad) on the screen whose
// camera stands inside it, and whole on the other.
TEST_F(StageDisplays, BarrelIsSeeThroughOnlyOnTheScreenWhoseCameraIsInside) {
    Object o;
    o.data.pos = {0.0f, 0.0f, 0.0f};
    CameraView second{};
    CameraView* keptSecond = CameraViewPtr[1];
    CameraViewPtr[1] = &second;
    const KZS_VECTOR far = {0.0f, 0.0f, 300.0f}, inside = {0.0f, 2.0f, 0.0f};
    const struct {
        KZS_VECTOR first, other;
    } cases[] = {{far, inside}, {inside, far}};
    for (const auto& c : cases) {
        view.pos = c.first;
        second.pos = c.other;
        for (s32 screen = 0; screen < 2; screen++) {
            CameraCurScreen = screen;
            const bool seeThrough = (screen == 0 ? c.first.z : c.other.z) == 0.0f;
            const Counts counts = Draw([&] { Stg17BufferDisplay(&o.task); }, {});
            EXPECT_EQ(counts.count(kQuad) != 0, seeThrough) << screen;
            EXPECT_EQ(counts.count(kBox) != 0, !seeThrough) << screen;
        }
    }
    CameraCurScreen = 0;
    CameraViewPtr[1] = keptSecond;
}

TEST_F(StageDisplays, RunningLightDrawsOnlyItsGlowingLamps) {
    Object o;
    o.data.index = 0;
    const s32 keptFrame = GameFrameCount;
    const struct {
        s32 frame;
        int quads;
    } cases[] = {{3, 4}, {10, 2}, {40, 2}, {33, 4}};
    for (const auto& c : cases) {
        GameFrameCount = c.frame;
        EXPECT_EQ(Draw([&] { stg22::LightBcdeDraw(&o.task); }, {}), (Counts{{kBox, 1}, {kQuad, c.quads}}))
            << c.frame;
    }
    GameFrameCount = keptFrame;
}

// Stage 22's animated pieces: a piece whose bits the screen's land mask holds is drawn at its
// node's place while its centre lies within 1500 in front (the eight panels draw besides), its first
// texture stepping through 13 pictures two frames each; a piece the mask leaves out is not drawn.
TEST_F(StageDisplays, Stage22AnimatedPiecesDrawInPlaceWithTheirTextureStepping) {
    KZS_OBJECT* piece = Tree("object_stg22_piece00"); // mask bit 0x4
    ASSERT_TRUE(piece && piece->model);
    Object o;
    const s32 keptMask = LandScreenMask[0], keptFrame = GameFrameCount;
    const struct {
        s32 mask;
        f32 z;
        int boxes;
    } cases[] = {{0x4, 0.0f, 9}, {0x4, -2500.0f, 8}, {0x1, 0.0f, 8}};
    for (const auto& c : cases) {
        LandScreenMask[0] = c.mask;
        piece->pos[2] = c.z;
        EXPECT_EQ(Draw([&] { Stage22BgDraw2(&o.task); }, {}), (Counts{{kBox, c.boxes}})) << c.z;
    }
    // A node turned half round about y carries its model's centre (1000 along the model's z) to
    // the other side of its place: the centre's depth is taken under the node's matrix.
    auto* centred = static_cast<KZS_CHUNK_MODEL*>(piece->model);
    const f32 keptCentre = centred->center[2];
    const KZS_ANGLE keptTurn = piece->ang[1];
    centred->center[2] = 1000.0f;
    piece->ang[1] = 0x8000;
    LandScreenMask[0] = 0x4;
    const struct {
        f32 z;     // the node's place; its turned centre lies at z - 1000, the eye at z 60
        int boxes; // drawn while that centre lies from 1000 behind the eye to 1500 in front
    } turned[] = {{-1800.0f, 8}, {1200.0f, 9}, {0.0f, 9}};
    for (const auto& c : turned) {
        piece->pos[2] = c.z;
        EXPECT_EQ(Draw([&] { Stage22BgDraw2(&o.task); }, {}), (Counts{{kBox, c.boxes}})) << "turned " << c.z;
    }
    centred->center[2] = keptCentre;
    piece->ang[1] = keptTurn;
    piece->pos[2] = 0.0f;
    LandScreenMask[0] = 0x4;
    auto* model = static_cast<KZS_CHUNK_MODEL*>(piece->model);
    u16 list[] = {0x0001, 0x0008, 0xC000, 0x0009, 0x0003, 0x00FF};
    const MadeBlock lent(list, sizeof list); // lent to a model of the data module
    void* kept = model->polygonChunks;
    model->polygonChunks = list;
    const struct {
        s32 frame;
        u16 picture;
    } pictures[] = {{5, 2}, {25, 12}, {26, 0}, {29, 1}, {INT32_MIN, 12}, {-1, 10}}; // the clock as unsigned
    for (const auto& c : pictures) {
        GameFrameCount = c.frame;
        kzInitMatrixStack();
        Stage22BgDraw2(&o.task);
        EXPECT_EQ(list[2] & 0x3FFF, c.picture) << c.frame;
        EXPECT_EQ(list[2] & 0xC000, 0xC000);
    }
    model->polygonChunks = kept;
    LandScreenMask[0] = keptMask;
    GameFrameCount = keptFrame;
}

TEST(BreakDoorLook, GlowPanelRisesOver15FramesAndFallsOver45) {
    const struct {
        u32 frame, level;
    } cases[] = {{0, 0}, {7, 127}, {14, 255}, {15, 255}, {37, 127}, {59, 0}, {60, 0}, {74, 255}};
    for (const auto& c : cases) EXPECT_EQ(BreakDoorGlowLevel(c.frame), c.level) << c.frame;
}

TEST(BreakDoorLook, DebrisFadesItsTintAndAlphaOverItsLife) {
    const struct {
        u32 tint;
        s32 age;
        u32 colour;
    } cases[] = {{0xFFFF4040u, 0, 0xFFFF4040u}, {0xFFFF4040u, 30, 0x7F7F2020u}, {0xFFFFFFFFu, 45, 0x3F3F3F3Fu},
                 {0xFFFF4040u, 60, 0x00000000u}};
    for (const auto& c : cases) EXPECT_EQ(DebrisFadeColour(c.tint, c.age, DEBRIS_LIFE), c.colour) << c.age;
}

} // namespace

// Models drawn under a scale are culled by the size they draw at: with sphere culling on, each
// placed behind the eye by more than its model's radius but less than three times it (its size 3
// across) still draws; one of size 1 there is left out.
TEST_F(StageDisplays, ScaledModelsAreCulledByTheSizeTheyDrawAt) {
    // The bounding sphere of a chunk model (an object's root) or of a mesh model.
    using Sphere = std::pair<f32*, f32*>;
    const auto chunk = [](const char* name) -> Sphere {
        auto* tree = Tree(name);
        auto* m = tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
        return m ? Sphere{m->center, &m->radius} : Sphere{};
    };
    const auto mesh = [](const char* name) -> Sphere {
        auto* m = static_cast<KZS_MESH_MODEL*>(GetDataExport(name));
        return m ? Sphere{m->center, &m->radius} : Sphere{};
    };
    const struct {
        const char* what;
        TaskRoutine display;
        Sphere sphere;
        uint32_t vertices;
    } cases[] = {
        {"stage 3 test wood", TestWoodDisplay, chunk("object_stg03_testwood"), kBox},
        {"stage 3 fence (a mesh model)", SakuDisplay, mesh("mesh_stg03_saku"), kBox},
        {"stage 13 hammer", HammerDisplay, chunk("object_stg13_hammer"), kBox},
        {"stage 16 stone head groove", StoneHeadDraw, chunk("object_stg16_stonehead_groove"), kBox},
        {"stage 18 pool water", stg18::PoolWaterDisplay, chunk("object_stg18_pool_water"), kDisc},
    };
    for (const auto& c : cases) {
        auto [center, radius] = c.sphere;
        ASSERT_TRUE(center && radius) << c.what;
        const std::array<f32, 4> kept = {center[0], center[1], center[2], *radius};
        center[0] = center[1] = center[2] = 0.0f;
        for (const f32 size : {0.0f, 2.0f}) { // the SET sizes: drawn 1 and 3 times the model
            SCOPED_TRACE(std::string(c.what) + (size > 0.0f ? " drawn at 3" : " drawn at 1"));
            Object o;
            o.data.scale = {size, size, size};
            o.data.pos = {0.0f, 0.0f, 1.5f * *radius - KzClipNear};
            const u32 flags = DrawCtrlFlags;
            DrawCtrlFlags |= DRAWCTRL_SPHERE_CULL;
            kzInitMatrixStack(); // the view is the world
            const size_t before = fx.gpu.draws.size();
            c.display(&o.task);
            DrawCtrlFlags = flags;
            const Counts drawn = fx.VertexCountsSince(before, 1, 400);
            EXPECT_EQ(drawn.count(c.vertices) ? drawn.at(c.vertices) : 0, size > 0.0f ? 1 : 0);
        }
        std::copy(kept.begin(), kept.begin() + 3, center);
        *radius = kept[3];
    }
}
