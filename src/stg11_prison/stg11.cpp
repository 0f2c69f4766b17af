// Stage 11, the prison (see stg11.h).
#include "src/stg11_prison/stg11.h"

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_spark.h"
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
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/adx.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_jungle_rows.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_session.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg11_prison/o_rn_elv.h"
#include "src/stg11_prison/o_rn_lstshelt.h"
#include "src/stg11_prison/o_rn_props.h"
#include "src/stg11_prison/o_rn_rocketmissile.h"
#include "src/stg11_prison/o_rn_shelt.h"
#include "src/stg11_prison/o_rn_tank.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Sets up and runs the stage: one table, kFrame, gathers its object list, textures, fog, sounds,
// motion and callbacks, and both StageFrameInit and StageFrameFree work from it. Stage11Prolog
// selects the mode record, whose init and free routines pass that table on. Background then starts
// a task that keeps the alarm sound and opening voice going and sets the headlight and alarm
// lights. Extras puts LightBombSpawn in the spark hook, so sparks raise short-lived light tasks
// that share LightBombMask and LightSlotTasks. Renderer settings changed on the way in are put
// back by FreeTail and Stage11BgDestroy.
void* Stg11SetBlock = nullptr;
Task* Stage11BgTask = nullptr;
u32 LightBombMask = 0;
// The index is the light slot's own number, so five entries are needed to reach slot 4;
// LightBombSpawn looks only at entries 3 and 4.
Task* LightSlotTasks[5] = {};

