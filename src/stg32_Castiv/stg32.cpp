// Stage 32, the meteor hunt (see stg32.h): its mode record, object list and stage data, the init
// and free on the stage frame, and the stage's exec with the level switch and the meteor rain.
#include "src/stg32_Castiv/stg32.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/ef_spark.h"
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
#include "src/adx.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/stg30_Drevan/stg30_rows.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_2p.h"
#include "src/vibration.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/path.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/texture.h"
#include "src/task.h"
#include "src/stg03_Jungle/o_wind.h"
#include "src/OBJECT/fog_task.h"
#include "src/Camera/camera.h"
#include "src/stage_loop.h"
#include "src/Enemy/Akahige/e_akahige.h"
#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/file_ctl.h"
#include "src/player_hunt.h"
#include "src/stg32_Castiv/EF_asiato.h"
#include "src/stg32_Castiv/ef_landmodchg.h"
#include "src/stage_draw.h"
#include "src/task_disp.h"
#include "src/uvanim.h"
#include "src/datalib.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/stage_textures.h"
#include "src/stg32_Castiv/o_md_contbox.h"
#include "src/stg32_Castiv/o_md_contwood.h"
#include "src/stg32_Castiv/o_md_fireball.h"
#include "src/stg32_Castiv/o_md_meteo.h"
#include "src/stg32_Castiv/o_md_meteobig.h"
#include "src/stg32_Castiv/o_md_shutter.h"
#include "src/stg32_Castiv/o_md_small.h"
#include "src/stg30_Drevan/stg30.h"

void* Stage32SetBlock = nullptr;

namespace stg32 {
s32 MeteoFallCount32 = 0;
s32 FireBallCount = 0;
Task* BgTask = nullptr;
LandTable* UvLand = nullptr;
LandTable* TaniLand = nullptr;
KZS_TEXTURE_LIST* TaniTex = nullptr;
} // namespace stg32

using namespace stg32;

