// Stage 26, the dark building hunt (see stg26.h).
#include "src/stg26_Palvane/stg26.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_asioto.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_kd_asiba.h"
#include "src/OBJECT/o_kd_door.h"
#include "src/OBJECT/o_kd_itembox.h"
#include "src/OBJECT/o_kd_ring.h"
#include "src/OBJECT/o_kd_warphole.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_sampleblock.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/datalib.h"
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/play_counters.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_hooks.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/sound_bank.h"
#include "src/stage_2p.h"
#include "src/stage_draw.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stage_textures.h"
#include "src/stagelight.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg25_Yorrik/o_dc_mecha.h"
#include "src/stg25_Yorrik/o_dc_mikoshi.h"
#include "src/stg25_Yorrik/o_dc_painting.h"
#include "src/stg25_Yorrik/o_dc_spinner.h"
#include "src/stg25_Yorrik/o_dc_store.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg26_Palvane/o_eq_coffin.h"
#include "src/stg26_Palvane/o_eq_deco.h"
#include "src/stg26_Palvane/o_eq_fire.h"
#include "src/stg26_Palvane/o_eq_hide.h"
#include "src/stg26_Palvane/o_eq_radar.h"
#include "src/stg26_Palvane/o_eq_robot.h"
#include "src/stg26_Palvane/o_eq_taimatsu.h"
#include "src/stg26_Palvane/o_eq_vase.h"
#include "src/stg26_Palvane/o_eq_warp.h"
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Sets up, runs and takes down stage 26 through the shared stage frame: init and free both pass it
// one set-up record holding the stage's tables and callbacks. The clip task turns each camera's
// position into one area bit in LandAreaMask, and the background draws test that bit to pick their
// pieces. The exec task advances the bob heights that the draw reads. The water height under the
// current camera decides between the water surface and the under-water fog. What the set-up
// callbacks register, the free callback undoes.
void* Stage26SetBlock = nullptr;
// Background makes the task only while this is null, the fog draw writes its action, and FreeTail
// releases it and puts the null back.
Task* Stage26MizugomiTask = nullptr;
s32 Stage26Scroll[4] = {};
f32 Stage26Bob[4] = {};
// 0 while the piece of that index rises, 1 while it sinks.
s32 Stage26BobDir[4] = {};

