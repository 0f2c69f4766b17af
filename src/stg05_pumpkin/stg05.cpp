// Stage 5, the pumpkin hill (see stg05.h).
#include "src/stg05_pumpkin/stg05.h"

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/object_list_head.h"
#include "src/stage_models.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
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
#include "src/OBJECT/o_linklink.h"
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
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/sound_bank.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_loop.h"
#include "src/stg05_pumpkin/o_pp_drum.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/stg05_pumpkin/o_pp_gstrain.h"
#include "src/stg05_pumpkin/o_pp_terminal.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/player_hunt.h"
#include "src/stg05_pumpkin/o_pp_pumwall.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/vibration.h"

// Hooks stage 5 into the shared stage frame and adds two things of its own: a lift for players who
// fall too low, and a background drawn mostly around the camera. Stage05Prolog installs the mode
// record, whose init passes a copy of kFrame, with its tables and callbacks, to StageFrameInit.
// The mode's exec keeps a manager task alive, and that task steps a lift state for each player and
// requests upward pushes. The state sits in the manager's own timer field, so it lasts as long as
// the task. The background hangs on a second task, whose display pass turns fog off while it
// draws.
void* Stage05SetBlock = nullptr;
// Doubles as the guard against a second manager: Stage05Exec creates one while this is null, and
// ObjSetManDestroy sets it back to null.
Task* Stage05Updraft = nullptr;
Task* Stage05BgTask = nullptr;