namespace {
using namespace objrow;
constexpr u8 D1W = TASK_DATA1 | TASK_WORK56; // sub-record flags 6: the objects allocate their own record
constexpr u8 OWN_LATE = SET_CLIP_DISTANCE | SET_CLIP_FIRST;
constexpr u8 EN = SET_CLIP_FIRST;
// Rows with these flags give their reach squared: 600.0f * 600.0f is a reach of 600. The same
// enemy routine is listed under several names, such as "E KUMI" with no distance, "E KUMI_F" with
// 600 and "E KUMI_N" with 200.
constexpr u8 EN_D = SET_CLIP_FIRST | SET_CLIP_DISTANCE;

// PANEL is stage 9's panel, on its land template from the data module.
constinit ObjListRows<92> g_objects = {
    ObjRows(junglerows::kOpenRows.rows), // 0-31
    {D1, 2, EN, 0.0f, EmiExec, "E EMI"},
    {D1, 2, EN, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, EN, 0.0f, KyokoExec, "E KYOKO"},
    {D1W64, 2, 0, 0.0f, KSkullCreate, "KSKULL"},
    {D1, 2, 0, 0.0f, BubbleVentCreate, "BUBBLE"},
    {D1, 2, 0, 0.0f, BubblesCreate, "BUBBLES"},
    {D1, 2, 0, 0.0f, MinimalSetCreate, "MINIMAL"},
    {D1, 2, 0, 0.0f, WsmmlsCreate, "WSMMLS"},
    ObjRows(junglerows::kKdRows, 1, 5),
    {D1W64, 2, 0, 0.0f, MsgerCreate, "MSGER"},
    ObjRows(junglerows::kTailRows.rows, 0, 11),
    {D1W, 2, C, 700.0f * 700.0f, ElvCreate, "ELV"},
    {D1, 2, OWN_LATE, 800.0f * 800.0f, SheltvCreate, "SHELTV"},
    {D1, 2, OWN_LATE, 800.0f * 800.0f, ShelthCreate, "SHELTH"},
    {D1, 2, 0, 0.0f, RnFenceLCreate, "FENCEL"},
    {D1, 2, 0, 0.0f, RnFenceSCreate, "FENCES"},
    {D1W, 2, C, 600.0f * 600.0f, BridgeCreate, "BRIDGE"},
    {D1, 2, 0, 0.0f, SirenCreate, "SIREN"},
    {D1, 2, 0, 0.0f, FluoCreate, "FLUO"},
    {D1, 2, 0, 0.0f, CamCreate, "CAM"},
    {D1W, 2, 0, 0.0f, MLiftCreate, "MLIFT"},
    {D1, 2, 0, 0.0f, TankCreate, "TANK"},
    {D1, 2, 0, 0.0f, MechaCreate, "MECHA"},
    {D1, 2, 0, 0.0f, SignaCreate, "SIGNA"},
    {D1, 2, 0, 0.0f, BombeCreate, "BOMBE"},
    {D1, 2, 0, 0.0f, RnMissileCreate, "RMISSILE"},
    {D1, 2, EN, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, EN, 0.0f, AiExec, "E AI"},
    {D1, 2, C, 1800.0f * 1800.0f, LastShelthCreate, "LSHELTH"},
    {D1, 2, C, 1800.0f * 1800.0f, LastSheltvCreate, "LSHELTV"},
    {D1, 2, C, 800.0f * 800.0f, SGoalCreate, "SGOAL"},
    {D1, 2, EN_D, 600.0f * 600.0f, EKumiExec, "E KUMI_F"},
    {D1, 2, EN_D, 600.0f * 600.0f, AiExec, "E AI_F"},
    {D1, 2, EN_D, 600.0f * 600.0f, EmiExec, "E EMI_F"},
    {D1, 2, EN_D, 600.0f * 600.0f, KyokoExec, "E KYOKO_F"},
    {D1, 2, EN_D, 200.0f * 200.0f, EKumiExec, "E KUMI_N"},
    {D1, 2, EN_D, 200.0f * 200.0f, AiExec, "E AI_N"},
    {D1, 2, EN_D, 200.0f * 200.0f, EmiExec, "E EMI_N"},
    {D1, 2, EN_D, 200.0f * 200.0f, KyokoExec, "E KYOKO_N"},
    {D1, 2, SET_CLIP_DISTANCE, 800.0f * 800.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, EN, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, C | EN, Sq(1000), EPathExec, "E PATH"},
    {D1, 2, 0, 0.0f, RnSeCreate, "SE"},
    {D1, 2, 0, 0.0f, RnMissileCreate, "MISSILE"},
    {D1W, 2, 0, 0.0f, PanelCreate, "PANEL"},
};
// Stg11Objects hands out the constant and not the table's own size, so a row added or dropped
// without changing STG11_OBJECT_COUNT must stop the build here.
static_assert(g_objects.kCount == STG11_OBJECT_COUNT);

// Pairs of words, a colour and then its value: the attrColourCount of 16 in kFrame counts pairs,
// not the 32 words.
const u32 kAttrColours[] = {0xFF000000, 0xFFFFFFFF, 0xFF00FFFF, 0x00000002, 0xFFFF0000, 0x00000006,
                            0xFF0000FF, 0x00000004, 0xFFFF00FF, 0x0000000C, 0xFFFFFF00, 0x00000008,
                            0xFF00FF00, 0x00000018, 0xFFFF8A00, 0x00000010, 0xFFFF8AFF, 0x00000030,
                            0xFF590087, 0x00000060, 0xFF871F00, 0x00000060, 0xFF00A061, 0x000000C0,
                            0xFFE53D54, 0x00000180, 0xFF2B2B62, 0x00000300, 0xFF5788B0, 0x00000600,
                            0xFFB40058, 0x00000400, 0,          0};
const KZS_VECTOR kAttrOrigin = {-25.0f, 0.0f, 60.0f};
const KZS_VECTOR kAttrCell = {12.721443f, 0.0f, 12.712389f};

// The land's list comes from the data module into the fourth entry (a missing export ends the
// table there).
const char* const kTexExports[] = {"texlist_landtx11", nullptr};
constinit StageTextures<3> g_tex{{"objtex_stg11", "efftex_common", "objtex_common"}};
// Stage 9's panels bind their named lists by name to the archives.
KZS_TEXTURE_LIST** g_objGroups[] = {PrisonPropTextureLists, nullptr};

// The stage's own world data from the data module: its three fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 11, .zoneCount = 3, .zoneFlags = 0x3FFFF};
// kFrame ties g_fogA to stg11_fog.bin and g_fogB to stg11_fogB.bin; keep the names and records
// paired when changing either.
FogRecord g_fogA, g_fogB;
// The stage's own sound effects (ids 0-14): cue n of the stage's sheet.
// They play from the stage's sheet in slot 5 (slot 0 holds the players').
constexpr auto kSeCues = SeStageCues<15>();
// The count here and the size given to SeStageCues must stay equal, since the table holds only a
// pointer to the entries.
const SeParamTable kSeTable = {15, kSeCues.entries};

// The walker's stage motion (33 nodes), from the data module.
const StageMotionName kMotionNames[] = {{86, 33, "motion_stg11_player086"}, {-1, 0, nullptr}};
// One cache entry for the one named motion; the records below number two, as many as kMotionNames
// has rows with its -1 end row.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// Declared ahead because kFrame takes their addresses before they are defined.
void Background();
void Extras();
void FreeTail();

// Init and free get this same table, so a pointer changed here changes both the setting up and the
// taking down. It refers to globals of this file, which outlive the stage.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX,
    .landFxValue = 128,
    .attrMap = "ZIV_WEAPON.BMP",
    .attrColours = kAttrColours,
    .attrColourCount = 16,
    .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTexExports,
    .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows,
    .textureGroups = g_objGroups,
    .setMin = 2048,
    .objects = &Stg11Objects,
    .setBlock = &Stg11SetBlock,
    .lightA = &kStageLightDimA,
    .lightB = &kStageLightDimB,
    .lightFile = "stg11_light.bin",
    .music = "i_gate.adx",
    .world = &kWorld,
    .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_RECORDS,
    .fogName = "stg11_fog.bin",
    .fogNameB = "stg11_fogB.bin",
    .fogRecord = &g_fogA,
    .fogRecordB = &g_fogB, // the per-frame routine's fog manager sets the renderer's fog
    .objLight = 1,
    .messenger = 1,
    .hints = 1,
    .seBank = "se_ac_ig.mlt",
    .seTable = &kSeTable,
    .namedMotions = &g_motions,
    .background = Background,
    .extras = Extras,
    .freeTail = FreeTail
};