namespace {

using namespace objrow;

// A SET type is the index of its row, so the order must match the TYPE_ constants of the header.
// The head helpers fill a half-open span: ObjHeadBlanked(21, 31) gives rows 21 to 30, and PSKULL
// lands on 31. A row put in or taken out before the end shifts the types after it.
constinit ObjListRows<94> g_objects = {
    ObjRows(objhead::kHuntOpen.rows), // 0-15
    ObjHead(16, 17), // 16
    {D1, 2, 0x1, Sq(450.0f), OriCreate, "ORI"},
    ObjHead(18, 19), // 18
    {D1, 2, 0, 0.0f, stg28::ContWoodCreate, "CONTWOOD"},
    {D1, 2, 0, 0.0f, stg28::ContIronCreate, "CONTIRON"}, // 20
    ObjHeadBlanked(21, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHeadBlanked(32, 53),
    {D1W56, 2, 0, 0.0f, BunchinCreate, "BUNCHIN"},
    {D1, 2, 0, 0.0f, IronBall2Create, "IRONBALL2"},
    {D1, 2, 0x4, 0.0f, KyokoExec, "E KYOKO"}, // 55
    {D1, 2, 0x4, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, 0x4, 0.0f, EmiExec, "E EMI"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, 0x4, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, 0, 0.0f, stg26::FirepotCreate, "FIREPOT"}, // 60
    {D1, 2, 0, 0.0f, stg26::MouthCreate, "MOUTH"},
    {D1, 2, 0, 0.0f, stg26::TorchCreate, "TORCH"},
    {D1, 2, 0, 0.0f, stg26::Torch2Create, "TORCH2"},
    {D1, 2, 0, 0.0f, TreasureCreate, "TREASURE"},
    {D1, 2, 0, 0.0f, stg25::StoreCreate, "STORE"}, // 65
    {D1, 2, 0, 0.0f, stg25::PaintingCreate, "PAINTING"},
    {D1, 2, 0, 0.0f, stg26::CoffinCreate, "COFFIN"},
    {D1, 2, 0, 0.0f, stg26::SnakepotCreate, "SNAKEPOT"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1, 2, 0, 0.0f, stg26::TaimatsuCreate, "TAIMATSU"}, // 70
    {D1, 2, 0, 0.0f, stg25::FanCreate, "FAN"},
    {D1, 2, 0, 0.0f, stg25::MechaCreate, "MECHA"},
    {D1, 2, 0, 0.0f, stg25::ShaftCreate, "SHAFT"},
    {D1, 2, 0, 0.0f, stg25::SpinnerCreate, "SPINNER"},
    {D1, 2, 0, 0.0f, HideLightCreate, "HIDELIGHT"}, // 75
    {D1, 2, 0, 0.0f, HideColiCreate, "HIDECOLI"},
    {D1, 2, 0, 0.0f, stg26::PropellerCreate, "PROPELLER"},
    {D1, 2, 0, 0.0f, stg26::NorenCreate, "NOREN"},
    {D1, 2, 0x4, 0.0f, ESaruExec, "E SARU"},
    {D1, 2, 0x4, 0.0f, E1000Exec, "E 1000"}, // 80
    {D1, 2, 0x4, 0.0f, EGhostExec, "E GHOST"},
    {D1, 2, 0, 0.0f, stg26::ArrowCreate, "ARROW"},
    {D1, 2, 0x31, Sq(300.0f), ItemBoxSightExec, "SG_ITEMBOX"},
    {D1, 2, 0x11, Sq(300.0f), SgRing, "SG_RING"},
    {D1, 2, 0x1, Sq(300.0f), SgSpringAExec, "SG_SPRA"}, // 85
    {D1, 2, 0x1, Sq(300.0f), SgSpringBExec, "SG_SPRB"},
    {D1, 2, 0x1, Sq(300.0f), SearchBoxCreateSg, "SG_SEARCHBOX"},
    {D1, 2, 0, 0.0f, stg26::Propeller2Create, "PROPELLER2"},
    {D1W64, 2, 0, 0.0f, stg26::VaseCreate, "VASE"},
    {D1, 2, 0, 0.0f, stg26::WarpColiCreate, "WARPCOLI"}, // 90
    {D1, 2, 0x1, Sq(1000.0f), GLightSwCreate, "G LIGHT SW"},
    {D1, 2, 0x4, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, 0, 0.0f, stg26::NoColSkullCreate, "NOCOLSKULL"},
};
// Catches a changed row count, but not two rows that changed places.
static_assert(g_objects.kCount == stg26::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx26" from the data module.
constinit StageTextures<8> g_tex{{"objtex_stg26", "efftex_common", "objtex_common", "stg26_fire_blue",
                                  "stg26_fire_green", "stg26_fire_red", "stg26_water", "eggconttex"}};
// Positions in g_tex counted from 0: stg26_water is the seventh name and so 6. Reordering the
// archives means changing these too.
enum : s32 { TEX_OBJ = 0, TEX_WATER = 6 }; // the rows the stage draws with
// The object archives bind the stage containers' panel lists.
KZS_TEXTURE_LIST** g_objGroups[] = {stg28::ContainerTextureLists, nullptr};
// The archives, then "texlist_landtx26" again.
constinit StageTextures<1> g_texBg{{"bgtex26"}};
const char* const kTextureExports[] = {"texlist_landtx26", nullptr};

// ---- Lights, fog, sound, zones, motions -------------------------------------------------------
const StageLightRecord kLight = {{0.2f, -1.0f, 0.3f}, 0.75f, 0.3f, {1.0f, 1.0f, 1.0f}};
FogRecord g_fog; // "stg26_fog.bin", applied only under water
// The stage's own sounds 0-9, each cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<10>();
const SeParamTable g_seTable = {10, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 26, .zoneCount = 1, .zoneFlags = 0x3FFFF};

// The fourteen player motions of the 62-node body, from the data module.
const StageMotionName kMotionNames[15] = {{86, 62, "motion_stg26_player086"}, {216, 62, "motion_stg26_player216"},
                                          {117, 62, "motion_stg26_player117"}, {118, 62, "motion_stg26_player118"},
                                          {119, 62, "motion_stg26_player119"}, {120, 62, "motion_stg26_player120"},
                                          {121, 62, "motion_stg26_player121"}, {122, 62, "motion_stg26_player122"},
                                          {182, 62, "motion_stg26_player182"}, {183, 62, "motion_stg26_player183"},
                                          {184, 62, "motion_stg26_player184"}, {185, 62, "motion_stg26_player185"},
                                          {186, 62, "motion_stg26_player186"}, {187, 62, "motion_stg26_player187"},
                                          {-1, 0, nullptr}};
DataExportCache g_motionCache[14];
// Ties the names and caches to Stage26Motions, where the motions found are put;
// Stage26MotionsRegister adds this record and FreeTail removes it.
StageNamedMotions g_motions = {kMotionNames, g_motionCache, Stage26Motions};

// ---- Background -------------------------------------------------------------------------------
// The glowing pieces, the bobbing pieces and the water surface are the data module's; they take
// the stage's object textures and the water archive's list.
DataExportCache g_glow[2], g_bobbing[4], g_water;
const char* const kGlowNames[2] = {"object_stg26_bg_glow0", "object_stg26_bg_glow1"};
// Index i here goes with Stage26Bob[i], the height at which the piece is drawn.
const char* const kBobbingNames[4] = {"object_stg26_bg_bob0", "object_stg26_bg_bob1", "object_stg26_bg_bob2",
                                      "object_stg26_bg_bob3"};
KZS_CHUNK_MODEL* Glow(s32 i) {
    return DataChunkModelOnce(&g_glow[i], kGlowNames[i], "stage 26 background");
}
// Records whether Setup installed the idle hook, which FreeTail asks before clearing it.
bool g_ownHook = false;

// Gives null for a number outside 0 to 3, so callers test the result before use.
const CameraView* ScreenView(s32 screen) {
    return (screen >= 0 && screen < 4) ? CameraViewPtr[screen] : nullptr;
}

// Clears what an earlier run left in the globals. Both area masks start with all bits set, so the
// area tests pass until BgClip has put a single bit there.
void Early() {
    kzSetBackColor3(0, 0, 0);
    for (s32 i = 0; i < 4; i++) {
        Stage26Scroll[i] = 0;
        Stage26Bob[i] = 0.0f;
        Stage26BobDir[i] = 0;
    }
    LandAreaMask[0] = LandAreaMask[1] = -1;
}

// The fog task has an empty exec because its work belongs to drawing: it depends on the camera of
// the screen being drawn.
void Background() {
    StageTaskCreate(0, Stage26BgClip, "BgClip");
    if (Task* fog = StageTaskCreate(0, NullRoutine, "FogExec")) fog->disp = Stage26FogDisp;
    if (Task* bg = TwoPlayerBgExecCreate({Stage26BgExec, Stage26BgDisp, Stage26WaterDisp, nullptr, nullptr}))
        AsiotoTaskCreate(bg, 0, 1, 1);
    SmokeTaskCreate(0);
    if (TwoPlayerMode) SmokeTaskCreate(1);
    if (!Stage26MizugomiTask)
        if (Task* specks = MizugomiCreate(&Stage26MizugomiTask)) specks->disp = Stage26MizugomiDisp;
}

void Setup() {
    Stage26MotionsRegister();
    g_ownHook = false;
    // Taken only when free: a hook set elsewhere stays in force, and g_ownHook stays false so that
    // FreeTail leaves it alone.
    if (!SpecialIdleHook) {
        SpecialIdleHook = Stage26HideLightHook;
        g_ownHook = true;
    }
}

// The sixteen routes the moving hunt pieces follow (point form 0), from the data module.
PathData g_routes[16];
PathData* g_routeList[17];

// The hunt pieces' look in one-player play (HuntPieceLookSet, as stage 25's): the stage's piece
// model, its second model and its texture list.
constexpr const char* kHuntLookNames[3] = {"object_stg26_piece", "object_stg26_piece2",
                                           "texlist_stg26_piece"};
DataExportTable<3> g_huntLook = {kHuntLookNames, "stage 26 hunt pieces"};

void Extras() {
    // The hiding places of the hunt (the same 148 rows as stage 25's), its texts, routes and look.
    const s32 routes = StagePathListLoad("pathlist_stg26_hunt", 16, 0, nullptr, nullptr, g_routes, g_routeList);
    // When the load gives 0 or less, the hunt is handed null in place of the list, with that same
    // count.
    HuntStageTablesSet(HuntHintTable, "eh0026", routes > 0 ? g_routeList : nullptr, routes);
    if (!TwoPlayerMode) HuntPieceLookSet(g_huntLook);
    HideManagersCreate();
}

void FreeTail() {
    EmeraldLook = EmeraldLookDefault;
    HuntStageTablesFree();
    if (Stage26MizugomiTask) TaskRelease(Stage26MizugomiTask);
    Stage26MizugomiTask = nullptr;
    // Both tests are needed: Setup must have put the hook there, and it must still be this stage's
    // function. One put in since then is left alone.
    if (g_ownHook && SpecialIdleHook == Stage26HideLightHook) SpecialIdleHook = nullptr;
    g_ownHook = false;
    StageNamedMotionsRemove(&g_motions);
    // Empties the zone records so that no inside flag outlives the stage; Stage26HideLightHook
    // reads one of them.
    HideLightRecord = {};
    HideColiRecord = {};
}

// Both light slots take kLight. The record holds only the address of Stage26Objects, so that table
// can be defined further down.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_PLAIN,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .bgLandList = "texlist_landtx26", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage26Objects, .setBlock = &Stage26SetBlock,
    .lightA = &kLight, .lightB = &kLight, .lightFile = "stg26_light.bin",
    .music = "p_alvane.adx",
    .paths = StageNoPaths, .world = &kWorld,
    .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_WATER | STAGE_HOOKS_DIG,
    .fogKind = STAGE_FOG_RECORDS, .fogName = "stg26_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .messenger = 1, .hints = 1, .seBank = "se_ac_eq.mlt", .seTable = &g_seTable,
    .early = Early, .background = Background, .setup = Setup, .extras = Extras, .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '2', '6', ' ', ' ', ' '}, 0, Stage26Init, Stage26Free, MODE_EXEC_TASK(Stage26FirstFrame)};
} // namespace