namespace {
using namespace objrow;

// Distances in the table are squared, so 600 units are stored as 360000. A new row needs Sq(...)
// as well, not the plain distance.
constexpr f32 D600 = Sq(600.0f);

// The numbers at the row ends are positions counted from 0. A row inserted in the middle shifts
// every later one, so rows that share a routine, such as the PUMWALL ones, still keep their own
// places.
SetObjListEntry g_objects[] = {
    {D1, 2, 0x10 | C, D600, Ring, "RING"},
    {D1, 2, C, D600, SpringAExec, "SPRA"},
    {D1, 2, C, D600, SpringBExec, "SPRB"},
    {D1, 2, C, D600, DashPanelExec, "KASOKU"},
    {D1W16, 2, C, D600, SavePointExec, "SAVEPOINT"},
    {D1, 2, C, D600, SwitchExec, "SWITCH"},
    {D1, 2, 0x30 | C, D600, ItemBoxExec, "ITEMBOX"},
    {D1, 2, 0x30 | C, D600, ItemBoxAirExec, "ITEMBOXAIR"},
    {D1, 2, C, D600, IronBall2Create, "IRONBALL2"},
    {D1W56, 2, C, D600, BigJumpExec, "BIGJUMP"},
    {D1W56, 2, C, D600, RocketPadCreate, "ROCKET"},
    {D1, 2, C | SET_CLIP_FIRST, D600, KyokoExec, "E KYOKO"},
    {D1, 2, C, D600, ModModCreate, "MODMOD"},
    {D1, 2, 0x30 | C, D600, ItemBoxBalloonExec, "ITEMBOXBALLOON"},
    {D1, 2, C, D600, GoalRingCreate, "GOALRING"},
    {D1, 2, 0x85, D600, EmeraldCreate, "EMERALD"},
    {D1W56, 2, C, D600, BunchinCreate, "BUNCHIN"},
    {D1, 2, 0x20 | C, D600, RingLinearCreate, "RING_LINEAR"},
    {D1, 2, 0x20 | C, D600, RingCircleCreate, "RING_CIRCLE"},
    {D1, 2, C, D600, ThreeSpringCreate, "3SPRING"},
    {D1, 2, C, D600, DynamiteCreate, "DYNAMITE"},
    {D1, 2, C, D600, ReelCreate, "UDREEL"},
    {D1, 2, C, D600, PemuPipeCreate, "PEMUPIPE"},
    {D1, 2, C, D600, OriCreate, "ORI"},
    {D1, 2, C, D600, ContWoodCreate, "CONTWOOD"},
    {D1, 2, C, D600, ContIronCreate, "CONTIRON"},
    {D1, 2, C, D600, UpgradeStandCreate, "LEVUPDAI"},
    {D1, 2, C, D600, RocketMissileCreate, "ROCKETMISSSILE"},
    {D1, 2, C, D600, SkullStaticCreate, "SKULL"},
    {D1, 2, C | SET_CLIP_FIRST, D600, EmiExec, "E EMI"},
    {D1, 2, C | SET_CLIP_FIRST, D600, EGhostExec, "E GHOST"},
    {D1, 2, C, D600, SearchBoxCreate, "SCHBOX"},
    {D1, 2, C, D600, HintBoxCreate, "HINTBOX"},
    {D1W56, 2, C, D600, GrodaiCreate, "GRODAI"},
    {D1W64, 2, C, D600, WeightBlockCreate, "SSS"},
    {D1, 2, C, D600, DrumCreate, "DRMCN"},                       // 35
    {D1W56, 2, SET_CLIP_ALWAYS, Sq(2000.0f), TrainCreate, "GSTRAIN"},     // 36
    {D1, 2, C, D600, FireJizooCreate, "FIRZIZ"},                 // 37
    {D1, 2, C, D600, PropPumpkinSmallCreate, "PPK_SM"},          // 38
    {D1, 2, C, D600, PropPumpkinBigCreate, "PPK_BG"},            // 39
    {D1, 2, C, D600, ShedCreate, "PPSHED"},                      // 40
    {D1W56, 2, C, D600, GraveStoneCreate, "GRVSTONE"},           // 41
    {D1W56, 2, SET_CLIP_ALWAYS, Sq(2000.0f), TerminalCreate, "TERMINAL"},    // 42
    {D1, 2, C, D600, PropTimberCreate, "TIM"},                   // 43
    {D1, 2, C, D600, PropDeadTreeCreate, "WOODEAD"},             // 44
    {D1, 2, C, Sq(1000.0f), PropFenceCreate, "FENCE"},           // 45
    {D1, 2, C, Sq(1000.0f), PropFenceShortCreate, "FENCES"},     // 46
    {D1, 2, C, D600, SolidBoxCreate, "SOLIDBOX"},
    {D1W56, 2, C, Sq(2000.0f), PumSasiCreate, "PUMSASI"},        // 48
    {D1W56, 2, C, Sq(2000.0f), PumWallCreate, "PUMWALL"},        // 49
    {D1W64, 2, C, D600, KSkullCreate, "KSKULL"},
    {D1W56, 2, C, Sq(2000.0f), PumWallCreate, "PUMWALL"},        // 51
    {D1W64, 2, C, D600, PickPumpkinCreate, "PICPUM1"},           // 52
    {D1, 2, C, D600, PropScarecrowCreate, "KAKASI"},             // 53
    {D1, 2, C, D600, PropGrassCreate, "KUSA"},                   // 54
    {D1, 2, C, D600, MinimalSetCreate, "MINIMAL"},
    {D1, 2, C, D600, WsmmlsCreate, "WSMMLS"},
    {D1W64, 2, C, D600, PSkullCreate, "PSKULL"},
    {D1W56, 2, C, D600, KdFootholdCreate, "KDASIBA"},
    {D1, 2, C, D600, KdWarpHoleCreate, "KDWARPHOLE"},
    {D1W56, 2, C, D600, KdDoorCreate, "KDDOOR"},
    {D1, 2, 0x30 | C, D600, KdItemBoxCreate, "KDITEMBOX"},
    {D1, 2, C, D600, ContPemuCreate, "CONTPEMU"},
    {D1, 2, 0x20 | C, D600, KdRingLineCreate, "KDDRNGL"},
    {D1, 2, 0x20 | C, D600, KdRingCircleCreate, "KDDRNGC"},
    {D1, 2, C, D600, KdSpringCreate, "KDSPRING"},
    {D1, 2, C, D600, KdSpringBCreate, "KDSPRINGB"},
    {D1, 2, C, D600, EffObjCreate, "EFFOBJ0"},
    {D1, 2, C, D600, ColliSphereExec, "SPHERE"},
    {D1, 2, C, D600, ColliCylinderExec, "CCYL"},
    {D1, 2, C, D600, ColliCubeExec, "CCUBE"},
    {D1, 2, C, D600, ColliWallExec, "CWALL"},
    {D1, 2, C, D600, ColliCircleExec, "CCIRCLE"},
    {D1W64, 2, C, D600, MsgerCreate, "MSGER"},
    {D1, 2, C, D600, SgSpringAExec, "SGSPRING"},
    {D1, 2, C, D600, SgSpringBExec, "SGSPRINGB"},
    {D1, 2, 0x10 | C, D600, SgRing, "SGRING"},
    {D1, 2, C, D600, ItemBoxSightExec, "SGITEMBOX"},
    {D1, 2, C, D600, SearchBoxCreateSg, "SGSCHBOX"},
    {D1, 2, 0x85, Sq(1000.0f), EmeraldCreate, "EMERALD_F"},
    {D1, 2, C | SET_CLIP_FIRST, D600, MukkaExec, "MUKKA"},
    {D1, 2, C, D600, LinkLinkCreate, "LINKLINK"},
    {D1, 2, C | SET_CLIP_FIRST, Sq(1000), EPathExec, "E PATH"},
    {D1, 2, C | SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, C, D600, GateCreate, "GSGATE"},                           // 84
    {D1W56, 2, C, Sq(800.0f), PumWallCreate, "PUMWALL_S"},       // 85
    {D1, 2, C, D600, PropFenceCreate, "FENCE_S"},                // 86
    {D1, 2, C, D600, PropFenceShortCreate, "FENCES_S"},          // 87
};
// Catches an added or dropped row at build time, but not two rows that have changed places.
static_assert(sizeof(g_objects) / sizeof(g_objects[0]) == 88);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx05" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg05", "efftex_common", "objtex_common"}};
// The background archive has its own table, which kFrame passes separately from the object and
// effect archives.
constinit StageTextures<1, 0> g_texBg{{"bgtex05"}};
const char* const kTextureExports[] = {"texlist_landtx05", nullptr};

