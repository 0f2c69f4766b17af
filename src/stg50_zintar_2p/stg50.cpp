// Stage 50, stage 44's race for two (see stg50.h).
#include "src/stg50_zintar_2p/stg50.h"

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/fog_task.h"
#include "src/datalib.h"
#include "src/file_ctl.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_draw.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg44_Zintar/o_ms_truck.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg40_Tollask/stg40.h"
#include "src/stg44_Zintar/stg44.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/task_disp.h"
#include "src/texture.h"

void* Stage50SetBlock = nullptr;
Task* Stage50BgTask = nullptr;
Task* Stage50ObjSetTask = nullptr;

namespace stg50 {
FogRecord FogNone;
FogRecord FogA;
FogRecord FogB;
s32 SkyPiecesDrawn = 0;
} // namespace stg50

using namespace stg50;

namespace {
constexpr u32 kCount = stg44::TYPE_COUNT;
constexpr u32 kMukka = 59;

// Stage 44's list; only MUKKA's clip values are the stage's own.
SetObjListEntry g_objects[kCount];
const bool g_objectsMade = [] {
    std::memcpy(g_objects, Stage44Objects.entries, sizeof(g_objects));
    g_objects[kMukka].clipFlags = SET_CLIP_FIRST;
    g_objects[kMukka].clip = 1000000.0f;
    return true;
}();

// The archives, then "texlist_landtx50_uv" (under "landtx50_uv") and "texlist_landtx50" from the
// data module.
constinit StageTextures<4, 2> g_tex{{"objtex_stg44", "objtex_stg50", "efftex_common", "objtex_common"},
                                    {"landtx50_uv"}};
// The background archive; the stage's object list and the land list bound again.
KZS_TEXTURE_LIST g_bgTex = {nullptr, 0};
TexTableEntry g_bgTextures[] = {
    {"bgtex44", &g_bgTex}, {nullptr, &g_tex.lists[1]}, {nullptr, nullptr}, {nullptr, nullptr}};
const char* const kTextureExports[] = {"texlist_landtx50_uv", "texlist_landtx50", nullptr};
const s32 kTextureRows[] = {4, 5};
// Stage 44's bank and objects: each id plays the cue of its number from the sheet, as on stage 44
// (the hum low in the level, the trucks and the gravity switches use ids 0-12).
constexpr auto kSe = SeStageCues<13>();
const SeParamTable g_seTable = {13, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 50, .zoneCount = 1, .zoneFlags = 0x3FFFF};
// Truck A's circuit, the stage's own copy.
PathData g_truckCircuit = {};

void Background() {
    const TwoPlayerBgRow bg = {Stage50BgExec, Stage50SkyDisplay, nullptr, nullptr, Stage50BgFree};
    if (Task* t = TwoPlayerBgExecCreate(bg)) Stage50BgTask = t;
}

void Extras() {
    Stage25RoutesMake();
    TwoPlayerHuntTablesSet(25, Stage25HuntRoutes, 8, "eh0050"); // stage 25's routes
    Stage44SpaceSetup(&FogNone, &FogA, &FogB, "stg50_fogA.bin", "stg50_fogB.bin");
    g_truckCircuit = stg44::CircuitTruckA;
}

void FreeTail() {
    // The hint rows are forgotten with the stage: a later stage must not read this module's rows
    // after it is gone.
    HuntStageTablesFree();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = g_tex.rows, .textureExportRows = kTextureRows,
    .textures = g_tex.rows, .textures2 = g_bgTextures,
    .bgLandList = "texlist_landtx50", .bgLandSlot = &g_bgTextures[2],
    .setMin = 2048, .objects = &Stage50Objects, .setBlock = &Stage50SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg50_light.bin",
    .music = "z_intar.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_mp.mlt", .seTable = &g_seTable,
    .background = Background, .extras = Extras, .freeTail = FreeTail, .epTask = 1
};

ModeRecord g_mode = {{'S', 'T', 'G', '5', '0', ' ', ' ', ' '}, 0, Stage50Init, Stage50Free, MODE_EXEC_TASK(Stage50Exec)};

// The sky's trees and their texture lists from the data module, in drawing order (a missing one
// is logged once and not drawn).
constexpr const char* kSkyNames[SKY_PIECES * 2] = {
    "object_stg50_sky_planet", "texlist_stg50_sky_planet", "object_stg50_sky_backdrop", "texlist_stg50_sky_backdrop",
    "object_stg50_sky_shell1", "texlist_stg50_sky_shell1", "object_stg50_sky_shell2", "texlist_stg50_sky_shell2",
    "object_stg50_sky_meteor", "texlist_stg50_sky_meteor"};
DataExportTable<SKY_PIECES * 2> g_sky{kSkyNames, "stage 50 sky"};

void SkyPieceDraw(s32 i, s32 frame) {
    auto* tree = static_cast<KZS_OBJECT*>(g_sky.Get(2 * i));
    const bool model = i >= SKY_SHELL1;
    if (!tree || (model && !tree->model) || !g_sky.SetList(2 * i + 1) || !kzPushMatrix()) return;
    const KZS_VECTOR centre = {tree->pos[0], tree->pos[1], tree->pos[2]};
    Stage50SkyPlace(i, centre, frame);
    if (model) {
        kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(tree->model));
    } else {
        kzSetDrawMatrices();
        kzDrawObjectCallback(tree, kzChunkNodeDraw);
    }
    kzPopMatrix();
    SkyPiecesDrawn++;
}
} // namespace

