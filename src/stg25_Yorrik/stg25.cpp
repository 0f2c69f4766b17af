// Stage 25, the tomb hunt (see stg25.h).
#include "src/stg25_Yorrik/stg25.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Uni/e_uni.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzchunk.h"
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
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_marker.h"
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
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_file.h"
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
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stage_textures.h"
#include "src/stagelight.h"
#include "src/stg08_rendel/stg08.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg25_Yorrik/o_dc_mikoshi.h"
#include "src/stg25_Yorrik/o_dc_spinner.h"
#include "src/stg25_Yorrik/o_dc_bat.h"
#include "src/stg25_Yorrik/o_dc_biribiri.h"
#include "src/stg25_Yorrik/o_dc_map.h"
#include "src/stg25_Yorrik/o_dc_mouth.h"
#include "src/stg25_Yorrik/o_dc_painting.h"
#include "src/stg25_Yorrik/o_dc_store.h"
#include "src/stg25_Yorrik/o_dc_bug.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/stg25_Yorrik/o_dc_mecha.h"
#include "src/stg25_Yorrik/o_dc_taimatsu.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/stg25_Yorrik/o_dc_torch.h"
#include "src/stg25_Yorrik/o_dc_torch2.h"
#include "src/stg25_Yorrik/o_lionhead.h"
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/vibration.h"

// Its address goes to the stage frame in kFrame as the place for the SET block, so it stays null
// until the frame code fills it.
void* Stage25SetBlock = nullptr;