SetObjList Stage26Objects = {g_objects.kCount, g_objects.rows};
// Starts with the -1 end mark in slot 0, so the list reads as empty until motions are registered;
// fifteen slots hold fourteen motions and the mark.
StageMotionRecord Stage26Motions[15] = {{-1, 0, nullptr}};

void Stage26Prolog() {
    CurrentMode = &g_mode;
}

void Stage26Init() {
    StageFrameInit(kFrame);
}

void Stage26Free() {
    StageFrameFree(kFrame);
}

// Swaps its own exec for NullRoutine, so the radar and the robots are made once and not on every
// frame. The swap is done in two-player play too, where nothing is made.
void Stage26FirstFrame(Task* task) {
    if (!TwoPlayerMode) {
        FogRaderCreate();
        Stage26RobotsCreate();
    }
    if (task) task->exec = NullRoutine;
}

// The tests run from high z to low and rely on the ones before them, so their order matters; a
// point gets exactly one bit. Example: x = -400, z = 900 fails both z tests, is not below -600 but
// is below -260, and gives 0x04000000; with z = 700 it gives 0x08000000.
u32 Stage26AreaMask(f32 x, f32 z) {
    if (z >= 1500.0f) return x < 30.0f ? 0x00400000u : 0x00800000u;
    if (z >= 1120.0f) {
        if (x < -200.0f) return 0x01000000u;
        return x < 200.0f ? 0x00200000u : 0x02000000u;
    }
    if (x < -600.0f) return 0x00000002u;
    if (x >= 600.0f) return 0x00000004u;
    if (x < -260.0f) return z >= 800.0f ? 0x04000000u : 0x08000000u;
    if (x >= 260.0f) return z >= 800.0f ? 0x10000000u : 0x20000000u;
    // What is left is the middle strip, x from -260 to 260 and z below 1120, cut at z 325. Its two
    // bits together are the 0x40000008 that the water draw asks for.
    return z >= 325.0f ? 0x40000000u : 0x00000008u;
}

