// Stage 58, the two-player prison arena (see stg58.h): stage 11's objects and motions with the
// LAZER added, the battle music, a spot headlight on each player and light bombs where sparks and
// flashes happen, run on the stage's own mask and slots.
#include "src/stg58_garmish_2p/stg58.h"

#include "src/Kzutil/kzlight.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_modmod.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg11_prison/stg11.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"

void* Stage58SetBlock = nullptr;
Task* Stage58BgTask = nullptr;
FogRecord Stage58FogRecord;
u32 Stage58LightBombMask = 0;
Task* Stage58LightBombSlots[5] = {};

namespace {
SetObjListEntry g_objects[stg58::OBJECT_COUNT];

// Stage 11's list, then the LAZER.
struct ListMade {
    ListMade() {
        for (s32 i = 0; i < stg58::TYPE_LAZER && i < (s32)Stg11Objects.count; i++) g_objects[i] = Stg11Objects.entries[i];
        // Where the arena's rows differ from stage 11's: the blank-padded names of the first
        // rows, the switch's clip distance, the emerald's clip kind, MUKKA's stored distance and
        // the animal's and the path robot's rows, which place nothing here and only cull.
        static const struct {
            s32 row;
            const char* name;
        } kBlanked[] = {{0, "RING   "},     {1, "SPRA   "},    {2, "SPRB   "},      {3, "KASOKU "},
                        {5, "SWITCH   "},   {6, "ITEMBOX   "}, {7, "ITEMBOXAIR   "}, {9, "BIGJUMP   "},
                        {10, "ROCKET   "},  {11, "MODMOD "}};
        for (const auto& b : kBlanked) g_objects[b.row].name = b.name;
        g_objects[5].clipFlags = SET_CLIP_DISTANCE;
        g_objects[5].clip = 4000000.0f;
        g_objects[14].clipFlags = 0x4;
        // The common rows as this arena's list holds them: the check point's three records, the
        // missile's two, the platform's one, the foothold's own distance and the warp hole made
        // on the first pass.
        g_objects[4].subRecords = TASK_DATA1 | TASK_WORK56 | TASK_WORK16;
        g_objects[26].subRecords = TASK_DATA1 | TASK_WORK56;
        g_objects[30].subRecords = TASK_DATA1;
        g_objects[40].clipFlags = SET_CLIP_DISTANCE;
        g_objects[40].clip = 1000000.0f;
        g_objects[41].clipFlags = SET_CLIP_FIRST;
        g_objects[stg58::TYPE_MINIMAL] = {TASK_DATA1, 2, 0, 0.0f, ObjectDeleteOutOfRange, "MINIMAL"};
        g_objects[stg58::TYPE_MUKKA].clip = 640000.0f;
        g_objects[stg58::TYPE_EPATH] = {TASK_DATA1, 2, SET_CLIP_FIRST | SET_CLIP_DISTANCE, 1000000.0f,
                                        ObjectDeleteOutOfRange, "E PATH"};
        g_objects[stg58::TYPE_LAZER] = {TASK_DATA1, 2, SET_CLIP_DISTANCE, 1440000.0f, Stage58LazerCreate, "LAZER"};
    }
} g_listMade;

// The archives, then "texlist_landtx58" from the data module.
constinit StageTextures<4> g_tex{{"objtex_stg11", "objtex_stg58", "efftex_common", "objtex_common"}};
// The laser's own named list and the lists of stage 11's rows (stage 9's panel), bound by name
// to this table's archives.
KZS_TEXTURE_LIST** g_objGroups[] = {Stage58LazerTextureLists, PrisonPropTextureLists, nullptr};
const char* const kTextureExports[] = {"texlist_landtx58", nullptr};

// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<8>();
const SeParamTable g_seTable = {8, kSe.entries};

// The stage's own world data from the data module: its three fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 58, .zoneCount = 3, .zoneFlags = 0x3FFFF};

void Early() {
    StageTaskCreate(0, BattleMusicStart, "BgmStart");
}

void Background() {
    Task* t = TwoPlayerBgExecCreate({nullptr, Stage58HeadlightDisplay, nullptr, nullptr, Stage58BgEnd});
    if (!t) return;
    if (!Stage58BgTask) Stage58BgTask = t;
    KzLightModel = 1;
}

void Setup() {
    Stage11MotionsRegister();
}

void Extras() {
    if (!FootstepTasks[FOOTSTEP_BLACKSMOKE][0]) BrokenDownSmokeCreate();
    SparkHook = Stage58FlashHook;
}

void FreeTail() {
    Stage11MotionsRelease();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups,
    .setMin = 2048, .objects = &Stage58Objects, .setBlock = &Stage58SetBlock,
    .lightA = &kStageLightDimA, .lightB = &kStageLightDimB, .lightFile = "stg58_light.bin",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg58_fog.bin", .fogRecord = &Stage58FogRecord,
    .objLight = 1, .messenger = 1, .hints = 1, .seBank = "se_ac_ig.mlt", .seTable = &g_seTable,
    .early = Early, .background = Background, .setup = Setup, .extras = Extras, .freeTail = FreeTail, .epTask = 1
};

ModeRecord g_mode = {{'S', 'T', 'G', '5', '8', ' ', ' ', ' '}, 0, Stage58Init, Stage58Free, MODE_EXEC_TASK(StageExecFogStart)};

const LightBombSet kBombs = {&Stage58LightBombMask, Stage58LightBombSlots};
} // namespace

SetObjList Stage58Objects = {stg58::OBJECT_COUNT, g_objects};

void Stage58Prolog() {
    CurrentMode = &g_mode;
}

void Stage58Init() {
    // The camera's reference vector (the library's first default light vector) points up on this
    // stage; the display defaults put it back to (0, 0, 1) when the module ends.
    KzDefaultLightVectors[0] = {0.0f, 1.0f, 0.0f};
    StageFrameInit(kFrame);
}

void Stage58Free() {
    SparkHook = nullptr;
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage58Frame = &kFrame;

void Stage58FlashHook(const KZS_VECTOR* position, const void*, f32 strength, f32) {
    const s32 slot = LightBombFeed(kBombs, position, strength);
    if (slot < 0) return;
    if (Task* t = StageTaskCreate(3, Stage58LightBombExec, "LightBombExec"))
        LightBombBegin(kBombs, t, slot, position, strength, Stage58LightBombEnd);
}

void Stage58LightBombExec(Task* task) {
    LightBombStep(kBombs, task);
}

void Stage58LightBombEnd(Task* task) {
    LightBombClear(kBombs, task);
}

void Stage58HeadlightDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    for (s32 p = 0; p < 2; p++)
        if (const TaskData1* d = PlayerData1Tbl[p]) PlayerHeadlight(1 + p, d, d, -0.05f, 0.00005833333f);
}

void Stage58BgEnd(Task* task) {
    KzLightMask &= ~((1u << 1) | (1u << 2) | (1u << 3) | (1u << 4));
    KzLightModel = 2;
    if (Stage58BgTask == task) Stage58BgTask = nullptr;
}
