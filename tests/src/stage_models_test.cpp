// The displays of stage objects on the recording device: each fetches its models, motions and texture lists
// from the data module by name; without the data module each draws nothing and names what it misses once.
#include <gtest/gtest.h>

#include <optional>

#include <algorithm>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/particlecore.h"
#include "src/task_disp.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/land.h"
#include "src/set.h"
#include "src/stage_models.h"
#include "src/stg03_Jungle/o_gf_dragonf.h"
#include "src/stg03_Jungle/o_gake.h"
#include "src/stg03_Jungle/o_gf_kazani.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/stg03_Jungle/o_yaji.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/stg05_pumpkin/o_pp_drum.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/stg05_pumpkin/o_pp_gstrain.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/stg05_pumpkin/o_pp_pumwall.h"
#include "src/stg06_mountain/o_drum.h"
#include "src/stg06_mountain/o_firjiz.h"
#include "src/stg06_mountain/o_kazani.h"
#include "src/stg06_mountain/o_propeller.h"
#include "src/stg06_mountain/o_railobj.h"
#include "src/stg06_mountain/o_scenery.h"
#include "src/stg07_coalmine/o_cm_mine.h"
#include "src/stg07_coalmine/o_cm_mitruck.h"
#include "src/stg07_coalmine/o_cm_props.h"
#include "src/stg07_coalmine/o_cm_ukiasiba.h"
#include "src/stg10_juvaro/ef_mh_cloud.h"
#include "src/stg10_juvaro/o_mh_missile.h"
#include "src/stg13_brisvale/o_hammer.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/stg13_brisvale/o_scenery.h"
#include "src/stg14_highway/o_hw_ironbar.h"
#include "src/stg14_highway/o_rh_hammer.h"
#include "src/stg14_highway/o_rh_hammer2.h"
#include "src/stg14_highway/o_rh_plain.h"
#include "src/stg14_highway/o_rh_roadobj.h"
#include "src/stg14_highway/o_rh_shakelane.h"
#include "src/stg14_highway/o_rh_tjumpdai.h"
#include "src/stg14_highway/o_rh_fan.h"
#include "src/stg14_highway/o_rh_palisk.h"
#include "src/stg14_highway/o_rh_scenery.h"
#include "src/stg14_highway/o_rh_light.h"
#include "src/stg16_Koruna/o_wc_rock.h"
#include "src/stg16_Koruna/o_wc_small.h"
#include "src/stg16_Koruna/o_wc_stonehead.h"
#include "src/stg16_Koruna/o_wc_wind.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/stg17_mission/o_ms_fixtures.h"
#include "src/stg17_mission/o_ms_light.h"
#include "src/stg17_mission/o_ms_hammer3.h"
#include "src/stg17_mission/o_ms_car.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg17_mission/o_ms_shakelane.h"
#include "src/stg17_mission/o_ms_sign.h"
#include "src/stg17_mission/o_vq_robj.h"
#include "src/stg18_Teskara/o_ts_kame.h"
#include "src/stg18_Teskara/o_ts_plants.h"
#include "src/stg18_Teskara/o_ts_scenery.h"
#include "src/stg21_Mirradun/o_so_dai.h"
#include "src/stg21_Mirradun/o_so_decor.h"
#include "src/stg21_Mirradun/o_so_dynamite.h"
#include "src/stg21_Mirradun/o_so_pillar.h"
#include "src/stg21_Mirradun/o_so_fire.h"
#include "src/stg21_Mirradun/o_so_platforms.h"
#include "src/stg22_Fennick/o_cg_glind.h"
#include "src/stg22_Fennick/o_cg_gsw.h"
#include "src/stg22_Fennick/o_cg_lazer.h"
#include "src/stg22_Fennick/o_cg_mecha.h"
#include "src/stg22_Fennick/o_cg_ori.h"
#include "src/stg22_Fennick/o_cg_poison.h"
#include "src/stg22_Fennick/o_cg_tube.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg24_Quessar/o_ee_bridge.h"
#include "src/stg24_Quessar/o_ee_capsulebomb.h"
#include "src/stg24_Quessar/o_ee_drr.h"
#include "src/stg24_Quessar/o_ee_cont.h"
#include "src/stg24_Quessar/o_ee_hatch.h"
#include "src/stg24_Quessar/o_ee_lamp.h"
#include "src/stg24_Quessar/o_ee_mujingun.h"
#include "src/stg24_Quessar/o_ee_shutter.h"
#include "src/stg24_Quessar/o_ee_tank.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg25_Yorrik/o_dc_mikoshi.h"
#include "src/stg25_Yorrik/o_dc_mouth.h"
#include "src/stg25_Yorrik/o_dc_store.h"
#include "src/stg26_Palvane/o_eq_coffin.h"
#include "src/stg26_Palvane/o_eq_deco.h"
#include "src/stg26_Palvane/o_eq_fire.h"
#include "src/stg27_Nimbrel/o_lc_asiba.h"
#include "src/stg27_Nimbrel/o_lc_camera.h"
#include "src/stg27_Nimbrel/o_lc_lastasiba.h"
#include "src/stg27_Nimbrel/o_lc_light.h"
#include "src/stg28_Hobbrin/o_pc_block.h"
#include "src/stg22_Fennick/o_cg_shutter.h"
#include "src/stg27_Nimbrel/o_lc_shutter.h"
#include "src/stg34_WendrelTarvo/o_wd_lazer.h"
#include "src/stg28_Hobbrin/o_pc_board.h"
#include "src/stg28_Hobbrin/o_pc_chimney.h"
#include "src/stg28_Hobbrin/o_pc_eye.h"
#include "src/stg28_Hobbrin/o_pc_fire.h"
#include "src/stg28_Hobbrin/o_pc_hangring.h"
#include "src/stg28_Hobbrin/o_pc_ironbar.h"
#include "src/stg28_Hobbrin/o_pc_key.h"
#include "src/stg28_Hobbrin/o_pc_keydoor.h"
#include "src/stg28_Hobbrin/o_pc_keyhole.h"
#include "src/stg28_Hobbrin/o_pc_neon.h"
#include "src/stg28_Hobbrin/o_pc_pyramid.h"
#include "src/stg28_Hobbrin/o_pc_sandglass.h"
#include "src/stg30_Drevan/o_fr_glind.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/stg28_Hobbrin/o_pc_snakestatue.h"
#include "src/stg28_Hobbrin/o_pc_sneakrail.h"
#include "src/stg28_Hobbrin/o_pc_spiderweb.h"
#include "src/stg28_Hobbrin/o_pc_wall.h"
#include "src/stg28_Hobbrin/o_pc_windmill.h"
#include "src/stg30_Drevan/o_fr_rocket.h"
#include "src/stg31_Lumora/o_lu_ashiba.h"
#include "src/stg31_Lumora/o_lu_fallashiba.h"
#include "src/stg31_Lumora/o_lu_scenery.h"
#include "src/stg32_Castiv/o_md_shutter.h"
#include "src/stg32_Castiv/o_md_small.h"
#include "src/stg34_WendrelTarvo/o_wd_asiba.h"
#include "src/stg58_garmish_2p/stg58.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/made_block.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_lists.h"
#include "tests/support/texture_archive.h"

