// Stage 55, the dark race for two (see stg55.h).
#include "src/stg55_nimbrel_2p/stg55.h"

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_itembox.h"
#include "src/Camera/camera.h"
#include "src/minimal/minimal.h"
#include "src/datalib.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stagelight.h"
#include "src/stg24_Quessar/o_ee_shutter.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

void* Stage55SetBlock = nullptr;
Task* Stage55LiTask = nullptr;
Task* Stage55BgTask = nullptr;
u32 Stage55LightBombMask = 0;
Task* Stage55LightBombSlots[5] = {};

namespace {
SetObjListEntry g_objects[stg55::OBJECT_COUNT];

// Stage 27's list with the common MINIMAL and stage 24's shutter, then the balloon generator.
struct ListMade {
    ListMade() {
        for (s32 i = 0; i < stg55::TYPE_BALLOON_GEN && i < (s32)Stage27Objects.count; i++)
            g_objects[i] = Stage27Objects.entries[i];
        g_objects[stg55::TYPE_MINIMAL].create = MinimalSetCreate;
        g_objects[stg55::TYPE_SHUTTER].create = EeShutterCreate;
        g_objects[stg55::TYPE_BALLOON_GEN] = {TASK_DATA1, 2, 0, 0.0f, BalloonGeneratorCreate, "ITEMBOXBAL GEN"};
    }
} g_listMade;

// The poison surface's fourteen textures (the archive "bgtex55"); its object tree is the data
// module's "object_stg55_poison" (without it nothing is drawn, after one log line).
KZS_TEXTURE_NAME g_poisonNames[14] = {
    {"et64_3", 0, nullptr},        {"tx_poison001", 0, nullptr}, {"tx_poison002", 0, nullptr},
    {"tx_poison003", 0, nullptr},  {"tx_poison004", 0, nullptr}, {"tx_poison005", 0, nullptr},
    {"tx_poison006", 0, nullptr},  {"tx_poison007", 0, nullptr}, {"tx_poison008", 0, nullptr},
    {"tx_poison009", 0, nullptr},  {"tx_poison010", 0, nullptr}, {"tx_poison011", 0, nullptr},
    {"tx_poison012", 0, nullptr},  {"tx_poison013", 0, nullptr}};
KZS_TEXTURE_LIST g_poisonTex = {g_poisonNames, 14};
DataExportCache g_poisonCache = {};

KZS_TEXTURE_LIST g_obj27Tex = {nullptr, 0};
KZS_TEXTURE_LIST g_objTex = {nullptr, 0};
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
TexTableEntry g_bgTextures[] = {{"bgtex55", &g_poisonTex}, {nullptr, nullptr}};
TexTableEntry g_textures[] = {{"objtex_stg27", &g_obj27Tex},
                              {"objtex_stg55", &g_objTex},
                              {"efftex_common", &g_effTex},
                              {"objtex_common", &g_comTex},
                              {nullptr, &g_poisonTex},
                              {nullptr, nullptr}, // "texlist_landtx55"
                              {nullptr, nullptr}};
const char* const kTextureExports[] = {"texlist_landtx55", nullptr};

const FallZone g_zones[] = {{0, nullptr}};

// Motion 86 of the 33-node player, from the data module.
const StageMotionName kMotionNames[2] = {{86, 33, "motion_stg55_player086"}, {-1, 0, nullptr}};
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

const LightBombSet kBombs = {&Stage55LightBombMask, Stage55LightBombSlots};

void Early() {
    DarkStageFlag = 1;
    if (Stage55LiTask) return;
    Task* t = StageTaskCreate(0, NullRoutine, "LiExec");
    if (!t) return;
    t->disp = Stage55LightDisplay;
    t->dest = Stage55LiEnd;
    Stage55LiTask = t;
}

void Background() {
    const TwoPlayerBgRow bg = {Stage55BgStart, Stage55PoisonDisplay, nullptr, nullptr, Stage55BgEnd};
    if (Task* t = TwoPlayerBgExecCreate(bg, 1, "BgInit"))
        Stage55BgTask = t;
}

void Setup() {
    Stage55MotionsRegister();
    StageFogSwitch(1);
}

void Extras() {
    SparkHook = Stage55FlashHook;
    ExplosionTexLoad();
}

void FreeTail() {
    Stage55MotionsRelease();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = &g_textures[5],
    .textures = g_bgTextures, .textures2 = g_textures,
    .setMin = 2048, .objects = &Stage55Objects, .setBlock = &Stage55SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg55_light.bin",
    .music = "n_nimbrel.adx",
    .paths = StageNoPaths, .zones = g_zones, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .messenger = 1, .hints = 1, .seBank = "se_ac_lc.mlt",
    .early = Early, .background = Background, .setup = Setup, .extras = Extras, .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '5', '5', ' ', ' ', ' '}, 0, Stage55Init, Stage55Free, MODE_EXEC_TASK(Stage55Exec)};
} // namespace