namespace {
using namespace objrow;

constinit ObjListRows<93> g_objects = {
    ObjRows(stg30rows::kHeadRows.rows, 0, 15),
    {D1, 2, 0x84, 0.0f, EmeraldCreate, "EMERALD"}, // 15
    ObjRows(stg30rows::kHeadRows.rows, 16, 63), // 16-62
    {D1, 2, C, 360000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, SET_CLIP_FIRST, 360000.0f, MukkaExec, "MUKKA"},
    {D1, 2, C, 250000.0f, stg32::Tank32Create, "TANK"}, // 65
    {D1W56, 2, C, 2250000.0f, stg32::AirContCreate, "AIRCONT"},
    {D1, 2, C, 640000.0f, stg32::MeteoCreate, "METEO"},
    {D1, 2, C, 2250000.0f, stg32::ContBoxCreate, "MDCONTBOX"},
    {D1W64, 2, C, 490000.0f, stg32::MeteoBigCreate, "METEOBIG"},
    {D1, 2, C, 360000.0f, stg32::BarCreate, "BAR"}, // 70
    {D1W56, 2, C, 2250000.0f, stg32::StagePlatCreate, "STAGE"},
    {D1, 2, C, 360000.0f, stg32::BoringCreate, "BORING"},
    {D1, 2, C, 4000000.0f, stg32::BlineCreate, "BLINE"},
    {D1, 2, C, 9000000.0f, stg32::BigShutterCreate, "BIGSHUTTER"},
    {D1, 2, C, 250000.0f, stg32::FenceCreate, "FENCE"}, // 75
    {D1W56, 2, C, 2250000.0f, stg32::MeteoShutCreate, "METEOSHUT"},
    {D1W56, 2, C, 360000.0f, stg32::DmarkCreate, "DMARK"},
    {D1, 2, C, 360000.0f, stg32::PoleCreate, "POLE"},
    {D1, 2, C, 250000.0f, stg32::IronCreate, "IRON3"},
    {D1, 2, C, 250000.0f, stg32::SolidCreate, "SOLID3"}, // 80
    {D1W64, 2, 0, 0.0f, stg32::PicCreate, "PIC"},
    {D1, 2, 0, 0.0f, stg32::HazBombCreate, "O HAZ BOMB"},
    {D1, 2, 0x31, 90000.0f, ItemBoxSightExec, "SG_ITEMBOX"},
    {D1, 2, 0x11, 90000.0f, SgRing, "SG_RING"},
    {D1, 2, C, 90000.0f, SgSpringAExec, "SG_SPRA"}, // 85
    {D1, 2, C, 90000.0f, SgSpringBExec, "SG_SPRB"},
    {D1, 2, C, 90000.0f, SearchBoxCreateSg, "SG_SEARCHBOX"},
    {D1, 2, 0, 0.0f, stg32::ContWoodCreate, "MDCONTWOOD"},
    {D1, 2, 0, 0.0f, stg32::LightEffCreate, "LIGHTEFF"},
    {D1, 2, C, 1000000.0f, WindCreate, "WIND"}, // 90
    {D1, 2, C, 1000000.0f, Wind2Create, "WIND2"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AkahigeExec, "E AKAHIGE"},
};
static_assert(g_objects.kCount == OBJECT_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then the data module's "texlist_landtx32_ma", "texlist_landtx32_uv" and "texlist_landtx32".
constinit StageTextures<3, 3> g_tex{{"objtex_stg32", "efftex_common", "objtex_common"},
                                    {"landtx32_ma", "landtx32_uv"}};
// The archives, then "texlist_landtx32" again.
constinit StageTextures<1> g_texBg{{"bgtex32"}};
const char* const kTextureExports[] = {"texlist_landtx32_ma", "texlist_landtx32_uv", "texlist_landtx32",
                                       nullptr};
// The data module's 13-frame land list, bound by name to the background archive (looked up
// before the tables load, so that their load binds it).
KZS_TEXTURE_LIST* g_bgBound[2] = {nullptr, nullptr};
KZS_TEXTURE_LIST** g_bgGroups[] = {g_bgBound, nullptr};
const s32 kTextureRows[] = {3, 4, 5};

// ---- Lights, fog, sound, paths, zones, motions ------------------------------------------------
const SeParam kSe[12] = {{5, 0, 0, 0, 0, 0}, {5, 1, 0, 0, 0, 0}, {5, 2, 0, 0, 0, 0},  {5, 3, 0, 0, 0, 0},
                         {5, 4, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0}, {5, 6, 0, 0, 0, 0},  {5, 7, 0, 0, 0, 0},
                         {5, 8, 0, 0, 0, 0}, {5, 9, 0, 0, 0, 0}, {5, 10, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0}};
const SeParamTable g_seTable = {12, kSe};
FogRecord g_fog;
// The stage's own world data from the data module: its one path (point form 1, controller PathCtrlInitFeet) and
// its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 32, .pathCount = 1, .pathForm = 1, .pathControl = PathCtrlInitFeet,
                               .zoneCount = 1, .zoneFlags = 0x3FFFF};
PathData g_routes[8] = {};
PathData* g_routeList[9] = {};
// The player motion 86 (62 nodes), from the data module.
const StageMotionName kMotionNames[2] = {{86, 62, "motion_stg32_player086"}, {-1, 0, nullptr}};
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

void Early() {
    TaniTex = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_landtx32_tani"));
    g_bgBound[0] = TaniTex;
}

void Background() {
    const TwoPlayerBgRow bg = {Stage32BgExec, Stage32BgDisplay, nullptr, Stage32BgBackDisplay,
                               Stage32BgDestroy};
    Task* t = TwoPlayerBgExecCreate(bg);
    if (!t) return;
    BgTask = t;
    UvLand = static_cast<LandTable*>(GetDataExport("objLandTable0032_uv"));
    TaniLand = static_cast<LandTable*>(GetDataExport("objLandTable0032_tani"));
    // Footprints of the players (the stage makes no footstep sounds).
    AsiatoCreate(t, 0);
    if (PlayerData1Tbl[1]) AsiatoCreate(t, 1);
}

// The land flags as the module has them: the level switching changes them in place, and the
// module's table serves every later visit (a two-player one switches nothing).
StageLandFlags g_landFlags = {};

void Extras() {
    StageLandFlagsKeep(&g_landFlags, static_cast<LandTable*>(StageExport("objLandTable%04d", 32)));
    // The eight routes of moving pieces (point form 0) from the data module.
    const s32 routes = StagePathListLoad("pathlist_stg32_hunt", 8, 0, nullptr, nullptr, g_routes, g_routeList);
    HuntStageTablesSet(HuntHintTable, "eh0032", routes > 0 ? g_routeList : nullptr, routes);
    ExplosionTexLoad();
    BombTexturesLoad();
    LandModChgCreate(static_cast<const LandTable*>(StageExportNamed("objLandTable0032_ma")));
}

void FreeTail() {
    StageLandFlagsRestore(&g_landFlags);
    HuntStageTablesFree();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = g_tex.rows, .textureExportRows = kTextureRows,
    .textures = g_tex.rows, .textures2 = g_texBg.rows, .textureGroups2 = g_bgGroups,
    .bgLandList = "texlist_landtx32", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage32Objects, .setBlock = &Stage32SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg32_light.bin",
    .music = "c_stiv.adx",
    .world = &kWorld,
    .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | StageHookBit(STAGE_HOOK_RIPPLE),
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg32_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_meh.mlt", .seTable = &g_seTable, .namedMotions = &g_motions,
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail
};

ModeRecord g_mode = {
    {'S', 'T', 'G', '3', '2', ' ', ' ', ' '}, 0, Stage32Init, Stage32Free, MODE_EXEC_TASK(Stage32Exec)};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

void MeteorRain() {
    const CameraView* v = CameraViewPtr[0];
    if (!v || Rand() >= 0.1f || MeteoFallCount32 >= METEOR_MAX) return;
    const f32 out = 3000.0f + 500.0f * Rand();
    const KZS_ANGLE turn = (KZS_ANGLE)(s32)(Rand() * 360.0f * 182.04445f);
    const f32 s = kzSin(turn), c = kzCos(turn);
    Task* t = StageTaskCreate(2, MeteoFall32Start, "ObjectMeteoFall_stg32");
    if (!t) return;
    TaskData1* d = t->data1;
    d->pos = {v->pos.x + out * c, v->pos.y + 2500.0f, v->pos.z - out * s};
    d->scale.z = (2.0f * Rand() - 1.0f) * 40.0f;
    d->scale.x = (2.0f * Rand() - 1.0f) * 40.0f;
    d->scale.y = -50.0f;
    d->ang[2] = METEOR_LIFETIME;
}
} // namespace