namespace {
// One display under test: how its task is made and put into the state that draws, and the
// export names it looks up in that state before it finds one missing.
struct DisplayCase {
    const char* what;
    u8 flags;
    TaskRoutine create;
    std::function<void(Task*)> arrange;
    std::vector<const char*> names;
};

constexpr u8 D1 = TASK_DATA1;

// The bar caught and swinging inside its release window.
void Swinging(Task* t) {
    BarWork* w = SwingBarWorkOf(t);
    ASSERT_NE(w, nullptr);
    t->data1->action = BAR_SWING;
    w->flightFrames = 20;
    w->swingSpeed = 4.0f;
    w->launchAngle = 0x8000;
    w->swingAngle = 0x8000 - 0x6000; // 0x6000 before the launch angle: inside the window
}

const std::vector<DisplayCase>& Cases() {
    static const std::vector<DisplayCase> cases = {
        {"IRONBAR", D1, stg14::IronBarCreate, Swinging, {"mesh_stg14_ironbar_guide"}},
        {"IRONBAR13", D1, SwingBarCreate, Swinging, {"mesh_stg13_ironbar_streak"}},
        {"HAMMER13", D1, HammerCreate, nullptr, {"object_stg13_hammer"}},
        {"SARROW", D1, ArrowSignCreate, nullptr, {}}, // looked up when made
        {"TRBACK",
         D1,
         BackPanelCreate,
         [](Task* t) {
             t->data1->scale.y = 2.0f;
             t->data1->scale.z = 3.0f;
         },
         {}},
        {"PALISK",
         D1,
         PaliskCreate,
         [](Task* t) { t->data1->index = 3; },
         {"mesh_stg14_palisk_lamp0", "mesh_stg14_palisk_lamp1", "mesh_stg14_palisk_lamp2",
          "mesh_stg14_palisk_lamp3", "mesh_stg14_palisk_lamp4", "mesh_stg14_palisk_lamp5"}},
        {"FUN", D1, Stg14FanCreate, nullptr, {"mesh_stg14_fan_body"}},
        {"TJUMPDAI",
         TASK_DATA1 | TASK_WORK56,
         JumpStandCreate,
         nullptr,
         {"texlist_stg14_jumpdai", "mesh_stg14_jumpdai", "mesh_stg14_jumpdai_arrow"}},
        {"AIRSHIP",
         D1,
         AirshipCreate,
         [](Task* t) { t->data1->scale.x = 2.0f; },
         {"meshobject_stg14_airship_large"}},
        // Stage 17's road objects, one record of each display (the catalogue's trees are looked up
        // when made): a sign with blinking lamps (S), a signal (L), a bin drawn as a whole tree
        // (BR) and broken to its stub, a post (P), a gantry, the pole lamp (CH); the street arena's
        // bin and its stub; the small signboards.
        {"ROBJ S", D1, [](Task* t) { Stg17RoadObjCreate(t); }, nullptr, {}},
        {"ROBJ L",
         D1,
         [](Task* t) {
             t->data1->scale.x = 7.0f;
             Stg17RoadObjCreate(t);
         },
         nullptr,
         {}},
        {"ROBJ BR",
         D1,
         [](Task* t) {
             t->data1->scale.x = 9.0f;
             Stg17RoadObjCreate(t);
         },
         nullptr,
         {}},
        {"ROBJ stub",
         D1,
         [](Task* t) {
             t->data1->scale.x = 9.0f;
             Stg17RoadObjCreate(t);
         },
         [](Task* t) { t->data1->index = ROBJ_HIT | ROBJ_DONE | ROBJ_STUB; },
         {"mesh_stg17_robj_stub"}},
        {"ROBJ P",
         D1,
         [](Task* t) {
             t->data1->scale.x = 10.0f;
             Stg17RoadObjCreate(t);
         },
         nullptr,
         {}},
        {"POLEOBJ", D1, Stg17PoleObjCreate, nullptr, {}},
        {"POLE LAMP", D1, Stg17PoleLampCreate, nullptr, {}},
        {"ROBJ arena", D1, VqRoadObjCreate, nullptr, {}},
        {"ROBJ arena stub",
         D1,
         VqRoadObjCreate,
         [](Task* t) { t->data1->index = ROBJ_HIT | ROBJ_DONE | ROBJ_STUB; },
         {"object_stg17_vq_robj_stub"}},
        {"SB_S", D1, Stg17SignSCreate, nullptr, {"object_stg17_sign_s"}},
        {"SB_S arena", D1, VqSignSCreate, nullptr, {"object_stg17_vq_sign"}},
        // A police car (type 7): its tree and its beacons (looked up when set up).
        {"CARKAZ",
         D1,
         [](Task* t) {
             t->data1->scale.y = 7.0f;
             Stg17CarCreate(t);
             Stg17CarSetup(t);
         },
         nullptr,
         {}},
        {"KOTEIDAI",
         D1,
         KoteidaiCreate,
         [](Task* t) { t->data1->scale.z = 7.0f; },
         {"mesh_stg23_koteidai110"}},
        {"PILLAR", D1, Stg23PillarCreate, nullptr, {"object_stg23_pillar"}},
        {"CORNER", D1, CornerCreate, nullptr, {"object_stg23_corner"}},
        {"MAT", D1, MatCreate, nullptr, {"object_stg23_mat"}},
        {"KAITEN23",
         TASK_DATA1 | TASK_WORK56 | TASK_WORK16,
         Stg23KaitenCreate,
         nullptr,
         {"mesh_stg23_kaiten_drum", "texlist_stg23_kaiten_drum"}},
        // A stand of look 0 at twice the size across.
        {"UGOKIDAI23",
         TASK_DATA1 | TASK_WORK56 | TASK_WORK16,
         Stg23UgokidaiCreate,
         [](Task* t) { t->data1->scale.x = 1.0f; },
         {"mesh_stg23_kaiten_stand0", "texlist_stg23_kaiten_stand0", "object_stg23_ugokidai_support",
          "texlist_stg23_ugokidai_support"}},
        {"BLOCK",
         D1,
         StageBlockCreate,
         [](Task* t) { t->data1->action = 1; },
         {"object_stg23_block_cracked"}},
        {"WEED", D1, WeedCreate, [](Task* t) { t->data1->scale.z = 1.0f; }, {"object_stg23_weed1"}},
        {"TSUBO", D1, TsuboCreate, nullptr, {"object_stg23_tsubo0"}},
        {"FENCE", D1, Stg23FenceCreate, [](Task* t) { t->data1->scale.y = 3.0f; }, {"object_stg23_fence0"}},
        {"FIRE2", D1, Fire2Create, nullptr, {"object_stg21_fire2", "object_stg21_flame_a"}},
        {"CHIMNEY",
         D1,
         ChimneyCreate,
         [](Task* t) { t->data1->action = 1; },
         {"object_stg21_chimney01", "object_stg21_smoke0"}},
        {"LIGHT", D1, LightShaftCreate, nullptr, {"object_stg21_lightshaft"}},
        {"DYNAMITE",
         D1,
         Stg21DynamiteCreate,
         nullptr,
         {"object_stg21_dynamite", "object_stg21_dynamite_fuse"}},
        {"DAI", D1, Stg21DaiCreate, nullptr, {"object_stg21_dai_base"}},
        // Stage 24: the rolling container (fading in), the machine's gear and pistons, the three
        // platforms, the bridge.
        {"EECONT",
         D1,
         EeContCreate,
         nullptr,
         {"texlist_stg24_cont", "mesh_stg24_cont", "mesh_stg24_cont_faded"}},
        {"MACHINE",
         D1,
         MachineCreate,
         nullptr,
         {"texlist_stg24_machine", "mesh_stg24_machine_gear", "meshobject_stg24_machine_piston_a",
          "meshobject_stg24_machine_piston_b"}},
        {"STEP", TASK_DATA1 | TASK_WORK56, StepCreate, nullptr, {"texlist_stg24_step", "mesh_stg24_step"}},
        {"STEPB", TASK_DATA1 | TASK_WORK56, StepBCreate, nullptr, {"mesh_stg24_stepb"}}, // the list is STEP's
        {"LASTSTEP", TASK_DATA1 | TASK_WORK56, LastStepCreate, nullptr, {"mesh_stg24_laststep"}},
        {"BRIDGE",
         TASK_DATA1 | TASK_WORK56,
         BridgeCreate24,
         nullptr,
         {"texlist_stg24_bridge", "mesh_stg24_bridge"}},
        // A travelling capsule with its end caps (rotation x bit 8): the halves' lookups, the list,
        // the inner model (drawn late) and both caps.
        {"CAPSULE",
         D1,
         CapsuleBombCreate,
         [](Task* t) { t->data1->ang[0] = 0x100; },
         {"mesh_stg24_capsule_upper", "mesh_stg24_capsule_lower", "texlist_stg24_capsule",
          "object_stg24_capsule_inner", "meshobject_stg24_capsule_cap_top",
          "meshobject_stg24_capsule_cap_bottom"}},
        // A closed hatch of each kind (door, frame, closed part, lamp, bouncer), the two lamps, and a
        // working camera of each kind (mount, head, its lamp or light bar).
        {"HATCH_A",
         TASK_DATA1 | TASK_WORK56,
         HatchACreate,
         nullptr,
         {"texlist_stg24_hatch_a", "mesh_stg24_hatch_door", "mesh_stg24_hatch_frame",
          "mesh_stg24_hatch_closed", "mesh_stg24_hatch_lamp", "mesh_stg24_hatch_bouncer"}},
        {"HATCH_B", TASK_DATA1 | TASK_WORK56, HatchBCreate, nullptr, {"texlist_stg24_hatch_b"}},
        {"L_ORANGE", D1, LampOrangeCreate, nullptr, {"texlist_stg24_lamp", "mesh_stg24_lamp_orange"}},
        {"L_BLUE", D1, LampBlueCreate, nullptr, {"mesh_stg24_lamp_blue"}},
        {"CAMV",
         D1,
         CamVCreate,
         nullptr,
         {"texlist_stg24_camera", "mesh_stg24_camera_mount", "meshobject_stg24_camera_head_v"}},
        {"CAMH", D1, CamHCreate, nullptr, {"meshobject_stg24_camera_head_h"}},
        // The fuel tank's body and upper part; the shutter's parts under its list.
        {"TANK",
         D1,
         Stg24TankCreate,
         nullptr,
         {"texlist_stg24_tank", "mesh_stg24_tank_body", "mesh_stg24_tank_upper"}},
        {"SHUTTER", D1, EeShutterCreate, nullptr, {"texlist_stg24_shutter"}},
        // Stage 22's poison curtain: its spinning core and its shell (a second display pass).
        {"POISON",
         D1,
         stg22::PoisonCreate,
         nullptr,
         {"texlist_stg22_poison", "mesh_stg22_poison_core", "object_stg22_poison_shell"}},
        // Stage 22's machinery (a tree: body and pistons), ditch (base and moving part), capsule,
        // arrow and lamps.
        {"MECHA",
         D1,
         stg22::MechaCreate,
         nullptr,
         {"texlist_stg22_mecha", "meshobject_stg22_mecha"}},
        {"DITCH", D1, stg22::DitchCreate, nullptr, {"meshobject_stg22_ditch"}},
        {"CAPSULE22", D1, stg22::CapsuleCreate, nullptr, {}},
        {"ARROW22", D1, stg22::ArrowCreate, nullptr, {"mesh_stg22_arrow_base", "mesh_stg22_arrow"}},
        {"LIGHT_A", D1, stg22::LightACreate, nullptr, {"object_stg22_light_a", "texlist_stg22_flicker0"}},
        {"LIGHT_BCDE",
         D1,
         stg22::LightBcdeCreate,
         nullptr,
         {"meshobject_stg22_light_bcde0"}},
        // Stage 22's cage, rail, laser, tube parts (exit, entrance, ring), decoration (looked up
        // when made) and holdable picture.
        {"ORI", D1, stg22::CageCreate, nullptr, {"texlist_stg22_ori", "mesh_stg22_ori"}},
        {"GLIND",
         D1,
         stg22::RailCreate,
         nullptr,
         {"texlist_stg22_glind", "meshobject_stg22_glind"}},
        {"LAZER",
         TASK_DATA1 | TASK_WORK56,
         stg22::LaserCreate,
         nullptr,
         {"texlist_stg22_lazer", "mesh_stg22_lazer_beam", "mesh_stg22_lazer_emitter0",
          "mesh_stg22_lazer_emitter1"}},
        {"TUBE exit",
         TASK_DATA1 | TASK_WORK56,
         TubeExitInit,
         nullptr,
         {"meshobject_stg22_tube_exit", "texlist_stg22_tube"}},
        {"TUBE entrance",
         D1,
         TubeEntranceInit,
         nullptr,
         {"mesh_stg22_tube_entry_body", "mesh_stg22_tube_entry_glow0", "mesh_stg22_tube_entry_glow1",
          "mesh_stg22_tube_entry_piece", "mesh_stg22_tube_entry_scroll"}},
        {"TUBE ring",
         D1,
         [](Task* t) {
             t->exec = TubeRingExec;
             t->disp = TubeRingDraw;
         },
         nullptr,
         {"mesh_stg22_tube_ring"}},
        {"KAZ3", D1, stg22::Kaz3Create, nullptr, {}},
        {"GSW",
         D1,
         GravitySwitchCreate,
         nullptr,
         {"meshobject_stg22_gsw", "texlist_stg22_gsw"}},
        // Stage 24's power core (band, housing, pistons and sides; turned so that its machinery,
        // 180 to 240 along its x, lies ahead of the viewer) and a decoration.
        {"DORYOKURO",
         TASK_DATA1 | TASK_WORK56,
         PowerCoreCreate,
         [](Task* t) { t->data1->ang[1] = 0x4000; },
         {"texlist_stg24_drr_a", "mesh_stg24_drr_band", "texlist_stg24_drr_b", "mesh_stg24_drr_housing",
          "mesh_stg24_drr_piston_a", "mesh_stg24_drr_piston_b", "mesh_stg24_drr_side_c",
          "mesh_stg24_drr_side_d"}},
        {"KAZOBJ", D1, KazObjCreate24, nullptr, {}},
        {"MUJINGUN", D1, MujinGunCreate, nullptr, {"texlist_mujingun", "object_mujingun"}},
        {"SASA",
         D1,
         stg18::SasaCreate,
         [](Task* t) { t->userWord = 1; },
         {"texlist_stg18_sasa0", "object_stg18_sasa0"}},
        {"PLANT2", D1, stg18::Plant2Create, nullptr, {"object_stg18_plant2"}},
        {"DRMCN", D1, DrumCreate, nullptr, {"object_stg05_drum"}},
        {"PPSHED", D1, ShedCreate, nullptr, {"object_stg05_shed"}},
        {"FIRJIZ",
         D1,
         FireJizooCreate,
         nullptr,
         {"object_stg05_firejizoo_body", "object_stg05_firejizoo_head", "object_stg05_firejizoo_jaw"}},
        {"PUMWALL", D1, PumWallCreate, nullptr, {}}, // looked up when made
        {"PUMSASI", D1, PumSasiCreate, nullptr, {}},
        {"GSTRAIN",
         D1,
         TrainCreate,
         nullptr,
         {"object_stg05_gstrain_trail", "object_stg05_gstrain_front", "object_stg05_gstrain_spin",
          "object_stg05_gstrain_bob"}},
        {"TIM", D1, PropTimberCreate, nullptr, {"mesh_stg05_tim"}},
        {"MIFRAME", D1, MineFrameCreate, nullptr, {}}, // looked up when made
        {"MIINFO", D1, MineBoardCreate, nullptr, {"object_stg07_mine_face", "mesh_stg07_mine_board"}},
        {"MITOOL", D1, MineWheelCreate, nullptr, {"mesh_stg07_mine_wheelbase", "mesh_stg07_mine_wheel"}},
        {"MIMOCL",
         D1,
         MineFanCreate,
         nullptr,
         {"object_stg07_mine_fan_housing", "object_stg07_mine_fan_blades"}},
        {"MIKILN", D1, KilnCreate, nullptr, {"object_stg07_kiln", "object_stg07_kiln_door"}},
        {"MITRUCKP", D1, MineTruckPCreate, nullptr, {}}, // looked up when made
        {"SIGN", D1, MineSignCreate, nullptr, {}},
        {"NOCOLSKULL", D1, NoColSkullCreate, nullptr, {"object_skull"}},
        {"CMDOOR", D1, DoorPropCreate, nullptr, {"mesh_stg07_cmdoor"}},
        {"PIC", D1, Stg07PicCreate, nullptr, {"mesh_stg07_pic"}},
        {"MIZUKUSA", D1, WaterWeedCreate, nullptr, {"object_stg07_mizukusa"}},
        {"BOX16", D1, BoxCreate, nullptr, {"object_stg16_box"}},
        {"BOX16 broken",
         D1,
         BoxCreate,
         [](Task* t) { t->data1->action = WCBOX_BROKEN; },
         {"object_stg16_box_broken"}},
        {"BOARD2", D1, Board2Create, [](Task* t) { t->data1->scale.z = 1.0f; }, {"object_stg16_board2_1"}},
        {"POLE", D1, PoleCreate, nullptr, {"object_stg16_pole"}},
        {"FAN16", D1, Stg16FanCreate, nullptr, {"object_stg16_fan0", "object_stg16_fan_blades0"}},
        {"BOARD16", D1, Stg16BoardCreate, [](Task* t) { t->data1->scale.z = 2.0f; }, {"object_stg16_board2"}},
        {"FLAGLOW", D1, FlagLowCreate, [](Task* t) { t->data1->ang[2] = 1; }, {"object_stg16_flaglow1"}},
        {"ASHIBA",
         TASK_DATA1 | TASK_WORK56 | TASK_WORK16,
         Stg21AshibaCreate,
         nullptr,
         {"texlist_stg21_ashiba0", "mesh_stg21_ashiba0", "texlist_stg21_ashiba_post",
          "object_stg21_ashiba_post"}},
        {"KAITEN21",
         TASK_DATA1 | TASK_WORK56,
         Stg21KaitenCreate,
         nullptr,
         {"texlist_stg21_kaiten", "mesh_stg21_kaiten", "object_stg21_kaiten_glow"}},
        {"TSUBO21", D1, Stg21TsuboCreate, nullptr, {"object_stg21_tsubo"}},
        {"HAKO", D1, HakoCreate, nullptr, {"object_stg21_hako"}},
        {"HAKO broken",
         D1,
         HakoCreate,
         [](Task* t) { t->data1->action = HAKO_BROKEN; },
         {"object_stg21_hako_broken"}},
        {"GRAVE21", D1, GraveCreate, nullptr, {"object_stg21_grave"}},
        {"HATA21", D1, Stg21HataCreate, nullptr, {"object_stg21_hata_cloth", "object_stg21_hata_pole"}},
        {"HATA2", D1, Stg21Hata2Create, nullptr, {"object_stg21_hata2_stand0"}}, // the cloth is HATA21's
        {"HATADAI", D1, HatadaiCreate, nullptr, {"object_stg21_hatadai"}},
        {"PILLAR2", D1, Pillar2Create, nullptr, {"object_stg21_pillar2"}},
        {"PILLAR3", D1, Pillar3Create, nullptr, {"object_stg21_pillar3"}},
        {"PILLAR4", D1, Pillar4Create, nullptr, {"object_stg21_pillar4"}},
        {"KAZANI3", D1, DragonflySwarmCreate, nullptr, {"meshobject_stg03_dragonfly"}},
        {"YAJI", D1, YajiCreate, nullptr, {"mesh_stg03_yaji"}},
        {"TAKI", D1, FgTakiCreate, nullptr, {"mesh_stg04_taki_water", "mesh_stg04_taki_base"}},
        {"SLGATE", D1, FgSlGateCreate, nullptr, {"mesh_stg04_slgate"}},
        {"YAJI2", D1, Yaji2Create, [](Task* t) { t->data1->scale.x = 1.0f; }, {"mesh_stg03_yaji2"}},
        {"SAKU", D1, SakuCreate, nullptr, {"mesh_stg03_saku"}},
        {"JO", D1, JoCreate, nullptr, {"mesh_stg03_jo0"}},
        {"JO_FAR", D1, JoFarCreate, [](Task* t) { t->data1->byte3 = 2; }, {"mesh_stg03_jo2"}},
        {"TOBOKU", D1, TobokuCreate, nullptr, {"mesh_stg03_toboku"}},
        {"JP", D1, JpCreate, nullptr, {}}, // looked up when made
        {"TESTWOOD", D1, TestWoodCreate, nullptr, {"object_stg03_testwood"}},
        {"TEST", D1, TestTreeCreate, nullptr, {"object_stg03_testtree"}},
        {"SHOUKOU", D1, ShoukouLiftCreate, nullptr, {"mesh_stg03_shoukou0"}},
        {"BOXSHOUKOU", D1, ShoukouLiftBoxCreate, nullptr, {"mesh_stg03_shoukou2"}},
        {"JO4", D1, FgJo2Create, [](Task* t) { t->data1->byte3 = 1; }, {"mesh_stg04_jo1"}},
        {"TOBOKU4", D1, FgTobokuCreate, nullptr, {"mesh_stg04_toboku"}},
        {"JP4", D1, FgJpCreate, nullptr, {}}, // looked up when made
        {"SHOUKOUK4", D1, FgShoukouLiftKCreate, nullptr, {"mesh_stg04_shoukou1"}},
        {"DFLY", D1, DragonflyCreate, nullptr, {}}, // the same tree, named by the swarm's case
        {"KAZANI6", D1, SwarmCreate, nullptr, {"mesh_stg06_kazani"}},
        {"PROPELLER",
         D1,
         PropellerCreate,
         nullptr,
         {"mesh_stg06_propeller_body", "mesh_stg06_propeller_rotor", "mesh_stg06_propeller_mark0",
          "mesh_stg06_propeller_mark1"}},
        {"DRMCN6", D1, Stage6DrumCreate, nullptr, {"mesh_stg06_drum"}},
        {"RAILOBJA", D1, RailObjACreate, nullptr, {}}, // looked up when made
        {"MOTOOL", D1, MoToolCreate, nullptr, {}},
        {"RAILOBJBL", D1, RailObjBLCreate, nullptr, {}},
        {"MOVENT", D1, MoVentCreate, nullptr, {}},
        {"RAILOBJCR", D1, RailLampRCreate, nullptr, {}},
        {"RCROSS", D1, RailCrossCreate, nullptr, {}}, // looked up when made
        {"FIRJIZ6",
         D1,
         StatueCreate,
         nullptr,
         {"mesh_stg06_firjiz_body", "mesh_stg06_firjiz_head", "mesh_stg06_firjiz_jaw"}},
        {"MITRUCK", D1, MineCartCreate, nullptr, {"mesh_stg07_mitruck"}},
        {"DRMCN7", D1, Stg07DrumCreate, nullptr, {"mesh_stg07_drum"}},
        {"UKIASIBA", D1, FloatDeckCreate, nullptr, {"mesh_stg07_ukiasiba"}},
        {"WOODEAD", D1, PropDeadTreeCreate, nullptr, {"mesh_stg05_woodead"}},
        {"PPK_BG", D1, PropPumpkinBigCreate, nullptr, {"mesh_stg05_ppk_bg"}},
        {"PICPUM1", D1, PickPumpkinCreate, nullptr, {"object_stg05_picpum"}},
        {"GRAVE",
         D1,
         GraveStoneCreate,
         [](Task* t) { t->data1->ang[0] = 1; },
         {"mesh_stg05_grave_stone1", "mesh_stg05_grave_top1"}},
        // Stage 28's still scenery: the wall and its blinking glow, the scaled block, a statue, the
        // rail, the eye and its glow, the board and its glow, the web.
        {"WALL", D1, Stage28WallCreate, nullptr, {"object_stg28_wall0", "object_stg28_wall_glow0"}},
        {"BLOCK28", D1, stg28::BlockCreate, nullptr, {"object_stg28_block"}},
        {"SNAKESTATUE", D1, SnakeStatueCreate, nullptr, {"object_stg28_snakestatue0"}},
        {"SNEAKRAIL", D1, SnakeRailCreate, nullptr, {"object_stg28_sneakrail"}},
        {"EYE28", D1, EyeCreate, nullptr, {"object_stg28_eye", "object_stg28_eye_glow"}},
        {"BOARD", D1, stg28::BoardCreate, nullptr, {"object_stg28_board0", "object_stg28_board_glow0"}},
        {"SPIDERWEB", D1, SpiderWebCreate, nullptr, {"object_stg28_spiderweb"}},
        // The pyramid; the neon's base, turning sign and tube.
        {"PYRAMID", TASK_DATA1 | TASK_WORK64, PyramidCreate, nullptr, {"object_stg28_pyramid"}},
        {"NEON",
         D1,
         NeonCreate,
         nullptr,
         {"object_stg28_neon_base", "object_stg28_neon_sign", "object_stg28_neon_tube"}},
        // The hanging ring's ends, wheel halves and axle; the mill and its sails; a resting
        // chimney's first body; the bar's posts and spinning bar.
        {"HANGRING",
         D1,
         HangRingCreate,
         nullptr,
         {"object_stg28_hangring_end", "object_stg28_hangring_wheel", "object_stg28_hangring_axle"}},
        {"WINDMILL", D1, WindmillCreate, nullptr, {"object_stg28_windmill", "object_stg28_windmill_sail"}},
        {"CHIMNEY", D1, stg28::ChimneyCreate, nullptr, {"object_stg28_chimney0"}},
        {"IRONBAR28",
         D1,
         IronBarCreate,
         [](Task* t) { t->data1->ang[0] = 100; },
         {"object_stg28_ironbar_posts", "object_stg28_ironbar_bar"}},
        // The key puzzle: the key, its second model and its pedestal; the keyhole's base, part, glows
        // and lights; the key door's frame and door. A fire pot's body and its flames.
        {"KEY",
         TASK_DATA1 | TASK_WORK64,
         KeyCreate,
         nullptr,
         {"object_stg28_key0", "object_stg28_key_second0", "object_stg28_key_pedestal0"}},
        {"KEYHOLE",
         TASK_DATA1 | TASK_WORK56,
         KeyholeCreate,
         nullptr,
         {"object_stg28_keyhole0", "object_stg28_keyhole_glow0", "object_stg28_keyhole_part0",
          "object_stg28_keyhole_light0"}},
        {"KEYDOOR",
         TASK_DATA1 | TASK_WORK56 | TASK_WORK64,
         KeyDoorCreate,
         nullptr,
         {"object_stg28_keydoor_frame0", "object_stg28_keydoor0"}},
        {"FIREPOT28", D1, FirePotCreate, nullptr, {"object_stg28_fire_flame", "texlist_stg28_fire4"}},
        // The sand glass's stand, sand, streams and bulb.
        {"SANDGLASS28",
         TASK_DATA1 | TASK_WORK56 | TASK_WORK64,
         SandglassPcCreate,
         nullptr,
         {"object_stg28_sandglass_stand", "shape_stg28_sandglass_sand", "object_stg28_sandglass_stream",
          "object_stg28_sandglass_bulb"}},
        // A wall hole's frame and door.
        {"SANDDOOR",
         TASK_DATA1 | TASK_WORK56 | TASK_WORK64,
         SandDoorCreate,
         nullptr,
         {"object_stg28_sanddoor_frame00", "object_stg28_sanddoor00"}},
    };
    return cases;
}

class StageObjectDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        GameModeInit();
        ownLists.emplace();
        arenaLists.emplace(std::vector<KZS_TEXTURE_LIST*>{VqRoadObjTextureLists[0]});
    }
    void TearDown() override {
        arenaLists.reset();
        ownLists.reset();
        TaskReleaseAll();
        DataLibraryUnload();
        GameShutdown();
        gpu.reset();
    }
    // Makes the case's task in front of the viewer, never culled, and arranges it.
    Task* Make(const DisplayCase& c) {
        Task* t = TaskSpawn(c.flags, 2, c.create, c.what);
        if (!t) return nullptr;
        status = {};
        status.flags = SET_STATUS_NOCULL;
        t->setStatus = &status;
        t->data1->pos = {0.0f, -20.0f, -120.0f};
        c.create(t);
        if (c.arrange) c.arrange(t);
        return t;
    }
    // Runs every display slot the task installed at the identity view, then the late draws.
    void Display(Task* t) {
        kzInitMatrixStack();
        for (TaskRoutine r : {t->disp, t->disp2, t->disp3})
            if (r) r(t);
        LateDrawFlush();
    }

    std::unique_ptr<GpuFixture> gpu;
    ResourceFolder res;
    SetStatus status{};
    std::optional<StageListsLoaded> ownLists; // the stages' own lists, as after their archives' load
    std::optional<TextureListsLoaded>
        arenaLists; // the street arena's road objects' list, as its table binds it
};