// The name is eight characters padded with spaces and has no ending null, so it can't be read as a
// C string.
ModeRecord g_mode = {
    {'S', 'T', 'G', '1', '1', ' ', ' ', ' '}, 0, Stage11Init, Stage11Free, MODE_EXEC_TASK(StageExecFogStart)};

// The sprite setting is made before the task is tried, and FreeTail undoes it without asking for
// the task. The light model changes only once a task exists, because it is Stage11BgDestroy that
// sets it back.
void Background() {
    KzSpriteAltPixelPath = 1; // sprites take blend preset 3 on this stage
    Task* t = TwoPlayerBgExecCreate({Stage11BgExec, Stage11BgDisplay, nullptr, nullptr, Stage11BgDestroy});
    if (!t) return;
    // The first task made is the one kept; a further one leaves the pointer alone.
    if (!Stage11BgTask) Stage11BgTask = t;
    KzLightModel = 1;
}

// The hook set here is a global that outlasts the stage unless cleared, which Stage11Free does.
void Extras() {
    BrokenDownSmokeCreate(); // player 1's damaged-walker smoke, made once
    SparkHook = LightBombSpawn;
}

void FreeTail() {
    KzSpriteAltPixelPath = 0;
}
} // namespace

SetObjList Stg11Objects = {STG11_OBJECT_COUNT, g_objects.rows};

void Stage11Prolog() {
    CurrentMode = &g_mode;
}

void Stage11Init() {
    StageFrameInit(kFrame);
}

void Stage11Free() {
    // Cleared before the frame is taken down, so a spark raised during the teardown can't start a
    // new light bomb through the hook.
    SparkHook = nullptr;
    StageFrameFree(kFrame);
}