namespace {
constexpr u8 F7 = TASK_DATA1 | TASK_WORK56 | TASK_WORK64;
using namespace objrow;

// A row's position is its object type number, so rows can't be moved or inserted without changing
// what each placed object becomes. The end number of ObjHead and ObjHeadBlanked is not included:
// ObjHead(16, 19) fills 16 to 18 and CONTWOOD is 19.
constinit ObjListRows<96> g_objects = {
    ObjRows(objhead::kHuntOpen.rows), // 0-15
    ObjHead(16, 19),
    {D1, 2, 0, 0.0f, stg28::ContWoodCreate, "CONTWOOD"},
    {D1, 2, 0, 0.0f, stg28::ContIronCreate, "CONTIRON"},          // 20
    ObjHeadBlanked(21, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 37),
    {D1W56, 2, 0, 0.0f, GrodaiCreate, "GRODAI"},
    ObjHeadBlanked(38, 53),
    {D1W56, 2, 0, 0.0f, BunchinCreate, "BUNCHIN"},
    {D1, 2, 0, 0.0f, IronBall2Create, "IRONBALL2"},
    {D1, 2, 0x4, 0.0f, KyokoExec, "E KYOKO"},                     // 55
    {D1, 2, 0x4, 0.0f, EKumiExec, "E KUMI"},
    {F7, 2, C, Sq(1000.0f), SandglassCreate, "SANDGLASS"},
    {F7, 2, C, Sq(1000.0f), DoorCreate, "DOOR"},
    {D1, 2, 0x4, 0.0f, EmiExec, "E EMI"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},                // 60
    {D1, 2, 0x4, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, 0, 0.0f, FirepotCreate, "FIREPOT"},
    {D1, 2, C, Sq(500.0f), stg25::MouthCreate, "MOUTH"},
    {D1, 2, 0, 0.0f, TorchCreate, "TORCH"},
    {D1, 2, 0, 0.0f, Torch2Create, "TORCH2"},                            // 65
    {D1, 2, 0, 0.0f, MikoshiCreate, "MIKOSHI"},
    {D1, 2, 0, 0.0f, TreasureCreate, "TREASURE"},
    {D1, 2, 0, 0.0f, stg25::StoreCreate, "STORE"},
    {D1, 2, 0, 0.0f, stg25::PaintingCreate, "PAINTING"},
    {D1, 2, 0, 0.0f, stg25::ShadeDecalCreate, "SHADOW"},                            // 70
    {D1, 2, C, Sq(250.0f), BatCreate, "BAT"},
    {D1, 2, 0, 0.0f, TaimatsuCreate, "TAIMATSU"},
    {D1, 2, C, Sq(600.0f), WarpCreate, "WARP"},
    {D1, 2, C, Sq(600.0f), Warp2Create, "WARP2"},
    {D1, 2, 0, 0.0f, stg25::FanCreate, "FAN"},                               // 75
    {D1, 2, 0, 0.0f, stg25::MechaCreate, "MECHA"},
    {D1, 2, 0, 0.0f, stg25::ShaftCreate, "SHAFT"},
    {D1, 2, 0, 0.0f, stg25::SpinnerCreate, "SPINNER"},
    {D1W64, 2, 0, 0.0f, LionHeadCreate, "LIONHEAD"},
    {D1, 2, 0, 0.0f, stg25::BiribiriCreate, "BIRIBIRI"},                          // 80
    {D1, 2, C, Sq(500.0f), DoorLightCreate, "DOOR LIGHT"},
    {D1, 2, 0x4, 0.0f, E1000Exec, "E 1000"},
    {D1, 2, 0x4, 0.0f, EGhostExec, "E GHOST"},
    {D1W16, 2, 0, 0.0f, stg25::MapCreate, "MAP"},
    {D1, 2, 0x31, Sq(300.0f), ItemBoxSightExec, "SG_ITEMBOX"},    // 85
    {D1, 2, 0x11, Sq(300.0f), SgRing, "SG_RING"},
    {D1, 2, C, Sq(300.0f), SgSpringAExec, "SG_SPRA"},
    {D1, 2, C, Sq(300.0f), SgSpringBExec, "SG_SPRB"},
    {D1, 2, C, Sq(300.0f), SearchBoxCreateSg, "SG_SEARCHBOX"},
    {D1, 2, C, Sq(400.0f), stg25::ScorpionCreate, "SCORPION"},                    // 90
    {D1, 2, C, Sq(300.0f), BugCreate, "BUG"},
    {D1, 2, 0x4, 0.0f, EUniExec, "E UNI"},
    {D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {D1, 2, 0x4, Sq(1000.0f), MukkaExec, "MUKKA"},
    {D1W56, 2, 0, 0.0f, DoorTCreate, "DOORT"},                       // 95
};
// Catches a row added or lost, but not two rows swapped.
static_assert(g_objects.kCount == stg25::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx25" from the data module.
constinit StageTextures<9> g_tex{{"objtex_stg25", "efftex_common", "objtex_common", "stg25_fire_blue",
                                  "stg25_fire_green", "stg25_fire_red", "stg25_water", "stg25_map",
                                  "eggconttex"}};
// These are positions in the name list of g_tex, so they must follow any change in its order: 0 is
// objtex_stg25 and 6 is stg25_water.
enum : s32 { TEX_OBJ = 0, TEX_WATER = 6 }; // the rows the stage draws with
// The object archives bind the stage containers' panel lists.
KZS_TEXTURE_LIST** g_objGroups[] = {stg28::ContainerTextureLists, nullptr};
// The archives, then "texlist_landtx25" again.
constinit StageTextures<1> g_texBg{{"bgtex25"}};
const char* const kTextureExports[] = {"texlist_landtx25", nullptr};

// ---- Lights, fog, sound, zones, motions -------------------------------------------------------
FogRecord g_fog; // "stg25_fog.bin", applied only under water
// The stage's own sounds 0-10, each cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<11>();
const SeParamTable g_seTable = {11, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 25, .zoneCount = 1, .zoneFlags = 0x3FFFF};

// The thirteen player motions of the 62-node body, from the data module.
const StageMotionName kMotionNames[14] = {{86, 62, "motion_stg25_player086"}, {117, 62, "motion_stg25_player117"},
                                          {118, 62, "motion_stg25_player118"}, {119, 62, "motion_stg25_player119"},
                                          {120, 62, "motion_stg25_player120"}, {121, 62, "motion_stg25_player121"},
                                          {122, 62, "motion_stg25_player122"}, {182, 62, "motion_stg25_player182"},
                                          {183, 62, "motion_stg25_player183"}, {184, 62, "motion_stg25_player184"},
                                          {185, 62, "motion_stg25_player185"}, {186, 62, "motion_stg25_player186"},
                                          {187, 62, "motion_stg25_player187"}, {-1, 0, nullptr}};
// One cache for each named motion, so 13 against the 14 name rows, the last of which is the -1 end
// mark.
DataExportCache g_motionCache[13];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, Stage25Motions};

// ---- Hunt routes ------------------------------------------------------------------------------
// The sixteen hunt routes: their point counts and lengths, their points the data module's
// "pathlist_stg25_hunt" taken at init (without it they hold none and a piece on one stays put).
constexpr s16 kRouteCounts[16] = {121, 51, 41, 161, 161, 41, 51, 81, 65, 129, 41, 151, 51, 101, 201, 241};
// Matched by position with kRouteCounts: route 0 has 121 points over a length of 310.2.
constexpr f32 kRouteLengths[16] = {310.2f, 352.6f, 220.4f, 419.9f, 372.7f, 134.4f, 323.5f, 179.7f,
                                   720.1f, 1214.9f, 169.9f, 609.6f, 109.8f, 167.3f, 810.8f, 641.7f};
PathData g_routes[16] = {};

} // namespace

// Puts every route back to its count and length with null point pointers. Early calls it, ahead of
// StageHuntRoutesLoad in Extras, so points left from an earlier run of the stage aren't kept.
void Stage25RoutesMake() {
    for (s32 i = 0; i < 16; i++) g_routes[i] = {0, kRouteCounts[i], kRouteLengths[i], nullptr, nullptr};
}

namespace {

// ---- Background -------------------------------------------------------------------------------
Task* g_floorTask = nullptr;
// The scenery pieces, the hall's animated tree and its motion, the spark, the three water
// surfaces and the three floor tiles (each with its list) are the data module's; the pieces and
// the spark take the stage's object textures, the surfaces the 14-texture water archive.
constexpr const char* kBgUser = "stage 25 background";
DataExportCache g_pieces[10], g_hall, g_hallMotion, g_spark, g_surfaces[3];
DataExportCache g_tiles[3], g_tileLists[3];
const char* const kPieceNames[10] = {nullptr,
                                     "object_stg25_bg_piece1",
                                     "object_stg25_bg_piece2",
                                     "object_stg25_bg_piece3",
                                     "object_stg25_bg_piece4",
                                     "object_stg25_bg_piece5",
                                     "object_stg25_bg_piece6",
                                     "object_stg25_bg_piece7",
                                     "object_stg25_bg_piece8",
                                     "object_stg25_bg_piece9"};
const char* const kSurfaceNames[3] = {"object_stg25_water1", "object_stg25_water2", "object_stg25_water3"};
const char* const kTileNames[3] = {"object_stg25_tile0", "object_stg25_tile1", "object_stg25_tile2"};
const char* const kTileListNames[3] = {"texlist_stg25_tile0", "texlist_stg25_tile1", "texlist_stg25_tile2"};

// Looks the piece up through its own cache slot. Slot 0 has no name, so callers use 1 to 9.
KZS_CHUNK_MODEL* BgPiece(s32 i) {
    return DataChunkModelOnce(&g_pieces[i], kPieceNames[i], kBgUser);
}

// Gives null for a screen number outside 0 to 3, and the table entry itself may be null, so
// callers test the result before reading it.
const CameraView* ScreenView(s32 screen) {
    return (screen >= 0 && screen < 4) ? CameraViewPtr[screen] : nullptr;
}

// The four points of the hall's circling hum (also where its sparks are drawn).
void HumPoints(KZS_VECTOR out[4]) {
    // At 64 units a frame a full turn of 65536 takes 1024 frames.
    const KZS_ANGLE a = (KZS_ANGLE)(64 * GameFrameCount);
    const f32 s = 35.5f * kzSin(a), k = 35.5f * kzCos(a);
    // The points sit a quarter turn apart on a circle of radius 35.5 * sqrt(2), about 50.2. At
    // frame 0 they are (35.5, 35.5), (-35.5, -35.5), (-35.5, 35.5) and (35.5, -35.5) in x and z.
    out[0] = {k + s, 160.0f, k - s};
    out[1] = {-(k + s), 160.0f, -(k - s)};
    out[2] = {-(k - s), 160.0f, k + s};
    out[3] = {k - s, 160.0f, -(k + s)};
}

void Early() {
    kzSetBackColor3(0, 0, 0);
    Stage25RoutesMake();
}

void Background() {
    // The second light record follows the first.
    StageLightEntries[1] = StageLightEntries[0];
    // This task writes the LandAreaMask that the background's sounds, its drawing and the floor
    // tiles all test.
    StageTaskCreate(0, Stage25BgClip, "BgClip");
    // The fog task does nothing in its exec; its work is the display routine set here.
    if (Task* fog = StageTaskCreate(0, NullRoutine, "FogExec")) fog->disp = Stage25FogDisp;
    const TwoPlayerBgRow row = {Stage25BgExec, Stage25BgDisp, nullptr, nullptr, nullptr};
    if (Task* bg = TwoPlayerBgExecCreate(row)) AsiotoTaskCreate(bg, 0, 9, 9);
}

void Extras() {
    // The hiding places of the hunt (the same 148 rows as the vault hall's), its texts and routes.
    StageHuntRoutesLoad(25, g_routes, 16, 0); // the data module's routes where it has them
    // Hands over pointers into g_routes, so the pieces follow whatever points the load just above
    // put there.
    HuntStageTablesSet(HuntHintTable, "eh0025", Stage25HuntRoutes, 16);
    SmokeTaskCreate(0);
    if (TwoPlayerMode) SmokeTaskCreate(1);
    // The stage's own look for the pieces is set in one-player games only; FreeTail puts the
    // default back in either case.
    if (!TwoPlayerMode) Stage25HuntLookSet();
    LandAttrMapOn = 1;
    Stage25FloorCreate();
}

// Undoes what Early, Extras and the set-up hook left in shared tables: the piece look, the hunt
// tables and the named motions. The floor task pointer is only forgotten here, not freed through.
void FreeTail() {
    EmeraldLook = EmeraldLookDefault;
    HuntStageTablesFree();
    g_floorTask = nullptr;
    Stage25MotionsRelease();
}

// Init and Free pass this same record, so a resource named here is known to both ends. The named
// fields must stay in the order the struct declares them, as C++ requires of designated
// initialisers.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_PLAIN,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .bgLandList = "texlist_landtx25", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage25Objects, .setBlock = &Stage25SetBlock,
    .lightA = &kStageLightHighA, .lightB = &kStageLightHighB, .lightFile = "stg25_light.bin",
    .music = "y_yorrik.adx",
    .paths = StageNoPaths, .world = &kWorld,
    .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_WATER | STAGE_HOOKS_DIG,
    .fogKind = STAGE_FOG_RECORDS, .fogName = "stg25_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .messenger = 1, .hints = 1, .seBank = "se_ac_dc.mlt", .seTable = &g_seTable,
    .early = Early, .background = Background, .setup = Stage25MotionsRegister, .extras = Extras,
    .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '2', '5', ' ', ' ', ' '}, 0, Stage25Init, Stage25Free, MODE_EXEC_TASK(StageExecFogStart)};
} // namespace