// Without the data module every display runs, draws nothing, and names each missing model,
// motion or texture list once however often it runs.
TEST_F(StageObjectDraw, WithoutTheDataModuleNothingIsDrawnAndEachNameIsLoggedOnce) {
    for (const DisplayCase& c : Cases()) {
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        ASSERT_NE(t->disp, nullptr) << c.what;
        plat::DebugCaptureStart();
        const size_t before = gpu->gpu.draws.size();
        for (int i = 0; i < 3; i++)
            Display(t);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c.what;
        for (const char* name : c.names)
            EXPECT_EQ(Occurrences(log, std::string("\"") + name + "\""), 1u) << c.what << " " << name;
        TaskRelease(t);
    }
}

// With the data module's shapes, every display of the table draws.
class StageObjectShapes : public StageObjectDraw {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        StageFixtureWrite(res, stage);
        GameModeInit();
        ownLists.emplace();
        arenaLists.emplace(std::vector<KZS_TEXTURE_LIST*>{VqRoadObjTextureLists[0]});
        ASSERT_EQ(LoadDataLibrary(), 1);
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        dataLists.emplace(); // the module's lists bind as under a stage's texture table
    }
    void TearDown() override {
        dataLists.reset();
        StageFixtureReset();
        StageObjectDraw::TearDown();
        VertexBatchBufferFree();
    }
    // The vertex bytes of every draw since first, one after another.
    std::vector<uint8_t> VerticesSince(size_t first) const {
        std::vector<uint8_t> out;
        for (size_t i = first; i < gpu->gpu.draws.size(); i++)
            out.insert(out.end(), gpu->gpu.draws[i].vertices.begin(), gpu->gpu.draws[i].vertices.end());
        return out;
    }
    StageFixture stage;
    std::optional<DataListsBound> dataLists;
};

