// Stage 51's module (see stg51.h): its mode record, stage data, init and free on the stage frame,
// and the two background displays.
#include "src/stg51_Kelvash2P/stg51.h"

#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/fog_task.h"
#include "src/module_table.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/path.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg12_kelvash/o_wb_cont.h"
#include "src/stg12_kelvash/o_wb_enefig.h"
#include "src/stg12_kelvash/o_wb_lamp.h"
#include "src/stg12_kelvash/o_wb_shutter.h"
#include "src/stg12_kelvash/o_wb_signl.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/stg12_kelvash/o_wb_truck.h"
#include "src/stg12_kelvash/sea.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/stg20_ewvstw/stg20.h"
#include "src/stage_textures.h"
#include "src/texture.h"

void* Stage51SetBlock = nullptr;

namespace {
// The archives, then "texlist_landtx51" from the data module.
constinit StageTextures<4> g_tex{{"objtex_stg12", "objtex_stg51", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex12"}};
// Stage 12's sky, sea and objects bring their own named lists: bound by name to both tables' archives.
KZS_TEXTURE_LIST** g_modelGroups[] = {Stage12SkyTextureLists, Stage12SeaTextureLists, WbContainerTextureLists,
                                      WbFigureTextureLists,   WbLampTextureLists,     WbShutterTextureLists,
                                      WbSignalTextureLists,   WbStopperTextureLists,  WbTruckTextureLists,
                                      nullptr};
const char* const kTextureExports[] = {"texlist_landtx51", nullptr};

FogRecord g_fog;
// The stage's own world data from the data module: its one fall-out zone (flags 0x203FFFF).
const StageWorldData kWorld = {.stage = 51, .zoneCount = 1, .zoneFlags = 0x203FFFF};

void Background() {
    TwoPlayerBgExecCreate({Stg12BgExec, Stage51SkyDisplay, nullptr, Stage51WaterDisplay, nullptr});
}

void Extras() {
    BrokenDownSmokeCreate();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_modelGroups, .textures2 = g_texBg.rows,
    .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage12Objects, .setBlock = &Stage51SetBlock,
    .lightA = &TwoPlayerLightA, .lightB = &TwoPlayerLightB, .lightFile = "stg51_light.bin",
    .music = "btl_wb.adx", .bgmStart = BattleMusicStart,
    .paths = StageNoPaths, .world = &kWorld,
    .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_SPLASH) | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg51_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .hints = 1, .seBank = "se_ac_wb.mlt", .seTable = &Stage20SeTable,
    .background = Background, .extras = Extras
};

ModeRecord g_mode = {{'S', 'T', 'G', '5', '1', ' ', ' ', ' '}, 0, Stage51Init, Stage51Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

void Stage51Prolog() {
    CurrentMode = &g_mode;
}

void Stage51Init() {
    StageFrameInit(kFrame);
}

void Stage51Free() {
    StageFrameFree(kFrame);
}

void Stage51SkyDisplay(Task* task) {
    if (!TwoPlayerScreenHidden()) Stg12BgDisplay(task);
}

void Stage51WaterDisplay(Task* task) {
    if (!TwoPlayerScreenHidden()) Stg12SeaDisplay(task);
}