void Stage11MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage11MotionsRegister");
}

void Stage11MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

// ---- Background ------------------------------------------------------------------------------

s32 Stage11AlarmOn() {
    // Within a zone the stop bit outweighs the on bit, but the zones don't affect each other: with
    // A on and stopped, the alarm still sounds while B is on and not stopped.
    const u32 f = ShutManFlags();
    return (!(f & (1u << SHUTMAN_ALARM_A_STOP)) && (f & (1u << SHUTMAN_ALARM_A_ON))) ||
           (!(f & (1u << SHUTMAN_ALARM_B_STOP)) && (f & (1u << SHUTMAN_ALARM_B_ON)));
}

void Stage11BgExec(Task* task) {
    // Called on each run, ahead of every flag read below. If there is still no task after it, the
    // rest of the frame is skipped and the next run tries again.
    ShutManCreate();
    if (!ShutManTask) return;
    // The beat follows the global frame count, not the moment the alarm starts: an alarm raised at
    // frame 60 is first heard at frame 110, the next multiple of 55.
    if (Stage11AlarmOn() && GameFrameCount % STG11_ALARM_PERIOD == 0)
        SeKeep(STG11_SE_ALARM, task->data1, 1, 0, STG11_ALARM_HOLD);
    // The flag is set whether or not the voice plays, so the clock is tested once. Entering with
    // the clock at 10 frames or more marks the opening as done and stays silent.
    if (!(ShutManFlags() & (1u << SHUTMAN_OPENING_VOICE))) {
        ShutManFlagSet(SHUTMAN_OPENING_VOICE);
        if (TimeMinutes == 0 && TimeSeconds == 0 && TimeFrames < 10) VoiceStart(0, STG11_VOICE_OPENING);
    }
}

namespace {
// One sweeping alarm light: the direction (0, dy, 1) turned about y by the frame's angle.
void AlarmLight(s32 n, f32 dy, s32 step, f32 cutOff, KZS_VECTOR pos, f32 r, f32 g, f32 b) {
    // Made unit length before the turn, which keeps the length; dy therefore sets the slope of the
    // beam and not its strength.
    KZS_VECTOR local = {0.0f, dy, 1.0f};
    kzUnitVector(&local);
    KZS_VECTOR dir = local;
    // The mask keeps the angle within 0 to 32767 for either sign of step. With step 768, frame 42
    // gives 32256 and frame 43 wraps to 256; with step -1136, frame 1 gives 31632 and the angle
    // counts down, so the two lights sweep opposite ways.
    const KZS_ANGLE turn = (KZS_ANGLE)(((s32)GameFrameCount * step) & 0x7FFF);
    if (turn) {
        KZS_MATRIX m = ComObjIdentity;
        kzRotateY(&m, turn);
        kzCalcPoint(&m, &dir, &local, 1);
    }
    static const f32 kAttenuation[3] = {1.0f, 0.00125f, 0.0f};
    Stage27SpotLight(n, &dir, &pos, 2, cutOff, kAttenuation, r, g, b);
}
} // namespace

// Player 1's headlight (slot 1) and, while the alarm sounds, the two sweeping alarm lights
// (slots 2 and 3).
void Stage11BgDisplay(Task*) {
    // Without player 1's data the headlight call is skipped and slot 1 stays as it was.
    if (const TaskData1* p = PlayerData1Tbl[0]) PlayerHeadlight(1, p, p, -0.05f, 0.00005833333f);
    if (ShutManTask && Stage11AlarmOn()) {
        AlarmLight(2, -0.2f, 768, 35.0f, {0.0f, -10.0f, 100.0f}, 1.0f, 0.1f, 0.3f);
        AlarmLight(3, -0.1f, -1136, 30.0f, {0.0f, -50.0f, 0.0f}, 1.0f, 0.3f, 0.1f);
    } else {
        KzLightMask &= ~((1u << 2) | (1u << 3));
    }
}

