// Stage 37, the heroine's shaft in the Wendrel machinery (see stg37.h): module, area, sounds and
// the first-frame set-up.
#include "src/stg37_WendrelVireen/stg37.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_lensflare.h"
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
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stg34_WendrelTarvo/wendrel_rows.h"
#include "src/path.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg13_brisvale/o_noinput.h"
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"
#include "src/stg34_WendrelTarvo/o_cc_goaldoor.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/stg34_WendrelTarvo/o_wd_asiba.h"
#include "src/stg34_WendrelTarvo/o_wd_block.h"
#include "src/stg34_WendrelTarvo/o_wd_lazer.h"
#include "src/stg34_WendrelTarvo/o_wd_switch.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/stg35_WendrelDrumlow/stg35.h"
#include "src/task.h"
#include "src/texture.h"

// Binds stage 37 to the shared stage frame through one constant description, kFrame, and adds the
// stage's own tasks. Stage37Prolog makes the mode record current; its init and free both work from
// kFrame, and its task begins at Stage37Start, which builds the fixed collision and scene tasks
// and then hands over to Stage37Exec. Stage37BgClip turns a z position into one area bit in
// LandAreaMask[0]; the ambient sound, the bubbles and the background displays read that bit, so it
// is the state they share.
void* Stage37SetBlock = nullptr;

namespace {
using namespace objrow;

// A row's position is its object type number, so the TYPE_ constants in stg37.h depend on the
// order: GOAL DOOR stands at 76 and NOINPCOL at 79. The shared head is taken in two pieces because
// row 37 is this stage's own GRODAI row.
constinit ObjListRows<80> g_objects = {
    ObjRows(wendrelrows::kHead.rows, 0, 37),
    {D1W56, 2, C, 640000.0f, GrodaiCreate, "GRODAI"}, // 37
    ObjRows(wendrelrows::kHead.rows, 38, 56),
    {D1, 2, E, 0.0f, EVendraExec, "E VENDRA"},
    {D1, 2, E, 0.0f, EPathVendraExec, "E PATHVENDRA"},
    ObjRows(wendrelrows::kStepRows, 0, 10), // 58-67
    {D1, 2, C, 1000000.0f, GLightSwCreate, "G LIGHT SW"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1W56, 2, 0, 0.0f, ClearSwitchCreate, "CLEAR SW"}, // 70
    {D1, 2, E, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, E, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, E, 0.0f, NamieExec, "E NAMIE"},
    {D1, 2, E | C, 6250000.0f, AiExec, "E AI"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"}, // 75
    {D1, 2, C, 360000.0f, SwitchGoalDoorCreate, "GOAL DOOR"},
    {D1, 2, 0x31, 90000.0f, ItemBoxSightExec, "SG_ITEMBOX"},
    {D1, 2, 0x11, 90000.0f, SgRing, "SG_RING"},
    {D1, 2, C, 1000000.0f, NoInputZoneCreate, "NOINPCOL"},
};
// This checks the number of rows, not their order; two swapped rows would still pass and give
// objects the wrong routines.
static_assert(g_objects.kCount == stg37::TYPE_COUNT);

KZS_TEXTURE_LIST g_ccCommonTex = {nullptr, 0};
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
KZS_TEXTURE_LIST g_poisonTex = {nullptr, 0};
KZS_TEXTURE_LIST g_bgTex = {nullptr, 0};
} // namespace
// The water surfaces' lists are the ones the displays bind by name.
KZS_TEXTURE_LIST texlist_stg37_suimenanim = {nullptr, 0};
KZS_TEXTURE_LIST texlist_stg37_suimenanim2 = {nullptr, 0};
namespace {
// Table 1, its land list and end; table 2, its land list and end.
TexTableEntry g_textures[] = {{"objtex_cc_common", &g_ccCommonTex},
                              {"efftex_common", &g_effTex},
                              {"objtex_common", &g_comTex},
                              {"stg37_suimenanim", &texlist_stg37_suimenanim},
                              {"stg37_suimenanim2", &texlist_stg37_suimenanim2},
                              {"cc_poison", &g_poisonTex},
                              {nullptr, nullptr}, // "texlist_landtx37"
                              {nullptr, nullptr},
                              {"bgtex37", &g_bgTex},
                              {nullptr, nullptr}, // "texlist_landtx37"
                              {nullptr, nullptr}};
const char* const kTextureExports[] = {"texlist_landtx37", "texlist_landtx37", nullptr};
// Indices into g_textures, paired by position with the names above: both entries have the same
// name, one for row 6 and one for row 9. A row inserted before them shifts these numbers, and the
// &g_textures[8] in kFrame as well.
const s32 kTextureExportRows[] = {6, 9};

// The stage's own world data from the data module: its two paths (point form 1, controller PathCtrlExecGrab) and
// its two fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 37, .pathCount = 2, .pathForm = 1, .pathControl = PathCtrlExecGrab,
                               .zoneCount = 2, .zoneFlags = 0x3FFFF};

// The six motions of the 62-node body, from the data module.
const StageMotionName kMotionNames[7] = {{182, 62, "motion_stg37_player182"}, {183, 62, "motion_stg37_player183"},
                                         {184, 62, "motion_stg37_player184"}, {185, 62, "motion_stg37_player185"},
                                         {186, 62, "motion_stg37_player186"}, {187, 62, "motion_stg37_player187"},
                                         {-1, 0, nullptr}};
DataExportCache g_motionCache[6];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, Stage37Motions};