SetObjList Stage32Objects = {OBJECT_COUNT, g_objects.rows};

void Stage32Prolog() {
    CurrentMode = &g_mode;
}

void Stage32Init() {
    StageFrameInit(kFrame);
    CrashPieceParams = {0.99f, 0.03f, 90, 30.0f}; // kept after the stage
}

void Stage32Free() {
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage32Frame = &kFrame;

namespace stg32 {
void LevelCollisionSet(LandTable* land, const KZS_VECTOR& p) {
    if (!land || !land->entries) return;
    const bool upper = p.y > 200.0f;
    const bool shaft = !upper && std::fabs(p.x) < 100.0f && std::fabs(p.z) < 100.0f;
    const s32 count = LandEntryCount(land);
    for (s32 i = 0; i < count; i++) {
        LandEntry& e = land->entries[i];
        if (!(e.flags & LEVEL_MASK)) continue;
        bool solid;
        if (upper)
            solid = e.centre.y > 200.0f;
        else if (shaft)
            solid = false;
        else
            solid = e.centre.y <= 200.0f;
        if (solid)
            e.flags |= 1u;
        else
            e.flags &= ~1u;
    }
}

void Stage32Exec(Task*) {
    const TaskData1* p1 = PlayerData1Tbl[0];
    const bool solo = p1 && !PlayerData1Tbl[1];
    if (solo) LevelCollisionSet(LandCurrent, p1->pos);
    if (p1 && FallKillTask && FallKillTask->child && Rand() > 0.5f) {
        const KZS_VECTOR v = PlayerWork64Tbl[0] ? PlayerMove(PlayerWork64Tbl[0])->velocity : KZS_VECTOR{};
        SparkSpawn(&p1->pos, &v, 3.0f + 3.5f * Rand());
    }
    MeteorRain();
    FireBallNearPlayer();
    FireBallOnLandModel(LandCurrent);
}

void MeteoFall32Start(Task* task) {
    if (!task) return;
    MeteoFallCount32++;
    task->exec = MeteoFall32Exec;
    task->disp = MeteoFall32Display;
    task->dest = MeteoFall32Destroy;
}

// Unlike stage 30's, these keep falling during a time stop.
void MeteoFall32Exec(Task* task) {
    stg30::MeteoFallStep(task, {38.0f, 70.0f, 0xFFFF7000, 0xFFFF2030});
}

void MeteoFall32Display(Task* task) {
    static DataExportCache model, list;
    stg30::MeteoFallModelDraw(
        task ? task->data1 : nullptr,
        static_cast<KZS_OBJECT*>(DataExportOnce(&model, "object_stg32_meteofall", "stage 32 meteor rain")),
        static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&list, "texlist_stg32_meteo", "stage 32 meteor rain")));
}

