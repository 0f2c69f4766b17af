// Stage 6, the rail mountain (see stg06.h).
#include "src/stg06_mountain/stg06.h"

#include "src/Camera/camera.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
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
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/adx.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/playersub.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_jungle_rows.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/stg06_mountain/o_drum.h"
#include "src/stg06_mountain/o_firjiz.h"
#include "src/stg06_mountain/o_kazani.h"
#include "src/stg06_mountain/o_propeller.h"
#include "src/stg06_mountain/o_railobj.h"
#include "src/stg06_mountain/o_scenery.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/uvanim.h"

// One constant record, kFrame, ties the rail mountain to the shared stage frame: it carries the
// land, textures, lights, fog, sound, object list and callbacks, and Stage6Init and Stage6Free
// only pass it on. Stage6Prolog makes the mode record current, and that record leads to both
// routines. The background is a task of its own: its exec keeps camera bits and a counter, while
// the sky and cloud displays both draw between SkyPlace and SkyDone. FreeTail removes the lent
// motion and clears the task pointer.
void* Stage6SetBlock = nullptr;
// Written by Background with whatever the creation call returned, and set back to null in
// FreeTail.
Task* Stage6BgTask = nullptr;

namespace {
using namespace objrow;
// Ranges in the rows are written as squares, so 900 is held as 810000.
constexpr f32 kOwn900 = 900.0f * 900.0f;

// The rows are positional, so adding or removing one shifts the number of each row after it.
// MOTOOL, MOASIBA, MOVENT and TIM each appear twice with the same creation routine; the second
// row, with F at the end of its name, adds the C flag and the 900 range.
constinit ObjListRows<85> g_objects = {
    ObjHeadBlanked(0, 1), // 0
    ObjHeadBlanked(3, 5), // 1-2
    ObjHeadBlanked(7, 8), // 3
    {D1W16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"},
    ObjHeadBlanked(9, 12), // 5-7
    ObjHead(55, 56), // 8
    ObjHeadBlanked(6, 7), // 9
    ObjHeadBlanked(21, 22), // 10
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    ObjHeadBlanked(51, 52), // 12
    ObjRows(junglerows::kOpenRows.rows, 12, 28),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EmiExec, "E EMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    ObjRows(junglerows::kOpenRows.rows, 28, 31),
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    ObjHead(27, 30), // SOLIDBOX, DMYOBJ, SOAP SW
    {D1, 2, 0, 0.0f, PropellerCreate, "PNP"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, 0, 0.0f, TimCreate, "TIM"},
    {D1, 2, 0, 0.0f, ObjectDeleteOutOfRange, "PSKULL"},
    {D1, 2, 0, 0.0f, Stage6DrumCreate, "DRMCN"},
    {D1, 2, 0, 0.0f, StatueCreate, "FIRZIZ"},
    {D1, 2, 0, 0.0f, MoToolCreate, "MOTOOL"},
    {D1W56, 2, 0, 0.0f, MoAsibaCreate, "MOASIBA"},
    {D1, 2, 0, 0.0f, DeadTreeCreate, "WOODEAD"},
    {D1, 2, 0, 0.0f, ScarecrowCreate, "KAKASI"},
    {D1, 2, 0, 0.0f, GrassCreate, "KUSA"},
    {D1, 2, 0, 0.0f, FenceCreate, "FENCE"},
    {D1, 2, 0, 0.0f, RailCrossCreate, "RCROSS"},
    {D1W56, 2, C, kOwn900, RailObjACreate, "RAILOBJA"},
    {D1, 2, C, kOwn900, RailObjBLCreate, "RAILOBJBL"},
    {D1, 2, C, kOwn900, RailObjBRCreate, "RAILOBJBR"},
    {D1W56, 2, 0, 0.0f, MoVentCreate, "MOVENT"},
    {D1, 2, 0, 0.0f, MinimalSetCreate, "MINIMAL"},
    {D1, 2, C, kOwn900, RailLampLCreate, "RAILOBJCL"},
    {D1, 2, C, kOwn900, RailLampRCreate, "RAILOBJCR"},
    {D1, 2, 0, 0.0f, WsmmlsCreate, "WSMMLS"},
    {D1W56, 2, C, kOwn900, MoVentCreate, "MOVENTF"},
    {D1, 2, C, kOwn900, MoToolCreate, "MOTOOLF"},
    {D1W56, 2, C, kOwn900, MoAsibaCreate, "MOASIBAF"},
    {D1, 2, C, kOwn900, TimCreate, "TIMF"},
    ObjRows(junglerows::kKdRows, 1, 5),
    {D1, 2, 0, 0.0f, StopLsdCreate, "STOPLSD"},
    ObjRows(junglerows::kTailRows.rows, 0, 12),
    {D1, 2, FAR, 0.0f, LensFlareCreate, "EFLENSF0"},
    ObjRows(junglerows::kTailRows.rows, 12, 15),
    {D1, 2, C | E, 1300.0f * 1300.0f, SwarmCreate, "KAZANI"},
};
static_assert(g_objects.kCount == 85);

// ---- Land attribute map -----------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0,  0xFFFF0000, 50, 0xFFFFFF00, 38,  0xFF00FFFF, 12, 0xFF0000FF, 204,
                            0xFFFF00FF, 136, 0xFF00FF00, 24, 0xFFFF6400, 16, 0xFF006400, 96};
// The 18 words are nine pairs of a colour and a value. kFrame divides the word count by two, so
// attrColourCount comes out as 9, and a new entry must add both words.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 18);
const KZS_VECTOR kAttrOrigin = {-4000.0f, 0.0f, 10393.7255f};
// The y part is 0 here and in the origin, so the map is laid out over x and z only.
const KZS_VECTOR kAttrCell = {21.73913f, 0.0f, 21.862745f};

// ---- Textures ---------------------------------------------------------------------------------
TexTableEntry g_landTextures[] = {{nullptr, nullptr}, // "texlist_landtx06" from the data module
                                  {nullptr, nullptr}};
constinit StageTextures<1, 0> g_texObj{{"objtex_stg06"}};
const char* const kTextureExports[] = {"texlist_landtx06", nullptr};

// ---- Lights, fog, sound, motions --------------------------------------------------------------
FogRecord g_fog;
// The stage's own sounds 0-3, each cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<4>();
// The 4 has to agree with SeStageCues<4>, whose entries it counts.
const SeParamTable g_seTable = {4, kSe.entries};
// The stage's own world data from the data module: its fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 6, .zoneCount = 1, .zoneFlags = 0x3FFFF};
// The rail motion of the 62-node skeleton, from the data module.
const StageMotionName kMotionNames[] = {{86, 62, "motion_stg06_player086"},
                                     {-1, 0, nullptr}};
// One cache for the one named motion; the records below have a second entry, as kMotionNames has
// its closing row.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// ---- Background: the sky tree, the three cloud models and the two scrolling layers' texture
// coordinate records come from the data module -----------------------------------------------------
KZS_TEXTURE_NAME g_skyNames[1] = {{"s6_sky", 0, nullptr}};
KZS_TEXTURE_LIST g_skyTex = {g_skyNames, 1};
// The stage's own model lists, its objects', and stage 5's statue fire that its fire statues
// breathe, bound by texture name to the archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_skyTex, nullptr};
// Null closes this outer list just as it closes g_modelLists, so a new group goes before it.
// kFrame gives the same groups to both of its texture tables.
KZS_TEXTURE_LIST** g_modelGroups[] = {
    g_modelLists,        DrumTextureLists, FireStatueTextureLists, KazaniTextureLists, PropellerTextureLists,
    SceneryTextureLists, PumpkinStatueTextureLists, nullptr};
// Three cloud models but only two coordinate records: the third cloud does not scroll, so
// CloudLayerDraw may be called with 0 or 1 only.
DataExportCache g_sky, g_cloudModels[3], g_cloudUv[2];
// The index picks both the cache and the name and must be 0 to 2. The result can be null, which
// both users test before drawing.
KZS_CHUNK_MODEL* CloudModel(s32 i) {
    static const char* const kNames[3] = {"object_stg06_cloud0", "object_stg06_cloud1", "object_stg06_cloud2"};
    return DataChunkModelOnce(&g_cloudModels[i], kNames[i], "stage 6 background");
}
// A scrolling layer: its texture coordinates written shifted by (0, dv), then the layer drawn.
void CloudLayerDraw(s32 i, s32 dv) {
    static const char* const kUvNames[2] = {"stg06_cloud0_uvcinfo", "stg06_cloud1_uvcinfo"};
    KZS_CHUNK_MODEL* model = CloudModel(i);
    if (!model) return;
    // dv is a full offset from the record, not a step added to the last one, so drawing a second
    // screen in the same frame gives the same picture. The write must come before the draw,
    // because it changes the model itself.
    UvOffsetApply(static_cast<const UvAnim*>(DataExportOnce(&g_cloudUv[i], kUvNames[i], "stage 6 background")), model,
                  0, dv);
    kzDrawModel(model);
}

void Background() {
    // The place in the braces selects the routine's role: the exec first, then the displays. The
    // sky takes the first display place and the clouds the third, with the unused ones null.
    Stage6BgTask =
        TwoPlayerBgExecCreate({Stage6BgExec, Stage6SkyDisplay, nullptr, Stage6CloudDisplay, nullptr});
}

// The smoke footsteps of player 1 and, in two-player play, player 2.
void Extras() {
    SmokeTaskCreate(0);
    if (TwoPlayerMode) SmokeTaskCreate(1);
}

void FreeTail() {
    Stage6PlayersReset();
    Stage6BgTask = nullptr;
}

// Only the address of Stage6Objects is taken here, so its definition may follow further down. A
// value set in this record reaches both the set-up and the release, since Init and Free pass the
// same one.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .attrMap = "SKY.BMP", .attrColours = kAttrColours,
    .attrColourCount = sizeof(kAttrColours) / sizeof(kAttrColours[0]) / 2, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = &g_landTextures[0],
    .textures = g_landTextures, .textureGroups = g_modelGroups,
    .textures2 = g_texObj.rows, .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage6Objects, .setBlock = &Stage6SetBlock,
    .lightA = &kStageLightDimA, .lightB = &kStageLightDimB, .lightFile = "stg06_light.bin",
    .music = "s_rail.adx", .bgmStart = BattleMusicStart,
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg06_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_sr.mlt", .seTable = &g_seTable,
    .background = Background, .setup = Stage6MotionsAdd, .extras = Extras, .freeTail = FreeTail
};