TEST_F(StageObjectShapes, EveryDisplayDrawsItsShapes) {
    for (const DisplayCase& c : Cases()) {
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        const size_t before = gpu->gpu.draws.size();
        Display(t);
        EXPECT_GT(gpu->gpu.draws.size(), before) << c.what;
        TaskRelease(t);
    }
}

// Without their texture lists of the data module these displays draw nothing, whatever list an
// earlier display left current (they drew their models with no list at all, untextured).
TEST_F(StageObjectShapes, WithoutTheirTextureListsTheseDisplaysDrawNothing) {
    DataLibraryUnload();
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleWithoutPrefixed({"texlist_"}));
    ASSERT_EQ(LoadDataLibrary(), 1);
    const std::set<std::string> unlisted = {"HAMMER13", "FUN",     "MUJINGUN", "SASA",        "PLANT2",
                                            "WALL",     "BLOCK28", "EYE28",    "KEYHOLE",     "FIREPOT28",
                                            "SANDGLASS28", "SANDDOOR", "CAPSULE"};
    std::vector<DisplayCase> cases;
    for (const DisplayCase& c : Cases())
        if (unlisted.count(c.what)) cases.push_back(c);
    ASSERT_EQ(cases.size(), unlisted.size());
    // Stage 27's camera, stage 32's objects of its shared list, its light and its shutters.
    constexpr u8 D56 = TASK_DATA1 | TASK_WORK56;
    cases.push_back({"CAMH27", D1, stg27::CamHCreate, nullptr, {}});
    cases.push_back({"POLE32", D1, stg32::PoleCreate, nullptr, {}});
    cases.push_back({"FENCE32", D1, stg32::FenceCreate, nullptr, {}});
    cases.push_back({"DMARK32", D56, stg32::DmarkCreate, nullptr, {}});
    cases.push_back({"BLINE32", D1, stg32::BlineCreate, nullptr, {}});
    cases.push_back({"BORING32", D1, stg32::BoringCreate, nullptr, {}});
    cases.push_back({"STAGE32", D56, stg32::StagePlatCreate, nullptr, {}});
    cases.push_back({"AIRCONT32", D56, stg32::AirContCreate, nullptr, {}});
    cases.push_back({"HAZBOMB32", D1, stg32::HazBombCreate, nullptr, {}});
    cases.push_back({"LIGHTEFF32", D1, stg32::LightEffCreate, nullptr, {}});
    cases.push_back({"BIGSHUTTER32", D1, stg32::BigShutterCreate, nullptr, {}});
    cases.push_back({"METEOSHUT32", D56, stg32::MeteoShutCreate, nullptr, {}});
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const DisplayCase& c : cases) {
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        const size_t before = gpu->gpu.draws.size();
        kzSetTextureList(&other);
        Display(t);
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
        TaskRelease(t);
    }
}

// Without the stage's archives that fill their own texture lists, the objects of stages 3 to 7
// and 17 draw nothing and leave the current list alone, the data module's models there all the
// same (they drew their models untextured).
TEST_F(StageObjectShapes, WithoutTheirStagesArchivesTheseDisplaysDrawNothing) {
    ownLists.reset();
    const std::set<std::string> own = {
        "DRMCN",   "PPSHED",   "FIRJIZ",   "PUMWALL",   "PUMSASI",  "GSTRAIN", "TIM",        "MIFRAME",
        "MIINFO",  "MITOOL",   "MIMOCL",   "MIKILN",    "MITRUCKP", "SIGN",    "NOCOLSKULL", "CMDOOR",
        "PIC",     "MIZUKUSA", "KAZANI3",  "YAJI",      "TAKI",     "SLGATE",  "YAJI2",      "SAKU",
        "JO",      "JO_FAR",   "TOBOKU",   "JP",        "TESTWOOD", "TEST",    "SHOUKOU",    "BOXSHOUKOU",
        "JO4",     "TOBOKU4",  "JP4",      "SHOUKOUK4", "DFLY",     "KAZANI6", "DRMCN6",     "FIRJIZ6",
        "MITRUCK", "DRMCN7",   "UKIASIBA", "WOODEAD",   "PPK_BG",   "PICPUM1", "GRAVE"};
    // Stage 17's road objects and signboard.
    const std::set<std::string> own17 = {"ROBJ S", "ROBJ L",  "ROBJ BR",   "ROBJ stub",
                                         "ROBJ P", "POLEOBJ", "POLE LAMP", "SB_S"};
    size_t seen = 0;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const DisplayCase& c : Cases()) {
        if (!own.count(c.what) && !own17.count(c.what)) continue;
        seen++;
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        const size_t before = gpu->gpu.draws.size();
        kzSetTextureList(&other);
        Display(t);
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
        TaskRelease(t);
    }
    EXPECT_EQ(seen, own.size() + own17.size());
}

// Without the textures of their data module lists (no archive the lists bind to loaded), these
// displays draw nothing and leave the current list alone, the lists and models there all the same
// (they drew with the lists empty, untextured).
TEST_F(StageObjectShapes, WithoutTheirListsTexturesTheseModuleDisplaysDrawNothing) {
    dataLists.reset();
    const std::set<std::string> empty = {"KAITEN23", "UGOKIDAI23", "FENCE", "KAZOBJ", "HATA21"};
    size_t seen = 0;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const DisplayCase& c : Cases()) {
        if (!empty.count(c.what)) continue;
        seen++;
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        const size_t before = gpu->gpu.draws.size();
        kzSetTextureList(&other);
        Display(t);
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
        TaskRelease(t);
    }
    EXPECT_EQ(seen, empty.size());
}

// Without the archives that fill their lists of the data module (the lists there, none bound),
// stage 6's rail pieces and lamps draw nothing and leave the current list alone (they drew their
// models untextured); stage 58's laser barrier without the archive of its own list neither.
TEST_F(StageObjectShapes, WithoutTheArchivesOfTheirListsTheseObjectsDrawNothing) {
    dataLists.reset();
    ownLists.reset();
    std::vector<DisplayCase> cases;
    for (const char* what : {"RAILOBJA", "MOTOOL", "RAILOBJBL", "MOVENT", "RAILOBJCR"})
        for (const DisplayCase& k : Cases())
            if (std::string(k.what) == what) cases.push_back(k);
    ASSERT_EQ(cases.size(), 5u);
    cases.push_back({"LAZER58", D1, Stage58LazerCreate, nullptr, {}});
    const s32 lasers = Stage58LazerCount; // a barrier made takes its beam's phase from the count
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const DisplayCase& c : cases) {
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        const size_t before = gpu->gpu.draws.size();
        kzSetTextureList(&other);
        Display(t);
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c.what;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
        TaskRelease(t);
    }
    Stage58LazerCount = lasers;
}

// The drum and the moving stand draw at their own place and leave the matrix as they found it
// (the stand's scale across stayed on the matrix for the next display, and both drew at the
// caller's matrix instead of their own place).
// The objects of the shared simple and holdable set-ups take their model by name when made and
// draw it; without it they are set up without a display.
TEST_F(StageObjectShapes, SimpleAndHoldableObjectsDrawTheirNamedModels) {
    const DisplayCase cases[] = {
        {"SB_L", D1, Stg17SignLCreate, nullptr, {}},
        {"PANEL17", D1, Stg17PanelCreate, nullptr, {}},
        {"PIC22", TASK_DATA1 | TASK_WORK64, stg22::PicCreate, nullptr, {}},
        {"FORKED", D1, Stg14ForkedCreate, nullptr, {}},
        {"PANEL14", D1, Stg14PanelCreate, nullptr, {}},
    };
    for (const DisplayCase& c : cases) {
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        ASSERT_NE(t->disp, nullptr) << c.what;
        const size_t before = gpu->gpu.draws.size();
        Display(t);
        EXPECT_GT(gpu->gpu.draws.size(), before) << c.what;
        TaskRelease(t);
    }
}

// A broken stage 17 bin (record 9, a D break) throws its pieces: mesh models from the module's
// pieces tree, which the crash pieces' display draws as mesh models.
TEST_F(StageObjectShapes, Stage17BinBreaksIntoTheModulesMeshPieces) {
    LandBuffersAlloc();
    const DisplayCase bin = {"ROBJ bin",
                             D1,
                             [](Task* t) {
                                 t->data1->scale.x = 9.0f;
                                 Stg17RoadObjCreate(t);
                             },
                             nullptr,
                             {}};
    // Without the stage's archive (its list holding no texture) the pieces fly unseen.
    for (const bool archive : {true, false}) {
        if (!archive) ownLists.reset();
        Task* t = Make(bin);
        ASSERT_NE(t, nullptr);
        t->data1->index = ROBJ_HIT;
        DecoObjExecNoCull(t);
        ASSERT_NE(CrashManager, nullptr);
        ASSERT_NE(CrashManager->disp, nullptr);
        CrashManager->exec(CrashManager); // the pieces counted
        ASSERT_GT(CrashPieceCount(), 0) << archive;
        kzInitMatrixStack();
        const size_t before = gpu->gpu.draws.size();
        CrashManager->disp(CrashManager);
        LateDrawFlush();
        if (archive)
            EXPECT_GT(gpu->gpu.draws.size(), before);
        else
            EXPECT_EQ(gpu->gpu.draws.size(), before);
        TaskReleaseAll();
    }
    LandBuffersFree();
}

// The small signboard's face: its model's first material takes texture 5 + (rotation x low byte
// mod 3), its other bits kept.
TEST_F(StageObjectShapes, Stage17SignFaceFollowsRotationXModThree) {
    kzInitMatrixStack();
    auto* tree = static_cast<KZS_OBJECT*>(GetDataExport("object_stg17_sign_s"));
    ASSERT_NE(tree, nullptr);
    auto* model = static_cast<KZS_CHUNK_MODEL*>(tree->model);
    ASSERT_NE(model, nullptr);
    u16 list[] = {0x0001, 0x0008, 0xC000, 0x0009, 0x0003, 0x00FF};
    const MadeBlock lent(list, sizeof list); // lent to a model of the data module
    void* kept = model->polygonChunks;
    model->polygonChunks = list;
    TaskData1 d{};
    Task t{};
    t.data1 = &d;
    const s32 faces[4][2] = {{0, 5}, {1, 6}, {2, 7}, {3, 5}};
    for (const auto& f : faces) {
        d.ang[0] = (KZS_ANGLE)(f[0] | 0x100); // only the low byte counts
        Stg17SignDisplay(&t);
        EXPECT_EQ(list[2] & 0x3FFF, f[1]) << f[0];
        EXPECT_EQ(list[2] & 0xC000, 0xC000); // its other bits kept
    }
    model->polygonChunks = kept;
    LateDrawFlush();
}

