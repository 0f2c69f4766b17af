// Stage 59, stage 25's race for two (see stg59.h).
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/stg59_yorrik_2p/stg59.h"

#include <cstring>

#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_asioto.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_messenger.h"
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/task_disp.h"
#include "src/texture.h"

void* Stage59SetBlock = nullptr;

namespace {
constexpr u32 kCount = stg25::TYPE_COUNT;
constexpr u32 kMouth = 63, kDoorLight = 81, kMukka = 94;

// Stage 25's list: MOUTH and DOOR LIGHT without clip values of their own, a ring for MUKKA.
SetObjListEntry g_objects[kCount];
const bool g_objectsMade = [] {
    std::memcpy(g_objects, Stage25Objects.entries, sizeof(g_objects));
    for (u32 i : {kMouth, kDoorLight}) {
        g_objects[i].clipFlags = 0;
        g_objects[i].clip = 0.0f;
    }
    g_objects[kMukka] = g_objects[0];
    return true;
}();

// Stage 25's object archives, then "texlist_landtx59" from the data module, in stage 25's own
// table: its background, sparks and water surfaces draw with that table's lists.
// The object archives bind the stage containers' panel lists (the crates of the sibling's list).
KZS_TEXTURE_LIST** g_objGroups[] = {stg28::ContainerTextureLists, nullptr};
// The background archive, then "texlist_landtx59" again.
constinit StageTextures<1> g_texBg{{"bgtex25"}};
const char* const kTextureExports[] = {"texlist_landtx59", nullptr};
const StageLightRecord kLight = {{0.2f, -1.0f, 0.3f}, 0.75f, 0.3f, {1.0f, 1.0f, 1.0f}};
FogRecord g_fog; // "stg25_fog.bin", applied only under water
// Each id plays the cue of its number from the stage's sheet (stage 25's doors, bats, pots and sand glasses
// use ids 2-8; the footsteps, 9).
constexpr auto kSe = SeStageCues<10>();
const SeParamTable g_seTable = {10, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 59, .zoneCount = 1, .zoneFlags = 0x3FFFF};
constexpr u32 kHooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_WATER | STAGE_HOOKS_DIG;

void Early() {
    kzSetBackColor3(0, 0, 0);
    Stage25RoutesMake();
}

void Background() {
    StageTaskCreate(0, Stage25BgClip, "BgClip");
    if (Task* fog = StageTaskCreate(0, NullRoutine, "FogExec")) fog->disp = Stage59FogDisp;
    if (Task* bg = TwoPlayerBgExecCreate({Stage59BgExec, Stage59BgDisp, nullptr, nullptr, nullptr})) {
        AsiotoTaskCreate(bg, 0, 9, 9);
        AsiotoTaskCreate(bg, 1, 9, 9);
    }
}

void Extras() {
    TwoPlayerHuntTablesSet(25, Stage25HuntRoutes, 16, "eh0025"); // stage 25's routes
    // Stage 25's texts.
    MessengerLoad("mh0025");
    HintTableLoadForStage(25);
    SmokeTaskCreate(0);
    // Stage 25's look of the hunt pieces (models, texture list, spin and bob), in one-player play
    // only.
    if (!TwoPlayerMode) Stage25HuntLookSet();
    LandAttrMapOn = 1;
    Stage25FloorCreate();
}

void FreeTail() {
    EmeraldLook = EmeraldLookDefault;
    HintTableFree();
    MessengerFree();
    HuntStageTablesFree();
    Stage25MotionsRelease();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = Stage25LandListRow(),
    .textures = Stage25TextureRows(), .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .bgLandList = "texlist_landtx59", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage59Objects, .setBlock = &Stage59SetBlock,
    .lightA = &kLight, .lightB = &kLight, .lightFile = "stg59_light.bin",
    .music = "y_yorrik.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = kHooks,
    .fogKind = STAGE_FOG_RECORDS, .fogName = "stg25_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .seBank = "se_ac_dc.mlt", .seTable = &g_seTable,
    .early = Early, .background = Background, .setup = Stage25MotionsRegister, .extras = Extras,
    .freeTail = FreeTail
};

// The record of stage 59 bears stage 25's name.
ModeRecord g_mode = {{'S', 'T', 'G', '2', '5', ' ', ' ', ' '}, 0, Stage59Init, Stage59Free, MODE_EXEC_TASK(StageExecFogStart)};
} // namespace

SetObjList Stage59Objects = {kCount, g_objects};

void Stage59Prolog() {
    CurrentMode = &g_mode;
}

void Stage59Init() {
    (void)g_objectsMade;
    StageFrameInit(kFrame);
}

void Stage59Free() {
    StageFrameFree(kFrame);
}

void Stage59BgExec(Task* task) {
    Stage25BgExec(task);
}

void Stage59BgDisp(Task*) {
    if (TaskLevelsHiddenHere()) return;
    Stage25BgDispHall(0x9020u);
}

void Stage59FogDisp(Task*) {
    Stage25FogDispOn(&g_fog);
}