SetObjList Stage55Objects = {stg55::OBJECT_COUNT, g_objects};

void Stage55Prolog() {
    CurrentMode = &g_mode;
}

void Stage55Init() {
    // The camera's reference vector (the library's first default light vector) points up on this
    // stage; the display defaults put it back to (0, 0, 1) when the module ends.
    KzDefaultLightVectors[0] = {0.0f, 1.0f, 0.0f};
    StageFrameInit(kFrame);
}

// The light task goes first (its light bombs end with it), then the flash hook, so no light bomb
// starts during the rest of the free; the fog is switched off without a reset.
void Stage55Free() {
    if (Stage55LiTask) TaskRelease(Stage55LiTask);
    SparkHook = nullptr;
    StageFogSwitch(0);
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage55Frame = &kFrame;

void Stage55Exec(Task*) {
    DynamiteBlownCount = 0;
}

void Stage55FlashHook(const KZS_VECTOR* position, const void*, f32 strength, f32) {
    const s32 slot = LightBombFeed(kBombs, position, strength);
    if (slot < 0) return;
    Task* t = Stage55LiTask ? TaskSpawnChild(TASK_DATA1, Stage55LightBombExec, Stage55LiTask)
                            : StageTaskCreate(1, Stage55LightBombExec, "LightBombExec");
    if (t) LightBombBegin(kBombs, t, slot, position, strength, Stage55LightBombEnd);
}

void Stage55LightBombExec(Task* task) {
    LightBombStep(kBombs, task);
}

void Stage55LightBombEnd(Task* task) {
    LightBombClear(kBombs, task);
}

void Stage55LightDisplay(Task*) {
    if (!kzMatrixStack.current) return;
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* d = PlayerData1Tbl[p];
        if (d && p == CameraCurScreen) PlayerHeadlight(2, d, d, -0.2f, 0.000072016453f);
    }
    const KZS_VECTOR down = {0.0f, -1.0f, 0.0f};
    const KZS_VECTOR above = {0.0f, 280.0f, 0.0f};
    KZS_VECTOR dir, pos;
    kzCalcVector(&down, &dir, kzMatrixStack.current);
    kzCalcPoint(kzMatrixStack.current, &pos, &above, 0);
    static const f32 kAttenuation[3] = {1.0f, 0.0014583332f, 0.0000018229166f};
    Stage27SpotLight(1, &dir, &pos, 2, 41.0f, kAttenuation, 0.5f, 1.0f, 0.6f);
}

void Stage55LiEnd(Task* task) {
    KzLightMask &= ~((1u << 1) | (1u << 2) | (1u << 3) | (1u << 4));
    if (Stage55LiTask == task) Stage55LiTask = nullptr;
}

void Stage55BgStart(Task* task) {
    task->exec = NullRoutine;
    KzLightModel = 1;
}

u16 Stage55PoisonTexture(u16 field, u32 t) {
    return (u16)((field & 0xC000u) | (1u + (t / 2) % stg55::POISON_STEPS));
}

void Stage55PoisonDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    auto* poison =
        static_cast<KZS_OBJECT*>(DataExportOnce(&g_poisonCache, "object_stg55_poison", "stage 55 poison"));
    // Drawn only with the background archive's textures.
    if (!poison || !TexListSetIfLoaded(&g_poisonTex)) return;
    // The texture number of the first texture chunk, found by walking the model's list (its top
    // two flag bits kept); a model without one keeps its list as it is.
    if (auto* model = static_cast<KZS_CHUNK_MODEL*>(poison->model))
        ModelTextureNumberSet(model, Stage55PoisonTexture(0, GameFrameCount < 0 ? 0u : (u32)GameFrameCount));
    kzSetDrawMatrices();
    kzDrawObjectCallback(poison, kzChunkNodeDraw);
}

void Stage55BgEnd(Task* task) {
    KzLightModel = 2;
    if (Stage55BgTask == task) Stage55BgTask = nullptr;
}

void Stage55MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage55MotionsRegister");
}

void Stage55MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}