TEST_F(StageObjectShapes, Stage23DrumAndStandLeaveTheMatrixAsTheyFoundIt) {
    for (const char* what : {"KAITEN23", "UGOKIDAI23"}) {
        const DisplayCase* c = nullptr;
        for (const DisplayCase& k : Cases())
            if (std::string(k.what) == what) c = &k;
        ASSERT_NE(c, nullptr) << what;
        Task* t = Make(*c);
        ASSERT_NE(t, nullptr) << what;
        t->data1->scale.x = 1.0f;
        const size_t before = gpu->gpu.draws.size();
        Display(t);
        EXPECT_GT(gpu->gpu.draws.size(), before) << what;
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base) << what;
        for (int i = 0; i < 12; i++)
            EXPECT_FLOAT_EQ(kzMatrixStack.current->m[i], kzUnitMatrix.m[i]) << what << " " << i;
        TaskRelease(t);
    }
}

// The highway's sign and airship draw their glowing parts with the fog off and give the fog back
// as they found it: on a stage drawn without fog, what they queue after those parts stays unfogged.
TEST_F(StageObjectShapes, Stage14GlowingPartsGiveTheFogBackAsTheyFoundIt) {
    for (const char* what : {"PALISK", "AIRSHIP"}) {
        const DisplayCase* c = nullptr;
        for (const DisplayCase& k : Cases())
            if (std::string(k.what) == what) c = &k;
        ASSERT_NE(c, nullptr) << what;
        Task* t = Make(*c);
        ASSERT_NE(t, nullptr) << what;
        for (u8 fog : {0, 1}) {
            KzFogEnable = fog;
            kzUpdateFog();
            const size_t before = gpu->gpu.draws.size();
            kzInitMatrixStack();
            t->disp(t); // its parts are queued with the fog state of their queueing
            EXPECT_EQ(KzFogEnable, fog) << what;
            LateDrawFlush();
            EXPECT_GT(gpu->gpu.draws.size(), before) << what;
        }
        TaskRelease(t);
    }
    KzFogEnable = 0;
    kzUpdateFog();
}

// Glowing parts drawn with the fog off give the fog back as they found it: on a stage or pass
// drawn without fog, a late draw queued after them is drawn unfogged; with fog, fogged.
u8 g_lateFog = 0xFF;
void LateFogProbe(Task*) {
    g_lateFog = KzFogEnable;
}

TEST_F(StageObjectShapes, GlowingPartsGiveTheFogBackAsTheyFoundIt) {
    std::vector<DisplayCase> cases;
    // The glows of stage 28, the swinging bars' streak and guide and the rolling container.
    for (const char* what : {"EYE28", "FIREPOT28", "IRONBAR", "IRONBAR13", "EECONT"})
        for (const DisplayCase& k : Cases())
            if (std::string(k.what) == what) cases.push_back(k);
    ASSERT_EQ(cases.size(), 5u);
    // The torch's flame, stage 32's flickering light, and the glowing parts of stages 14, 22, 27,
    // 28 and 58.
    cases.push_back({"TAIMATU", D1, FgTaimatuCreate, nullptr, {}});
    cases.push_back({"LIGHTEFF32", D1, stg32::LightEffCreate, nullptr, {}});
    cases.push_back({"LAZER22", TASK_DATA1 | TASK_WORK56, stg22::LaserCreate, nullptr, {}});
    cases.push_back({"ROADBLOCK", D1, RoadBlockCreate, nullptr, {}});
    cases.push_back({"SPARKOBJ", D1, SparkObjCreate, nullptr, {}});
    cases.push_back({"REDLASER A", D1, RedLaserACreate, nullptr, {}});
    cases.push_back({"CAMH27", D1, stg27::CamHCreate, nullptr, {}});
    cases.push_back({"STEP27", TASK_DATA1 | TASK_WORK56, stg27::StepCreate, nullptr, {}});
    cases.push_back({"LASTSTEP27", TASK_DATA1 | TASK_WORK56, stg27::LastStepCreate, nullptr, {}});
    cases.push_back({"LAZER58", D1, Stage58LazerCreate, nullptr, {}});
    cases.push_back({"IRONBAR28 swinging", D1, IronBarCreate, [](Task* t) {
                         t->data1->ang[0] = 100;
                         Swinging(t);
                     }, {}});
    cases.push_back({"CHIMNEY puffing", D1, stg28::ChimneyCreate,
                     [](Task* t) { t->data1->action = CHIMNEY_PUFFING; }, {}});
    cases.push_back({"LAZER34", TASK_DATA1 | TASK_WORK56, stg34::LazerCreate, nullptr, {}});
    // The mine lamp's flame.
    cases.push_back({"MILUMP", D1, MineLampCreate, nullptr, {}});
    // The street lights' halos of the highway and the city (one routine's record).
    cases.push_back({"GLIGHT14", D1, GlowLightCreate, nullptr, {}});
    cases.push_back({"GLIGHT17", D1, Stg17GLightCreate, nullptr, {}});
    cases.push_back({"GLIGHT2 17", D1, Stg17GLight2Create, nullptr, {}});
    cases.push_back({"SHUTTER22", D1, Stg22ShutterCreate, nullptr, {}});
    // The cave's fires and chimney smoke, the mountain's propeller marks, the palace's arrow glow
    // and fire pot flame.
    cases.push_back({"FIRE2", D1, Fire2Create, nullptr, {}});
    cases.push_back({"CHIMNEY21 puffing", D1, ChimneyCreate, [](Task* t) { t->data1->action = 1; }, {}});
    cases.push_back({"PROPELLER", D1, PropellerCreate, nullptr, {}});
    cases.push_back({"ARROW26", D1, stg26::ArrowCreate, nullptr, {}});
    cases.push_back({"FIREPOT26", D1, stg26::FirepotCreate, nullptr, {}});
    // The engine stage's shutter and the dark base's (its glowing lamps added), each seen near
    // with its lamps and far and closed with its two lamps.
    for (TaskRoutine create : {EeShutterCreate, stg27::ShutterCreate}) {
        cases.push_back({"SHUTTER24/27 near", D1, create, nullptr, {}});
        cases.push_back({"SHUTTER24/27 far", D1, create, [](Task* t) {
            t->data1->pos.z = -400.0f;
            t->data1->ang[1] = 0x8000;
        }, {}});
    }
    const bool listMade = LateDrawList.capacity == 0;
    if (listMade) LateListCreate(16);
    for (const DisplayCase& c : cases) {
        Task* t = Make(c);
        ASSERT_NE(t, nullptr) << c.what;
        for (u8 fog : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (fog ? " fogged" : " unfogged"));
            KzFogEnable = fog;
            kzUpdateFog();
            const size_t before = gpu->gpu.draws.size();
            kzInitMatrixStack();
            for (TaskRoutine r : {t->disp, t->disp2, t->disp3})
                if (r) r(t);
            EXPECT_EQ(KzFogEnable, fog);
            const KZS_VECTOR at = {0.0f, -20.0f, -120.0f};
            const s32 queued = LateDrawList.count;
            LateDrawAddTask(&at, t, LateFogProbe, 1.0f);
            ASSERT_EQ(LateDrawList.count, queued + 1);
            g_lateFog = 0xFF;
            LateDrawFlush();
            EXPECT_EQ(g_lateFog, fog);
            EXPECT_GT(gpu->gpu.draws.size(), before);
        }
        TaskRelease(t);
    }
    if (listMade) LateListRelease();
    KzFogEnable = 0;
    kzUpdateFog();
}

// The same for glowing parts their own makers place, and the missile's countdown digits: the fog
// after their draws is the fog found.
TEST_F(StageObjectShapes, MadeGlowingPartsGiveTheFogBackAsTheyFoundIt) {
    const SessionArchiveLoaded hud("CONSOLE"); // the countdown's digits, as the session loads them
    TaskData1 player{};
    PlayerData1Tbl[0] = &player;
    const KZS_VECTOR at = {0.0f, -20.0f, -120.0f};
    const struct {
        const char* what;
        std::function<Task*()> make;
        TaskRoutine display; // null: the task's own display slots
    } rows[] = {
        {"cloud", [&] { return MhCloudCreate(&at, nullptr); }, nullptr},
        {"pillar target",
         [&] {
             Task* pillar = TaskSpawn(D1, 2, NullRoutine, "HASHIRA");
             return pillar ? HashiraTargetCreate(&at, pillar, 0, 0) : nullptr;
         },
         nullptr},
        {"missile countdown",
         [&] {
             Task* t = TaskSpawn(D1, 2, MhMissileCreate, "MH MISSILE");
             if (!t) return t;
             status = {};
             status.flags = SET_STATUS_NOCULL;
             t->setStatus = &status;
             t->data1->pos = at;
             MhMissileCreate(t);
             t->data1->action = MH_MISSILE_COUNTDOWN;
             return t;
         },
         MhMissileTimerDraw},
        {"fire statue's flame",
         [&] {
             const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
             return JizooFireCreate(&at, &still, 2.0f);
         },
         nullptr},
    };
    for (const auto& r : rows) {
        Task* t = r.make();
        ASSERT_NE(t, nullptr) << r.what;
        for (u8 fog : {0, 1}) {
            SCOPED_TRACE(std::string(r.what) + (fog ? " fogged" : " unfogged"));
            KzFogEnable = fog;
            kzUpdateFog();
            const size_t before = gpu->gpu.draws.size();
            kzInitMatrixStack();
            if (r.display)
                r.display(t);
            else
                for (TaskRoutine d : {t->disp, t->disp2, t->disp3})
                    if (d) d(t);
            EXPECT_EQ(KzFogEnable, fog);
            LateDrawFlush();
            EXPECT_GT(gpu->gpu.draws.size(), before);
        }
        TaskRelease(t->parent ? t->parent : t);
    }
    PlayerData1Tbl[0] = nullptr;
    KzFogEnable = 0;
    kzUpdateFog();
}

// Holdable objects have their display only with their model: stage 3's fruit and stage 4's PIC
// draw the data module's models.
TEST_F(StageObjectShapes, HoldableFruitDrawsItsModel) {
    for (TaskRoutine create : {FruitCreate, FgPicCreate}) {
        Task* t = Make({"PIC", D1, create, nullptr, {}});
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->disp, nullptr);
        const size_t before = gpu->gpu.draws.size();
        Display(t);
        EXPECT_GT(gpu->gpu.draws.size(), before);
        TaskRelease(t);
    }
}

// Each of the cliff's six pieces draws its display tree with its own texture list and stands on the
// land node of its place, turned by the cliff's heading.
TEST_F(StageObjectShapes, CliffPiecesDrawTheirTreesAndStandAtTheirPlaces) {
    Task* cliff = Make({"GAKE", D1, GakeCreate, [](Task* t) { t->data1->ang[1] = 0x4000; }, {}});
    ASSERT_NE(cliff, nullptr);
    std::vector<Task*> pieces;
    for (Task* c = cliff->child; c && pieces.size() < 8; c = c->next) { // the child ring
        pieces.push_back(c);
        if (c->next == cliff->child) break;
    }
    for (Task* c : pieces)
        c->exec(c); // the piece's set-up
    ASSERT_EQ(pieces.size(), 6u);
    const GakeWork* w = GakeWorkOf(cliff);
    ASSERT_NE(w, nullptr);
    // The land nodes: piece 3's place (-75, 0, -320) turned a quarter about y lies at (-320, 0, 75)
    // from the cliff.
    const TaskData1* d = cliff->data1;
    const KZS_OBJECT& n3 = w->nodes[3];
    ASSERT_NE(n3.model, nullptr);
    EXPECT_NEAR(n3.pos[0], d->pos.x - 320.0f, 1e-3f);
    EXPECT_NEAR(n3.pos[1], d->pos.y, 1e-3f);
    EXPECT_NEAR(n3.pos[2], d->pos.z + 75.0f, 1e-3f);
    EXPECT_EQ(n3.ang[1], 0x4000);
    for (Task* p : pieces) {
        const size_t before = gpu->gpu.draws.size();
        Display(p);
        EXPECT_GT(gpu->gpu.draws.size(), before) << (int)p->data1->byte3;
    }
    TaskRelease(cliff);
}

