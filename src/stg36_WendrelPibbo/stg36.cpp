// Stage 36, the fox's walker part of the Wendrel machinery (see stg36.h).
#include "src/stg36_WendrelPibbo/stg36.h"

#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Enemy/Uni/e_uni.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj_block.h"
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
#include "src/adx.h"
#include "src/gamelog.h"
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
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stg34_WendrelTarvo/wendrel_rows.h"
#include "src/stage_paths.h"
#include "src/stage_textures.h"
#include "src/stagelight.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg34_WendrelTarvo/o_cc_capsulebomb.h"
#include "src/stg24_Quessar/o_ee_mujingun.h"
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
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"
#include "src/stg35_WendrelDrumlow/stg35.h"
#include "src/stg38_WendrelGrotha/stg38.h"
#include "src/task.h"
#include "src/texture.h"

// Runs the twin stage on the same frame, using stage 35's helpers for the background set-up and
// the crossing messages. The area tracker writes one area bit per position, and the other routines
// steer by it: the hum, the two messages, the ground spot and a collision body that is active in
// one area only. Stage36Start creates that body, resets the message flags and the start-sound
// counter and starts the voice, then hands over to Stage36Exec. The globals here point at live
// tasks and are cleared both by the tasks' destructors and when the stage is freed.
void* Stage36SetBlock = nullptr;
Task* Stage36BgTask = nullptr;
Task* Stage36BodyTask = nullptr;
// Runs from 0 to START_SOUND_FRAMES (150) and then stays there; Stage36Start sets it back to 0.
s32 Stage36StartCount = 0;