SetObjList Stage50Objects = {kCount, g_objects};

void Stage50Prolog() {
    CurrentMode = &g_mode;
}

void Stage50Init() {
    (void)g_objectsMade;
    StageFrameInit(kFrame);
}

void Stage50Free() {
    StageFrameFree(kFrame);
}

void Stage50Exec(Task* task) {
    Stage44ExecWith(task, &Stage50ObjSetTask, Stage50ObjSetMan, Stage50ObjSetManFree);
}

void Stage50ObjSetMan(Task* task) {
    if (!task || task->child) return;
    Task* c = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, stg44::TruckInit, task);
    if (!c) return; // tried again next frame
    if (!c->data1) {
        TaskRelease(c);
        return;
    }
    SlotSet(c->userWord, &g_truckCircuit);
    c->data1->byte3 = 3;
    stg44::TruckInit(c);
}

void Stage50ObjSetManFree(Task* task) {
    if (Stage50ObjSetTask == task) Stage50ObjSetTask = nullptr;
}

void Stage50BgExec(Task*) {
    const CameraView* v = CameraViewPtr[CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0];
    if (v) Stage44FogBlendOn((KZS_ANGLE)v->ang[0], &FogNone, &FogA, &FogB);
    Stage44LandTextureAnimation("uvcinfo_stg50", "uvcCount_stg50");
    Stage40BurningPlayers(); // stage 44's sparks behind players the fall-out is taking
}

void Stage50SkyDisplay(Task*) {
    SkyPiecesDrawn = 0;
    if (TaskLevelsHiddenHere()) return;
    StageDrawFog(0);
    for (s32 i = 0; i < SKY_PIECES; i++)
        SkyPieceDraw(i, GameFrameCount);
    StageDrawFog(1);
}

void Stage50SkyPlace(s32 piece, const KZS_VECTOR& c, s32 frame) {
    KZS_MATRIX* m = kzMatrixStack.current;
    switch (piece) {
    case SKY_PLANET:
        kzTranslate(m, 0.0f, 1500.0f, 0.0f);
        kzScale(1.6f, 1.0f, 1.6f);
        break;
    case SKY_BACKDROP:
        kzTranslate(m, 0.0f, 6000.0f, 0.0f);
        break;
    case SKY_SHELL1:
    case SKY_SHELL2:
        kzTranslate(m, c.x, -2509.281f + c.y, c.z);
        kzRotateX(m, (KZS_ANGLE)(((piece == SKY_SHELL1 ? 1 : 2) * frame + 0x3000) & 0xFFFF));
        kzRotateY(m, (KZS_ANGLE)((2 * frame) & 0xFFFF));
        kzScale(2.0f, 2.0f, 2.0f);
        kzTranslate(m, -c.x, -c.y, -c.z);
        break;
    case SKY_METEOR:
        kzTranslate(m, c.x, c.y, c.z);
        kzRotateY(m, (KZS_ANGLE)((2 * frame) & 0xFFFF));
        kzTranslate(m, -c.x, -c.y, -c.z);
        break;
    default:
        break;
    }
}

void Stage50BgFree(Task* task) {
    if (Stage50BgTask == task) Stage50BgTask = nullptr;
}