SetObjList Stage25Objects = {g_objects.kCount, g_objects.rows};
// Pointers to the file-local routes, the form HuntStageTablesSet takes. They point at static
// storage, so reloading the points doesn't make them stale.
PathData* Stage25HuntRoutes[16] = {&g_routes[0],  &g_routes[1],  &g_routes[2],  &g_routes[3],
                                   &g_routes[4],  &g_routes[5],  &g_routes[6],  &g_routes[7],
                                   &g_routes[8],  &g_routes[9],  &g_routes[10], &g_routes[11],
                                   &g_routes[12], &g_routes[13], &g_routes[14], &g_routes[15]};
// Thirteen motions and an end mark. It starts with the end mark in front, so the list reads as
// empty until g_motions is registered.
StageMotionRecord Stage25Motions[14] = {{-1, 0, nullptr}};

// Only selects the mode record. Stage25Init and Stage25Free are reached later through the pointers
// in it.
void Stage25Prolog() {
    CurrentMode = &g_mode;
}

void Stage25Init() {
    // The camera's reference vector (the library's first default light vector) points up on this
    // stage; the display defaults put it back to (0, 0, 1) when the module ends.
    KzDefaultLightVectors[0] = {0.0f, 1.0f, 0.0f};
    StageFrameInit(kFrame);
}

