// The plain stage world that scenarios run their own objects in (see stage_standins.h).
#include "tests/support/stage_standins.h"

#include <cstdio>

#include "src/Camera/camera_file.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bubble.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/minimal/minimal.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_kd_asiba.h"
#include "src/OBJECT/o_kd_door.h"
#include "src/OBJECT/o_kd_itembox.h"
#include "src/OBJECT/o_kd_ring.h"
#include "src/OBJECT/o_kd_warphole.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_linklink.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_sampleblock.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/stage_light_file.h"
#include "src/datalib.h"
#include "src/texture.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Akahige/e_akahige.h"
#include "src/Enemy/Batabata/e_batabata.h"
#include "src/Enemy/Beeton/e_beeton.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Enemy/Uni/e_uni.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg24_Quessar/o_ee_mujingun.h"
#include "src/stg34_WendrelTarvo/o_cc_breakdoor.h"
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"
#include "src/stg34_WendrelTarvo/o_cc_goaldoor.h"
#include "src/stg34_WendrelTarvo/o_cc_lastasiba.h"
#include "src/task.h"

namespace {
// The hook slots the plain world fills: the damage hook and the hunt pieces' two.
const u32 kStandInHooks = StageHookBit(STAGE_HOOK_DAMAGE) | StageHookBit(STAGE_HOOK_HUNT_TOUCH) |
                          StageHookBit(STAGE_HOOK_HUNT_FOUND);
// The record a stage's module runs under while a test gives the plain world its own list.
ModeRecord g_seamMode;

// An empty routine: the placeholder row can be listed and started like the other rows, but its
// task does nothing of its own.
void StandInObjectExec(Task*) {}

// A placeholder object and the common block of placed objects that every stage list carries.
SetObjListEntry g_defaultEntries[] = {
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, StandInObjectExec, "STANDIN"},
    {TASK_DATA1, 2, 0, 0.0f, ColliSphereExec, "SPHERE"},
    {TASK_DATA1, 2, 0, 0.0f, ColliCylinderExec, "CCYL"},
    {TASK_DATA1, 2, 0, 0.0f, ColliCubeExec, "CCUBE"},
    {TASK_DATA1, 2, 0, 0.0f, ColliWallExec, "CWALL"},
    {TASK_DATA1, 2, 0, 0.0f, ColliCircleExec, "CCIRCLE"},
    {TASK_DATA1, 2, 0, 0.0f, BubbleVentCreate, "BUBBLE"},
    {TASK_DATA1, 2, 0, 0.0f, BubblesCreate, "BUBBLES"},
    {TASK_DATA1, 2, 0, 0.0f, EffObjCreate, "EFFOBJ0"},
    {TASK_DATA1, 2, 0x10, 0.0f, Ring, "RING   "},
    {TASK_DATA1, 2, 0x30, 0.0f, ItemBoxExec, "ITEMBOX   "},
    {TASK_DATA1, 2, 0x30, 0.0f, ItemBox2Exec, "ITEMBOX2_B"},
    {TASK_DATA1, 2, 0x30, 0.0f, ItemBoxAirExec, "ITEMBOXAIR   "},
    {TASK_DATA1, 2, 0, 0.0f, SpringAExec, "SPRA   "},
    {TASK_DATA1, 2, 0, 0.0f, SpringBExec, "SPRB   "},
    {TASK_DATA1, 2, 0, 0.0f, GoalRingCreate, "GOALRING"},
    {TASK_DATA1 | TASK_WORK16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"},
    {TASK_DATA1, 2, 0, 0.0f, DashPanelExec, "KASOKU "},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, BigJumpExec, "BIGJUMP   "},
    {TASK_DATA1, 2, 0, 0.0f, ThreeSpringCreate, "3SPRING"},
    {TASK_DATA1, 2, 0, 0.0f, SwitchExec, "SWITCH   "},
    {TASK_DATA1, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"},
    {TASK_DATA1, 2, 0, 0.0f, RocketMissileCreate, "MISSSILE"},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, BunchinCreate, "BUNCHIN"},
    {TASK_DATA1, 2, 0, 0.0f, SoapSwitchCreate, "SOAP SW"},
    {TASK_DATA1, 2, 0, 0.0f, StopLsdCreate, "STOPLSD"},
    {TASK_DATA1, 2, 0, 0.0f, StopLockOnCreate, "STOPLOCKON"},
    {TASK_DATA1 | TASK_WORK64, 2, 0, 0.0f, WeightBlockCreate, "SSS"},
    {TASK_DATA1 | TASK_WORK64, 2, 0, 0.0f, SampleBlockSCreate, "SAMPLE S"},
    {TASK_DATA1 | TASK_WORK64, 2, 0, 0.0f, SampleBlockMCreate, "SAMPLE M"},
    {TASK_DATA1 | TASK_WORK64, 2, 0, 0.0f, SampleBlockLCreate, "SAMPLE L"},
    {TASK_DATA1 | TASK_WORK64, 2, 0, 0.0f, SampleBlockSwCreate, "SAMPLESW"},
    {TASK_DATA1 | TASK_WORK64, 2, 0, 0.0f, SampleBlockUCreate, "SAMPLE U"},
    {TASK_DATA1, 2, 0, 0.0f, SgSpringAExec, "SG_SPRA"},
    {TASK_DATA1, 2, 0, 0.0f, BreakDoorCreate, "GOALDOOR"},
    {TASK_DATA1, 2, 0, 0.0f, SwitchGoalDoorCreate, "GOAL DOOR"},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, ClearSwitchCreate, "CLEAR SW"},
    {TASK_DATA1, 2, SET_CLIP_DISTANCE, 360000.0f, MujinGunCreate, "MUJINGUN"},
    {TASK_DATA1 | TASK_WORK56, 2, SET_CLIP_DISTANCE, 1000000.0f, LastStep34Create, "LASTSTEP"},
    {TASK_DATA1, 2, 0, 0.0f, SgSpringBExec, "SG_SPRB"},
    {TASK_DATA1, 2, 0, 0.0f, ItemBoxSightExec, "SG_ITEMBOX"},
    {TASK_DATA1, 2, 0x30, 0.0f, ItemBoxBalloonExec, "ITEMBOXBALLOON"},
    {TASK_DATA1, 2, 0, 0.0f, BalloonGeneratorCreate, "ITEMBOXBAL GEN"},
    {TASK_DATA1, 2, 0x10, 0.0f, SgRing, "SG_RING"},
    {TASK_DATA1, 2, 0, 0.0f, DynamiteCreate, "DYNAMITE"},
    {TASK_DATA1, 2, 0, 0.0f, UpgradeStandCreate, "LEVUPDAI"},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, GrodaiCreate, "GRODAI"},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, KdDoorCreate, "KDDOOR"},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, DoorTCreate, "DOORT"},
    {TASK_DATA1, 2, 0x30, 0.0f, KdItemBoxCreate, "KDITEMBOX"},
    {TASK_DATA1, 2, 0, 0.0f, KdSpringCreate, "KDSPRING"},
    {TASK_DATA1, 2, 0, 0.0f, KdSpringBCreate, "KDSPRINGB"},
    {TASK_DATA1, 2, 0, 0.0f, ContWoodCreate, "CONTWOOD"},
    {TASK_DATA1, 2, 0, 0.0f, ContIronCreate, "CONTIRON"},
    {TASK_DATA1, 2, 0, 0.0f, OriCreate, "ORI"},
    {TASK_DATA1, 2, 0, 0.0f, SolidBoxCreate, "SOLIDBOX"},
    {TASK_DATA1, 2, 0, 0.0f, ContPemuCreate, "CONTPEMU"},
    {TASK_DATA1, 2, 0, 0.0f, PemuPipeCreate, "PEMUPIPE"},
    {TASK_DATA1, 2, 0, 0.0f, WsmmlsCreate, "WSMMLS"},
    {TASK_DATA1, 2, 0, 0.0f, MinimalSetCreate, "MINIMAL"},
    {TASK_DATA1 | TASK_WORK64, 2, 0, 0.0f, KSkullCreate, "KSKULL"},
    {TASK_DATA1 | TASK_WORK64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    {TASK_DATA1, 2, 0, 0.0f, SkullStaticCreate, "SKULL"},
    {TASK_DATA1, 2, 0, 0.0f, SkullStaticCreate, "DMY SKULL"},
    {TASK_DATA1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {TASK_DATA1, 2, 0, 0.0f, KdWarpHoleCreate, "KDWARPHOLE"},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, KdFootholdCreate, "KDASIBA"},
    {TASK_DATA1, 2, 0x20, 0.0f, KdRingLineCreate, "KDDRNGL"},
    {TASK_DATA1, 2, 0x20, 0.0f, KdRingCircleCreate, "KDDRNGC"},
    {TASK_DATA1, 2, 0x20, 0.0f, RingLinearCreate, "RING_LINEAR"},
    {TASK_DATA1, 2, 0x20, 0.0f, RingCircleCreate, "RING_CIRCLE"},
    {TASK_DATA1, 2, 0, 0.0f, RingLinearCreate, "RINGLINE"},
    {TASK_DATA1, 2, 0, 0.0f, RingCircleCreate, "RINGCIRC"},
    {TASK_DATA1, 2, 0, 0.0f, SwRingLineCreate, "SWDRNGL"},
    {TASK_DATA1, 2, 0, 0.0f, SwRingCircleCreate, "SWDRNGC"},
    {TASK_DATA1, 2, 0, 0.0f, IronBall2Create, "IRONBALL2"},
    {TASK_DATA1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {TASK_DATA1, 2, 0, 0.0f, ReelCreate, "UDREEL"},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, RocketPadCreate, "ROCKET   "},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, RocketPadCreate, "ROCKET"},
    {TASK_DATA1 | TASK_WORK56, 2, 0, 0.0f, RocketPadCreate, "ROCKETK"},
    {TASK_DATA1, 2, 0, 0.0f, HintBoxCreate, "HINTBOX"},
    {TASK_DATA1, 2, 0, 0.0f, SearchBoxCreate, "SCHBOX"},
    {TASK_DATA1, 2, 0, 0.0f, SearchBoxCreateSg, "SG_SEARCHBOX"},
    {TASK_DATA1 | TASK_WORK64, 2, 0, 0.0f, MsgerCreate, "MSGER"},
    {TASK_DATA1, 2, 0, 0.0f, EmeraldCreate, "EMERALD"},
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, LensFlareCreate, "EFLENSF0"},
    {TASK_DATA1, 2, SET_CLIP_DISTANCE | SET_CLIP_FIRST | 0x80, 1000000.0f, EmeraldCreate, "EMERALD_F"},
    {TASK_DATA1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {TASK_DATA1, 2, SET_CLIP_DISTANCE, 810000.0f, LightZoneCreate, "LIGHT SW F"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, NamieExec, "E NAMIE"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EmiExec, "E EMI"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, MukkaExec, "MUKKA"},
    {TASK_DATA1, 2, SET_CLIP_FIRST | SET_CLIP_DISTANCE, 4000000.0f, ShoukoExec, "E SHOUKO"},
    {TASK_DATA1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EPathExec, "E PATH"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {TASK_DATA1, 2, SET_CLIP_FIRST | SET_CLIP_DISTANCE, 360000.0f, EKumiExec, "E KUMI_F"},
    {TASK_DATA1, 2, SET_CLIP_FIRST | SET_CLIP_DISTANCE, 40000.0f, EKumiExec, "E KUMI_N"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, E1000Exec, "E 1000"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, AkahigeExec, "E AKAHIGE"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, BatabataExec, "E BATABATA"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, BeetonExec, "E BEETON"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, ESaruExec, "E SARU"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EUniExec, "E UNI"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EGhostExec, "E GHOST"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EPathGhostExec, "E PATHGHOST"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EVendraExec, "E VENDRA"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EPathVendraExec, "E PATHVENDRA"}};

// The stage's two default light records: a white light from above.
const StageLightRecord kDefaultLight = {{0.0f, -1.0f, 0.0f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};

// Kept at file scope because the init hands its address to the fog task manager, and a local would
// be gone once the init returned.
FogRecord g_fog; // the stage's fog record

// Answers the same height for every position and reads the level through the pointer on each call,
// so a test that changes its variable mid-run changes the next answer. The fallback of -1000000
// covers a pointer set back to null while the hook is still installed.
f32 StageStandInWaterHeight(const KZS_VECTOR*) {
    return StageStandInWaterLevel ? *StageStandInWaterLevel : -1000000.0f;
}

// A list holding only its terminator, so a walk of the paths ends at the first element and callers
// still get a valid pointer.
PathData* g_noPaths[1] = {nullptr};
// One entry with a zero count and a null pointer stands for the empty table, so the zone pointer
// itself is never null by default.
const FallZone g_noZones[1] = {{0, nullptr}};
} // namespace

// The entry count comes from the array's size, so a row added above is counted without another
// edit. The array is writable and shared, so a change made to a row in place lasts for the rest of
// the program.
SetObjList StageStandInObjectsDefault = {sizeof(g_defaultEntries) / sizeof(g_defaultEntries[0]),
                                         g_defaultEntries};
// StageStandInSeam compares this pointer with the default list's address. Editing the default list
// in place therefore doesn't switch the plain world on; a test has to point this at another
// SetObjList. Neither init nor free puts the default back, so the test must do so, or the next
// stage load takes the plain world too.
SetObjList* StageStandInObjects = &StageStandInObjectsDefault;
// Read when the init runs, so it has to be set before the stage loads.
PathData** StageStandInPaths = g_noPaths;
// Filled by the init from SetFileLoad and given up in the free; the init overwrites it without
// looking at the old value, so each init needs its free first.
void* StageStandInSetBlock = nullptr;
// Passed on as it is by the init, so a test's own table has to outlive the running stage.
const FallZone* StageStandInZones = g_noZones;
// Null makes the init look the land up by stage number in the data module; a table set here skips
// that look-up entirely.
const LandTable* StageStandInLand = nullptr;
// Points at the test's own variable instead of holding a copy, so that variable must live as long
// as the stage runs.
const f32* StageStandInWaterLevel = nullptr;

namespace {
// The common objects' archive, loaded as a stage's texture table loads it: the common objects'
// and effects' named lists bind to it.
KZS_TEXTURE_LIST g_commonTex = {};
// The null row ends the table. The init loads this table and the free releases the same one, so
// the two stay paired.
TexTableEntry g_standInTextures[] = {{"objtex_common", &g_commonTex}, {nullptr, nullptr}};
} // namespace

// Runs as the mode's init once StageStandInSeam has swapped it in. It reads the StageStandIn
// pointers and StageNumber as they are at that moment, so tests set them before the load. What it
// builds is taken down by StageStandInFree, and a step added here needs its counterpart there.
void StageStandInInit() {
    // One buffer serves each file and export name in turn. The longest pattern, the light file's,
    // needs 25 bytes even with an 11-character number, so 32 is enough for any s32.
    char name[32];
    // Done before the objects and the particle core are created, and released last in the free, so
    // the textures are there for as long as those are.
    TexTableLoad(g_standInTextures, nullptr);
    // Four digits, zero-padded: stage 12 asks for "objLandTable0012".
    std::snprintf(name, sizeof(name), "objLandTable%04d", (int)StageNumber);
    // GetDataExport returns an untyped pointer and the cast checks nothing, so the export of that
    // name has to be a LandTable. It runs only when no land was given, which lets a test use a
    // stage number without a land table of its own.
    LandManagerCreateFx(128, StageStandInLand ? StageStandInLand
                                              : static_cast<const LandTable*>(GetDataExport(name)));
    // Has to come before SetObjectCreate, which takes the block as its second argument.
    StageStandInSetBlock = SetFileLoad(nullptr, 2048);
    SetObjectCreate(StageStandInObjects, StageStandInSetBlock);
    CameraFilesLoad();
    ParticleCoreTaskCreate();
    // The four records get the same default before the stage's light file is loaded. Set after
    // StageLightLoad, they would overwrite whatever the file had put in these slots.
    StageLightRecordSet(0, &kDefaultLight);
    StageLightRecordSet(1, &kDefaultLight);
    StageLightRecordSet(2, &kDefaultLight);
    StageLightRecordSet(3, &kDefaultLight);
    // Both entries and the default go back to 0, so a choice left by an earlier stage doesn't
    // carry over into this one.
    StageLightPlayer[0] = StageLightPlayer[1] = 0;
    StageLightPlayerDefault = 0;
    // The light and fog names use two digits where the land and messenger names use four: stage 5
    // gives "stg05_light.bin".
    std::snprintf(name, sizeof(name), "stg%02d_light.bin", (int)StageNumber);
    StageLightLoad(name);
    ManagePathCreate(StageStandInPaths);
    KillPlayerFallingCreate(StageStandInZones);
    // The free clears with the same mask, so a bit added to kStandInHooks is both installed and
    // cleared.
    StageHooksInstall(kStandInHooks);
    // Decided once, here: a level given after the init is never asked for, because the hook stayed
    // null.
    WaterHeightHook = StageStandInWaterLevel ? StageStandInWaterHeight : nullptr;
    std::snprintf(name, sizeof(name), "stg%02d_fog.bin", (int)StageNumber);
    FogTaskManCreate(name, &g_fog);
    ObjLightInit();
    // Stage 0 skips the messenger file; stage 12 loads "mh0012". The hint table below is requested
    // for every stage, 0 included.
    if (StageNumber != 0) {
        std::snprintf(name, sizeof(name), "mh%04d", (int)StageNumber);
        MessengerLoad(name);
    }
    HintTableLoadForStage(StageNumber);
    StageCallbacksSet();
}

// Runs as the mode's free in place of the module's own. It resets the hooks and the SET block but
// leaves the test's object list, paths, zones, land and water level as they were, so a second load
// builds the same world unless the test changes them.
void StageStandInFree() {
    // Called for stage 0 as well, although the init loaded no messenger file there.
    MessengerFree();
    HintTableFree();
    // The light task may not exist at this point, so it is released only when there is one.
    if (ObjLightCurrent) TaskRelease(ObjLightCurrent);
    FogReset();
    StageHooksClear(kStandInHooks);
    // Cleared whether or not a level was given, so the next stage doesn't get its answer from this
    // world's routine.
    WaterHeightHook = nullptr;
    ParticleCoreTaskRelease();
    // The objects were created from the SET block, so they go before the block is freed.
    SetObjectFree();
    // Takes the variable's address, not the block, so the call can reset the pointer along with
    // freeing the data.
    StageSetFree(&StageStandInSetBlock);
    LandManagerFree();
    // The arguments are in the opposite order to TexTableLoad's: here the table comes second.
    TexTableRelease(nullptr, g_standInTextures);
}

// Leaves the stage alone unless a test gave its own list. Otherwise it points CurrentMode at a
// copy of the module's record in which only init and free differ, so the module's own record is
// never written and a later load can use it unchanged.
void StageStandInSeam() {
    // Compares addresses, not contents. The second test guards the copy below, which would
    // otherwise read through a null CurrentMode.
    if (StageStandInObjects == &StageStandInObjectsDefault || !CurrentMode) return;
    // Copied afresh on every call, so the per-frame routine and the other members come from the
    // stage just loaded, not from an earlier one.
    g_seamMode = *CurrentMode;
    g_seamMode.init = StageStandInInit;
    g_seamMode.free = StageStandInFree;
    // CurrentMode keeps this address after the return, which is why the record has static storage.
    CurrentMode = &g_seamMode;
}

namespace {
// The seam goes into the stage load once, before main: a program links this file whenever it names
// the plain world, and only code that names it can give it a list of its own.
[[maybe_unused]] const bool g_seamInstalled = (StageLoadedHook = StageStandInSeam, true);
} // namespace
