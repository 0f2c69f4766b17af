// Stage 19, the rival battle (see stg19.h): its mode record, object list and stage data, the
// init and free over the stage frame, and the background.
#include "src/stg19_tarvovsdravik/stg19.h"

#include "src/BossCommon/boss.h"
#include "src/Camera/camera.h"
#include "src/datalib.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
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
#include "src/figure/tarvo/tarvo.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_start.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg03_Jungle/o_karamituta.h"
#include "src/stg03_Jungle/o_rollingtuta_tate.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/stg03_Jungle/o_yaji.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/uvanim.h"

void* Stage19SetBlock = nullptr;
Task* Stage19BgTask = nullptr;

namespace {
using namespace objrow;

// The common rows of the action stages, then the arena's own extras and stage 3's jungle pieces.
constinit ObjListRows<74> g_objects = {
    ObjRows(objhead::kRoadHead.rows), // 0-55
    {D1, 2, 0, 0.0f, RingLinearCreate, "RINGLINE"},
    {D1, 2, 0, 0.0f, RingCircleCreate, "RINGCIRC"},
    {D1, 2, 0, 0.0f, SkullStaticCreate, "DMY SKULL"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, C, Sq(800.0f), StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, RolTutaTateExec, "ROLTUTAT "},
    {D1W56, 2, C, Sq(800.0f), ShoukouLiftCreate, "SHOUKOU"},
    {D1W56, 2, SET_CLIP_ALWAYS, 0.0f, KaramiExec, "KARAMI "},
    {D1W56, 2, 0, 0.0f, TobokuCreate, "TOBOKU"},
    {D1, 2, 0, 0.0f, JpCreate, "JP"},
    {D1, 2, C, Sq(1400.0f), JpFarCreate, "JP_FAR"},
    {D1W56, 2, 0, 0.0f, JoCreate, "JO"},
    {D1W56, 2, C, Sq(1400.0f), JoFarCreate, "JO_FAR"},
    {D1, 2, C, Sq(2000.0f), TestWoodCreate, "TESTWOOD"},
    {D1W56, 2, C, Sq(800.0f), TobokuFarCreate, "TOBOKU_FAR"},
    {D1W56, 2, C, Sq(800.0f), ShoukouLiftKCreate, "SHOUKOUK"},
    {D1, 2, 0, 0.0f, SakuCreate, "SAKU"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
};
static_assert(g_objects.kCount == 74);

// ---- Textures ---------------------------------------------------------------------------------
// The gauge's archive loads into the gauge's own list, which it draws with.
constinit StageTextures<5, 0> g_tex{{"objtex_stg19", "efftex_common", "objtex_common", "boss_pwguage_tex",
                                     "landtx19_suimen"},
                                    {},
                                    {{3, &BossGaugeTexList}}};
enum : s32 { TEX_WATER = 4 }; // the row the water draws with
constinit StageTextures<1, 0> g_texBg{{"bgtex03"}};
// Stage 3's rocks, plants, trunks, lifts, fence and vines bind their named lists by name to both
// tables' archives, as in stage 3.
KZS_TEXTURE_LIST** g_modelGroups[] = {JoTextureLists, ShoukouTextureLists, SignTextureLists, VineTextureLists,
                                      nullptr};

// ---- Lights, fog, sound -----------------------------------------------------------------------
const StageLightRecord kLightMain = {{0.0f, -0.707f, 0.707f}, 1.0f, 0.2f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord kLightSecond = {{0.0f, -0.707f, 0.707f}, 0.5f, 0.2f, {0.5f, 0.5f, 0.5f}};
FogRecord g_fog;
// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<10>();
const SeParamTable g_seTable = {10, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 19, .zoneCount = 1, .zoneFlags = 0x3FFFF};

// ---- Background -------------------------------------------------------------------------------
// The sky and the water come from the data module (a missing one is not drawn).
DataExportCache g_skyModel, g_waterModel;
KZS_CHUNK_MODEL* Water() {
    return DataChunkModelOnce(&g_waterModel, "object_stg19_water", "stage 19 background");
}

// Player 2 is the character player 1 does not play: the rival for the hero, the hero for the
// rival; no opponent for anyone else.
void Opponent() {
    if (RivalPlayer2Create()) ControlDravik_stg19Create();
}

void Background() {
    Stage19BgTask = TwoPlayerBgExecCreate({Stg19BgTexAnim, Stg19BgDraw, nullptr, nullptr, nullptr});
}

void FreeTail() {
    Stage19BgTask = nullptr;
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textures = g_tex.rows, .textureGroups = g_modelGroups, .textures2 = g_texBg.rows,
    .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage19Objects, .setBlock = &Stage19SetBlock,
    .lightA = &kLightMain, .lightB = &kLightSecond, .lightUp = 1,
    .music = "BOSS_04.ADX",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_SPLASH),
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg19_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .seBank = "se_ac_gf.mlt", .seTable = &g_seTable,
    .early = Opponent, .background = Background, .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '1', '9', ' ', ' ', ' '}, 0, Stage19Init, Stage19Free, MODE_EXEC_TASK(RivalBattleExec)};
} // namespace

SetObjList Stage19Objects = {g_objects.kCount, g_objects.rows};

void Stage19Prolog() {
    CurrentMode = &g_mode;
}

void Stage19Init() {
    StageFrameInit(kFrame);
}

void Stage19Free() {
    StageFrameFree(kFrame);
}

void Stg19BgTexAnim(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    d->timer = (s16)(d->timer + 1 >= 14 ? 0 : d->timer + 1);
    // The water's first material steps through its 14 textures (its top two bits kept).
    if (KZS_CHUNK_MODEL* water = Water()) ModelTextureNumberSet(water, d->timer);
}

void Stg19BgDraw(Task*) {
    StageFogSwitch(1);
    const CameraView* v = TwoPlayerScreenCamera();
    if (!v || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, v->pos.x, 920.0f, v->pos.z);
    // The sky and the water draw with their archives' lists, and not without them.
    if (TexListSetIfLoaded(&g_texBg.lists[0]))
        if (KZS_CHUNK_MODEL* sky = DataChunkModelOnce(&g_skyModel, "object_stg19_sky", "stage 19 background"))
            kzDrawModel(sky);
    if (TexListSetIfLoaded(&g_tex.lists[TEX_WATER]))
        if (KZS_CHUNK_MODEL* water = Water()) kzDrawModel(water);
    kzPopMatrix();
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage19Frame = &kFrame;