void Stage25Free() {
    StageFrameFree(kFrame);
}

// Gives other code the file-local texture rows; Stage25LandListRow does the same for the slot of
// the land list.
TexTableEntry* Stage25TextureRows() {
    return g_tex.rows;
}

TexTableEntry* Stage25LandListRow() {
    return g_tex.Slot(0);
}

// Returns a single area bit for a point. The tests run in order and the first match wins, so each
// one relies on the earlier ones having failed. The origin passes down to the 0x1000 test; the
// same spot at y = -50 fails its height limit and ends as 0x800.
u32 Stage25AreaOf(f32 x, f32 y, f32 z) {
    if (z >= 1100.0f) return 0x00400000u;
    if (x >= 1100.0f) return 0x80000000u;
    if (x >= 290.0f && z < -290.0f) return z < -600.0f ? 0x00000008u : 0x00008000u;
    // Has to come before the two corner tests below, which overlap it: (350, 0, 700) would
    // otherwise be given 0x4.
    if (x >= -410.0f && x < 410.0f && z >= 600.0f && z < 870.0f) return 0x00200000u;
    if (x >= 290.0f && z >= 290.0f) return z < 600.0f ? 0x00004000u : 0x00000004u;
    if (x < -250.0f && z >= 250.0f) return z < 600.0f ? 0x00002000u : 0x00000002u;
    // The only test that looks at height. Below y = -30 the same ground falls through to the last
    // line.
    if (x >= -400.0f && z >= -400.0f && y >= -30.0f) return z < 215.0f ? 0x00001000u : 0x00000020u;
    return z < -600.0f ? 0x00010000u : 0x00000800u;
}

