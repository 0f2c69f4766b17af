// Stage 28, the stone halls (see stg28.h).
#include "src/stg28_Hobbrin/stg28.h"

#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_kd_asiba.h"
#include "src/OBJECT/o_kd_door.h"
#include "src/OBJECT/o_kd_itembox.h"
#include "src/OBJECT/o_kd_ring.h"
#include "src/OBJECT/o_kd_warphole.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_linklink.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound_bank.h"
#include "src/sound_cues.h"
#include "src/stage_frame.h"
#include "src/stage_paths.h"
#include "src/stage_lights.h"
#include "src/stage_loop.h"
#include "src/stage_textures.h"
#include "src/stagelight.h"
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/stg28_Hobbrin/o_pc_block.h"
#include "src/stg28_Hobbrin/o_pc_board.h"
#include "src/stg28_Hobbrin/o_pc_chimney.h"
#include "src/stg28_Hobbrin/o_pc_eye.h"
#include "src/stg28_Hobbrin/o_pc_light.h"
#include "src/stg28_Hobbrin/o_pc_neon.h"
#include "src/stg28_Hobbrin/o_pc_pyramid.h"
#include "src/stg28_Hobbrin/o_pc_weed.h"
#include "src/stg28_Hobbrin/o_pc_snakestatue.h"
#include "src/stg28_Hobbrin/o_pc_sneakrail.h"
#include "src/stg28_Hobbrin/o_pc_spiderweb.h"
#include "src/stg28_Hobbrin/o_pc_wall.h"
#include "src/stg28_Hobbrin/o_pc_fire.h"
#include "src/stg28_Hobbrin/o_pc_hangring.h"
#include "src/stg28_Hobbrin/o_pc_warp.h"
#include "src/stg28_Hobbrin/o_pc_ironbar.h"
#include "src/stg28_Hobbrin/o_pc_key.h"
#include "src/stg28_Hobbrin/o_pc_keydoor.h"
#include "src/stg28_Hobbrin/o_pc_keyhole.h"
#include "src/stg28_Hobbrin/o_pc_sandglass.h"
#include "src/stg28_Hobbrin/o_pc_ship.h"
#include "src/stg28_Hobbrin/o_pc_windmill.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"

// Describes stage 28 to the shared stage frame and adds the few routines the stage needs of its
// own. Stage28Prolog makes g_mode current, and that record names Stage28Init and Stage28Free,
// which pass kFrame to the frame code. Init has to fill the path list and the zone nodes first,
// because kFrame only points to them. While the stage runs, the clip task writes LandAreaMask[0]
// from player 1's position, and the background display reads it to choose what to draw.
void* Stage28SetBlock = nullptr;