// Two pools that meet at z 230. Lower bounds are exclusive and upper ones inclusive, so x = 0, z =
// 230 belongs to the lower pool and gives 10, while z = 231 gives 60. Elsewhere -20000 stands for
// no water, low enough that the camera counts as above it.
f32 Stage26WaterHeightAt(f32 x, f32 z) {
    if (x > -60.0f && x <= 60.0f && z > 230.0f && z <= 390.0f) return 60.0f;
    if (x > -145.0f && x <= 145.0f && z > 20.0f && z <= 230.0f) return 10.0f;
    return -20000.0f;
}

f32 Stage26WaterHeight() {
    const CameraView* v = ScreenView(CameraCurScreen);
    return v ? Stage26WaterHeightAt(v->pos.x, v->pos.z) : -20000.0f;
}

// A screen without a view keeps its last mask.
void Stage26BgClip(Task*) {
    for (s32 s = 0; s < (TwoPlayerMode ? 2 : 1); s++)
        if (const CameraView* v = ScreenView(s)) LandAreaMask[s] = (s32)Stage26AreaMask(v->pos.x, v->pos.z);
}

// Falls by 1.1333 for each unit of height, and the cast drops the fraction: 60 above the floor
// gives -15 - 67.998, so -82. At the top of a 75-high box it nears -100, which still fits the s8
// the callers cast to.
s32 Stage26AmbientVolume(f32 y, f32 floor) {
    return (s32)(-15.0f - (y - floor) * 1.1333f);
}