void Early() {
    StageTaskCreate(0, Stage37BgClip, "BgClip");
}

void Background() {
    TwoPlayerBgExecCreate({Stage37BgExec, Stage37BgDisplay, Stage37BgDisplay2, nullptr, nullptr});
}

void Setup() {
    SandyTaskCreate(0);
}

// Clears the two global task pointers, so that the next start of the stage does not find tasks of
// the last one.
void FreeTail() {
    Stage37CoverTask = nullptr;
    Stage37ClosingTask = nullptr;
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = g_textures,
    .textureExportRows = kTextureExportRows,
    .textures = g_textures, .textures2 = &g_textures[8],
    .setMin = 2048, .objects = &Stage37Objects, .setBlock = &Stage37SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg37_light.bin",
    .music = "w_drel_2.adx",
    .world = &kWorld,
    .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_PARTICLE) | STAGE_HOOKS_WATER,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .seBank = "se_ac_cc_ru.mlt", .seTable = &WendrelSeTable, .namedMotions = &g_motions,
    .early = Early, .background = Background, .setup = Setup, .freeTail = FreeTail,
    .landAttrMap = 1
};

ModeRecord g_mode = {{'S', 'T', 'G', '3', '7', ' ', ' ', ' '}, 0, Stage37Init, Stage37Free, MODE_EXEC_TASK(Stage37Start)};

constexpr ColliShape kPoisonBox = {0, COLLI_FORM_BOX, 0x77, 0x22, 0x2000, {0.0f, 0.0f, 0.0f}, 100.0f, 5.0f, 100.0f, 0, {0, 0, 0}};
constexpr ColliShape kWallBox = {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f}, 30.0f, 240.0f, 7.5f, 0, {0, 0, 0}};

// The distance from a point to the shaft's axis segment (0, -240, 0) - (0, 40, 0).
f32 ShaftDistance(const KZS_VECTOR& p) {
    // The nearest point of the axis has the same y, held to the segment's ends. For (0, -300, 80)
    // y becomes -240, dy is -60, and the result is the root of 3600 + 6400, which is 100.
    const f32 y = p.y < -240.0f ? -240.0f : p.y > 40.0f ? 40.0f : p.y;
    const f32 dy = p.y - y;
    f32 sq = p.x * p.x + dy * dy + p.z * p.z;
    if (sq < 0.0f) sq = 0.0f;
    return std::sqrt(sq);
}
} // namespace

SetObjList Stage37Objects = {g_objects.kCount, g_objects.rows};
// The first row is written out with slot -1, so the list reads as empty until motions are
// registered. Seven rows leave room for six motions and the end mark.
StageMotionRecord Stage37Motions[7] = {{-1, 0, nullptr}};

