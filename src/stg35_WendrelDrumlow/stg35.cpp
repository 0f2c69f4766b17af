// Stage 35, the villain's walker part of the Wendrel machinery (see stg35.h).
#include "src/stg35_WendrelDrumlow/stg35.h"

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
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
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg34_WendrelTarvo/o_cc_capsulebomb.h"
#include "src/stg34_WendrelTarvo/o_cc_breakdoor.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/stg34_WendrelTarvo/o_wd_asiba.h"
#include "src/stg34_WendrelTarvo/o_wd_block.h"
#include "src/stg34_WendrelTarvo/o_wd_lazer.h"
#include "src/stg34_WendrelTarvo/o_wd_shutter.h"
#include "src/stg34_WendrelTarvo/o_wd_switch.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/stg35_WendrelDrumlow/ef_wd_groundspot.h"
#include "src/stg35_WendrelDrumlow/ef_wd_lights.h"
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"
#include "src/stg38_WendrelGrotha/stg38.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Runs one stage through a mode record and a stage-frame description: the current mode leads to
// init and free, and the frame's hooks create an area tracker and a background task. The tracker
// turns player 1's position into a single area bit in LandAreaMask[0] and keeps the former value
// in PrevLandAreaMask. The background task compares the two masks to open the last message and
// uses the current one to update the ground spot. The stage task itself sets up the fences once
// and then keeps the hum sounding. The WendrelBg and WendrelMessage helpers take all stage data as
// arguments, so stage 36 uses them too.
void* Stage35SetBlock = nullptr;
Task* Stage35BgTask = nullptr;

namespace {
using namespace objrow;

// A row's position is its type number, so a row inserted in the middle shifts every later type.
// The parts add up as 57 + 3 + 22 = 82, and stg35::TYPE_GLIGHTSW (62) is the third of the door
// rows.
constinit ObjListRows<82> g_objects = {
    ObjRows(wendrelrows::kDrumlowHead.rows), // 0-56
    {D1, 2, E, 0.0f, EmiExec, "E EMI"},
    {D1, 2, E, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, E, 0.0f, KyokoExec, "E KYOKO"},
    ObjRows(wendrelrows::kDoorRows.rows), // 60-81
};
// This catches a changed row count, but not two rows that have swapped places.
static_assert(g_objects.kCount == stg35::TYPE_COUNT);

// ---- Textures: the archives, then "texlist_landtx35" from the data module; the background ------
// archive, then the same land list again.
constinit StageTextures<6> g_tex{
    {"objtex_cc_common", "objtex_cc_walker", "efftex_common", "objtex_common", "cc_poison", "stg35_machine"}};
constinit StageTextures<1> g_texBg{{"bgtex35"}};
const char* const kTextureExports[] = {"texlist_landtx35", nullptr};

// The stage's own world data from the data module: its three fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 35, .zoneCount = 3, .zoneFlags = 0x3FFFF};

// ---- The fences -------------------------------------------------------------------------------
struct Fence {
    // The fence's origin at floor level; the collision boxes are given relative to it.
    KZS_VECTOR pos;
    // 65536 units make a full turn, so 32768 is half a turn and -16384 a quarter turn back.
    KZS_ANGLE yaw;
};
const Fence kFences[stg35::FENCE_COUNT] = {
    {{-179.0f, -29.0f, -700.0f}, -16384}, {{570.0f, -2709.0f, -3120.0f}, 0},
    {{570.0f, -2709.0f, -2770.0f}, 32768}, {{570.0f, 121.0f, -2284.0f}, 0},
    {{-500.0f, -29.0f, -1021.0f}, 32768},  {{-500.0f, 579.0f, -879.0f}, 0},
    {{-321.0f, 579.0f, -700.0f}, -16384},
};
// x and z are the box's centre, a and c its half sizes. The centre height equals the half height
// (8.5), so a box reaches from 0 to 17 above the fence's origin.
constexpr ColliShape FenceBox(f32 x, f32 z, f32 a, f32 c) {
    return {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {x, 8.5f, z}, a, 8.5f, c, 0, {0, 0, 0}};
}
// The first two boxes cover x 20.5 to 75.5 and -75.5 to -20.5 at z -23, leaving a gap 41 wide
// between them. The other two are the sides, z -25 to 25, and the +z end stays open.
const ColliShape kFenceShapes[4] = {FenceBox(48.0f, -23.0f, 27.5f, 2.0f), FenceBox(-48.0f, -23.0f, 27.5f, 2.0f),
                                    FenceBox(73.5f, 0.0f, 2.0f, 25.0f), FenceBox(-73.5f, 0.0f, 2.0f, 25.0f)};

const WendrelBgRoutines kBg = {Stage35BgClip, Stage35BgExec, Stage35BgDisplay, Stage35BgDestroy, &Stage35BgTask};

void Early() {
    WendrelBgEarly(kBg);
}

void Background() {
    WendrelBgCreate(kBg);
}

// Near comes first, then far, both as negative z values.
void Extras() {
    kzSetClipZ(-3.0f, -50000.0f);
}

// Cleared here as well as in Stage35BgDestroy, so that no old task pointer stays behind for the
// next start of the stage.
void FreeTail() {
    Stage35BgTask = nullptr;
}

// Init and free get this same record, so what the frame sets up and what it releases stay matched.
// The hooks that stage 36 lacks are the water one and `extras`.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_PLAIN,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textures2 = g_texBg.rows,
    .bgLandList = "texlist_landtx35", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage35Objects, .setBlock = &Stage35SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg35_light.bin",
    .music = "w_drel_1.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WATER | STAGE_HOOKS_WALKER,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_cc_e.mlt", .seTable = &WendrelSeTable,
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail,
    .landAttrMap = 1
};

