// Stage 41, the canyon race for two (see stg41.h).
#include "src/stg41_koruna_2p/stg41.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_ring.h"
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg16_Koruna/o_wc_wind.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"

void* Stage41SetBlock = nullptr;
KZS_VECTOR Stage41PrevPos[2] = {};
s32 Stage41HeightState[2] = {0, 0};
f32 Stage41PrevY[2] = {0.0f, 0.0f};
StageLightRecord Stage41PlayerLight[2] = {};

namespace {
constexpr s32 kCount = stg16::TYPE_COUNT;
constexpr StageLightRecord kLightStart[2] = {{{0.3f, 0.1f, 1.0f}, 1.0f, 0.437f, {139.0f, 97.0f, 98.0f}},
                                             {{0.3f, 0.1f, 1.0f}, 1.0f, 0.437f, {98.0f, 97.0f, 139.0f}}};

// Stage 16's list, with rings in place of its entries 33 and 34 and no clip distance of its own
// for CONTWOOD.
SetObjListEntry g_objects[kCount];
const bool g_objectsMade = [] {
    std::memcpy(g_objects, Stage16Objects.entries, sizeof(g_objects));
    g_objects[33] = g_objects[0];
    g_objects[34] = g_objects[0];
    g_objects[19].clipFlags = 0;
    g_objects[19].clip = 0.0f;
    return true;
}();

// ---- Textures, lights, fog, sound ------------------------------------------------------------
// The archives, then "texlist_landtx41" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg16", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex41"}};
// Stage 16's wind and far piece (made by the first frame) bind their named lists by name to the
// object archives, and the far piece to the background archive, as in stage 16.
KZS_TEXTURE_LIST** g_objGroups[] = {Stg16WindTextureLists, Stg16FarTextureLists, nullptr};
KZS_TEXTURE_LIST** g_bgGroups[] = {Stg16FarTextureLists, nullptr};
const char* const kTextureExports[] = {"texlist_landtx41", nullptr};
FogRecord g_fog;
// Stage 16's bank: each id plays the cue of its number from the sheet, as on stage 16 (its ambient
// sounds and stage 16's objects use ids 0-10).
constexpr auto kSe = SeStageCues<11>();
const SeParamTable g_seTable = {11, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 41, .zoneCount = 1, .zoneFlags = 0x3FFFF};
constexpr s8 kAmbient = 70;
Task* g_smoke[2] = {};

const CameraView* ScreenView(s32 screen) {
    return (screen >= 0 && screen < 4) ? CameraViewPtr[screen] : nullptr;
}

f32 AxisDistSq(const KZS_VECTOR& p) {
    const f32 dx = p.x - 200.0f;
    return dx * dx + p.z * p.z;
}

void Early() {
    kzSetBackColor3(0x3232AAu, 0x3232AAu, 0x3232AAu);
    for (s32 i = 0; i < 2; i++) {
        Stage41PrevPos[i] = PlayerData1Tbl[i] ? PlayerData1Tbl[i]->pos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        Stage41HeightState[i] = 0;
        Stage41PrevY[i] = Stage41PrevPos[i].y;
        Stage41PlayerLight[i] = kLightStart[i];
    }
    StageTaskCreate(0, Stage41BgClip, "BgClip");
}

void Background() {
    StageTaskCreate(1, Stage41CalcLight, "CalcLightForPlayer");
    StageTaskCreate(1, Stage41BgExec, "BgExec");
    g_smoke[0] = SmokeTaskCreate(0);
    g_smoke[1] = TwoPlayerMode ? SmokeTaskCreate(1) : nullptr;
}

void Extras() {
    TwoPlayerHuntTablesSet(16, Stage16HuntRoutes, 12, "eh0041"); // stage 16's routes
}

void FreeTail() {
    HuntStageTablesFree();
    g_smoke[0] = g_smoke[1] = nullptr;
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups,
    .textures2 = g_texBg.rows, .textureGroups2 = g_bgGroups,
    .setMin = 2048, .objects = &Stage41Objects, .setBlock = &Stage41SetBlock,
    .lightA = &kStageLightHighA, .lightB = &kStageLightHighB, .lightFile = "stg41_light.bin",
    .music = "k_oruna.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_DIG,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg41_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .messenger = 1, .hints = 1, .seBank = "se_ac_wc.mlt", .seTable = &g_seTable,
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail,
    .landAttrMap = 1
};

ModeRecord g_mode = {{'S', 'T', 'G', '4', '1', ' ', ' ', ' '}, 0, Stage41Init, Stage41Free, MODE_EXEC_TASK(Stage41FirstFrame)};

// The ambience volume by the camera's distance to a point of the axis.
s8 VolumeTo(f32 y) {
    const CameraView* v = ScreenView(CameraCurScreen);
    if (!v) return 0;
    const f32 dx = v->pos.x - 200.0f, dy = v->pos.y - y, dz = v->pos.z;
    return (s8)Stg16WindVolume(std::sqrt(dx * dx + dy * dy + dz * dz), 0);
}
} // namespace