// The mask follows the camera, not the player. A screen without a view keeps the mask it had.
void Stage25BgClip(Task*) {
    for (s32 s = 0; s < (TwoPlayerMode ? 2 : 1); s++)
        if (const CameraView* v = ScreenView(s)) LandAreaMask[s] = (s32)Stage25AreaOf(v->pos.x, v->pos.y, v->pos.z);
}

f32 Stage25WaterHeightAt(f32 x, f32 z) {
    struct Box {
        f32 x0, x1, z0, z1, h;
    };
    // Smaller boxes stand before the larger ones that contain them, since the first match is
    // returned: (-770, -770) lies in the first two and gets -45, not -95.
    static const Box kBoxes[] = {{-820.0f, -720.0f, -820.0f, -720.0f, -45.0f},
                                 {-1010.0f, -690.0f, -1010.0f, -570.0f, -95.0f},
                                 {-690.0f, 320.0f, -1010.0f, 320.0f, -10.0f},
                                 {750.0f, 850.0f, -850.0f, -750.0f, 10.0f},
                                 {750.0f, 920.0f, -920.0f, -750.0f, -40.0f}};
    // The lower edge is left out and the upper edge is included, so boxes that touch don't both
    // claim a point: x = -690 belongs to the second box, not the third.
    for (const Box& b : kBoxes)
        if (x > b.x0 && x <= b.x1 && z > b.z0 && z <= b.z1) return b.h;
    // A height far below the stage means no water here, so the camera tests as above it.
    return -20000.0f;
}

f32 Stage25WaterHeight() {
    const CameraView* v = ScreenView(CameraCurScreen);
    return v ? Stage25WaterHeightAt(v->pos.x, v->pos.z) : -20000.0f;
}

// Plays the background's sounds for each player present. The hall's beat and hum depend on the
// camera's area and, for the beat and hum alike, on the player being near; the pool sound depends
// on the player's position alone.
void Stage25BgExec(Task* task) {
    for (s32 i = 0; i < (TwoPlayerMode ? 2 : 1); i++) {
        const TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        // 0x1020 joins 0x1000 and 0x20, the two bits Stage25AreaOf gives for the hall.
        if ((u32)LandAreaMask[i] & 0x1020u) {
            const s32 c = ClockStep(GameFrameCount, 1, 60);
            const KZS_VECTOR p = {0.0f, 150.0f, 0.0f};
            const f32 dx = d->pos.x - p.x, dy = d->pos.y - p.y, dz = d->pos.z - p.z;
            const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Distance is measured to the centre point at height 150. Within 250 the sounds play;
            // the vibration needs less than 120 as well as one of the two beats in the 60-step
            // clock.
            if (dist < 250.0f) {
                if (c == 20 || c == 50) {
                    SeStartAt(6, &p, nullptr, 0, 8);
                    if (dist < 120.0f) VibStart(i, 2, 0, 1);
                }
                KZS_VECTOR hum[4];
                HumPoints(hum);
                // Four owner keys of their own past the task's (the water sound's, whose volume is
                // set for any sound of its owner).
                for (s32 k = 0; k < 4; k++) SeKeepOwned(7, reinterpret_cast<u8*>(task) + 1 + k, &hum[k], 1, 0, 15);
            }
        }
        const f32 x = d->pos.x, y = d->pos.y, z = d->pos.z;
        const bool inPool = (x > -590.0f && x < -300.0f && z > 740.0f && z < 1030.0f) ||
                            (x > 300.0f && x < 590.0f && z > 740.0f && z < 1030.0f) ||
                            (x > 1360.0f && x < 1440.0f && z > 300.0f && z < 680.0f) ||
                            (x > 1360.0f && x < 1440.0f && z > -680.0f && z < -300.0f);
        // The height band is 75 units deep, starting just under the -30 level.
        if (y >= -30.1f && y < 44.9f && inPool) {
            SeKeep(10, task, 1, 0, 10);
            // Volume falls as the player rises: -20 at y = -30.1, down to nearly -100 at y = 44.9,
            // since 75 * 1.0666667 is 80. That range fits the signed byte.
            SeSetVolume(task, -1, (s8)(-20.0f - (y + 30.1f) * 1.0666667f));
        }
    }
}

// The hall mask is a parameter so that another caller can draw the same scenery with different
// area bits for the hall.
void Stage25BgDisp(Task*) {
    Stage25BgDispHall(0x1020u);
}