// The name is padded with blanks to eight characters. The stage task begins in Stage35Start, which
// later swaps in its own successor.
ModeRecord g_mode = {{'S', 'T', 'G', '3', '5', ' ', ' ', ' '}, 0, Stage35Init, Stage35Free, MODE_EXEC_TASK(Stage35Start)};

// All seven fences share the same four shapes; only the task's position and yaw tell them apart. A
// fence whose task cannot be made is left out and the loop goes on with the next.
void FencesCreate() {
    for (const Fence& f : kFences) {
        Task* t = StageTaskCreate(2, EnlistExec, "BgColi");
        if (!t) continue;
        ColliAttach(t, kFenceShapes, 4, 4);
        t->data1->pos = f.pos;
        t->data1->ang[1] = f.yaw;
    }
}
} // namespace

SetObjList Stage35Objects = {g_objects.kCount, g_objects.rows};

// Uses only the clip routine of the set: the tracker is made here, ahead of the background task
// whose routines read the masks it writes.
void WendrelBgEarly(const WendrelBgRoutines& bg) {
    StageTaskCreate(0, bg.clip, "BgClip");
    kzSetBackColor3(0xFF000000u, 0xFF000000u, 0xFF000000u);
    SetPieceStageBegin();
}

// When no task comes back, *bg.keep is left as it was, which is null after the stage's FreeTail.
void WendrelBgCreate(const WendrelBgRoutines& bg) {
    Task* t = TwoPlayerBgExecCreate({bg.exec, bg.disp, nullptr, nullptr, bg.dest});
    if (!t) return;
    *bg.keep = t;
    BrokenDownSmokeCreate();
}

void Stage35Prolog() {
    CurrentMode = &g_mode;
}

void Stage35Init() {
    StageFrameInit(kFrame);
}

void Stage35Free() {
    StageFrameFree(kFrame);
}

