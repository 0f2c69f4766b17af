// Stage 20, the walker battle (see stg20.h): its mode record, object list and stage data and the
// init and free over the stage frame.
#include "src/stg20_ewvstw/stg20.h"

#include "src/BossCommon/boss.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_start.h"
#include "src/sound.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stg20_ewvstw/stg20_rows.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stage_textures.h"
#include "src/stagelight.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/stg12_kelvash/stg12_rows.h"
#include "src/stg12_kelvash/o_wb_cont.h"
#include "src/stg12_kelvash/o_wb_enefig.h"
#include "src/stg12_kelvash/o_wb_lamp.h"
#include "src/stg12_kelvash/o_wb_shutter.h"
#include "src/stg12_kelvash/o_wb_signl.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/stg12_kelvash/o_wb_truck.h"
#include "src/stg20_ewvstw/control_twalker.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/task.h"
#include "src/texture.h"

void* Stage20SetBlock = nullptr;

namespace {
using namespace objrow;

constinit ObjListRows<56> g_objects = {
    ObjHead(0, 8),
    {D1W56, 2, 0, 0.0f, BunchinCreate, "BUNCHIN"},
    {D1, 2, 0, 0.0f, IronBall2Create, "IRONBALL2"},
    ObjHead(9, 13),
    ObjRows(walkerrows::kBattleRows.rows), // 13-34
    {6, 2, C, Sq(2000), Stg12FigureAiCreate, "FIG_AI"},
    {6, 2, C, Sq(2000), Stg12FigureEneCreate, "FIG_ENE"},
    ObjRows(stg12rows::kBaseRows),
    {D1, 2, C, Sq(800), StopLockOnCreate, "STOPLOCKON"},
};
static_assert(g_objects.kCount == 56);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx20" from the data module; stage 12's sea and objects bind
// their own named lists by name to both tables' archives.
// The gauge's archive loads into the gauge's own list, which it draws with.
constinit StageTextures<4> g_tex{{"efftex_common", "objtex_common", "objtex_stg15p", "boss_pwguage_tex"},
                                 {},
                                 {{3, &BossGaugeTexList}}};
constinit StageTextures<1, 0> g_texBg{{"bgtex12"}};
const char* const kTextureExports[] = {"texlist_landtx20", nullptr};

// ---- Lights, fog, sound -----------------------------------------------------------------------
FogRecord g_fog;
const SeParam kSe[8] = {{5, 0, 0, 0, 0, 0}, {5, 1, 0, 0, 0, 0},  {5, 2, 0, 0, 0, 0}, {5, 3, 0, 0, 0, 0},
                        {5, 4, 0, 0, 0, 0}, {5, 51, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0}, {6, 1, 0, 0, 0, 0}};
} // namespace
const SeParamTable Stage20SeTable = {8, kSe};
namespace {
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 20, .zoneCount = 1, .zoneFlags = 0x3FFFF};

// Player 2 is the other walker: the fox's for the villain's, the villain's for the fox's; no
// opponent for anyone else.
void Opponent() {
    if (Player1Char == PLBASE_VILLAIN_WALKER)
        CreateCorvinWalker(1);
    else if (Player1Char == PLBASE_FOX_WALKER)
        CreateDruWalker(1);
    RivalOpponentSetUp(ControlTWalkerCreate);
    // The damaged walkers' smoke, one watcher per player.
    WalkerSmokeWatchersCreate();
}

// The background is stage 12's: its sky around the camera, with this stage's own sky list, and
// its sea below.
void Background() {
    TwoPlayerBgExecCreate({Stg12BgExec, Stg20BgSkyDraw, nullptr, Stg20BgWaterDraw, nullptr});
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = Stage12HarbourTextureGroups, .textures2 = g_texBg.rows,
    .textureGroups2 = Stage12HarbourTextureGroups,
    .setFirst = "set0020_s.bin", .setSecond = "set0020_u.bin", .setMin = 1024, .objects = &Stage20Objects,
    .setBlock = &Stage20SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg20_light.bin", .lightUp = 1,
    .music = "BOSS_03.ADX",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_SPLASH) | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg20_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .seBank = "se_ac_wb.mlt", .seTable = &Stage20SeTable,
    .early = Opponent, .background = Background
};

ModeRecord g_mode = {{'S', 'T', 'G', '2', '0', ' ', ' ', ' '}, 0, Stage20Init, Stage20Free, MODE_EXEC_TASK(RivalBattleExec)};
} // namespace

SetObjList Stage20Objects = {g_objects.kCount, g_objects.rows};

void Stage20Prolog() {
    CurrentMode = &g_mode;
}

void Stage20Init() {
    StageFrameInit(kFrame);
}

void Stage20Free() {
    StageFrameFree(kFrame);
}

void Stg20BgSkyDraw(Task*) {
    Stg12SkyDraw(&g_texBg.lists[0]);
}

void Stg20BgWaterDraw(Task*) {
    static const KZS_VECTOR kLowered = {0.0f, -329.058f, 0.0f};
    Stg12SeaDrawAt(&kLowered);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage20Frame = &kFrame;