namespace {
using namespace objrow;

// The two numbers after the door rows are a first row and an end row that is not included: 4, 7
// gives rows 4 to 6. Door rows 3 and 7 are replaced by "E GOLD" and "MUJINGUN", so all later ones
// keep their stage 35 numbers, such as the goal door at 80. The sum is 57 + 3 + 3 + 1 + 3 + 1 + 14
// + 2 = 84.
constinit ObjListRows<84> g_objects = {
    ObjRows(wendrelrows::kDrumlowHead.rows), // 0-56
    {D1, 2, E, 0.0f, EUniExec, "E UNI"},
    {D1, 2, E, 0.0f, ESaruExec, "E SARU"},
    {D1, 2, E, 0.0f, E1000Exec, "E 1000"},
    ObjRows(wendrelrows::kDoorRows.rows, 0, 3), // 60-62
    {D1, 2, E, 0.0f, EGoldExec, "E GOLD"},
    ObjRows(wendrelrows::kDoorRows.rows, 4, 7), // 64-66
    {D1, 2, C, 360000.0f, MujinGunCreate, "MUJINGUN"},
    ObjRows(wendrelrows::kDoorRows.rows, 8, 22), // 68-81
    {D1, 2, 0x31, 90000.0f, ItemBoxSightExec, "SG_ITEMBOX"},
    {D1, 2, 0x11, 90000.0f, SgRing, "SG_RING"},
};
static_assert(g_objects.kCount == stg36::TYPE_COUNT);

// The archives, then "texlist_landtx36".
constinit StageTextures<7> g_tex{{"objtex_cc_common", "objtex_cc_walker", "efftex_common", "objtex_common",
                                  "stg36_texpattern", "stg36_texpattern2", "cc_poison"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex36"}};
const char* const kTextureExports[] = {"texlist_landtx36", nullptr};

// The stage's own world data from the data module: its three fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 36, .zoneCount = 3, .zoneFlags = 0x3FFFF};

// z -2500 lies inside area 0x200 (z below -2140), the area in which BgColiBodyExec makes the body
// solid. With the template's extents the box covers z -2600.04 to -2390 and y -1258 to -1179.
constexpr KZS_VECTOR kBodyPos = {-1991.0f, -1229.0f, -2500.0f};

const WendrelBgRoutines kBg = {Stage36BgClip, Stage36BgExec, Stage36BgDisplay, Stage36BgDestroy, &Stage36BgTask};

void Early() {
    WendrelBgEarly(kBg);
}

void Background() {
    WendrelBgCreate(kBg);
}

// Drops both task pointers, so nothing from this run is left for the next start.
void FreeTail() {
    Stage36BgTask = nullptr;
    Stage36BodyTask = nullptr;
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_PLAIN,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage36Objects, .setBlock = &Stage36SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg36_light.bin",
    .music = "w_drel_1.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .seBank = "se_ac_cc_t.mlt", .seTable = &WendrelSeTable,
    .early = Early, .background = Background, .freeTail = FreeTail,
    .landAttrMap = 1
};

ModeRecord g_mode = {{'S', 'T', 'G', '3', '6', ' ', ' ', ' '}, 0, Stage36Init, Stage36Free, MODE_EXEC_TASK(Stage36Start)};

// The body task's destructor. It releases the land slot itself, since it is the routine set in
// `dest`, and clears the global only if that still names this task.
void BodyForget(Task* task) {
    LandSlotDestroy(task);
    if (Stage36BodyTask == task) Stage36BodyTask = nullptr;
}
} // namespace

SetObjList Stage36Objects = {g_objects.kCount, g_objects.rows};

void Stage36Prolog() {
    CurrentMode = &g_mode;
}

void Stage36Init() {
    StageFrameInit(kFrame);
}

void Stage36Free() {
    StageFrameFree(kFrame);
}

// Returns exactly one bit, 0x2 to 0x800, and later tests count on the earlier ones having failed.
// For example (-1500, -1300, -1100) passes every z test and both x tests and ends at y < -1200,
// giving 0x800.
u32 Stage36AreaOf(f32 x, f32 y, f32 z) {
    // Comes first, so beyond z -2140 neither x nor y matters.
    if (z < -2140.0f) return 0x200;
    if (z >= -100.0f) return 0x2;
    if (z >= -400.0f) return 0x4;
    if (x >= -450.0f) return 0x8;
    if (z >= -770.0f) return 0x10;
    // 0x400 is the lower level of area 0x20, just as 0x800 is that of 0x80, so the bits do not
    // rise steadily along the way.
    if (z >= -1020.0f) return y < -487.0f ? 0x400 : 0x20;
    if (x >= -1090.0f) return 0x40;
    if (x < -1890.0f) return 0x100;
    return y < -1200.0f ? 0x800 : 0x80;
}

const KZS_OBJECT* Stage36BodyTemplate() {
    static ComObjBlock body;
    // The model pointer doubles as the "already built" mark: the block is static, so the box is
    // built and shifted on the first call only. A second shift would move it another 4.98.
    if (!body.node.model) {
        // A box 197 wide, y -29 to 50, z -100.04 to 110 (its centre plane at z 4.98).
        ComObjBlockBuild(&body, 98.5f, -29.0f, 50.0f, 105.02f);
        // The box is built symmetric, z -105.02 to 105.02; adding 4.98 to each point gives -100.04
        // to 110.
        for (KZS_VECTOR& p : body.points)
            p.z += 4.98f;
        // The centre must follow the shifted points; its height is the middle of -29 and 50.
        body.model.centre = {0.0f, 10.5f, 4.98f};
        // The distance from centre to corner: the root of 98.5² + 39.5² + 105.02² is about 149.3.
        // A change of the box's size needs a new value here.
        body.model.radius = 149.3f;
        body.node.evalFlags = 0x17;
    }
    return &body.node;
}

// The land slot is taken before the task, so a failed task only has to give the slot back. The
// collision is registered last, when the slot already holds its shape and place.
Task* BgColiBodyCreate() {
    KZS_OBJECT* slot = LandSlotNew();
    if (!slot) {
        GameLogWarn("stage 36: no dynamic land slot for the collision body");
        return nullptr;
    }
    Task* t = StageTaskCreate(2, BgColiBodyExec, "BgColiExec");
    if (!t) {
        LandSlotFree(slot);
        return nullptr;
    }
    t->data1->pos = kBodyPos;
    // Set before the slot is tied to the task, so the slot is released along with the task.
    t->dest = BodyForget;
    LandNodeCopy(slot, Stage36BodyTemplate());
    // The shared template sets bit 0x1 and leaves its position unset. This copy gets a real
    // position, so the bit is taken off here and stays on in the template.
    slot->evalFlags &= ~1u;
    slot->pos[0] = kBodyPos.x;
    slot->pos[1] = kBodyPos.y;
    slot->pos[2] = kBodyPos.z;
    LandSlotKeep(t, slot);
    DynColliAdd(1, slot, t);
    Stage36BodyTask = t;
    return t;
}

// The bit is written afresh on each run, so leaving the area or stopping time drops it without any
// stored state.
void BgColiBodyExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (!TimeStopMask && (LandAreaMask[0] & 0x200))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100u;
}

// The old mask is saved first; with no player 1 both masks become equal and no crossing is seen.
void Stage36BgClip(Task*) {
    PrevLandAreaMask = LandAreaMask[0];
    if (const TaskData1* p = PlayerData1Tbl[0]) LandAreaMask[0] = (s32)Stage36AreaOf(p->pos.x, p->pos.y, p->pos.z);
}

void Stage36Start(Task* task) {
    // The result is not needed: without a slot or a task the stage goes on without the body.
    BgColiBodyCreate();
    task->exec = Stage36Exec;
    MessengerShown[0] = MessengerShown[1] = 0;
    VoiceStart(0, stg36::START_VOICE);
    Stage36StartCount = 0;
}

void Stage36Exec(Task* task) {
    if (TimeStopMask) return;
    const s32 area = LandAreaMask[0];
    // Comparing for equality is enough because Stage36AreaOf gives a single bit. These two areas
    // are the upper and lower level of the same stretch.
    if (area == 0x80 || area == 0x800) {
        SeKeep(20, task, 1, stg36::QUIET_HUM_LEVEL, 10);
        SeSetVolume(task, -1, stg36::QUIET_HUM_LEVEL);
    } else {
        // Everywhere else the swelling hum of stage 35 plays, sound 21 in place of the steady
        // sound 20.
        const s8 vol = WendrelHumVolume((u32)GameFrameCount);
        SeKeep(21, task, 1, vol, 10);
        SeSetVolume(task, -1, vol);
    }
    // The early return above also holds this counter, so frames with time stopped do not use up
    // the start sound.
    if (Stage36StartCount < stg36::START_SOUND_FRAMES) {
        Stage36StartCount++;
        // An address one past the task's start serves as a second key, keeping the start sound
        // apart from the hum held under the task itself. It is only an identity and is not read
        // through here.
        void* key = reinterpret_cast<u8*>(task) + 1;
        SeKeep(22, key, 1, stg36::START_SOUND_LEVEL, 10);
        SeSetVolume(key, 22, stg36::START_SOUND_LEVEL);
    }
}

void Stage36BgExec(Task* task) {
    // 0x54 is areas 0x4, 0x10 and 0x40.
    if (LandAreaMask[0] & 0x54) GroundSpotUpdate(task);
    // Opens on passing z -400 while x is at least -450. Going from 0x4 straight into 0x10 does not
    // count.
    WendrelMessageOnCrossing(0, 0x4, 0x8, stg36::LINE_FIRST);
    // The crossing is the step past z -2140 out of area 0x100, into the area where the body turns
    // solid.
    WendrelMessageOnCrossing(1, 0x100, 0x200, stg36::LINE_LAST);
}

// The ground spot goes with its task, and a different task kept in the pointer is left alone.
void Stage36BgDestroy(Task* task) {
    GroundSpotFree(task);
    if (Stage36BgTask == task) Stage36BgTask = nullptr;
}
