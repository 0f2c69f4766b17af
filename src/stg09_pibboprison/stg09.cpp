// Stage 9, the prison compound (see stg09.h).
#include "src/stg09_pibboprison/stg09.h"

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/o_contwood.h"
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
#include "src/OBJECT/o_linklink.h"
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
#include "src/menu/frontend.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg09_pibboprison/o_pi_cage.h"
#include "src/stg09_pibboprison/o_pi_lights.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg09_pibboprison/o_tp_tank.h"
#include "src/stg09_pibboprison/o_tp_elv.h"
#include "src/stg11_prison/o_rn_props.h"
#include "src/stg11_prison/o_rn_tank.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Starts null and is handed to the stage frame by address (setBlock in kFrame), so the frame can
// fill it in.
void* Stg09SetBlock = nullptr;
// Background stores the task here and BgDestroy clears it, so a non-null value means that the
// recorded background task has not been destroyed yet.
Task* Stage09BgTask = nullptr;

namespace {
using namespace objrow;
constexpr u8 D1W = TASK_DATA1 | TASK_WORK56; // sub-record flags 6: the objects allocate their own record
// Rows with this flag alone leave their distance at 0.
constexpr u8 EN = SET_CLIP_FIRST;
// Rows with this pair carry a squared distance, such as 600 * 600 for the _F enemies and 200 * 200
// for the _N ones; a plain distance here would shrink the range to its square root.
constexpr u8 EN_D = SET_CLIP_FIRST | SET_CLIP_DISTANCE;

// The tank, camera and barrel run stage 11's routines with this stage's own look (o_tp_tank.h).
constinit ObjListRows<99> g_objects = {
    ObjHead(0, 8),
    {D1W16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"},
    ObjHead(9, 22),
    {D1, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"},
    ObjHead(23, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 37),
    {D1W56, 2, 0, 0.0f, GrodaiCreate, "GRODAI"},
    ObjHead(38, 39), // 38
    {D1, 2, 0, 0.0f, KdWarpHoleCreate, "KDWARPHOLE"},
    ObjHead(40, 56),
    {D1, 2, EN, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, EN, 0.0f, EmiExec, "E EMI"},
    {D1, 2, EN, 0.0f, AiExec, "E AI"},
    {D1, 2, EN, 0.0f, KyokoExec, "E KYOKO"},
    {D1W, 2, C, 900.0f * 900.0f, PiElvCreate, "ELV"},
    {D1, 2, 0, 0.0f, FenceLCreate, "FENCEL"},
    {D1, 2, 0, 0.0f, FenceSCreate, "FENCES"},
    {D1W, 2, C, 600.0f * 600.0f, PiBridgeCreate, "BRIDGE"},
    {D1, 2, 0, 0.0f, PiSirenCreate, "SIREN"},
    {D1, 2, 0, 0.0f, PiFluoCreate, "FLUO"},
    {D1, 2, 0, 0.0f, Stg09CamCreate, "CAM"},
    {D1W, 2, 0, 0.0f, PiLiftCreate, "MLIFT"},
    {D1, 2, 0, 0.0f, Stg09TankCreate, "TANK"},
    {D1, 2, 0, 0.0f, PiMechaCreate, "MECHA"},
    {D1, 2, 0, 0.0f, PiSignaCreate, "SIGNA"},
    {D1W, 2, 0, 0.0f, PanelCreate, "PANEL"},
    {D1, 2, 0, 0.0f, SearchlightCreate, "SEARCHLIGHT"},
    {D1, 2, 0, 0.0f, Stg09BombeCreate, "BOMBE"},
    {D1, 2, 0, 0.0f, CageDCreate, "CAGED"},
    {D1, 2, 0, 0.0f, CageCreate, "CAGE"},
    {D1, 2, 0, 0.0f, CageBCreate, "CAGEB"},
    {D1, 2, 0, 0.0f, CageCCreate, "CAGEC"},
    {D1, 2, 0, 0.0f, PiWallCreate, "WALL"},
    {D1W64, 2, C, 600.0f * 600.0f, MsgerCreate, "MSGER_F"},
    {D1, 2, EN, 0.0f, NamieExec, "E NAMIE"},
    {D1, 2, EN_D, 600.0f * 600.0f, NamieExec, "E NAMIE_F"},
    {D1, 2, EN_D, 600.0f * 600.0f, EKumiExec, "E KUMI_F"},
    {D1, 2, EN_D, 600.0f * 600.0f, EmiExec, "E EMI_F"},
    {D1, 2, EN_D, 600.0f * 600.0f, AiExec, "E AI_F"},
    {D1, 2, EN_D, 600.0f * 600.0f, KyokoExec, "E KYOKO_F"},
    {D1, 2, EN_D, 200.0f * 200.0f, NamieExec, "E NAMIE_N"},
    {D1, 2, EN_D, 200.0f * 200.0f, EKumiExec, "E KUMI_N"},
    {D1, 2, EN_D, 200.0f * 200.0f, EmiExec, "E EMI_N"},
    {D1, 2, EN_D, 200.0f * 200.0f, AiExec, "E AI_N"},
    {D1, 2, EN_D, 200.0f * 200.0f, KyokoExec, "E KYOKO_N"},
    {D1, 2, SET_CLIP_DISTANCE, 800.0f * 800.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, 0, 0.0f, RollCreate, "ROLL"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, EN, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, C | EN, Sq(1000), EPathExec, "E PATH"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, EN, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, 0, 0.0f, SeEmitterCreate, "SE"},
};
// Keeps the table and the count in stg09.h equal, since Stg09Objects is built from that count. The
// ObjHead ranges leave out their second number: rows 0 to 7 come first, then SAVEPOINT at 8, and
// so on up to E KUMI at 56; the 43 rows from there on make 99. A row put in the middle moves the
// position of all rows after it.
static_assert(g_objects.kCount == STG09_OBJECT_COUNT);

// Pairs of a map colour and the attribute value it stands for. There are ten pairs, the number
// given as attrColourCount in kFrame, and then a pair of zeros that is not counted; a new pair
// goes before the zeros and raises that count.
const u32 kAttrColours[] = {0xFF000000, 0xFFFFFFFF, 0xFF00FF00, 0x00000022, 0xFFFFFF00, 0x0000006E,
                            0xFFFFFFFF, 0x00000044, 0xFFFF0000, 0x0000008C, 0xFF0000FF, 0x00000008,
                            0xFF00FFFF, 0x00000018, 0xFF006700, 0x00000010, 0xFF800000, 0x00000030,
                            0xFFFF00FF, 0x000000C0, 0,          0};
// Both this origin and the cell size below have 0 for y: the attribute map is laid out over x and
// z alone.
const KZS_VECTOR kAttrOrigin = {-4900.1577f, 0.0f, 755.0f};
const KZS_VECTOR kAttrCell = {10.03937f, 0.0f, 9.953704f};

// The land's list comes from the data module into the fourth entry.
const char* const kTexExports[] = {"texlist_landtx09", nullptr};
// The three archive names fill the first rows. The frame receives the rows as its textures and
// Slot(0) as the place for the single list named in kTexExports, so a second export name would
// need another slot.
constinit StageTextures<3> g_tex{{"objtex_stg09", "efftex_common", "objtex_common"}};
// The model lists of the stage's objects, bound by texture name to the table's archives.
// The elevators', bridges', lifts' and walls' lists, bound with the other objects' groups.
KZS_TEXTURE_LIST* g_platformLists[] = {&Stage09ElvTextures, &Stage09BridgeTextures, &Stage09LiftTextures,
                                       &Stage09WallTextures, nullptr};
// Two levels of null ends: this array ends with null, and so does each group in it. No count goes
// with it into the frame, so a missing null would let a reader run past the end.
KZS_TEXTURE_LIST** g_modelGroups[] = {CageTextureLists, PrisonLightTextureLists, PrisonPropTextureLists,
                                      TankTextureLists, g_platformLists,         nullptr};

// The stage's own world data from the data module: its three fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 9, .zoneCount = 3, .zoneFlags = 0x3FFFF};
// The storage for the fog file's data; kFrame holds only its address.
FogRecord g_fog;
// The stage's own sound effects (ids 0-13): cue n of the stage's sheet.
// They play from the stage's sheet in slot 5 (slot 0 holds the players').
constexpr auto kSeCues = SeStageCues<14>();
// The 14 has to match the template argument of kSeCues, which gives the number of entries behind
// the pointer.
const SeParamTable kSeTable = {14, kSeCues.entries};

// The walker's stage motion (33 nodes), from the data module.
const StageMotionName kMotionNames[] = {{86, 33, "motion_stg09_player086"}, {-1, 0, nullptr}};
// One cache slot for the one named motion. The names and the records below both have one element
// more, for the closing entry with id -1; another motion makes all three arrays longer.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
// Both the stage frame and the register and release routines below use this one record.
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// The comparison matters when a second background task was made: its end must not clear the
// pointer to the first one, which may still be running.
void BgDestroy(Task* task) {
    if (Stage09BgTask == task) Stage09BgTask = nullptr;
}

// Makes the background task with routines that do nothing, as this stage only needs the task to
// exist and to report its end through BgDestroy. The pointer is stored only if none is held, so a
// later task does not displace the first, and a failed creation leaves it as it was.
void Background() {
    Task* t = TwoPlayerBgExecCreate({NullRoutine, NullRoutine, nullptr, nullptr, BgDestroy});
    if (t && !Stage09BgTask) Stage09BgTask = t;
}

// Puts the clear colour back to black when the stage is freed; otherwise the colour that
// Stage09Exec sets at each step would stay on after the stage.
void FreeTail() {
    kzSetBackColor3(0, 0, 0);
}

// Everything the stage sets up is listed here, and Stage09Init and Stage09Free both pass this same
// record, so what is taken and what is given back come from one list. Most entries are addresses
// of the statics above, not copies, so those have to last as long as the stage does.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX,
    .landFxValue = 128,
    .attrMap = "PIBBO_PRISON.BMP",
    .attrColours = kAttrColours,
    .attrColourCount = 10,
    .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTexExports,
    .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows,
    .textureGroups = g_modelGroups,
    .setMin = 2048,
    .objects = &Stg09Objects,
    .setBlock = &Stg09SetBlock,
    .lightA = &kStageLightA,
    .lightB = &kStageLightB,
    .lightFile = "stg09_light.bin",
    .music = "morrath.adx",
    .demoMusic = "t9_corvin.adx",
    .paths = StageNoPaths,
    .world = &kWorld,
    .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER,
    .fogName = "stg09_fog.bin",
    .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1,
    .hints = 1,
    .seBank = "se_ac_pl.mlt",
    .seTable = &kSeTable,
    .namedMotions = &g_motions,
    .background = Background,
    .freeTail = FreeTail
};

// The name is written character by character and padded with spaces to eight: five for STG09 and
// three blanks. The init, free and exec routines after it are how the rest of this code gets
// called.
ModeRecord g_mode = {
    {'S', 'T', 'G', '0', '9', ' ', ' ', ' '}, 0, Stage09Init, Stage09Free, MODE_EXEC_TASK(Stage09Exec)};
} // namespace

SetObjList Stg09Objects = {STG09_OBJECT_COUNT, g_objects.rows};

// Only selects the mode record; nothing is loaded until the record's init routine runs.
void Stage09Prolog() {
    CurrentMode = &g_mode;
}

// Has no steps of its own: a change to the set-up belongs in kFrame, where the free routine sees
// it as well.
void Stage09Init() {
    StageFrameInit(kFrame);
}

void Stage09Free() {
    StageFrameFree(kFrame);
}

// All three colour arguments get the same value, which gives one even colour. The constant is a
// signed enumerator, and 0xFF250D00 is negative as an s32; the casts give the same 32 bits back as
// an unsigned colour.
void Stage09Exec(Task*) {
    kzSetBackColor3((u32)STG09_BACK_COLOUR, (u32)STG09_BACK_COLOUR, (u32)STG09_BACK_COLOUR);
}

// The second argument is this routine's own name as text. Each registration is undone by
// Stage09MotionsRelease, which passes the same record.
void Stage09MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage09MotionsRegister");
}

void Stage09MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage09Frame = &kFrame;