// The name is padded with spaces to its eight characters and has no closing zero.
ModeRecord g_mode = {{'S', 'T', 'G', '0', '6', ' ', ' ', ' '}, 0, Stage6Init, Stage6Free, MODE_EXEC_TASK(NullRoutine)};

// Fog off, the matrix at the screen's camera (x, z) and 400 above its player; false when the
// screen has no camera or the stack is full (nothing pushed).
bool SkyPlace() {
    const s32 s = CameraCurScreen;
    const CameraView* v = TwoPlayerScreenCamera();
    // The push is tested last, so a missing camera fails without leaving a matrix on the stack.
    if (!v || !kzPushMatrix()) return false;
    StageDrawFog(0);
    const TaskData1* p = s < 2 ? PlayerData1Tbl[s] : nullptr;
    // Following the camera in x and z keeps the sky from ever being reached sideways, while its
    // height goes with the player: at player height -1900 the origin lies at -1500. On screens 2
    // and 3, or when the player is absent, the camera's own height is used instead.
    kzTranslate(kzMatrixStack.current, v->pos.x, (p ? p->pos.y : v->pos.y) + 400.0f, v->pos.z);
    return true;
}

// Fog back on after a background draw, whatever the init left.
void SkyDone() {
    kzPopMatrix();
    StageDrawFog(1);
}
} // namespace