void Stage25BgDispHall(u32 hallMask) {
    const s32 screen = CameraCurScreen;
    const CameraView* v = ScreenView(screen);
    // Area masks are written for screens 0 and 1 only, so other screens draw nothing here.
    if (!v || screen > 1) return;
    const u32 mask = (u32)LandAreaMask[screen];
    const s32 p = ClockStep(GameFrameCount, 1, 60);
    // A quick rise and a slow fall: 0 at p = 0, full at p = 4 and p = 5, about half at p = 32 and
    // 0 again at p = 59. The two branches meet at 255, so there is no jump between them.
    const s32 alpha = p < 5 ? (s32)((f32)p * 0.25f * 255.0f) : (s32)((f32)(59 - p) / 54.0f * 255.0f);
    const u32 tint = ((u32)alpha << 24) | 0x00FFFFFFu;
    // The hall's pieces draw with the object archive's list, the water with the water archive's,
    // each not without it.
    const u32 shown = TexListSetIfLoaded(&g_tex.lists[TEX_OBJ]) ? mask : 0; // the pieces' areas
    if (shown & hallMask) {
        Stage25PieceDraw(BgPiece(1), 0.0f, 200.0f, 0.0f, 0, tint);
        Stage25PieceDraw(BgPiece(2), 0.0f, 80.0f, 0.0f, 0, tint);
        Stage25PieceDraw(BgPiece(3), 0.0f, 0.0f, 0.0f, 0x2000, tint);
        auto* hall = static_cast<KZS_OBJECT*>(DataExportOnce(&g_hall, "object_stg25_hall", kBgUser));
        const auto* motion = static_cast<const KZS_MOTION*>(DataExportOnce(&g_hallMotion, "motion_stg25_hall", kBgUser));
        if (hall && motion && kzPushMatrix()) {
            MotionStateCurrent = &MotionStateA;
            kzNodeDrawRoutine = kzNodeDrawModel;
            // The tree's motion is set from the same 60-step clock as the tint, so its movement
            // and the glow keep in step.
            kzSetMotion(motion, (f32)ClockStep(GameFrameCount, 1, 60));
            kzDrawMotionTree(hall);
            kzPopMatrix();
        }
        // Turns at the same 64 units a frame as HumPoints, so this piece and the four sparks go
        // round together. It is drawn at full tint, without the pulse.
        Stage25PieceDraw(BgPiece(4), 0.0f, 0.0f, 0.0f, (KZS_ANGLE)(64 * GameFrameCount), 0xFFFFFFFFu);
        KZS_VECTOR hum[4];
        HumPoints(hum);
        for (const KZS_VECTOR& h : hum) Stage25SparkDraw(&h, GameFrameCount);
    }
    // Each of these masks joins the bits of the areas the piece is drawn from. 0x200002 is the
    // middle passage and one corner, so the piece stays in view when the camera crosses between
    // them.
    if (shown & 0x200002u) Stage25PieceDraw(BgPiece(5), -470.0f, -30.0f, 860.0f, 0, tint);
    if (shown & 0x200004u) Stage25PieceDraw(BgPiece(5), 470.0f, -30.0f, 860.0f, -0x4000, tint);
    if (shown & 0x200000u) Stage25PieceDraw(BgPiece(6), 0.0f, -130.0f, 785.0f, 0, tint);
    if (shown & 0x400000u) Stage25PieceDraw(BgPiece(7), -160.0f, 100.0f, 1330.0f, 0, tint);
    if (shown & 0x80000000u) {
        Stage25PieceDraw(BgPiece(6), 1400.0f, -30.0f, 0.0f, 0x4000, tint);
        Stage25PieceDraw(BgPiece(8), 1400.0f, -30.0f, 480.0f, 0, tint);
        Stage25PieceDraw(BgPiece(9), 1400.0f, -30.0f, -480.0f, 0, tint);
    }
    // Water surfaces, unless the camera is under (or just at) the water.
    const f32 h = Stage25WaterHeight();
    // The same under-water test as in Stage25FogDispOn, so the surfaces are left out when the fog
    // is on. Loading the water list is tried last and replaces the object list, so the pieces must
    // be drawn before this.
    if (h > v->pos.y || CameraViewBottomCheck(h) || !TexListSetIfLoaded(&g_tex.lists[TEX_WATER])) return;
    static const KZS_VECTOR kAt[3] = {{-200.0f, 0.0f, -200.0f}, {-770.0f, 0.0f, -770.0f}, {800.0f, 0.0f, -800.0f}};
    static const u32 kMasks[3] = {0x1800u, 0x10000u, 0x8u};
    // Tests mask, not shown: the water has its own list and doesn't depend on the object list
    // being loaded. Places, masks, names and caches are matched by index.
    for (s32 i = 0; i < 3; i++) {
        if (!(mask & kMasks[i])) continue;
        KZS_CHUNK_MODEL* surface = DataChunkModelOnce(&g_surfaces[i], kSurfaceNames[i], kBgUser);
        if (!surface) continue;
        // Steps the surface through the 14 textures of its list; the number is written into the
        // model, so it must be set before the draw.
        ModelTextureNumberSet(surface, ClockStep(GameFrameCount, 1, 14));
        Stage25PieceDraw(surface, kAt[i].x, kAt[i].y, kAt[i].z, 0, 0xFFFFFFFFu);
    }
}

