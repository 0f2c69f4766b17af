// Stage 38, the flooded hall (see stg38.h): its mode record, object list and stage data, the init
// and free over the stage frame, the stage task's routines and the background tasks.
#include "src/stg38_WendrelGrotha/stg38.h"

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bubble.h"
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
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stg34_WendrelTarvo/wendrel_rows.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stage_textures.h"
#include "src/stagelight.h"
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
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/stg38_WendrelGrotha/ef_cc_mizugomi.h"
#include "src/stg38_WendrelGrotha/o_cc_beamfence.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Used here only by address, which kFrame hands to the stage frame.
void* Stage38SetBlock = nullptr;
// Together with LandAreaMask[0] this shows an area change between two runs of Stage38BgClip.
s32 PrevLandAreaMask = 0;
// May be null while the stage runs, so Stage38BgExec tests it before switching the specks on or
// off.
Task* Stage38MizugomiTask = nullptr;

namespace stg38 {
// FOG_START lets Stage38BgExec choose either side of the surface. After that, only a change of
// side selects a record again.
s32 FogState = FOG_START;
// Reset in Stage38Init but not in Stage38Start, so a restart of the stage task carries the sheets
// on from where they were.
s32 SheetCounter = 0;
FogRecord FogA;
FogRecord FogB;
Task* BgTask = nullptr;
} // namespace stg38

using namespace stg38;

namespace {
using namespace objrow;

// CC SWITCH is the time-stop switch of stage 34 (its "WD SWITCH", at the same place after STEPB),
// as on stages 35 to 37.
constinit ObjListRows<84> g_objects = {
    ObjRows(wendrelrows::kHead.rows, 0, 53), // 0-52
    ObjRows(wendrelrows::kHead.rows, 54, 56), // 53-54: no lens flare
    {D1, 2, E, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, E, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, E, 0.0f, EmiExec, "E EMI"},
    {D1, 2, C, 1000000.0f, GLightSwCreate, "G LIGHT SW"},
    {D1, 2, E, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, E | C, 360000.0f, SwitchGoalDoorCreate, "GOAL DOOR"}, // 60
    ObjRows(wendrelrows::kStepRows), // 61-75
    {D1, 2, 0, 0.0f, StreamCreate, "STREAM"},
    {D1, 2, 0, 0.0f, BubbleVentCreate, "BUBBLE"},
    {D1, 2, 0, 0.0f, BubblesCreate, "BUBBLES"},
    {D1W56, 2, 0, 0.0f, ClearSwitchCreate, "CLEAR SW"},
    {D1, 2, E, 0.0f, MukkaExec, "MUKKA"}, // 80
    {D1, 2, 0, 0.0f, UpstreamCreate, "UPSTREAM"},
    {D1, 2, 0x31, 90000.0f, ItemBoxSightExec, "SG_ITEMBOX"},
    {D1, 2, 0x11, 90000.0f, SgRing, "SG_RING"},
};
// A row's position is its type number: STREAM must stay at 76 and UPSTREAM at 81 to match the
// enum. The sum is 53 + 2 + 6 + 15 + 8 = 84. The check catches a missing or extra row, but not two
// rows that have changed places.
static_assert(g_objects.kCount == TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
KZS_TEXTURE_LIST g_ccTex = {nullptr, 0};
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
KZS_TEXTURE_LIST g_poisonTex = {nullptr, 0};
} // namespace
// Stands outside the unnamed namespace because ef_cc_mizugomi.h declares it extern and other
// sources must be able to link to it.
KZS_TEXTURE_LIST Stage38WaterTex = {nullptr, 0};
namespace {
// Not const, since row 5 is filled at run time. The last row stays null and ends the list once row
// 5 is in use. kFrame points at row 5 by index, so a row inserted before it must move that index
// too.
TexTableEntry g_textures[] = {{"objtex_cc_common", &g_ccTex},
                              {"efftex_common", &g_effTex},
                              {"objtex_common", &g_comTex},
                              {"stg38_water", &Stage38WaterTex},
                              {"cc_poison", &g_poisonTex},
                              {nullptr, nullptr}, // "texlist_landtx38" from the data module
                              {nullptr, nullptr}};
constinit StageTextures<1> g_texBg{{"bgtex38"}};
const char* const kTextureExports[] = {"texlist_landtx38", nullptr};

// ---- Lights, sound, zones, motions ------------------------------------------------------------
// The sounds are the Wendrel stages' table (WendrelSeTable, stage 34's).

// The stage's own world data from the data module: its two fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 38, .zoneCount = 2, .zoneFlags = 0x3FFFF};

// The six 62-node motions (slots 117-122), from the data module.
const StageMotionName kMotionNames[7] = {{117, 62, "motion_stg38_player117"}, {118, 62, "motion_stg38_player118"},
                                         {119, 62, "motion_stg38_player119"}, {120, 62, "motion_stg38_player120"},
                                         {121, 62, "motion_stg38_player121"}, {122, 62, "motion_stg38_player122"},
                                         {-1, 0, nullptr}};
DataExportCache g_motionCache[6];
// One record more than there are motions, matching the end row of kMotionNames.
StageMotionRecord g_motionRecords[7];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

constexpr s32 kLineStart = 21;
constexpr s32 kLineDeep = 22;
Task* g_smoke = nullptr;

// Stage38BgClip sets the area mask that the background and fence displays read to decide what to
// draw.
void Early() {
    kzSetBackColor3(0xE6AF32, 0xE6AF32, 0xE6AF32);
    StageTaskCreate(0, Stage38BgClip, "BgClip");
}

// Ties the fog choice and both display passes to one task. BgTask is written only if that task
// could be made.
void Background() {
    const TwoPlayerBgRow bg = {Stage38BgExec, Stage38BgDisplay, Stage38BgDisplay2, nullptr, nullptr};
    if (Task* t = TwoPlayerBgExecCreate(bg)) BgTask = t;
}

// The null tests keep a repeated call from making a second smoke or speck task. They rely on
// FreeTail clearing both pointers, or the next run of the stage would make neither.
void Extras() {
    if (!g_smoke) g_smoke = SmokeTaskCreate(0);
    if (!Stage38MizugomiTask) Stage38MizugomiCreate();
}

// Only the specks are released here; the other two pointers are just forgotten. Clearing
// Stage38MizugomiTask also keeps Stage38BgExec from writing to a released task.
void FreeTail() {
    if (Stage38MizugomiTask) TaskRelease(Stage38MizugomiTask);
    Stage38MizugomiTask = nullptr;
    g_smoke = nullptr;
    BgTask = nullptr;
}

// Stage38Init and Stage38Free both pass this record, so what is set up and what is torn down are
// described in one place. The designated initializers must follow the order in which StageFrame
// declares its members.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = &g_textures[5],
    .textures = g_textures, .textures2 = g_texBg.rows,
    .bgLandList = "texlist_landtx38", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage38Objects, .setBlock = &Stage38SetBlock,
    .lightA = &kStageLightHighA, .lightB = &kStageLightHighB, .lightFile = "stg38_light.bin",
    .music = "w_drel_2.adx",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_PARTICLE) | STAGE_HOOKS_WATER,
    .fogKind = STAGE_FOG_RECORDS, .fogName = "stg38_fog.bin", .fogNameB = "stg38_fogB.bin",
    .fogRecord = &FogA, .fogRecordB = &FogB, .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_cc_kn.mlt", .seTable = &WendrelSeTable, .namedMotions = &g_motions,
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail,
    .landAttrMap = 1
};