// ---- Lights, fog, sound, motions --------------------------------------------------------------
FogRecord g_fog;
// Each id plays the cue of its number from the stage's sheet (its objects use ids 0-4).
constexpr auto kSe = SeStageCues<5>();
// The count here and the number given to SeStageCues must stay equal, since the table holds only a
// pointer to the entries.
const SeParamTable g_seTable = {5, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 5, .zoneCount = 1, .zoneFlags = 0x3FFFF};
// Player motion 86 of the 62-node skeleton, from the data module.
const StageMotionName kMotionNames[] = {{86, 62, "motion_stg05_player086"},
                                     {-1, 0, nullptr}};
// One cache slot for the one named motion. The name list and the record array each have one row
// more, so another motion means enlarging all three.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// ---- Hunt data --------------------------------------------------------------------------------
// The five hunt routes: their point counts and lengths, their points the data module's
// "pathlist_stg05_hunt" taken at init (without it they hold none and a piece on one stays put).
PathData g_routes[5] = {{0, 21, 769.3f, nullptr, nullptr},
                        {0, 5, 296.0f, nullptr, nullptr},
                        {0, 21, 516.8f, nullptr, nullptr},
                        {0, 31, 1221.0f, nullptr, nullptr},
                        {0, 17, 291.1f, nullptr, nullptr}};

// ---- Background -------------------------------------------------------------------------------
KZS_TEXTURE_NAME g_skyNames[4] = {
    {"neopum_nbg", 0, nullptr}, {"pum64_6", 0, nullptr}, {"pum8_1", 0, nullptr}, {"pum_nbg1", 0, nullptr}};