void Stage26BgExec(Task* task) {
    static const s32 kRates[4] = {256, 384, 128, 192};
    static const s32 kSteps[4] = {896, 768, 960, 832};
    static const f32 kSpeeds[4] = {1.0f, 1.1f, 0.9f, 0.8f};
    const s32 t = GameFrameCount;
    for (s32 i = 0; i < 4; i++) {
        // f swings between 0.8 and 1.2. A full turn is 0x10000, so rate 256 takes 256 frames and
        // rate 128 takes 512. The unsigned product lets a large frame count wrap without signed
        // overflow.
        const f32 f = 1.0f + 0.2f * kzCos((KZS_ANGLE)(((u32)kRates[i] * (u32)t) & 0xFFFFu));
        // For i = 0 at frame 0 the cosine is 1, f is 1.2, and 896 x 1.2 = 1075.2 adds 1075. The
        // sum goes through u32 so that it may wrap.
        Stage26Scroll[i] = (s32)((u32)Stage26Scroll[i] + (u32)(s32)std::lround(f * (f32)kSteps[i]));
        // The height is set to the limit before the direction turns, so an overshoot is not
        // carried on and the piece stays within 0 to 30.
        if (Stage26BobDir[i] == 0) {
            Stage26Bob[i] += f * kSpeeds[i];
            if (Stage26Bob[i] >= 30.0f) {
                Stage26Bob[i] = 30.0f;
                Stage26BobDir[i] = 1;
            }
        } else {
            Stage26Bob[i] -= f * kSpeeds[i];
            if (Stage26Bob[i] <= 0.0f) {
                Stage26Bob[i] = 0.0f;
                Stage26BobDir[i] = 0;
            }
        }
    }
    // The sound follows player 1 alone, also in two-player play. The scrolls and bobs come first,
    // so they go on even without player data.
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    const f32 x = p->pos.x, y = p->pos.y, z = p->pos.z;
    // Two boxes mirrored in x, 75 high from a floor at -30.1. The volume is set again on each
    // frame inside, as it depends on the player's height.
    if (y >= -30.1f && y < 44.9f && z > 930.0f && z < 1220.0f && ((x > -590.0f && x < -300.0f) || (x > 300.0f && x < 590.0f))) {
        SeKeep(9, task, 1, 0, 10);
        SeSetVolume(task, 9, (s8)Stage26AmbientVolume(y, -30.1f));
    }
    // The second pair, also 75 high, has its floor at 19.9. Its z range ends at 340 and the first
    // pair's starts at 930, so the player is never in both.
    if (y >= 19.9f && y < 94.9f && z > 180.0f && z < 340.0f && ((x > -340.0f && x < -180.0f) || (x > 180.0f && x < 340.0f))) {
        SeKeep(9, task, 1, 0, 10);
        SeSetVolume(task, 9, (s8)Stage26AmbientVolume(y, 19.9f));
    }
}