void Stage25FogDisp(Task*) {
    Stage25FogDispOn(&g_fog);
}

// Takes the fog record from the caller, so the water test can serve with another record than this
// stage's.
void Stage25FogDispOn(const FogRecord* fog) {
    const CameraView* v = ScreenView(CameraCurScreen);
    if (!v) return;
    const f32 h = Stage25WaterHeight();
    if (h > v->pos.y || CameraViewBottomCheck(h)) {
        // Releases the lock the other branch sets, before the fog is applied, or a pass that went
        // under water would still find it held.
        KzFogLock = 0;
        FogParamsApply(fog);
    } else {
        // Fog off, held off against later switches this pass.
        StageDrawFog(0);
        // Locked after the switch above, so the lock holds off only what comes later.
        KzFogLock = 1;
    }
}

// Blends from the dark brown (80, 60, 50) at f = 0, which packs to 0xFF503C32, to white at f = 1.
// The factor must stay within 0 to 1, or a channel could spill into its neighbour.
u32 FloorTileColour(f32 f) {
    const u32 r = (u32)(s32)(f * 255.0f + (1.0f - f) * 80.0f);
    const u32 g = (u32)(s32)(f * 255.0f + (1.0f - f) * 60.0f);
    const u32 b = (u32)(s32)(f * 255.0f + (1.0f - f) * 50.0f);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// A 180-frame pulse, shifted 60 frames by each phase step: a fast rise over frames 0 to 4, a fall
// to frame 119, then rest. At frame 0, phase 1 gives 59 / 114, about 0.52, while phase 2 is at
// rest.
f32 Stage25TileBrightness(s32 frame, s32 phase) {
    // The second remainder brings a negative frame into 0 to 179; -1 becomes 179.
    const s32 e = ((frame + 60 * phase) % 180 + 180) % 180;
    f32 f = 0.0f;
    if (e < 5)
        f = (f32)e * 0.25f;
    else if (e < 120)
        f = (f32)(119 - e) / 114.0f;
    // The floor of 0.2 covers the 60 resting frames, frame 0 and the end of the fall from frame
    // 97, so a tile never goes fully dark.
    return f < 0.2f ? 0.2f : f;
}

// Moves first and then turns, so the piece turns about its own place and not about the stage's
// origin.
void Stage25PieceDraw(KZS_CHUNK_MODEL* model, f32 x, f32 y, f32 z, KZS_ANGLE turn, u32 tint) {
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, x, y, z);
    if (turn) kzRotateY(kzMatrixStack.current, turn);
    ModelDrawTinted(tint, model);
    kzPopMatrix();
}

// Saves the drawing state it is about to change, draws, and puts it back, so that later models
// aren't drawn additively. A null model returns before anything is changed.
void DrawModelAdditiveTint(KZS_CHUNK_MODEL* model, u32 tint) {
    if (!model) return;
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    const KzColourF colour = ConstMaterialColour;
    // Without a current texture state there is no attribute to save, and the writes below are
    // skipped by the same test.
    const u32 attribute = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    const u32 blendBits = KzChunkBlendBits;
    DrawCtrlFlags = (flags & ~0x220u) | 0x8810u;
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = 0xB00;
    // The chunks draw one onto one: their own blend bits are ignored for these.
    KzChunkBlendBits = 0x900u;
    // The dirty bit is raised here and again after the restore, because the blend bits change both
    // times.
    KzChunkStateDirty |= 8u;
    ConstMaterialColour = {1.0f, 1.0f, 1.0f, 1.0f};
    // Source alpha onto the destination unchanged: the glow adds.
    if (kzCurrentTexState) kzCurrentTexState->attribute = (attribute & 0x03FFFFFFu) | 0x84000000u;
    ModelDrawTinted(tint, model);
    if (kzCurrentTexState) kzCurrentTexState->attribute = attribute;
    KzChunkBlendBits = blendBits;
    KzChunkStateDirty |= 8u;
    DrawCtrlFlags = flags;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
    ConstMaterialColour = colour;
}