// The count must match the name array, here 4, because the list itself carries no terminator.
KZS_TEXTURE_LIST g_skyTex = {g_skyNames, 4};
KZS_TEXTURE_NAME g_cloudNames[1] = {{"pum128_16", 0, nullptr}};
KZS_TEXTURE_LIST g_cloudTex = {g_cloudNames, 1};
// The stage's own model lists, bound by texture name to the archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_skyTex, &g_cloudTex, nullptr};
// Null-terminated on both levels: each group is itself a null-terminated array of lists. A new
// object's lists must go in before the final nullptr.
KZS_TEXTURE_LIST** g_modelGroups[] = {g_modelLists,            PumpkinDrumTextureLists, PumpkinStatueTextureLists,
                                      GhostTrainTextureLists,  PumpkinPropTextureLists, PumpkinWallTextureLists,
                                      TerminalTextureLists,    PumpkinGraveTextureLists, PumpkinPickTextureLists,
                                      nullptr};
// The sky and the two cloud layers from the data module.
DataExportCache g_skyModel, g_cloudModelA, g_cloudModelB;

// The enable flag changes even while fog is locked; only the update call is held back.
// Stage05BgDisplay uses this in pairs, 0 before the background and 1 after it.
void FogSend(u8 on) {
    KzFogEnable = on;
    if (!KzFogLock) kzUpdateFog();
}

// A turning cloud layer: over the camera's x and z when a view is given, else about the world's
// origin (the second layer is drawn there, under the caller's matrix alone).
void CloudLayer(void* model, s32 speed, const CameraView* v) {
    // The clouds draw with their picture, and not without it.
    if (!TexListSetIfLoaded(&g_cloudTex) || !kzPushMatrix()) return;
    // The move comes before the turn, so the layer spins about the camera's vertical axis instead
    // of circling the world's origin. The height stays 0, so the layer does not rise with the
    // camera.
    if (v) kzTranslate(kzMatrixStack.current, v->pos.x, 0.0f, v->pos.z);
    // The angle is worked out from the frame count each time, not added up, so a layer needs no
    // stored state and the speed alone sets the two apart.
    kzRotateY(kzMatrixStack.current, FrameAngle(GameFrameCount, speed));
    // Not undone here: the caller saves DrawCtrlFlags before the layers and puts it back after
    // them.
    DrawCtrlFlags |= 0x8000u;
    KzChunkStateDirty |= 8u;
    KzChunkBlendBits = 0x2500u;
    if (model) kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(model));
    // Runs after the draw call, so it replaces what the model left in the texture state. The low
    // 26 bits are kept and the top six overwritten: 0x12345678 becomes 0x96345678.
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    // Reached only when the push at the top succeeded, since both early exits happen without a
    // pushed matrix. Any new return in between would have to pop first.
    kzPopMatrix();
}

void Background() {
    StageMusicStart("p_hill.adx");
    // The task's exec does nothing; it exists to carry the display routine, which is attached only
    // if the task could be made.
    Stage05BgTask = StageTaskCreate(0, NullRoutine, "BgExec");
    if (Stage05BgTask) Stage05BgTask->disp = Stage05BgDisplay;
}

void Extras() {
    // Fills g_routes in place. Stage05HuntRoutes points at those same five records, so the tables
    // set on the next line see the loaded points without any copying.
    StageHuntRoutesLoad(5, g_routes, 5, 0); // the data module's routes where it has them
    HuntStageTablesSet(HuntHintTable, "eh0005", Stage05HuntRoutes, 5);
    SmokeTaskCreate(0);
    // Player 2's smoke task is made only in two-player mode; player 1's is always requested.
    if (TwoPlayerMode) SmokeTaskCreate(1);
    SeBankLoad("se_ac_ph.mlt", &g_seTable);
}

// Clears the pointer only and does not destroy the task, so no stale address is left for the next
// run of the stage.
void FreeTail() {
    Stage05BgTask = nullptr;
}

// The single description of the stage for both set-up and tear-down. The same model groups go with
// both texture tables, so a list may name pictures from the object archives or from the background
// one. The initialisers must keep the order in which StageFrame declares its fields, or the code
// does not compile.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports,
    .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_modelGroups,
    .textures2 = g_texBg.rows, .textureGroups2 = g_modelGroups,
    .setMin = 2048,
    .objects = &Stage05Objects,
    .setBlock = &Stage05SetBlock,
    .lightA = &kStageLightDimA,
    .lightB = &kStageLightDimB,
    .lightFile = "stg05_light.bin",
    .paths = StageNoPaths,
    .world = &kWorld,
    .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_DIG,
    .fogKind = STAGE_FOG_MANAGER,
    .fogName = "stg05_fog.bin",
    .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1,
    .messenger = 1,
    .hints = 1,
    .namedMotions = &g_motions,
    .background = Background,
    .extras = Extras,
    .freeTail = FreeTail
};