void Stage11BgDestroy(Task* task) {
    // Clears bits 1 to 4, which cover the headlight, the alarm lights and the light bombs; bit 0
    // is left alone.
    KzLightMask &= ~0x1Eu;
    KzLightModel = 2;
    // Compared first, so the end of another background task doesn't drop the pointer to the one
    // recorded.
    if (Stage11BgTask == task) Stage11BgTask = nullptr;
}

// ---- Light bombs -----------------------------------------------------------------------------

namespace {
// Stage 11's light bombs on the dark stages' shared routines, with their own mask and slots.
const LightBombSet kLightBombs = {&LightBombMask, LightSlotTasks};
} // namespace

// The intensity is a float stored in the bits of userWord, so it must be read and written through
// SlotAs and SlotSet. No task counts as no light.
f32 LightBombIntensity(const Task* task) {
    return task ? SlotAs<f32>(task->userWord) : 0.0f;
}

// A first pass over the slots counts the free ones and finds the nearest burning bomb. The spark
// then either feeds that bomb or takes the first free slot, so a shower of sparks in one place
// makes one brighter light instead of using up both slots.
void LightBombSpawn(const KZS_VECTOR* point, const void*, f32 size, f32) {
    if (!point) return;
    const f32 s = size * 0.1f;
    s32 freeCount = 0;
    Task* nearest = nullptr;
    f32 best = 100000.0f;
    for (s32 slot = LIGHT_BOMB_FIRST; slot <= LIGHT_BOMB_LAST; slot++) {
        // A slot counts as taken only when its mask bit and its task are both there; the second
        // loop must use the same test, or freeCount would not match the slots it finds.
        if (!(LightBombMask & (1u << slot)) || !LightSlotTasks[slot]) {
            freeCount++;
            continue;
        }
        const f32 dist = kzDistance(point, &LightSlotTasks[slot]->data1->pos);
        if (dist < best) {
            best = dist;
            nearest = LightSlotTasks[slot];
        }
    }
    // Sizes of 1 or less are ignored. Written as a negated test, it turns away a NaN too.
    if (!(s > 0.1f)) return;
    // With both slots taken the nearest bomb is fed however far away it is; with one free, only a
    // bomb closer than 130 is.
    if (nearest && (best < 130.0f || freeCount == 0)) {
        f32 intensity = LightBombIntensity(nearest);
        // The cap of 2 applies to feeding only. A bomb that began brighter, say at 5, is left as
        // it is and not cut down to 2.
        if (intensity < 2.0f) {
            intensity += s;
            if (intensity > 2.0f) intensity = 2.0f;
            SlotSet(nearest->userWord, intensity);
        }
        return;
    }
    for (s32 slot = LIGHT_BOMB_FIRST; slot <= LIGHT_BOMB_LAST; slot++) {
        if ((LightBombMask & (1u << slot)) && LightSlotTasks[slot]) continue;
        Task* t = StageTaskCreate(3, LightBombExec, "LightBombExec");
        // If no task can be made the spark gives no light, and this routine has not marked the
        // slot as taken.
        if (!t) return;
        LightBombBegin(kLightBombs, t, slot, point, size, LightBombDestroy);
        // The first of two starts brighter: twice its size, up to 6 (its first step brings it to 5).
        const f32 intensity = freeCount == 2 ? 2.0f * (s < 3.0f ? s : 3.0f) : (s < 2.0f ? s : 2.0f);
        // Size 15 gives s = 1.5: a bomb starts at 3 when both slots were free and at 1.5 when the
        // other was held. Size 40 gives 6 and 2, the two caps.
        SlotSet(t->userWord, intensity);
        return;
    }
}

void LightBombExec(Task* task) {
    LightBombStep(kLightBombs, task);
}

// Handed to LightBombBegin at the spawn; it must name the same kLightBombs set, so that the mask
// bit and slot cleared are the ones that were taken.
void LightBombDestroy(Task* task) {
    LightBombClear(kLightBombs, task);
}