// The name is padded with spaces to eight characters and has no terminating zero. The stage task
// begins in Stage38Start, which then hands over to Stage38Exec.
ModeRecord g_mode = {{'S', 'T', 'G', '3', '8', ' ', ' ', ' '}, 0, Stage38Init, Stage38Free, MODE_EXEC_TASK(Stage38Start)};

// The centre is zero because each slab's place goes into its task's position, unlike the fences,
// whose shapes carry their own centres.
const ColliShape kSlabShape = {0, COLLI_FORM_BOX, 0x77, 0x22, 0x2000, {0.0f, 0.0f, 0.0f}, 135.0f, 5.0f, 135.0f, 0, {0, 0, 0}};

// A screen number outside 0 to 3 falls back to screen 0, so the index stays within range. The view
// itself can still be null, and callers must test for it.
const CameraView* CurrentView() {
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    return CameraViewPtr[s];
}
} // namespace

SetObjList Stage38Objects = {g_objects.kCount, g_objects.rows};

void Stage38Prolog() {
    CurrentMode = &g_mode;
}

// The fog state and sheet counter go back to their start before the frame sets up the stage.
void Stage38Init() {
    FogState = FOG_START;
    SheetCounter = 0;
    StageFrameInit(kFrame);
}

void Stage38Free() {
    StageFrameFree(kFrame);
}

// Returns exactly one bit, and the order of the tests matters. At z -800, a camera at y 150 gets
// 0x8, while one at y 300 fails both low tests and gets 0x800. At z -400 the same heights give 0x4
// and 0x2. A camera exactly at z -1100 is not yet in 0x1000.
u32 Stage38AreaOf(f32 y, f32 z) {
    if (z < -1100.0f) return 0x1000;
    if (y < 200.0f && z < -700.0f) return 0x8;
    if (y < 200.0f && z < -350.0f) return 0x4;
    if (z < -450.0f) return 0x800;
    if (y < 400.0f) return 0x2;
    if (y < 560.0f) return 0x200000;
    return 0x400000;
}