void Stage26BgDisp(Task*) {
    // BgClip fills masks for screens 0 and 1 only, while ScreenView accepts up to 3, hence the
    // separate limit below.
    const s32 screen = CameraCurScreen;
    // The glows and bobbing pieces draw with the object archive's list, and not without it.
    if (!ScreenView(screen) || screen > 1 || TaskLevelsHiddenHere() ||
        !TexListSetIfLoaded(&g_tex.lists[TEX_OBJ]))
        return;
    const u32 mask = (u32)LandAreaMask[screen];
    // A pulse with a quick rise and a slow fade: p = 2 gives 0.5, p = 4 and 5 give 1, p = 32 gives
    // 27 / 54 = 0.5, and p = 59 gives 0.
    const s32 p = ClockStep(GameFrameCount, 1, 60);
    const f32 alpha = p < 5 ? (f32)p * 0.25f : (f32)(59 - p) / 54.0f;
    // Alpha goes into the top byte over white: 0.5 x 255 = 127.5 is cut to 127, so the tint is
    // 0x7FFFFFFF.
    const u32 tint = ((u32)(s32)(alpha * 255.0f) << 24) | 0x00FFFFFFu;
    if (mask & 0x03200000u) Stage25PieceDraw(Glow(0), 0.0f, 120.0f, 1295.0f, 0x8000, tint);
    // Joins the area bits 0x04000000, 0x01000000 and 0x2, which all lie at negative x; the next
    // draw does the same for the matching areas at positive x.
    if (mask & 0x05000002u) Stage25PieceDraw(Glow(1), -470.0f, -30.0f, 1100.0f, 0x4000, tint);
    if (mask & 0x12000004u) Stage25PieceDraw(Glow(1), 470.0f, -30.0f, 1100.0f, 0x8000, tint);
    // The bobbing pieces show only to a camera at x 600 or more with z below 1120.
    if (mask & 0x4u)
        for (s32 i = 0; i < 4; i++)
            Stage25PieceDraw(DataChunkModelOnce(&g_bobbing[i], kBobbingNames[i], "stage 26 background"), 0.0f,
                             Stage26Bob[i], 0.0f, 0, 0xFFFFFFFFu);
}

void Stage26WaterDisp(Task*) {
    const s32 screen = CameraCurScreen;
    const CameraView* v = ScreenView(screen);
    if (!v || screen > 1 || TaskLevelsHiddenHere()) return;
    const f32 h = Stage26WaterHeight();
    // Only a camera at or above the surface sees it. Away from the pools h is -20000, so the
    // height comparison passes there and the area mask has to limit the draw.
    if (!(h <= v->pos.y) || CameraViewBottomCheck(h) != 0) return;
    if (!((u32)LandAreaMask[screen] & 0x40000008u)) return;
    KZS_CHUNK_MODEL* water = DataChunkModelOnce(&g_water, "object_stg26_water", "stage 26 water");
    // The water draws with the water archive's list, and not without it.
    if (!water || !TexListSetIfLoaded(&g_tex.lists[TEX_WATER])) return;
    ModelTextureNumberSet(water, ClockStep(GameFrameCount, 1, 14));
    Stage25PieceDraw(water, 0.0f, 0.0f, 250.0f, 0, 0xFFFFFFFFu);
}

void Stage26FogDisp(Task*) {
    const CameraView* v = ScreenView(CameraCurScreen);
    if (!v) return;
    const f32 h = Stage26WaterHeight();
    // Answer 1 counts as under water even while the camera itself is above the surface. The water
    // draw stops at that answer too, so surface and under-water fog do not appear together.
    const bool under = h > v->pos.y || CameraViewBottomCheck(h) == 1;
    if (under) {
        // The lock is opened before the record is applied; in the other branch the fog goes off
        // first and the lock is closed after it.
        KzFogLock = 0;
        FogParamsApply(&g_fog);
    } else {
        StageDrawFog(0);
        KzFogLock = 1;
    }
    // The specks task may not have been made, so it is tested before its action is set: 0 under
    // water, 1 above.
    if (Stage26MizugomiTask && Stage26MizugomiTask->data1) Stage26MizugomiTask->data1->action = under ? 0 : 1;
}

void Stage26MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage26MotionsRegister");
}

void Stage26MizugomiDisp(Task* task) {
    MizugomiSpecksDraw(task, &g_tex.lists[TEX_WATER]);
}

s32 Stage26HideLightHook() {
    return HideLightRecord.inside[0] ? 1 : 0;
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage26Frame = &kFrame;