// Holds the init, free and per-frame entry points, so the stage does nothing until Stage05Prolog
// makes this the current mode.
ModeRecord g_mode = {{'S', 'T', 'G', '0', '5', ' ', ' ', ' '}, 0, Stage05Init, Stage05Free, MODE_EXEC_TASK(Stage05Exec)};

void LandDrawDistance() {
    // The pattern with 5 gives objLandTable0005. If the export is not there, nothing is changed,
    // so the call can be made before and after loading.
    if (auto* land = static_cast<LandTable*>(StageExport("objLandTable%04d", 5))) land->drawDistance = 3000.0f;
}

// Writes one player's byte in the first two bytes of the manager's timer. Both bytes are read and
// written back, so the other player's state survives: storing -1 for player 1 puts 0xFF in byte 1
// and leaves byte 0 alone. The player must be 0 or 1, as there is no range check here.
void StateSet(Task* task, s32 player, s8 value) {
    u8 b[2];
    std::memcpy(b, &task->data1->timer, 2);
    b[player] = (u8)value;
    std::memcpy(&task->data1->timer, b, 2);
}
} // namespace

// The count comes from the array itself, so it follows the table when rows change.
SetObjList Stage05Objects = {sizeof(g_objects) / sizeof(g_objects[0]), g_objects};
// These point into g_routes rather than holding copies, so the routes must be loaded into those
// records and not into new ones.
PathData* Stage05HuntRoutes[5] = {&g_routes[0], &g_routes[1], &g_routes[2], &g_routes[3], &g_routes[4]};

void Stage05Prolog() {
    CurrentMode = &g_mode;
}

void Stage05Init() {
    LandDrawDistance();
    // The draw distance is set again once the SET file is in (the land may have been reloaded).
    StageFrame f = kFrame;
    // Works on a local copy, so whatever set-up does to the record, kFrame stays as written for
    // Stage05Free and for Stage05Frame.
    StageFrameInit(f);
    LandDrawDistance();
}

void Stage05Free() {
    // The hunt tables were set by Extras during set-up, and they are released before the frame
    // that called it is taken down.
    HuntStageTablesFree();
    StageFrameFree(kFrame);
}

void Stage05Exec(Task*) {
    // With a manager alive there is nothing to do here, since it runs as a task of its own. If it
    // is ever destroyed, the next call makes a new one.
    if (Stage05Updraft) return;
    Task* t = StageTaskCreate(2, ObjSetManExec, "ObjSetManExec");
    if (!t) return;
    // The destructor has to be attached, because it is what clears Stage05Updraft; without it the
    // pointer would outlive the task and block a new manager.
    t->dest = ObjSetManDestroy;
    Stage05Updraft = t;
    // Run by hand once, so a player already below the trigger height is handled in the frame the
    // manager is made.
    ObjSetManExec(t);
}

// Reads the byte that StateSet writes, as a signed value, so 0xFF comes back as -1. A missing task
// or a player other than 0 and 1 gives 0, which a caller cannot tell from the armed state.
s8 Stage05UpdraftState(const Task* task, s32 player) {
    if (!task || !task->data1 || player < 0 || player > 1) return 0;
    u8 b[2];
    std::memcpy(b, &task->data1->timer, 2);
    return (s8)b[player];
}

