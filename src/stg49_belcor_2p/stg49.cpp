// Stage 49, stage 7's race for two (see stg49.h).
#include "src/stg49_belcor_2p/stg49.h"

#include <cstring>

#include "engine/shader_manager.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_splash.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_switch.h"
#include "src/file_ctl.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/stg07_coalmine/o_cm_mine.h"
#include "src/stg07_coalmine/o_cm_mitruck.h"
#include "src/stg07_coalmine/o_cm_props.h"
#include "src/stg07_coalmine/o_cm_ukiasiba.h"
#include "src/stg07_coalmine/stg07.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg46_teskara_2p/stg46.h"
#include "src/task.h"
#include "src/texture.h"

void* Stage49SetBlock = nullptr;
u8 Stage49UnderWater = 0;
Task* Stage49BgTask = nullptr;

namespace {
constexpr u32 kCount = 111;

// Stage 7's list; six of its objects lose their own clip values here.
SetObjListEntry g_objects[kCount];
const bool g_objectsMade = [] {
    std::memcpy(g_objects, Stage07Objects.entries, sizeof(g_objects));
    for (u32 i : {41u, 56u, 64u, 71u, 90u, 91u}) {
        g_objects[i].clipFlags = 0;
        g_objects[i].clip = 0.0f;
    }
    return true;
}();

const u32 kAttrColours[] = {0xff000000u, 0xFFFFFFFFu, 0xffff0000u, 0x66, 0xff06ff00u, 0xc0, 0xffff9c00u, 0x20, 0xff2400ffu, 0x3e};
const KZS_VECTOR kAttrOrigin = {-800.0f, 0.0f, 500.0f};
const KZS_VECTOR kAttrCell = {5.390625f, 0.0f, 5.390625f};
KZS_TEXTURE_LIST g_tex[4] = {};
TexTableEntry g_textures[] = {{"objtex_stg07", &g_tex[0]},     {"objtex_stg49", &g_tex[1]}, {"efftex_common", &g_tex[2]},
                              {"objtex_common", &g_tex[3]},    {"stg07_suimenanim", &SuimenWaterTex},
                              {nullptr, nullptr}, // "texlist_landtx49" from the data module
                              {nullptr, nullptr}};
// Stage 7's objects (with stage 5's fire statue) and water debris bring their own named lists:
// bound by name to this table.
KZS_TEXTURE_LIST** g_modelGroups[] = {MineTextureLists,      MineTruckTextureLists, MinePropTextureLists,
                                      FloatStepTextureLists, SuimenTextureLists,    PumpkinStatueTextureLists,
                                      nullptr};
const char* const kTextureExports[] = {"texlist_landtx49", nullptr};
FogRecord g_fog; // "stg49_fog.bin", applied under water
// Each id plays the cue of its number from the stage's sheet (stage 7's water, decks, statues and carts use
// ids 0-6).
constexpr auto kSe = SeStageCues<7>();
const SeParamTable g_seTable = {7, kSe.entries};
constexpr u32 kHooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_WATER;

void Background() {
    if (Task* fog = StageTaskCreate(0, NullRoutine, "FogExec")) fog->disp = Stage49FogDisplay;
    Stage49BgTask = StageTaskCreate(1, Stg07BgExec, "BgExec");
    Stage46MotionsRegister();
}

void Extras() {
    CoalmineWaterTasksCreate();
    Stage25RoutesMake();
    TwoPlayerHuntTablesSet(25, Stage25HuntRoutes, 8, "eh0049"); // stage 25's routes
    CoalminePlayerTasksCreate();
}

void FreeTail() {
    // The hint rows are forgotten with the stage too: a later stage must not read this module's
    // rows after it is gone.
    HuntStageTablesFree();
    CoalmineWaterTasksRelease();
    Stage46MotionsRelease();
    Stage49BgTask = nullptr;
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .attrMap = "WATER.BMP", .attrColours = kAttrColours, .attrColourCount = 5, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = &g_textures[5],
    .textures = g_textures, .textureGroups = g_modelGroups,
    .setMin = 2048, .objects = &Stage49Objects, .setBlock = &Stage49SetBlock,
    .lightA = &kStageLightDimA, .lightB = &kStageLightDimB, .lightFile = "stg49_light.bin",
    .music = "B_ELCOR.ADX",
    .hooks = kHooks,
    .fogKind = STAGE_FOG_RECORDS, .fogName = "stg49_fog.bin", .fogRecord = &g_fog,
    .objLight = 1, .messenger = 1, .hints = 1, .seBank = "se_ac_am.mlt", .seTable = &g_seTable,
    .background = Background, .extras = Extras, .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '4', '9', ' ', ' ', ' '}, 0, Stage49Init, Stage49Free, MODE_EXEC_TASK(StageExecFogStart)};
} // namespace

SetObjList Stage49Objects = {kCount, g_objects};

void Stage49Prolog() {
    CurrentMode = &g_mode;
}

void Stage49Init() {
    // The camera's reference vector (the library's first default light vector) points up on this
    // stage; the display defaults put it back to (0, 0, 1) when the module ends.
    KzDefaultLightVectors[0] = {0.0f, 1.0f, 0.0f};
    (void)g_objectsMade;
    StageFrameInit(kFrame);
}

void Stage49Free() {
    StageFrameFree(kFrame);
}

void Stage49FogDisplay(Task*) {
    const CameraView* v = TwoPlayerScreenCamera();
    if (!v) return;
    const f32 h = WaterSurfaceHeightAt(&v->pos);
    const PlayerWork* w1 = PlayerWorkTbl[0];
    const bool under = (h != -10000.0f && v->pos.y < h) ||
                       (h == -10000.0f && PlayerData1Tbl[0] && w1 && (w1->probe.upperFlags & 0x2));
    if (under) {
        KzFogLock = 0;
        FogParamsApply(&g_fog);
    } else {
        // Fog off in the shader and locked there (the library's own fog state is kept).
        KzFogLock = 1;
        ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    }
    if (MizugomiTask && MizugomiTask->data1) MizugomiTask->data1->action = under ? 0 : 1;
    Stage49UnderWater = under ? 1 : 0;
    // Stage 7's background task makes its drips only while its index byte is 0.
    if (Stage49BgTask && Stage49BgTask->data1) Stage49BgTask->data1->index = Stage49UnderWater;
}