void MeteoFall32Destroy(Task*) {
    MeteoFallCount32--;
}

void Stage32BgExec(Task*) {
    UvcTableAnimate("uvcinfo_stg32", "uvcCount_stg32");
}

namespace {
DataExportCache g_sky, g_skyTurn[3];
const char* const kSkyTurnNames[3] = {"object_stg32_sky_turn0", "object_stg32_sky_turn1", "object_stg32_sky_turn2"};

// A turning model of the sky at (0, lift, 0) plus its node's place, turned there by X then Y.
void SkyTurnDraw(s32 n, f32 lift, s32 turnX, KZS_ANGLE turnY, bool withX) {
    auto* node = static_cast<KZS_OBJECT*>(DataExportOnce(&g_skyTurn[n], kSkyTurnNames[n], "stage 32 sky"));
    if (!node || !node->model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1] + lift, node->pos[2]);
    if (withX) kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(u16)turnX);
    kzRotateY(kzMatrixStack.current, turnY);
    kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(node->model));
    kzPopMatrix();
}
} // namespace

// The sky group raised 3000 (the sky tree and two turning models), then the scrolled land and the
// land with the 13-frame texture from the data module's tables.
void Stage32BgDisplay(Task*) {
    if (TaskLevelsHiddenHere()) return;
    // The sky draws only with the background archive's textures.
    if (TexListSetIfLoaded(&g_texBg.lists[0]) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, 3000.0f, 0.0f);
        if (auto* sky = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky, "object_stg32_sky", "stage 32 sky")))
            kzDrawObject(sky);
        SkyTurnDraw(0, -2509.28f, FrameTurn(1) + 0x3000, FrameTurn(2), true);
        SkyTurnDraw(1, -3700.0f, 0, FrameTurn(2), false);
        kzPopMatrix();
    }
    ModelListDraw(UvLand);
    // The frames within the list's image, not its stored count.
    const u32 frames = TaniLand ? TexListEntriesWithin(TaniTex) : 0;
    // The window is the program's own list put in the module table's place (static: a module record
    // may name a list of the program's image).
    static KZS_TEXTURE_LIST one;
    one = {nullptr, 1};
    // A frame whose picture the background archive did not give is not drawn.
    if (frames > 0 && TexListEntryWindow(TaniTex, (u32)TaniFrame(GameFrameCount) % frames, &one) &&
        TexListHoldsTexture(&one)) {
        TaniLand->texList = &one;
        ModelListDraw(TaniLand);
        TaniLand->texList = nullptr;
    }
}

// The third turning model of the sky, raised 3000 with the group.
void Stage32BgBackDisplay(Task*) {
    if (TaskLevelsHiddenHere() || !TexListSetIfLoaded(&g_texBg.lists[0]) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, 0.0f, 3000.0f, 0.0f);
    SkyTurnDraw(2, -2509.28f, FrameTurn(2) + 0x3000, FrameTurn(4), true);
    kzPopMatrix();
}

s32 TaniFrame(s32 frame) {
    return (frame < 0 ? 0 : frame / 2) % TANI_FRAMES;
}

void Stage32BgDestroy(Task* task) {
    if (BgTask == task) BgTask = nullptr;
}
} // namespace stg32
