// Stage 15, the two-player harbour arena (see stg15.h): its mode record, object list and stage
// data and the init and free over the stage frame.
#include "src/stg15/stg15.h"

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kztexture.h"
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
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_marker.h"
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
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/sound.h"
#include "src/stage_2p.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg12_kelvash/o_wb_cont.h"
#include "src/stg12_kelvash/o_wb_enefig.h"
#include "src/stg12_kelvash/o_wb_lamp.h"
#include "src/stg12_kelvash/o_wb_shutter.h"
#include "src/stg12_kelvash/o_wb_signl.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/stg12_kelvash/o_wb_truck.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/stg12_kelvash/stg12_rows.h"
#include "src/stg14_highway/stg14.h"
#include "src/stg20_ewvstw/stg20.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/task_disp.h"
#include "src/texture.h"

void* Stage15SetBlock = nullptr;

namespace {
using namespace objrow;

constinit ObjListRows<83> g_objects = {
    ObjRows(objhead::kRoadHead.rows), // 0-55
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EmiExec, "E EMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, C | SET_CLIP_FIRST, Sq(2000), ShoukoExec, "E SHOUKO"},
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKOC"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {6, 2, C, 250000.0f, Stg12FigureAiCreate, "FIG_AI"},
    {6, 2, C, 2250000.0f, Stg12FigureEneCreate, "FIG_ENE"},
    ObjRows(stg12rows::kBaseRows),
    {D1, 2, 0, 0.0f, BalloonGeneratorCreate, "ITEMBOXBAL GEN"},
};
static_assert(g_objects.kCount == 83);

// The archives, then "texlist_landtx15" from the data module; stage 12's sea and objects bind
// their own named lists by name to both tables' archives.
constinit StageTextures<3> g_tex{{"efftex_common", "objtex_common", "objtex_stg15p"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex15"}};
const char* const kTextureExports[] = {"texlist_landtx15", nullptr};

FogRecord g_fog;
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 15, .zoneCount = 1, .zoneFlags = 0x3FFFF};

// The battle music holder comes first, in every kind of play; the light indices are reset without
// preset records.
void Early() {
    StageTaskCreate(0, BattleMusicStart, "BgmStart");
    StageLightPreset(nullptr, nullptr);
}

// The background is stage 12's sky around the camera, with this stage's own sky list, and its sea
// below; neither is drawn on a screen the two-player screen skip leaves out.
void Background() {
    TwoPlayerBgExecCreate({Stg12BgExec, Stg15BgSkyDraw, nullptr, Stg15BgWaterDraw, nullptr});
}

// The damaged walkers' smoke: player 1's, and player 2's when it exists.
void Extras() {
    WalkerSmokeWatchersCreate();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = Stage12HarbourTextureGroups, .textures2 = g_texBg.rows,
    .textureGroups2 = Stage12HarbourTextureGroups,
    .setFirst = "set0015_s.bin", .setSecond = "set0015_u.bin", .setMin = 2048, .objects = &Stage15Objects,
    .setBlock = &Stage15SetBlock,
    .lightFile = "stg15_light.bin",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_SPLASH) | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg15_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .hints = 1, .seBank = "se_ac_wb.mlt", .seTable = &Stage20SeTable,
    .early = Early, .background = Background, .extras = Extras
};

ModeRecord g_mode = {{'S', 'T', 'G', '1', '5', ' ', ' ', ' '}, 0, Stage15Init, Stage15Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

SetObjList Stage15Objects = {g_objects.kCount, g_objects.rows};

void Stage15Prolog() {
    CurrentMode = &g_mode;
}

void Stage15Init() {
    StageFrameInit(kFrame);
}

void Stage15Free() {
    StageFrameFree(kFrame);
}

void Stg15BgSkyDraw(Task*) {
    if (TaskLevelsHiddenHere()) return;
    Stg12SkyDraw(&g_texBg.lists[0]);
}

void Stg15BgWaterDraw(Task*) {
    if (TaskLevelsHiddenHere()) return;
    static const KZS_VECTOR kLowered = {0.0f, -329.058f, 0.0f};
    Stg12SeaDrawAt(&kLowered);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage15Frame = &kFrame;
