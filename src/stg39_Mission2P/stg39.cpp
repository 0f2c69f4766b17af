// Stage 39's module (see stg39.h): its mode record, object list, stage data, init and free on the
// stage frame, and the background display.
#include "src/stg39_Mission2P/stg39.h"

#include "src/Enemy/Mukka/e_mukka.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/object_list_head.h"
#include "src/stg17_mission/o_ms_car.h"
#include "src/stg17_mission/o_ms_fixtures.h"
#include "src/stg17_mission/o_ms_hammer3.h"
#include "src/stg17_mission/o_ms_light.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg17_mission/o_ms_shakelane.h"
#include "src/stg17_mission/o_ms_sign.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/o_messenger.h"
#include "src/land.h"
#include "src/datalib.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/player_miss.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_2p_rows.h"
#include "src/stage_paths.h"
#include "src/stage_textures.h"
#include "src/stagelight.h"
#include "src/texture.h"

void* Stage39SetBlock = nullptr;

namespace {
constinit ObjListRows<51> g_objects = {
    {0x2, 2, 0, 0.0f, Ring, "RING"}, // 0
    ObjRows(twoprows::kBattleRows.rows), // 1-33
    {0x2, 2, 0x4, 640000.0f, MukkaExec, "MUKKA"}, // 34
    {0xe, 2, 0x1, 1000000.0f, Stg17PressCreate, "HAMMER"}, // 35
    {0xf, 2, 0x1, 1000000.0f, Stg17Hammer3Create, "HAMMER3"}, // 36
    {0x2, 2, 0x1, 1000000.0f, Stg17CarCreate, "CARKAZ"}, // 37
    {0x2, 2, 0x2, 0.0f, Stg17ShakeColumnCreate, "SCOL"}, // 38
    {0x6, 2, 0x1, 1000000.0f, Stg17ShakeLaneCreate, "SLANE"}, // 39
    {0x6, 2, 0x1, 1000000.0f, Stg17ShakeLane2Create, "SLANE2"}, // 40
    {0x2, 2, 0x1, 640000.0f, Stg17BufferCreate, "BUFFER"}, // 41
    {0x2, 2, 0x1, 640000.0f, Stg17RoadObjCreate, "ROBJ"}, // 42
    {0x2, 2, 0x1, 640000.0f, Stg17FanCreate, "FUN"}, // 43
    {0x2, 2, 0x1, 640000.0f, Stg17PanelCreate, "PANEL"}, // 44
    {0x2, 2, 0x1, 640000.0f, Stg17SignSCreate, "SB_S"}, // 45
    {0x2, 2, 0x1, 640000.0f, Stg17SignLCreate, "SB_L"}, // 46
    {0x2, 2, 0x1, 810000.0f, Stg17PoleObjCreate, "POLEOBJ"}, // 47
    {0x2, 2, 0x1, 640000.0f, Stg17RLightCreate, "RLIGHT"}, // 48
    {0x2, 2, 0x1, 640000.0f, Stg17GLightCreate, "GLIGHT"}, // 49
    {0x2, 2, 0x1, 810000.0f, Stg17GLight2Create, "GLIGHT2"}, // 50
};
static_assert(g_objects.kCount == stg39::TYPE_COUNT);

// The archives, then "texlist_landtx39" from the data module; stage 17's objects bind their own
// named lists by name to the object table's archives, as they do in stage 17.
constinit StageTextures<3> g_tex{{"objtex_stg39", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex17"}};
KZS_TEXTURE_LIST** g_objGroups[] = {Stg17CarTextureLists,       Stg17FixtureTextureLists, Stg17Hammer3TextureLists,
                                    Stg17LightTextureLists,     Stg17RoadObjTextureLists, Stg17ShakeLaneTextureLists,
                                    Stg17SignTextureLists,      nullptr};
const char* const kTextureExports[] = {"texlist_landtx39", nullptr};

FogRecord g_fog;
// Each id plays the cue of its number from the stage's sheet (stage 17's fixtures, cars, lights and lanes use
// ids 0-16).
constexpr auto kSe = SeStageCues<17>();
const SeParamTable g_seTable = {17, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 39, .zoneCount = 1, .zoneFlags = 0x3FFFF};

TwoPlayerSky g_sky = {nullptr, nullptr, &g_texBg.lists[0], 886.5248f, 1, 0, 0, {0.0f, 0.0f, 0.0f}};

// The music start and the background come first, before the land; the light indices are reset
// without preset rows.
void Early() {
    TwoPlayerBgExecCreate({nullptr, Stage39BgDisplay, nullptr, nullptr, nullptr});
    StageLightPreset(nullptr, nullptr);
}

void Extras() {
    TwoPlayerBrokenDownSmoke();
}

void FreeTail() {
    HintTableFree();
    MessengerFree();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_PLAIN,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .setFirst = "set0039_s.bin", .setSecond = "set0039_u.bin", .setMin = 1024, .objects = &Stage39Objects,
    .setBlock = &Stage39SetBlock,
    .lightFile = "stg39_light.bin",
    .music = "m_street.adx", .bgmStart = BattleMusicStart,
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg39_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .seBank = "se_ac_ms.mlt", .seTable = &g_seTable,
    .early = Early, .extras = Extras, .freeTail = FreeTail, .epTask = 1
};

ModeRecord g_mode = {{'S', 'T', 'G', '3', '9', ' ', ' ', ' '}, 0, Stage39Init, Stage39Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

SetObjList Stage39Objects = {g_objects.kCount, g_objects.rows};

void Stage39Prolog() {
    CurrentMode = &g_mode;
}

void Stage39Init() {
    StageFrameInit(kFrame);
}

void Stage39Free() {
    StageFrameFree(kFrame);
}

s32 Stage39AreaMask(f32 x, f32 z) {
    if (z < 100.0f) return 14;
    return x < 100.0f ? 28 : 56;
}

void Stage39BgDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    static DataExportCache sky;
    g_sky.tree = static_cast<KZS_OBJECT*>(DataExportOnce(&sky, "object_stg39_sky", "stage 39 sky"));
    TwoPlayerSkyDraw(g_sky);
    if (CameraCurScreen != 0) return;
    if (const CameraView* v = TwoPlayerScreenCamera()) LandAreaMask[0] = Stage39AreaMask(v->pos.x, v->pos.z);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage39Frame = &kFrame;