namespace {
// All three task blocks; the key door, sand glass and door rows use it.
constexpr u8 F7 = TASK_DATA1 | TASK_WORK56 | TASK_WORK64;

using namespace objrow;

// A row's position is its SET type, so rows must not be moved: WALL has to stay at 66 to match
// TYPE_WALL. ObjHead(a, b) fills rows a to b - 1, as ObjHead(16, 18) does for 16 and 17. Distances
// are stored squared, and the rows with flag bit 0x1 are the ones that give one.
constinit ObjListRows<95> g_objects = {
    ObjHead(0, 6),
    {D1W56, 2, 0x1, Sq(800.0f), BigJumpExec, "BIGJUMP"},
    {D1, 2, 0x1, Sq(800.0f), DashPanelExec, "KASOKU"},
    ObjHead(8, 15),
    {D1, 2, 0x10, 0.0f, Ring, "RING"}, // 15
    ObjHead(16, 18), // 16-17
    {D1, 2, 0x10, 0.0f, Ring, "RING"},
    {D1, 2, 0, 0.0f, stg28::ContWoodCreate, "CONTWOOD"},
    {D1, 2, 0, 0.0f, stg28::ContIronCreate, "CONTIRON"}, // 20
    ObjHead(21, 23), // 21-22
    {D1, 2, 0x10, 0.0f, Ring, "RING"},
    {D1, 2, 0x10, 0.0f, Ring, "RING"},
    ObjHead(25, 26), // 25
    {D1, 2, 0x10, 0.0f, Ring, "RING"},
    ObjHead(27, 28), // 27
    {D1, 2, 0x2, 0.0f, DmyObjCreate, "DMYOBJ"},
    ObjHead(29, 31), // 29-30
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 56),
    {D1, 2, 0x4, 0.0f, EGhostExec, "E GHOST"},
    {D1, 2, 0x4, 0.0f, ESaruExec, "E SARU"},
    {D1, 2, 0x5, Sq(800.0f), E1000Exec, "E 1000"},
    {D1, 2, 0x5, Sq(1000.0f), Ring, "E PATH"},
    {D1, 2, 0x4, 0.0f, EGoldExec, "E GOLD"}, // 60
    {D1, 2, 0x4, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, 0, 0.0f, SwRingLineCreate, "SWDRNGL"},
    {D1, 2, 0, 0.0f, SwRingCircleCreate, "SWDRNGC"},
    {D1, 2, 0x1, Sq(1000.0f), IronBarCreate, "IRONBAR"}, // 65
    {D1, 2, 0x1, Sq(1000.0f), Stage28WallCreate, "WALL"},
    {D1W64, 2, 0x4, 0.0f, KeyCreate, "KEY"},
    {D1W56, 2, 0x1, Sq(1000.0f), KeyholeCreate, "KEYHOLE"},
    {F7, 2, 0x1, Sq(1000.0f), KeyDoorCreate, "KEYDOOR"},
    {F7, 2, 0x1, 99980000.0f, SandglassPcCreate, "SANDGLASS"}, // 70
    {F7, 2, 0x1, 99980000.0f, SandDoorCreate, "DOOR"},
    {D1, 2, 0x1, Sq(5000.0f), stg28::ChimneyCreate, "CHIMNEY"},
    {D1, 2, 0x1, Sq(1000.0f), NeonCreate, "NEON"},
    {D1, 2, 0x1, Sq(1000.0f), FirePotCreate, "FIREPOT"},
    {D1, 2, 0x1, Sq(1000.0f), TorchCupCreate, "TORCHCUP"}, // 75
    {D1, 2, 0x1, Sq(1000.0f), SnakeHeadCreate, "SNEAKHEAD"},
    {D1, 2, 0x1, Sq(1000.0f), SnakeRailCreate, "SNEAKRAIL"},
    {D1, 2, 0x1, Sq(1000.0f), stg28::BlockCreate, "BLOCK"},
    {D1, 2, 0x1, Sq(1000.0f), AwningCreate, "AWNING"},
    {D1, 2, 0x1, Sq(1500.0f), EyeCreate, "EYE"}, // 80
    {D1, 2, 0, 0.0f, stg28::LightCreate, "LIGHT"},
    {D1, 2, 0x1, Sq(1000.0f), WindmillCreate, "WINDMILL"},
    {D1, 2, 0x1, Sq(1000.0f), stg28::WeedCreate, "WEED"},
    {D1, 2, 0x1, Sq(1000.0f), SnakeDishCreate, "SNAKEDISH"},
    {D1, 2, 0, 0.0f, Stage28WarpCreate, "WARP"}, // 85
    {D1W64, 2, 0, 0.0f, PyramidCreate, "PYRAMID"},
    {D1, 2, 0x1, Sq(1500.0f), SnakeStatueCreate, "SNAKESTATUE"},
    {D1, 2, 0x1, Sq(5000.0f), Stage28ShipCreate, "SHIP"},
    {D1, 2, 0x1, Sq(1000.0f), HangRingCreate, "HANGRING"},
    {D1, 2, 0x1, Sq(1000.0f), SpiderWebCreate, "SPIDERWEB"}, // 90
    {D1, 2, 0x1, Sq(1000.0f), stg28::BoardCreate, "BOARD"},
    {D1, 2, 0x1, Sq(1000.0f), SnakeDish2Create, "SNAKEDISH2"},
    {D1, 2, 0x1, Sq(1000.0f), GLightSwCreate, "G LIGHT SW"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
};
// Catches a missing or extra row, but not two rows that changed places.
static_assert(g_objects.kCount == stg28::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx28" from the data module.
constinit StageTextures<5> g_tex{{"efftex_common", "objtex_common", "objtex_stg28", "stg28_fire_red",
                                  "eggconttex"}};
// The index of "objtex_stg28" in g_tex, counted from 0; it has to follow if the archives are
// reordered.
enum : s32 { TEX_OBJ = 2 }; // the rows the stage draws with
// The object archives bind the stage containers' panel lists.
KZS_TEXTURE_LIST** g_objGroups[] = {stg28::ContainerTextureLists, nullptr};
constinit StageTextures<1, 0> g_texBg{{"bgtex28"}};
const char* const kTextureExports[] = {"texlist_landtx28", nullptr};

// ---- Lights, fog, sound, zones, motions -------------------------------------------------------
FogRecord g_fog;
// The stage's own sounds (ids 0-13): cue n of the stage's sheet (among them 1-2 the key door,
// 3-4 the sand glass, 5 the fires' hum, 8-9 the key, 10 the ship's engine, 11 the warp's hum,
// 12-13 the chimney's puff).
constexpr auto kSe = SeStageCues<14>();
// The 14 must equal the count given to SeStageCues above.
const SeParamTable g_seTable = {14, kSe.entries};

// The eight player motions of the 62-node body, from the data module.
const StageMotionName kMotionNames[9] = {{192, 62, "motion_stg28_player192"}, {193, 62, "motion_stg28_player193"},
                                         {194, 62, "motion_stg28_player194"}, {195, 62, "motion_stg28_player195"},
                                         {196, 62, "motion_stg28_player196"}, {197, 62, "motion_stg28_player197"},
                                         {198, 62, "motion_stg28_player198"}, {86, 62, "motion_stg28_player086"},
                                         {-1, 0, nullptr}};
// One cache for each named motion; the ending row needs none.
DataExportCache g_motionCache[8];
// Ties the names, their caches and the output list Stage28Motions together for both register and
// release.
StageNamedMotions g_motions = {kMotionNames, g_motionCache, Stage28Motions};

// ---- Paths --------------------------------------------------------------------------------------
// The thirteen paths (point form 1) are the data module's ("pathlist_stg28"); the program keeps
// their controllers: paths 0-4 catch a player coming within 40 of them, 5-12 ride with a 50 margin.
const TaskRoutine kPathControls[13] = {PathCtrlExecGrab, PathCtrlExecGrab, PathCtrlExecGrab, PathCtrlExecGrab,
                                       PathCtrlExecGrab, PathCtrlInitFeet, PathCtrlInitFeet, PathCtrlInitFeet,
                                       PathCtrlInitFeet, PathCtrlInitFeet, PathCtrlInitFeet, PathCtrlInitFeet,
                                       PathCtrlInitFeet};
PathData g_pathData[13] = {};

// The count of 13 must agree with kPathControls and g_pathData. Stage28Paths has one slot more,
// for the null that ends it.
void PathsMake() {
    StagePathListLoad("pathlist_stg28", 13, 1, nullptr, kPathControls, g_pathData, Stage28Paths);
}

// The eight zones' nodes: copies of the data module's "object_stg28_fallzone0" .. 7 (an empty
// node, which no ray hits, where the module has none).
KZS_OBJECT g_zoneNodes[8] = {};

// Stage28Zones holds the addresses of these copies, so that table can stay constant while each
// init refills the nodes behind it.
void ZonesTake() {
    for (s32 k = 0; k < 8; k++) {
        const auto* node = static_cast<const KZS_OBJECT*>(StageExport("object_stg28_fallzone%d", k));
        // The empty node also overwrites a copy left by an earlier init.
        g_zoneNodes[k] = node ? *node : KZS_OBJECT{};
    }
}

// ---- Background ---------------------------------------------------------------------------------
// The distant hall model and the light model are the data module's; they take the stage's
// background and object textures.
DataExportCache g_farModel, g_lightModel;
// All eight points lie in area 1024 by Stage28AreaOf, the area in which they are drawn. The first,
// at z -19700, is there only because its x of -685 is not below -850.
constexpr KZS_VECTOR kLights[8] = {{-685.0f, -4200.0f, -19700.0f}, {-685.0f, -4230.0f, -19840.0f},
                                   {-685.0f, -4260.0f, -19980.0f}, {-685.0f, -4290.0f, -20130.0f},
                                   {-685.0f, -4240.0f, -21070.0f}, {-685.0f, -4230.0f, -21220.0f},
                                   {-685.0f, -4140.0f, -21410.0f}, {-685.0f, -4040.0f, -21600.0f}};

void Early() {
    StageTaskCreate(0, Stage28BgClip, "BgClip");
}

// The exec does nothing; the task exists for its display. If it cannot be created, the stage goes
// on without a background.
void Background() {
    if (Task* bg = StageTaskCreate(1, NullRoutine, "BgExec")) bg->disp = Stage28BgDisplay;
}

// The counterpart of the setup hook in kFrame: what Stage28MotionsRegister adds is taken out here.
void FreeTail() {
    Stage28MotionsRelease();
}

// The list the frame is given in place of Stage28Paths: up to thirteen accepted paths and the
// ending null.
PathData* g_checkedPaths[14] = {};

// Mostly addresses of the tables above, so their contents may still be filled in until
// StageFrameInit gets the record. The same record goes to StageFrameFree, so a table added here is
// known to both sides.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage28Objects, .setBlock = &Stage28SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg28_light.bin",
    .music = "h_obbrin.adx",
    .paths = g_checkedPaths, .zones = Stage28Zones, .hooks = STAGE_HOOKS_EVERY,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg28_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_pc.mlt", .seTable = &g_seTable,
    .early = Early, .background = Background, .setup = Stage28MotionsRegister,
    .freeTail = FreeTail, .landAttrMap = 1
};

// The name fills exactly eight characters, padded with spaces and without an ending zero. The
// mode's own exec is empty, since the stage's frame work is done by tasks.
ModeRecord g_mode = {{'S', 'T', 'G', '2', '8', ' ', ' ', ' '}, 0, Stage28Init, Stage28Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

SetObjList Stage28Objects = {g_objects.kCount, g_objects.rows};
PathData* Stage28Paths[14] = {};
const FallZone Stage28Zones[9] = {{0x3FFFF, &g_zoneNodes[0]}, {0x3FFFF, &g_zoneNodes[1]}, {0x3FFFF, &g_zoneNodes[2]},
                                  {0x3FFFF, &g_zoneNodes[3]}, {0x3FFFF, &g_zoneNodes[4]}, {0x3FFFF, &g_zoneNodes[5]},
                                  {0x3FFFF, &g_zoneNodes[6]}, {0x3FFFF, &g_zoneNodes[7]}, {0, nullptr}};
// The first row already holds the end mark -1, so the list reads as empty before the motions are
// registered.
StageMotionRecord Stage28Motions[9] = {{-1, 0, nullptr}};

void Stage28Prolog() {
    CurrentMode = &g_mode;
}

// Packs the accepted paths together in their old order: from good, bad, good it keeps two entries
// and returns 2. A null list gives 0 and an empty result.
s32 Stage28PathsCheck(PathData** list) {
    s32 n = 0;
    // Stops at the first null or after 13 entries, so n is at most 13 and the ending null fits in
    // the 14 slots.
    for (s32 i = 0; list && list[i] && i < 13; i++) {
        PathData* p = list[i];
        // Only the form bits are compared, so other bits in the word do not reject a path.
        if ((p->form & PATH_FORM_MASK) != 1 || p->count < 2 || !p->points) {
            GameLogWarn("stg28: path %d is not a path of form 1 with two points or more; left out", (int)i);
            continue;
        }
        g_checkedPaths[n++] = p;
    }
    // Written on every call, since a shorter list would otherwise leave entries of an earlier one
    // in use.
    g_checkedPaths[n] = nullptr;
    return n;
}

void Stage28Init() {
    // The camera's reference vector (the library's first default light vector) points up on this
    // stage; the display defaults put it back to (0, 0, 1) when the module ends.
    KzDefaultLightVectors[0] = {0.0f, 1.0f, 0.0f};
    // The order matters: the check reads the list made here, and StageFrameInit comes last because
    // kFrame points to the checked paths and the zone nodes.
    PathsMake();
    Stage28PathsCheck(Stage28Paths);
    ZonesTake();
    StageFrameInit(kFrame);
}

void Stage28Free() {
    StageFrameFree(kFrame);
}

// Returns exactly one bit. The z limits are tested from the start of the stage downwards, so each
// test relies on the earlier ones having failed, and a limit belongs to the nearer area. At z
// -5000, x 0 gives 4 and x -3000 gives 8.
u32 Stage28AreaOf(f32 x, f32 z) {
    if (z >= -4000.0f) return 2;
    if (z >= -8650.0f) return x >= -2150.0f ? 4 : 8;
    if (z >= -9600.0f) return 16;
    if (z >= -11600.0f) return 32;
    if (z >= -13600.0f) return 64;
    if (z >= -15900.0f) return 128;
    if (z >= -18550.0f) return 256;
    // The second split by x: at z -19000, x -1000 gives 512, while x 0 falls through to 1024.
    if (x < -850.0f && z >= -20000.0f) return 512;
    return z >= -21790.0f ? 1024 : 2048;
}

// With no player 1 the mask keeps its last value.
void Stage28BgClip(Task*) {
    const TaskData1* d = PlayerData1Tbl[0];
    if (d) LandAreaMask[0] = (s32)Stage28AreaOf(d->pos.x, d->pos.z);
}

// Frame 2 gives 0.5 x 255 = 127, frames 4 and 5 both 255, frame 32 27/54 x 255 = 127 and frame 59
// gives 0. The remainder is taken first, so 59 - n cannot wrap below zero.
u32 Stage28BlinkAlpha(u32 n) {
    n %= 60;
    if (n <= 4) return (u32)(s32)((f32)n * 0.25f * 255.0f);
    return (u32)(s32)((f32)(59 - n) / 54.0f * 255.0f);
}

void Stage28BgDisplay(Task*) {
    const u32 mask = (u32)LandAreaMask[0];
    // Fog is off for the far model alone.
    StageFogSwitch(0);
    // The far piece draws with the background archive's list, the lights with the object
    // archive's, each not without it.
    if ((mask & 0x60u) && TexListSetIfLoaded(&g_texBg.lists[0]) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, -2600.0f, -2480.0f, -11000.0f);
        if (KZS_CHUNK_MODEL* far = DataChunkModelOnce(&g_farModel, "object_stg28_bg_far", "stage 28 background")) kzDrawModel(far);
        kzPopMatrix();
    }
    // Stands outside the test above and before the returns below, so fog comes back on whether or
    // not the far model was drawn.
    StageFogSwitch(1);
    if (!(mask & 1024u)) return;
    KZS_CHUNK_MODEL* light = DataChunkModelOnce(&g_lightModel, "object_stg28_bg_light", "stage 28 background");
    if (!light || !TexListSetIfLoaded(&g_tex.lists[TEX_OBJ])) return;
    // The alpha goes in the top byte over white, so a blink value of 127 gives 0x7FFFFFFF. It is
    // worked out once, which makes all eight lights blink together.
    const u32 colour = (Stage28BlinkAlpha((u32)GameFrameCount) << 24) | 0x00FFFFFFu;
    for (const KZS_VECTOR& p : kLights) {
        // Each light gets its own copy of the matrix; without it the offsets would add up from one
        // light to the next.
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, p.x, p.y, p.z);
        ModelDrawTinted(colour, light);
        kzPopMatrix();
    }
}

// Called through the setup hook of kFrame. It uses the same g_motions as the release, so the two
// always speak of the same set.
void Stage28MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage28MotionsRegister");
}

void Stage28MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage28Frame = &kFrame;