void Stage25SparkDraw(const KZS_VECTOR* at, s32 frame) {
    const CameraView* v = ScreenView(CameraCurScreen);
    KZS_CHUNK_MODEL* spark = DataChunkModelOnce(&g_spark, "object_stg25_spark", "stage 25 spark");
    // The push is tried last, so none of the earlier failures leaves a matrix on the stack.
    if (!at || !spark || !TexListSetIfLoaded(&g_tex.lists[TEX_OBJ]) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, at->x, at->y, at->z);
    // Follows only the camera's y angle, so the spark stays upright. Without a view it is drawn
    // unturned.
    if (v && v->ang[1]) kzRotateY(kzMatrixStack.current, (KZS_ANGLE)v->ang[1]);
    // Folds the frame into the 64 textures 0 to 63, negative frames included: -1 gives 63.
    ModelTextureNumberSet(spark, ((frame % 64) + 64) % 64);
    DrawModelAdditiveTint(spark, 0xA0C0A0A0u);
    kzPopMatrix();
}

s32 Stage25LookSet() {
    return StageNumber == 26 ? 1 : 0;
}

// Expects the table to hold the model at 0, the second model at 1 and the texture list at 2, the
// order of kNames in Stage25HuntLookSet.
void HuntPieceLookSet(DataExportTable<3>& look) {
    // One model with its second model and its three-texture list for all three kinds; they spin
    // slower and bob.
    KZS_CHUNK_MODEL* model = look.RootModel(0);
    KZS_CHUNK_MODEL* model2 = look.RootModel(1);
    KZS_TEXTURE_LIST* textures = look.List(2);
    EmeraldLookSetAll(model, model2, textures, 192, 3.0f, 384);
}

void Stage25HuntLookSet() {
    static constexpr const char* kNames[3] = {"object_stg25_piece", "object_stg25_piece2",
                                              "texlist_stg25_piece"};
    // Static, so the table and what it has looked up outlast the call.
    static DataExportTable<3> look = {kNames, "stage 25 hunt pieces"};
    HuntPieceLookSet(look);
}

void Stage25FloorCreate() {
    const TwoPlayerBgRow bg = {nullptr, Stage25FloorDisp, nullptr, nullptr, nullptr};
    if (Task* t = TwoPlayerBgExecCreate(bg, 1, "ObjectFloorExec"))
        g_floorTask = t;
}

// Draws up to 24 tiles, each tinted by its own pulse, in one or both of the two halls whose bits
// the screen's mask holds.
void Stage25FloorDisp(Task*) {
    // The phases run in and back out along a row, and the outer rows match. Phase 3 is a shift of
    // 180 frames, a whole cycle, so it lights together with phase 0.
    static const u8 kPhase[3][8] = {{0, 1, 2, 3, 3, 2, 1, 0}, {1, 2, 3, 0, 0, 3, 2, 1}, {0, 1, 2, 3, 3, 2, 1, 0}};
    const s32 screen = CameraCurScreen;
    if (screen < 0 || screen > 1) return;
    const u32 mask = (u32)LandAreaMask[screen];
    if (!(mask & 0x80200000u)) return;
    DrawCtrlSet(0x2400);
    for (s32 r = 0; r < 3; r++)
        for (s32 i = 0; i < 8; i++) {
            const u32 colour = FloorTileColour(Stage25TileBrightness(GameFrameCount, kPhase[r][i]));
            // The tile sets are taken in reverse: row 0 uses tile 2 and row 2 uses tile 0.
            const s32 t = 2 - r;
            KZS_CHUNK_MODEL* tile = DataChunkModelOnce(&g_tiles[t], kTileNames[t], "stage 25 floor");
            if (!tile || !DataTextureListSetOnce(&g_tileLists[t], kTileListNames[t], "stage 25 floor")) continue;
            // Columns start at x = -125 and step by 31.25, and rows lie at z = 730, 785 and 840,
            // so the middle row is level with piece 6 of the background at z = 785.
            if (mask & 0x200000u)
                Stage25PieceDraw(tile, 31.25f * (f32)i - 125.0f, -130.0f, 55.0f * (f32)r + 730.0f, 0, colour);
            // The same grid given a quarter turn for the second hall: rows now run along x at
            // 1345, 1400 and 1455, and columns go down in z from 125.
            if (mask & 0x80000000u)
                Stage25PieceDraw(tile, 1345.0f + 55.0f * (f32)r, -30.0f, 125.0f - 31.25f * (f32)i, 0x4000, colour);
        }
    // Matches the DrawCtrlSet above. The early returns come before that call, and a missing tile
    // only skips its own turn of the loop.
    DrawCtrlClear(0x2400);
}

// Run as the frame's set-up hook; Stage25MotionsRelease in FreeTail takes the same g_motions
// record out again.
void Stage25MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage25MotionsRegister");
}

void Stage25MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage25Frame = &kFrame;