// Stage 16's floating rock draws the data module's rock whole and its pieces once broken; a rock
// of the wind column draws its model by kind.
TEST_F(StageObjectShapes, Stage16RocksDrawTheirModels) {
    Task* rock = TaskSpawn(D1, 2, RockCreate, "ROCK");
    ASSERT_NE(rock, nullptr);
    status = {};
    status.flags = SET_STATUS_NOCULL;
    rock->setStatus = &status;
    rock->data1->pos = {0.0f, -20.0f, -120.0f};
    rock->data1->ang[1] = 255; // no enemy record
    RockCreate(rock);
    ASSERT_EQ(rock->disp, static_cast<TaskRoutine>(RockDraw));
    size_t before = gpu->gpu.draws.size();
    Display(rock);
    EXPECT_EQ(gpu->gpu.draws.size(), before + 1); // the whole rock
    rock->data1->action = ROCK_BROKEN;
    before = gpu->gpu.draws.size();
    Display(rock);
    EXPECT_EQ(gpu->gpu.draws.size(), before + 8); // its eight pieces
    TaskRelease(rock);

    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, 0.0f, -20.0f, -120.0f);
    FlyingRock flying{};
    flying.kind = 3;
    flying.alpha = 1.0f;
    flying.size = {1.0f, 1.0f, 1.0f};
    flying.piece = 1;
    flying.matrixValid = 1;
    flying.matrix = &m;
    before = gpu->gpu.draws.size();
    kzInitMatrixStack();
    FlyingRockDraw(&flying);
    EXPECT_EQ(gpu->gpu.draws.size(), before + 1);
}

// A rustling plant is posed by its shape motion at its rustle frame, and the canyon's whirlwinds
// at the game frame modulo 79 (turning 384 a frame): the shapes' vertices change from one frame to
// the next and come back after whole cycles.
TEST_F(StageObjectShapes, ShapeMotionStepsFrameByFrame) {
    const DisplayCase* sasa = nullptr;
    for (const DisplayCase& c : Cases())
        if (std::string(c.what) == "SASA") sasa = &c;
    ASSERT_NE(sasa, nullptr);
    Task* plant = Make(*sasa);
    ASSERT_NE(plant, nullptr);
    auto plantAt = [&](u32 frame) {
        plant->userWord = frame;
        const size_t before = gpu->gpu.draws.size();
        Display(plant);
        return VerticesSince(before);
    };
    const std::vector<uint8_t> p3 = plantAt(3), p4 = plantAt(4);
    ASSERT_FALSE(p3.empty());
    EXPECT_NE(p3, p4);
    EXPECT_EQ(plantAt(3), p3);

    Task* bg = TaskSpawn(D1, 1, NullRoutine, "BgExec");
    ASSERT_NE(bg, nullptr);
    auto whirlAt = [&](s32 n) {
        GameFrameCount = n;
        const size_t before = gpu->gpu.draws.size();
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -200.0f, -255.0f, -120.0f); // the lower whirlwind ahead
        Stg16BgWhirlwinds(bg);
        return VerticesSince(before);
    };
    const std::vector<uint8_t> w10 = whirlAt(10), w11 = whirlAt(11);
    ASSERT_FALSE(w10.empty());
    EXPECT_NE(w10, w11);
    // 79 x 512 frames: a whole number of motion cycles and of turns (384 a frame).
    EXPECT_EQ(whirlAt(10 + 79 * 512), w10);
    EXPECT_NE(whirlAt(10 + 65536), w10); // whole turns, but not whole motion cycles
    GameFrameCount = 0;
}

// Stage 7's water weed is posed by its node and shape motion at the frame its task keeps (the
// task's own word holds the frame's float bits): the drawn vertices follow the frame.
TEST_F(StageObjectShapes, WaterWeedFollowsItsShapeFrame) {
    Task* weed = Make({"MIZUKUSA", D1, WaterWeedCreate, nullptr, {}});
    ASSERT_NE(weed, nullptr);
    ASSERT_EQ(weed->disp, static_cast<TaskRoutine>(WaterWeedDisplay));
    auto weedAt = [&](f32 frame) {
        u32 bits;
        std::memcpy(&bits, &frame, 4);
        weed->work16 = reinterpret_cast<TaskWork16*>((uintptr_t)bits);
        const size_t before = gpu->gpu.draws.size();
        Display(weed);
        return VerticesSince(before);
    };
    const std::vector<uint8_t> w3 = weedAt(3.0f), w5 = weedAt(5.0f);
    ASSERT_FALSE(w3.empty());
    EXPECT_NE(w3, w5);
    EXPECT_EQ(weedAt(3.0f), w3);
    weed->work16 = nullptr;
    TaskRelease(weed);
}

// A stage 16 flag draws frame (phase + game frame) mod 24 of its set: the f-th node down the set
// tree's child links, a shorter chain repeating (here a chain of two: the set's own model, then
// a ring shape).
TEST_F(StageObjectShapes, Stage16FlagStepsDownItsSetsChain) {
    auto* set = static_cast<KZS_OBJECT*>(GetDataExport("object_stg16_flag0"));
    const auto* ring = static_cast<const KZS_OBJECT*>(GetDataExport("object_bl1_defend_ring")); // a ring shape
    ASSERT_NE(set, nullptr);
    ASSERT_NE(ring, nullptr);
    KZS_OBJECT second = *ring;
    second.child = second.sibling = nullptr;
    const MadeBlock lent(&second, sizeof second); // the set tree now leads to it
    KZS_OBJECT* const keptChild = set->child;
    set->child = &second;
    Task* flag = Make({"FLAG", D1, FlagCreate, nullptr, {}});
    ASSERT_NE(flag, nullptr);
    ASSERT_EQ(flag->disp2, static_cast<TaskRoutine>(FlagDraw));
    flag->userWord = 5; // the phase
    auto flagAt = [&](s32 frame) {
        GameFrameCount = frame;
        const size_t before = gpu->gpu.draws.size();
        Display(flag);
        return VerticesSince(before);
    };
    const std::vector<uint8_t> f0 = flagAt(19), f1 = flagAt(20); // frames 0 and 1 of the set
    ASSERT_FALSE(f0.empty());
    ASSERT_FALSE(f1.empty());
    EXPECT_NE(f0, f1);
    EXPECT_EQ(flagAt(21), f0); // frame 2: round the chain of two
    EXPECT_EQ(flagAt(19 + 24), f0);
    // Each frame binds its own texture list, whatever model its chain gives it; the low flag's
    // second set has lists of its own.
    Task* low = Make({"FLAGLOW", D1, FlagLowCreate, [](Task* t) { t->data1->ang[2] = 1; }, {}});
    ASSERT_NE(low, nullptr);
    low->userWord = 0;
    const struct {
        Task* task;
        s32 frame;
        const char* list;
    } lists[] = {{flag, 19, "texlist_stg16_flag0_00"},
                 {flag, 21, "texlist_stg16_flag0_02"},
                 {flag, 18 + 24, "texlist_stg16_flag0_23"},
                 {low, 7, "texlist_stg16_flaglow1_07"}};
    for (const auto& c : lists) {
        GameFrameCount = c.frame;
        Display(c.task);
        ASSERT_NE(GetDataExport(c.list), nullptr) << c.list;
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(c.list)) << c.list;
    }
    TaskRelease(low);
    set->child = keptChild;
    GameFrameCount = 0;
    TaskRelease(flag);
}