// Returns exactly one bit, 0x2 to 0x80000. The tests go towards smaller z and each relies on the
// earlier ones having returned, so their order matters. For example (-250, 130, -700) fails the
// first test, passes z > -800, lies between the two x limits and gives 0x10.
u32 Stage35AreaOf(f32 x, f32 y, f32 z) {
    if (z > -600.0f) return 0x2;
    if (z > -800.0f) {
        if (x > -150.0f) return 0x4;
        if (x <= -350.0f) return 0x20;
        // A height of exactly 120 counts as the upper area here, but as the lower one (0x80) in
        // the next z band.
        return y >= 120.0f ? 0x10 : 0x8;
    }
    if (z > -1100.0f) return y > 120.0f ? 0x40 : 0x80;
    // West of x -230 only z -1300 divides the space; the deeper z tests below are never reached
    // from there.
    if (x < -230.0f) return z > -1300.0f ? 0x100 : 0x200;
    if (z > -1840.0f) {
        if (x < 20.0f) return 0x400;
        if (x < 400.0f) return 0x800;
        if (x < 670.0f) return 0x1000;
        return 0x2000;
    }
    if (z > -2260.0f) return x > 670.0f ? 0x4000 : 0x8000;
    // The height decides first: above 40 everything beyond z -2260 is one area, and only the part
    // below is split again by z.
    if (y > 40.0f) return 0x10000;
    if (z > -2650.0f) return 0x20000;
    if (z > -3045.0f) return 0x40000;
    return 0x80000;
}

Task* WendrelMessageOpen(s32 line) {
    return MessengerShow(1, nullptr, nullptr, 0, line);
}

// The tracker rewrites both masks each time it runs, so a crossing shows only until its next run.
// Reaching `to` from an area outside `from` opens nothing. The mark is set even when no message
// task could be made, so the line is not tried again.
void WendrelMessageOnCrossing(s32 shown, s32 from, s32 to, s32 line) {
    if (MessengerShown[shown] || !(PrevLandAreaMask & from) || !(LandAreaMask[0] & to)) return;
    WendrelMessageOpen(line);
    MessengerShown[shown] = 1;
}

// The old mask is saved before the player is looked up. Without player 1 both masks therefore
// become equal and no crossing is reported.
void Stage35BgClip(Task*) {
    PrevLandAreaMask = LandAreaMask[0];
    if (const TaskData1* p = PlayerData1Tbl[0]) LandAreaMask[0] = (s32)Stage35AreaOf(p->pos.x, p->pos.y, p->pos.z);
}

void Stage35Start(Task* task) {
    FencesCreate();
    MessengerShown[0] = MessengerShown[1] = 0;
    // Needs the tracker's mask to be filled already. A start in another area gets no line, and no
    // shown flag is needed because this routine runs only once.
    if (LandAreaMask[0] & 0x2) WendrelMessageOpen(stg35::LINE_START);
    // Replacing the routine keeps the fences from being created again on the next frame.
    task->exec = Stage35Exec;
}

void Stage35Exec(Task* task) {
    if (TimeStopMask) return;
    // One value feeds both sound calls, so the kept sound and its level follow the same swell.
    const s8 vol = WendrelHumVolume((u32)GameFrameCount);
    SeKeep(21, task, 1, vol, 10);
    SeSetVolume(task, 21, vol);
}

void Stage35BgExec(Task* task) {
    // 0x502 is areas 0x2, 0x100 and 0x400. Stage35BgDisplay draws the spot under the wider mask
    // 0xC0702.
    if (LandAreaMask[0] & 0x502) GroundSpotUpdate(task);
    // The crossing is the step past z -3045 in the lower part, y 40 or less.
    WendrelMessageOnCrossing(1, 0x40000, 0x80000, stg35::LINE_LAST);
}

// The pointer is cleared only if it still names this task, so a newer task kept there is not lost.
void Stage35BgDestroy(Task* task) {
    GroundSpotFree(task);
    if (Stage35BgTask == task) Stage35BgTask = nullptr;
}