void Stage37Prolog() {
    CurrentMode = &g_mode;
}

void Stage37Init() {
    StageFrameInit(kFrame);
}

void Stage37Free() {
    StageFrameFree(kFrame);
}

// Exactly one bit comes back: -330 itself gives 2 and -700 itself gives 4. Readers combine bits to
// cover several areas, so 0x6 means top or middle and 0xC middle or bottom.
u32 Stage37AreaOf(f32 z) {
    if (z >= -330.0f) return 0x2;
    if (z < -700.0f) return 0x8;
    return 0x4;
}

// The camera decides only while the easy-set mode is on its current level; otherwise, or when that
// screen has no view, player 1's z is used. With neither, the mask keeps its last value.
void Stage37BgClip(Task*) {
    const s32 top = CameraGetLevel(0);
    if (CameraGetModeAt(0, top) == CAMERA_EASYSET) {
        // An index outside 0 to 3 falls back to screen 0, which keeps the table access in range.
        const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
        if (const CameraView* v = CameraViewPtr[s]) {
            LandAreaMask[0] = (s32)Stage37AreaOf(v->pos.z);
            return;
        }
    }
    if (const TaskData1* p = PlayerData1Tbl[0]) LandAreaMask[0] = (s32)Stage37AreaOf(p->pos.z);
}

Task* PoisonColiCreate() {
    Task* t = StageTaskCreate(2, EnlistExec, "PoisonColi");
    if (!t) return nullptr;
    t->data1->pos = {0.0f, 133.0f, -550.0f};
    ColliAttach(t, &kPoisonBox, 1, 4);
    return t;
}

Task* FallColiCreate() {
    Task* t = StageTaskCreate(2, FallColi, "FallColi");
    if (!t) return nullptr;
    t->data1->pos = {0.0f, 250.0f, -243.0f};
    ColliAttach(t, &kWallBox, 1, 4);
    return t;
}

// The wall is enlisted anew on each run, and a run during a time stop skips it.
void FallColi(Task* task) {
    if (!TimeStopMask) ColliEnlist(task);
}

// Runs once as the stage task's routine, since its last line replaces it with Stage37Exec. The
// results of the create calls are not looked at, so a task that could not be made does not stop
// the rest of the start.
void Stage37Start(Task* task) {
    PoisonColiCreate();
    FallColiCreate();
    BgAnimeCreate();
    BgCoverOpenCreate();
    MessengerShown[0] = MessengerShown[1] = 0;
    WendrelMessageOpen(stg37::LINE_START);
    task->exec = Stage37Exec;
}

void Stage37Exec(Task* task) {
    // Equality is enough because Stage37AreaOf yields a single bit; the flag is true in the top
    // area and false in the other two.
    if (!TimeStopMask) WendrelAmbientSound(task, LandAreaMask[0] == 0x2);
}

void Stage37BgExec(Task* task) {
    if (TimeStopMask) return;
    const s32 area = LandAreaMask[0];
    // Stage37AreaOf gives 2, 4 or 8, so the upper kind is tried in all three areas, while the
    // lower kind is left out at the top.
    if (area & 0xE) BubbleAttempt(0);
    if (area & 0xC) BubbleAttempt(1);
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    if (const CameraView* v = CameraViewPtr[s]) {
        // The 25 taken off acts as a radius around the axis, so d is negative inside it and the
        // sound reaches 325 from the axis.
        const f32 d = ShaftDistance(v->pos) - 25.0f;
        if (d <= 300.0f) {
            SeKeep(5, task, 1, 0, 10);
            // The figure falls in a straight line with distance: d = 0 gives about 120, d = 150
            // about 47.5 and d = 300 about -25. On the axis itself d is -25 and the figure is
            // about 132 before SeVolumeLevel converts it.
            SeSetVolume(task, 5, SeVolumeLevel((300.0f - d) * 0.48333f - 25.0f)); // loudest on the axis
        }
    }
}