// After the blast a capsule's fading shell halves are queued under the halves' own list (as in the
// fuse), whatever list the display before it left current.
TEST_F(StageObjectShapes, CapsuleHalvesAfterTheBlastTakeTheirOwnList) {
    Task* bomb = Make({"CAPSULE", D1, CapsuleBombCreate, nullptr, {}});
    ASSERT_NE(bomb, nullptr);
    auto* halves = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_stg24_capsule_halves"));
    auto* other = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_stg24_cont"));
    ASSERT_TRUE(halves && other);
    // The halves made translucent here, so that each queues the texture state it is drawn with.
    KZS_MESH_MODEL* const shell[2] = {static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg24_capsule_upper")),
                                      static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg24_capsule_lower"))};
    ASSERT_TRUE(shell[0] && shell[1]);
    auto swapSets = [&] {
        for (KZS_MESH_MODEL* m : shell) {
            std::swap(m->opaqueMeshes, m->translucentMeshes);
            std::swap(m->opaqueCount, m->translucentCount);
        }
    };
    swapSets();
    const bool listMade = LateDrawList.capacity == 0;
    if (listMade) LateListCreate(16);
    for (const s16 timer : {0, 29}) {
        bomb->data1->action = CAPSULE_EXPLODED;
        bomb->data1->timer = timer;
        kzInitMatrixStack();
        kzSetTextureList(other);
        const s32 before = LateDrawList.count;
        CapsuleBombDraw(bomb);
        ASSERT_GE(LateDrawList.count - before, 2) << timer;
        for (s32 i = before; i < before + 2; i++) {
            KZS_TEXTURE_LIST* queued;
            std::memcpy(&queued, (const u8*)LateDrawList.entries[i].textureState + offsetof(KzTexState, texList),
                        sizeof queued);
            EXPECT_EQ(queued, halves) << timer << " " << i;
        }
        LateDrawFlush();
    }
    // One that came back exploded (byte 3 as its set-up sets it from its SET status, set here by
    // hand) queues no fading halves: its blast was long before.
    bomb->data1->timer = 0;
    bomb->data1->byte3 = 1;
    kzInitMatrixStack();
    const s32 before = LateDrawList.count;
    CapsuleBombDraw(bomb);
    EXPECT_EQ(LateDrawList.count, before);
    LateDrawFlush();
    if (listMade) LateListRelease();
    swapSets();
    TaskRelease(bomb);
}

// Each end cap's glow is the cap's first child within the data module: a child link leading outside
// it (a damaged tree) is no glow, and the cap is queued alone (the node's model word, read from
// wherever the link led, was queued as the glow).
TEST_F(StageObjectShapes, ACapsuleCapsGlowIsTakenOnlyWithinTheDataModule) {
    Task* bomb = Make({"CAPSULE", D1, CapsuleBombCreate, nullptr, {}});
    ASSERT_NE(bomb, nullptr);
    KZS_OBJECT* caps[2] = {static_cast<KZS_OBJECT*>(GetDataExport("meshobject_stg24_capsule_cap_top")),
                           static_cast<KZS_OBJECT*>(GetDataExport("meshobject_stg24_capsule_cap_bottom"))};
    ASSERT_TRUE(caps[0] && caps[1] && caps[0]->model && caps[0]->child && caps[0]->child->model);
    KZS_OBJECT stray = *caps[0]->child; // a node in no image, with a model word that would draw
    const bool listMade = LateDrawList.capacity == 0;
    if (listMade) LateListCreate(16);
    // The draws of the display, queued parts flushed.
    const auto queued = [&] {
        bomb->data1->ang[0] |= 0x100;
        kzInitMatrixStack();
        const size_t before = gpu->gpu.draws.size();
        CapsuleBombDraw(bomb);
        LateDrawFlush();
        return gpu->gpu.draws.size() - before;
    };
    const size_t whole = queued();
    ASSERT_GE(whole, 4u);
    KZS_OBJECT* const kept[2] = {caps[0]->child, caps[1]->child};
    for (KZS_OBJECT* cap : caps)
        cap->child = &stray;
    EXPECT_EQ(queued(), whole - 2); // each cap without its glow (a one-strip model)
    caps[0]->child = kept[0];
    caps[1]->child = kept[1];
    if (listMade) LateListRelease();
    TaskRelease(bomb);
}

// A part queued for the late list under a matrix of its own gives the list the point of its
// sphere test and depth sort in that matrix's frame: the tube entrance's cap is queued at its node
// (20, 23, 0) in the entrance's frame, the capsule's spinning core at its model's centre, each at
// that point's view depth less its radius. A point already taken through the matrix was taken
// through it twice: far off, the part was dropped or sorted as if it stood elsewhere.
TEST_F(StageObjectShapes, LateQueuedPartsGiveTheirPointInTheirOwnFrame) {
    const bool listMade = LateDrawList.capacity == 0;
    if (listMade) LateListCreate(16);
    const auto queued = [](Task* t, TaskRoutine routine) -> const LateDrawEntry* {
        for (s32 i = 0; i < LateDrawList.count; i++) {
            const LateDrawEntry& e = LateDrawList.entries[i];
            if (e.task == t && SlotAs<TaskRoutine>(e.routine) == routine) return &e;
        }
        return nullptr;
    };
    Task* entrance = Make({"TUBE entrance", D1, TubeEntranceInit, nullptr, {}});
    ASSERT_NE(entrance, nullptr);
    kzInitMatrixStack();
    TubeEntranceDraw(entrance);
    const LateDrawEntry* cap = queued(entrance, TubeEntranceCapDraw);
    ASSERT_NE(cap, nullptr);
    EXPECT_NEAR(cap->matrix.m[3], 20.0f, 1e-4f);
    EXPECT_NEAR(cap->matrix.m[7], -20.0f + 23.0f, 1e-4f);
    EXPECT_NEAR(cap->matrix.m[11], -120.0f, 1e-4f);
    EXPECT_NEAR(cap->depth, -120.0f - 10.0f, 1e-3f);
    LateDrawFlush();
    TaskRelease(entrance);

    Task* bomb = Make({"CAPSULE", D1, CapsuleBombCreate, nullptr, {}});
    ASSERT_NE(bomb, nullptr);
    bomb->data1->action = CAPSULE_TRAVEL;
    const auto* inner = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg24_capsule_inner"));
    const auto* model = inner ? static_cast<const KZS_CHUNK_MODEL*>(inner->model) : nullptr;
    ASSERT_NE(model, nullptr);
    kzInitMatrixStack();
    CapsuleBombDraw(bomb);
    const LateDrawEntry* core = queued(bomb, CapsuleCoreDraw);
    ASSERT_NE(core, nullptr);
    const f32* m = core->matrix.m;
    EXPECT_NEAR(m[3], 0.0f, 1e-4f);
    EXPECT_NEAR(m[7], -20.0f, 1e-4f);
    EXPECT_NEAR(m[11], -120.0f, 1e-4f);
    const f32 centreZ = m[8] * model->center[0] + m[9] * model->center[1] + m[10] * model->center[2] + m[11];
    EXPECT_NEAR(core->depth, centreZ - (model->radius + 15.0f), 1e-3f);
    LateDrawFlush();
    TaskRelease(bomb);
    if (listMade) LateListRelease();
}

// Stage 14's lane fading away draws its see-through copy in the display passes, as it drew the
// lane while whole: the fade's pass runs from the late list's flush, so a copy queued there would
// never be drawn.
TEST_F(StageObjectShapes, AFadingHighwayLaneDrawsItsCopyInTheDisplayPasses) {
    Task* lane = Make({"SLANE14", TASK_DATA1 | TASK_WORK56, Stg14ShakeLaneCreate, nullptr, {}});
    ASSERT_NE(lane, nullptr);
    Stg14LaneWork* w = Stg14LaneWorkOf(lane);
    ASSERT_NE(w, nullptr);
    const bool listMade = LateDrawList.capacity == 0;
    if (listMade) LateListCreate(16);
    lane->data1->action = RHLANE_DOWN;
    for (const f32 fade : {1.0f, 0.5f}) {
        w->fade = fade;
        kzInitMatrixStack();
        const size_t before = gpu->gpu.draws.size();
        TaskDrawPasses();
        EXPECT_EQ(gpu->VertexCountsSince(before, 34, 34), (std::map<uint32_t, int>{{34, 1}})) << fade;
    }
    if (listMade) LateListRelease();
    TaskRelease(lane);
}

// Stage 21's footing picks the point lights within 71 and its turntable within 150, whatever their
// size: a light (reach 0) 100 from a footing of size 2, or 200 from a turntable of size 2, is not
// picked; one 60 or 120 away is.
TEST_F(StageObjectShapes, Stage21PlatformsPickTheirPointLightsWithinAFixedDistance) {
    const struct {
        DisplayCase c;
        f32 distance;
        s32 picked;
    } cases[] = {
        {{"ASHIBA", TASK_DATA1 | TASK_WORK56 | TASK_WORK16, Stg21AshibaCreate, [](Task* t) { t->data1->scale.x = 1.0f; }, {}}, 60.0f, 1},
        {{"ASHIBA", TASK_DATA1 | TASK_WORK56 | TASK_WORK16, Stg21AshibaCreate, [](Task* t) { t->data1->scale.x = 1.0f; }, {}}, 100.0f, 0},
        {{"KAITEN21", TASK_DATA1 | TASK_WORK56, Stg21KaitenCreate, [](Task* t) { t->data1->scale.x = 1.0f; }, {}}, 120.0f, 1},
        {{"KAITEN21", TASK_DATA1 | TASK_WORK56, Stg21KaitenCreate, [](Task* t) { t->data1->scale.x = 1.0f; }, {}}, 200.0f, 0},
    };
    for (const auto& k : cases) {
        Task* t = Make(k.c);
        ASSERT_NE(t, nullptr) << k.c.what;
        PointLightReset();
        const KZS_VECTOR at = {t->data1->pos.x + k.distance, t->data1->pos.y, t->data1->pos.z};
        PointLightAdd(&at, 1, 0.0f, nullptr, 7, nullptr);
        PointLightChosen[0].user = 0; // the lights are switched off after the draw: the pick leaves its copy here
        Display(t);
        EXPECT_EQ(PointLightChosen[0].user == 7u ? 1 : 0, k.picked) << k.c.what << " at " << k.distance;
        PointLightReset();
        TaskRelease(t);
    }
}

// Objects that stand as dynamic land take their land template from the data module by name: the
// land piece registered for the object (or for its child) is a copy of that export's node.
TEST_F(StageObjectShapes, StandingObjectsTakeTheirLandTemplatesByName) {
    const struct {
        DisplayCase c;
        const char* land;
    } cases[] = {
        {{"HAMMER14", TASK_DATA1 | TASK_WORK56, Stg14HammerCreate, nullptr, {}}, "object_stg14_cl_hammer"},
        {{"HAMMER2 head", TASK_DATA1 | TASK_WORK56, SpinHammerCreate, nullptr, {}},
         "object_stg14_cl_hammer2_head"},
        {{"HAMMER2 base", TASK_DATA1 | TASK_WORK56, SpinHammerCreate, nullptr, {}},
         "object_stg14_cl_hammer2_base"},
        {{"SLANE14", TASK_DATA1 | TASK_WORK56, Stg14ShakeLaneCreate, nullptr, {}},
         "object_stg14_cl_shakelane"},
        {{"TOLLGATE", TASK_DATA1 | TASK_WORK56, Stg14TollGateCreate, nullptr, {}},
         "object_stg14_cl_tollgate"},
        {{"TJUMPDAI", TASK_DATA1 | TASK_WORK56, JumpStandCreate, nullptr, {}}, "object_stg14_cl_jumpdai"},
        {{"TUBE exit", TASK_DATA1 | TASK_WORK56, TubeExitInit, nullptr, {}}, "object_stg22_cl_tube_exit"},
        {{"TUBE entrance", D1, TubeEntranceInit, nullptr, {}}, "object_stg22_cl_tube_entry"},
        {{"DORYOKURO", TASK_DATA1 | TASK_WORK56, PowerCoreCreate, nullptr, {}}, "object_stg24_cl_drr_core"},
        {{"DORYOKURO inner", TASK_DATA1 | TASK_WORK56, PowerCoreCreate, nullptr, {}},
         "object_stg24_cl_drr_inner"},
        {{"HAMMER17", 0x0E, Stg17PressCreate, nullptr, {}}, "object_stg17_cl_hammer"},
        {{"HAMMER3", 0x0F, Stg17Hammer3Create, nullptr, {}}, "object_stg17_cl_hammer3"},
        {{"SLANE17", 0x06, Stg17ShakeLaneCreate, nullptr, {}}, "object_stg17_cl_shakelane"},
        {{"BOX16", D1, BoxCreate, nullptr, {}}, "object_stg16_cl_box"},
        {{"BOARD2", D1, Board2Create, nullptr, {}}, "object_stg16_cl_board2"},
        {{"POLE", D1, PoleCreate, nullptr, {}}, "object_stg16_cl_pole"},
        {{"STONEHEAD", D1, StoneHeadCreate, nullptr, {}}, "object_stg16_cl_stonehead"},
        {{"CANOE", D1, stg18::CanoeCreate, nullptr, {}}, "object_stg18_cl_canoe"},
        {{"CHIN3", D1, stg18::Chin3Create, nullptr, {}}, "object_stg18_cl_chin3"},
        {{"PALM", D1, stg18::PalmCreate, nullptr, {}}, "object_stg18_cl_palm"},
        {{"KAME", D1, stg18::KameCreate, nullptr, {}}, "object_stg18_cl_kame"},
        // The footing's look 3 (rotation z low byte 9, mod 6) and the stand's look 5.
        {{"ASHIBA",
          TASK_DATA1 | TASK_WORK56 | TASK_WORK16,
          Stg21AshibaCreate,
          [](Task* t) { t->data1->ang[2] = 9; },
          {}},
         "object_stg21_cl_ashiba3"},
        {{"KAITEN21", TASK_DATA1 | TASK_WORK56, Stg21KaitenCreate, nullptr, {}}, "object_stg21_cl_kaiten"},
        {{"PILLAR21", D1, Stg21PillarCreate, nullptr, {}}, "object_stg21_cl_pillar"},
        {{"PILLAR4", D1, Pillar4Create, nullptr, {}}, "object_stg21_cl_pillar4"},
        {{"KAITEN23", TASK_DATA1 | TASK_WORK56 | TASK_WORK16, Stg23KaitenCreate, nullptr, {}},
         "object_stg23_cl_kaiten"},
        {{"UGOKIDAI23",
          TASK_DATA1 | TASK_WORK56 | TASK_WORK16,
          Stg23UgokidaiCreate,
          [](Task* t) { t->data1->ang[2] = 11; },
          {}},
         "object_stg23_cl_ugokidai5"},
        {{"WALL23", D1, Stg23WallCreate, nullptr, {}}, "object_stg23_cl_wall"},
        {{"STEP", TASK_DATA1 | TASK_WORK56, StepCreate, nullptr, {}}, "object_stg24_cl_step"},
        {{"LASTSTEP", TASK_DATA1 | TASK_WORK56, LastStepCreate, nullptr, {}}, "object_stg24_cl_laststep"},
        {{"BRIDGE", TASK_DATA1 | TASK_WORK56, BridgeCreate24, nullptr, {}}, "object_stg24_cl_bridge"},
        {{"BRIDGE rail", TASK_DATA1 | TASK_WORK56, BridgeCreate24, nullptr, {}},
         "object_stg24_cl_bridge_rail"},
        // Stage 25's door upright (type 0) and as a floor panel (type 1).
        {{"DOOR", 7, DoorCreate, nullptr, {}}, "object_stg25_cl_door"},
        {{"DOOR panel", 7, DoorCreate, [](Task* t) { t->data1->ang[0] = 1; }, {}}, "object_stg25_cl_door_panel"},
        {{"TREASURE", D1, TreasureCreate, nullptr, {}}, "object_stg25_cl_chest"},
        {{"MOUTH25", D1, stg25::MouthCreate, nullptr, {}}, "object_stg25_cl_mouth"},
        {{"STORE", D1, stg25::StoreCreate, nullptr, {}}, "object_stg25_cl_store"},
        {{"COFFIN", D1, stg26::CoffinCreate, nullptr, {}}, "object_stg26_cl_coffin"},
        {{"MOUTH26", D1, stg26::MouthCreate, nullptr, {}}, "object_stg26_cl_mouth"},
        {{"SNAKEPOT", D1, stg26::SnakepotCreate, nullptr, {}}, "object_stg26_cl_snakepot"},
        {{"SNAKEPOT rim", D1, stg26::SnakepotCreate, nullptr, {}}, "object_stg26_cl_snakepot_rim"},
        {{"BLOCK28", D1, stg28::BlockCreate, nullptr, {}}, "object_stg28_cl_block"},
        {{"EYE", D1, EyeCreate, nullptr, {}}, "object_stg28_cl_eye"},
        {{"SNEAKHEAD", D1, SnakeHeadCreate, nullptr, {}}, "object_stg28_cl_sneakhead"},
        {{"FIREPOT28", D1, FirePotCreate, nullptr, {}}, "object_stg28_cl_firepot"},
        {{"AWNING", D1, AwningCreate, nullptr, {}}, "object_stg28_cl_awning"},
        {{"KEYDOOR", 7, KeyDoorCreate, nullptr, {}}, "object_stg28_cl_keydoor"},
        // Stage 28's door kinds (|rotation x| mod 5): the wall for 0 and 3, plate 1 for 1, plate 2
        // for 2 and 4.
        {{"DOOR28 hole", 7, SandDoorCreate, [](Task* t) { t->data1->ang[0] = 0; }, {}}, "object_stg28_cl_door_wall"},
        {{"DOOR28 ground", 7, SandDoorCreate, [](Task* t) { t->data1->ang[0] = 1; }, {}},
         "object_stg28_cl_door_plate1"},
        {{"DOOR28 ground hole", 7, SandDoorCreate, [](Task* t) { t->data1->ang[0] = 2; }, {}},
         "object_stg28_cl_door_plate2"},
        {{"DOOR28 door", 7, SandDoorCreate, [](Task* t) { t->data1->ang[0] = 3; }, {}}, "object_stg28_cl_door_wall"},
        {{"DOOR28 hole r", 7, SandDoorCreate, [](Task* t) { t->data1->ang[0] = -9; }, {}},
         "object_stg28_cl_door_plate2"},
        {{"KEYHOLE", 6, KeyholeCreate, nullptr, {}}, "object_stg28_cl_keyhole"},
        {{"SNAKESTATUE", D1, SnakeStatueCreate, nullptr, {}}, "object_stg28_cl_snakestatue"},
        {{"SNEAKRAIL", D1, SnakeRailCreate, nullptr, {}}, "object_stg28_cl_sneakrail"},
        {{"WALL28", D1, Stage28WallCreate, nullptr, {}}, "object_stg28_cl_wall"},
        {{"WINDMILL", D1, WindmillCreate, nullptr, {}}, "object_stg28_cl_windmill_sails"},
        {{"STROCKET", 6, stg30::StRocketCreate, nullptr, {}}, "object_stg30_cl_rocketpad"},
        // Stage 30's curved rails: each variant's template, and the second model of GLIND_B's child.
        {{"GLIND", D1, stg30::RailPieceCreate, nullptr, {}}, "object_stg30_cl_glind0"},
        {{"GLIND_B", D1, stg30::RailPieceCreateB, nullptr, {}}, "object_stg30_cl_glind1"},
        {{"GLIND_B child", D1, stg30::RailPieceCreateB, nullptr, {}}, "object_stg30_cl_glind_b"},
        {{"ROCK31", 6, LuRockCreate, nullptr, {}}, "object_stg31_cl_rock"},
        {{"ASHIBA31", D1, Stg31AshibaCreate, nullptr, {}}, "object_stg31_cl_ashiba"},
        {{"FALLASHIBA", 6, FallAshibaCreate, nullptr, {}}, "object_stg31_cl_fallashiba"},
        {{"DMARK", 6, stg32::DmarkCreate, nullptr, {}}, "object_stg32_cl_dmark"},
        {{"BAR32", D1, stg32::BarCreate, nullptr, {}}, "object_stg32_cl_bar"},
        {{"AIRCONT", 6, stg32::AirContCreate, nullptr, {}}, "object_stg32_cl_aircont"},
        {{"STEP34", 6, Stg34StepCreate, nullptr, {}}, "object_stg34_cl_step"},
        {{"STEPB34", 6, Stg34StepBCreate, nullptr, {}}, "object_stg34_cl_stepb"},
    };
    LandBuffersAlloc();
    for (const auto& k : cases) {
        const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport(k.land));
        ASSERT_NE(land, nullptr) << k.land;
        ASSERT_NE(land->model, nullptr) << k.land;
        Task* t = TaskSpawn(k.c.flags, 2, k.c.create, k.c.what);
        ASSERT_NE(t, nullptr) << k.c.what;
        status = {};
        status.flags = SET_STATUS_NOCULL;
        t->setStatus = &status;
        t->data1->pos = {0.0f, -20.0f, -120.0f};
        if (k.c.arrange) k.c.arrange(t);
        k.c.create(t);
        TaskRunLevels(); // children made by the creation start
        s32 found = 0;
        for (s32 i = 0; i < DynColliCount; i++)
            if (DynColliList[i].object && DynColliList[i].object->model == land->model) found++;
        EXPECT_GE(found, 1) << k.c.what; // the bridge's deck also stands in its collision child
        TaskReleaseAll();
    }
    LandBuffersFree();
}