// Runs a small state machine for each player: 0 waits for a fall, 1 and up counts the frames of a
// lift, and -1 waits for an action that arms it again. Only one branch runs per frame, so the
// frame that starts a lift gives no push; the first comes a frame later.
void ObjSetManExec(Task* task) {
    if (StageCleared == 1 || !task->data1) return;
    for (s32 p = 0; p < 2; p++) {
        TaskData1* d = PlayerData1Tbl[p];
        // A player without data or work is passed over before StateSet, so the stored state stays
        // as it was.
        if (!d || !PlayerWork64Tbl[p]) continue;
        const PlayerWork64* w = PlayerMove(PlayerWork64Tbl[p]);
        s8 state = Stage05UpdraftState(task, p);
        if (state == 0) {
            // With the trigger at 18, a height of -1482 does not start a lift, but -1483 does.
            if (d->pos.y + 1500.0f < (f32)STAGE05_UPDRAFT_TRIGGER) {
                state = 1;
                // Removes the fall speed, so the pushes start from rest and need not first cancel
                // a long drop.
                PlayerSetVelocity(p, 0.0f, 0.0f, 0.0f);
                VibStartRamp(p, 5, 38, 12);
            }
        } else if (state > 0) {
            // States 1 to 9 count up without looking at the velocity, so a player still sinking at
            // the start does not end the lift at once.
            if (state < 10) {
                // Nine of these steps lead from 1 to 10, where the checks below take over.
                state++;
            } else if ((state >= STAGE05_UPDRAFT_FRAMES && state <= 126) || w->velocity.y < 0.0f) {
                // Ends when the player begins to fall again or the count reaches 120. The count
                // rises by one per frame, so it is stopped at 120 and does not overflow the signed
                // byte.
                state = -1;
            } else {
                state++;
            }
            // The push weakens with height: at -1500 the divisor is 100 and the push 0.25, at
            // -1000 it is 600 and the push about 0.04.
            f32 e = d->pos.y + 1600.0f;
            // Keeps the divisor positive far down. At -1599 or lower the push is capped at 25;
            // without this it would divide by zero at -1600 and point downwards below that.
            if (e < 1.0f) e = 1.0f;
            // Also runs in the frame that ends the lift, so a full-length lift gives 120 pushes,
            // one for each state from 1 to 120.
            PlayerRequestWithPush(p, 0.0f, 25.0f / e, 0.0f);
        } else if (d->action == 1 || (d->action >= 59 && d->action <= 77)) {
            // A spent lift is armed again only by action 1 or actions 59 to 77. Until then,
            // falling below the trigger height does nothing, so one fall does not start lift after
            // lift.
            state = 0;
        }
        StateSet(task, p, state);
    }
}

void ObjSetManDestroy(Task* task) {
    // The comparison keeps the destruction of an older manager from clearing the pointer to a
    // newer one.
    if (Stage05Updraft == task) Stage05Updraft = nullptr;
}

void Stage05BgDisplay(Task*) {
    const CameraView* v = TwoPlayerScreenCamera();
    // Leaves before fog is touched, so a pass without a camera cannot leave it switched off.
    if (!v) return;
    FogSend(0);
    // Saved before the sky and the clouds, because CloudLayer adds a bit that must not reach later
    // drawing.
    const u32 flags = DrawCtrlFlags;
    // The sky draws with its archive's list, and not without it.
    if (TexListSetIfLoaded(&g_skyTex) && kzPushMatrix()) {
        // The sky follows the camera in x and z, so the player never gets nearer to its edge,
        // while its height stays fixed at 0.
        kzTranslate(kzMatrixStack.current, v->pos.x, 0.0f, v->pos.z);
        // Each model has its own cache, so the export's name and its cache must stay paired. A
        // missing sky model skips the draw, but the matrix is still popped.
        if (void* sky = StageObjectModel(&g_skyModel, "object_stg05_sky", "stage 5 background"))
            kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(sky));
        kzPopMatrix();
    }
    CloudLayer(StageObjectModel(&g_cloudModelA, "object_stg05_cloud0", "stage 5 background"), 2, v);
    //! The second layer takes no translation to the camera: it turns about the world's origin.
    CloudLayer(StageObjectModel(&g_cloudModelB, "object_stg05_cloud1", "stage 5 background"), 5, nullptr);
    // Restored whether or not the layers were drawn, before fog comes back on.
    DrawCtrlFlags = flags;
    // Switches fog on outright rather than going back to an earlier setting, so fog is enabled
    // after each pass that had a camera.
    FogSend(1);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage05Frame = &kFrame;