SetObjList Stage41Objects = {kCount, g_objects};

void Stage41Prolog() {
    CurrentMode = &g_mode;
}

void Stage41Init() {
    (void)g_objectsMade;
    StageFrameInit(kFrame);
}

void Stage41Free() {
    StageFrameFree(kFrame);
}

void Stage41FirstFrame(Task* task) {
    Stage16Exec(task); // stage 16's far piece, then nothing more
}

void Stage41BgClip(Task*) {
    LandAreaMask[0] = LandAreaMask[1] = 0;
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        Stage41HeightState[i] = Stg16LowerStep(Stage41HeightState[i], d->pos.y, Stage41PrevPos[i].y);
        LandAreaMask[i] = Stg16LandGroups(Stage41HeightState[i] != 0, d->pos.x);
        Stage41PrevPos[i] = d->pos;
    }
}

void Stage41CalcLight(Task*) {
    const s32 players = TwoPlayerMode ? 2 : 1;
    for (s32 i = 0; i < players; i++) {
        const TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        if (d->pos.y < 600.0f) {
            StageLightRecordSet(10 + i, &Stage41PlayerLight[i]);
            Stg16CanyonLightCompute(&Stage41PlayerLight[i], d->pos);
            StageLightPlayer[i] = (u8)(10 + i);
        } else if (Stage41PrevY[i] < 600.0f) {
            StageLightPlayer[i] = (u8)i;
        }
        Stage41PrevY[i] = d->pos.y;
    }
}

void Stage41BgExec(Task* task) {
    const TaskData1* p1 = PlayerData1Tbl[0];
    if (!p1) return;
    u8* owner = reinterpret_cast<u8*>(task);
    const TaskData1* p2 = PlayerData1Tbl[1];
    const f32 y = p2 && AxisDistSq(p2->pos) > AxisDistSq(p1->pos) ? p1->pos.y : (p2 ? p2->pos.y : p1->pos.y);
    const KZS_VECTOR centre = {200.0f, y, 0.0f};
    SeKeepOwned(0, owner, &centre, 1, kAmbient, 10);
    if (p1->pos.y > 600.0f) {
        SeKeep(4, owner, 1, 0, 10);
        SeSetVolume(owner, 4, VolumeTo(675.0f));
        const KZS_VECTOR top = {200.0f, 650.0f, 0.0f};
        SeKeepOwned(1, owner + 1, &top, 1, kAmbient, 10);
        SeKeep(9, owner + 6, 1, 0, 10);
        SeSetVolume(owner + 6, 9, kAmbient);
    } else {
        SeKeep(4, owner + 2, 1, 0, 10);
        SeSetVolume(owner + 2, 4, VolumeTo(75.0f));
        const KZS_VECTOR mid = {200.0f, 50.0f, 0.0f}, floor = {200.0f, 0.0f, 0.0f};
        SeKeepOwned(2, owner + 3, &mid, 1, kAmbient, 10);
        SeKeepOwned(3, owner + 4, &floor, 1, 75, 10);
        SeKeep(10, owner + 6, 1, 0, 10);
        SeSetVolume(owner + 6, 10, kAmbient);
    }
}