// Stage 28's doors: the wall kinds (0 and 3) collide through a child with their sill, a segment of
// radius 5 and length 30 lying along x, and a box 25 x 20 x 5 half extents above it, both scaled by
// the size; the floor plates (1, 2 and 4) make no collision child.
TEST_F(StageObjectShapes, StoneHallDoorsCollideWithSillAndBoxOnlyWhenTheyAreWalls) {
    struct Case {
        s32 rotX, rotZ;
        s32 shapes; // of the child, 0: no child
        f32 size;
    } const cases[] = {{0, 0, 2, 1.0f}, {1, 0, 0, 1.0f}, {2, 0, 0, 1.0f},
                       {3, 0x100, 2, 0.8f}, {4, 0, 0, 1.0f}, {-5, 0x100, 2, 0.8f}};
    LandBuffersAlloc();
    for (const Case& c : cases) {
        Task* t = TaskSpawn(7, 2, SandDoorCreate, "DOOR");
        ASSERT_NE(t, nullptr);
        status = {};
        status.flags = SET_STATUS_NOCULL;
        t->setStatus = &status;
        t->data1->pos = {0.0f, -20.0f, -120.0f};
        t->data1->ang[0] = c.rotX;
        t->data1->ang[2] = c.rotZ;
        SandDoorCreate(t);
        ASSERT_NE(t->disp, nullptr) << c.rotX;
        if (c.shapes == 0) {
            EXPECT_EQ(t->child, nullptr) << c.rotX;
            TaskReleaseAll();
            continue;
        }
        ASSERT_NE(t->child, nullptr) << c.rotX;
        const ColliInfo* colli = t->child->data1->colli;
        ASSERT_NE(colli, nullptr) << c.rotX;
        ASSERT_EQ(colli->shapeCount, c.shapes) << c.rotX;
        const ColliShape& sill = colli->shapes[0];
        const ColliShape& box = colli->shapes[1];
        const f32 s = c.size;
        EXPECT_EQ(sill.form, 2);
        EXPECT_EQ(sill.attr, 0x2000u);
        EXPECT_EQ(sill.angle[2], 0x4000);
        EXPECT_FLOAT_EQ(sill.centre.y, 5.0f * s);
        EXPECT_FLOAT_EQ(sill.centre.z, 5.0f * s);
        EXPECT_FLOAT_EQ(sill.a, 5.0f * s);
        EXPECT_FLOAT_EQ(sill.b, 30.0f * s);
        EXPECT_EQ(box.form, 3);
        EXPECT_EQ(box.attr, 0x2000u);
        EXPECT_FLOAT_EQ(box.centre.y, 25.0f * s);
        EXPECT_FLOAT_EQ(box.centre.z, 5.0f * s);
        EXPECT_FLOAT_EQ(box.a, 25.0f * s);
        EXPECT_FLOAT_EQ(box.b, 20.0f * s);
        EXPECT_FLOAT_EQ(box.c, 5.0f * s);
        TaskReleaseAll();
    }
    LandBuffersFree();
}

// Stage 30's platform: each part switched on by its four bits of rotation x stands on its own
// template of the data module, turned by that template's yaw plus the platform's.
TEST_F(StageObjectShapes, PlatformPartsTakeTheirTemplatesAndYawsFromTheDataModule) {
    auto* part0 = static_cast<KZS_OBJECT*>(GetDataExport("object_stg30_cl_frstage_part0"));
    auto* part2 = static_cast<KZS_OBJECT*>(GetDataExport("object_stg30_cl_frstage_part2"));
    ASSERT_TRUE(part0 && part2 && part0->model && part2->model);
    const KZS_ANGLE kept[2] = {part0->ang[1], part2->ang[1]};
    part0->ang[1] = 0x1000;
    part2->ang[1] = 0x3000;
    LandBuffersAlloc();
    Task* t = TaskSpawn(6, 2, stg30::PlatformCreate, "FRSTAGE");
    ASSERT_NE(t, nullptr);
    status = {};
    status.flags = SET_STATUS_NOCULL;
    t->setStatus = &status;
    t->data1->pos = {0.0f, -20.0f, -120.0f};
    t->data1->ang[0] = 0x0101; // parts 0 and 2
    t->data1->ang[1] = 0x100;
    stg30::PlatformCreate(t);
    std::vector<std::pair<const void*, s32>> parts; // template model, yaw
    if (Task* c = t->child) do {
            if (const ComObjDynColli* rec = ComObjDynColliOf(c)) parts.push_back({rec->dynNode.model, c->data1->ang[1]});
            c = c->next;
        } while (c && c != t->child);
    ASSERT_EQ(parts.size(), 2u);
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(parts[0].first, part0->model);
    EXPECT_EQ(parts[0].second, 0x1100);
    EXPECT_EQ(parts[1].first, part2->model);
    EXPECT_EQ(parts[1].second, 0x3100);
    TaskReleaseAll();
    LandBuffersFree();
    part0->ang[1] = kept[0];
    part2->ang[1] = kept[1];
}

// A burst's pieces come from a piece tree in its order (node, children, siblings); nodes without
// a model give none; a short list takes the first pieces; the rest of the list is cleared.
TEST(StagePartsFromTree, PiecesInTreeOrderUpToTheListAndTheRestCleared) {
    KZS_CHUNK_MODEL m[4] = {};
    KZS_OBJECT leaf = {0, &m[2], {3.0f, 0, 0}, {0, 0, 0x300}, {1, 1, 1}, nullptr, nullptr, 0};
    KZS_OBJECT empty = {0, nullptr, {9.0f, 0, 0}, {0, 0, 0}, {1, 1, 1}, &leaf, nullptr, 0};
    KZS_OBJECT second = {0, &m[1], {2.0f, 0, 0}, {0x200, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    KZS_OBJECT last = {0, &m[3], {4.0f, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    KZS_OBJECT root = {0, &m[0], {1.0f, 0, 0}, {0, 0x100, 0}, {1, 1, 1}, &second, &last, 0};
    second.sibling = &empty;
    KZS_TEXTURE_LIST tex = {nullptr, 0};
    struct Case {
        s32 count;
        std::vector<const void*> models;
    };
    for (const Case& c : {Case{6, {&m[0], &m[1], &m[2], &m[3]}}, Case{2, {&m[0], &m[1]}}}) {
        CrashPart parts[6];
        for (CrashPart& p : parts)
            p = {&tex, &tex, {7.0f, 7.0f, 7.0f}, {7, 7, 7}};
        ASSERT_EQ(StagePartsFromTree(parts, c.count, &root, &tex), (s32)c.models.size()) << c.count;
        for (size_t i = 0; i < c.models.size(); i++) {
            EXPECT_EQ(parts[i].model, c.models[i]) << i;
            EXPECT_EQ(parts[i].texList, &tex);
            EXPECT_EQ(parts[i].offset.x, (f32)(i + 1));
        }
        EXPECT_EQ(parts[1].ang[0], 0x200);
        for (s32 i = (s32)c.models.size(); i < c.count; i++)
            EXPECT_EQ(parts[i].model, nullptr) << i;
        if (c.count < 6) {
            EXPECT_EQ(parts[c.count].model, &tex); // past the list: untouched
        }
    }
    CrashPart none[2] = {{&tex, &tex, {}, {}}, {&tex, &tex, {}, {}}};
    EXPECT_EQ(StagePartsFromTree(none, 2, nullptr, &tex), 0);
    EXPECT_EQ(none[0].model, nullptr);
}
} // namespace