// The old mask must be saved before the new one is written, or no crossing could be seen. Without
// a view the mask stays as it is and both values become equal, which reads as no crossing.
void Stage38BgClip(Task*) {
    PrevLandAreaMask = LandAreaMask[0];
    if (const CameraView* v = CurrentView()) LandAreaMask[0] = (s32)Stage38AreaOf(v->pos.y, v->pos.z);
}

s32 Stage38ViewBelowSurface(f32 height) {
    return CameraViewBottomCheck(height);
}

// Acts only when the camera changes sides, so the fog record and the specks are not set again
// every frame. A camera at height 622 still counts as under water while the bottom of its view
// dips below 620.
void Stage38BgExec(Task*) {
    const CameraView* v = CurrentView();
    if (!v) return;
    const KZS_VECTOR& c = v->pos;
    // Going under also needs z below 360. A low camera beyond that keeps its present state, and
    // from FOG_START no record is chosen until one of the two conditions holds.
    if ((FogState == FOG_START || FogState == FOG_ABOVE) && c.z < 360.0f &&
        (c.y <= WATER_HEIGHT || Stage38ViewBelowSurface(WATER_HEIGHT))) {
        FogRecordA = &FogA;
        FogRecordB = nullptr;
        FogBlend = 0.0f;
        if (Stage38MizugomiTask && Stage38MizugomiTask->data1) Stage38MizugomiTask->data1->action = 0;
        FogState = FOG_UNDER;
        return;
    }
    // Height and view bottom must both be clear of the surface, the exact opposite of the height
    // test above, so the two branches cannot alternate for a camera that stands still.
    if ((FogState == FOG_START || FogState == FOG_UNDER) && c.y > WATER_HEIGHT && !Stage38ViewBelowSurface(WATER_HEIGHT)) {
        FogRecordA = &FogB;
        if (Stage38MizugomiTask && Stage38MizugomiTask->data1) Stage38MizugomiTask->data1->action = 1;
        FogState = FOG_ABOVE;
    }
}

void Stage38NodesDraw(const KZS_OBJECT* root, KZS_CHUNK_MODEL* model) {
    NodeListDrawModel(root, model);
}

void Stage38NodesDrawTexId(const KZS_OBJECT* root, s32 texId) {
    NodeListDrawTexId(root, texId);
}

// Returns null if the task cannot be made; Stage38Start ignores the result and goes on without
// that slab.
Task* Stage38PoisonSlabCreate(const KZS_VECTOR& at) {
    Task* t = StageTaskCreate(2, EnlistExec, "PoisonColi");
    if (!t) return nullptr;
    t->data1->pos = at;
    ColliAttach(t, &kSlabShape, 1, 4);
    return t;
}

void Stage38Start(Task* task) {
    Stage38PoisonSlabCreate({0.0f, 133.0f, -550.0f});
    Stage38PoisonSlabCreate({0.0f, 455.0f, -1400.0f});
    BeamFence1Create();
    BeamFence2Create();
    // The fog manager is made before the fog state goes back to its start: made later, in the
    // frame of the background's first choice, it would clear the record that choice set, and the
    // background chooses again only when the camera crosses the surface (the stage would play
    // without its fog until then). At a restart the manager is there already.
    FogTaskManCreateEmpty();
    // Makes Stage38BgExec choose again after a restart, even if the camera is on the same side of
    // the surface as before.
    FogState = FOG_START;
    MessengerShown[0] = MessengerShown[1] = 0;
    WendrelMessageOpen(kLineStart);
    // The swap makes this routine run once per start. Without it, every frame would add two more
    // slabs and two more fences.
    task->exec = Stage38Exec;
}

// The ambient sound call is left out while any time-stop bit is set; the fog manager and message
// calls still run.
void Stage38Exec(Task* task) {
    FogTaskManCreateEmpty();
    if (!TimeStopMask) {
        const s32 m = LandAreaMask[0];
        // Comparing for equality works because Stage38AreaOf yields a single bit. The three masks
        // are the upper results of that function for a camera not beyond z -450; 0x800, for
        // example, passes false.
        WendrelAmbientSound(task, m == 0x2 || m == 0x200000 || m == 0x400000);
    }
    // At height 300, a camera going from z -440 to -460 changes the mask from 0x2 to 0x800, the
    // pair given here. At height 450 the same move starts from 0x200000 instead.
    WendrelMessageOnCrossing(1, 0x2, 0x800, kLineDeep);
}