SetObjList Stage6Objects = {g_objects.kCount, g_objects.rows};

void Stage6Prolog() {
    CurrentMode = &g_mode;
}

void Stage6Init() {
    StageFrameInit(kFrame);
}

void Stage6Free() {
    StageFrameFree(kFrame);
}

void Stage6BgExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // The mask is built anew on each run and stored whole, so a camera that comes back loses its
    // bit.
    u8 past = 0;
    for (s32 s = 0; s < 4; s++) {
        const CameraView* v = CameraViewPtr[s];
        // The first empty view ends the scan; its bit and those of later screens stay 0.
        if (!v) break;
        // Both limits must be passed. On screen 1 a camera at x 6600, y -1900 sets bit value 2,
        // but at x 6600, y -1800 it sets nothing.
        if (v->pos.x > 6530.394f && v->pos.y < -1827.0f) past |= (u8)(1 << s);
    }
    d->action = past;
    // 12 becomes 13 and 13 becomes 0, a cycle of 14 runs.
    d->timer = (s16)(d->timer >= 13 ? 0 : d->timer + 1);
}

// SkyPlace stands last in the condition: had it pushed before a later test failed, the early
// return would leave the matrix on the stack and the fog off.
void Stage6SkyDisplay(Task*) {
    // The sky and the clouds draw with the sky archive's list, and not without it.
    if (TaskLevelsHiddenHere() || !TexListSetIfLoaded(&g_skyTex) || !SkyPlace()) return;
    // A missing sky model skips only the draw; SkyDone below still restores the stack and the fog.
    if (auto* sky = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky, "meshobject_stg06_sky", "stage 6 background")))
        kzDrawMeshObject(sky);
    SkyDone();
}

void Stage6CloudDisplay(Task*) {
    if (TaskLevelsHiddenHere() || !TexListSetIfLoaded(&g_skyTex) || !SkyPlace()) return;
    // The mask keeps the shift within 0 to 511. At frame 600 this layer gets 88 and the next one
    // 1200 & 511 = 176, so the second runs twice as fast and repeats every 256 frames instead of
    // 512.
    CloudLayerDraw(0, (s32)(GameFrameCount & 511));
    CloudLayerDraw(1, (s32)((2 * GameFrameCount) & 511));
    if (KZS_CHUNK_MODEL* third = CloudModel(2)) kzDrawModel(third);
    SkyDone();
}

void Stage6MotionsAdd() {
    // The same record is passed to the removal in Stage6PlayersReset, which lets it recognise the
    // motion that was lent.
    StageNamedMotionsAdd(&g_motions, "Stage6MotionsAdd");
}

void Stage6PlayersReset() {
    StageNamedMotionsRemove(&g_motions);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage6Frame = &kFrame;
