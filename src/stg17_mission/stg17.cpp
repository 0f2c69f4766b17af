// Stage 17, the city street at night (see stg17.h).
#include "src/stg17_mission/stg17.h"

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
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
#include "src/OBJECT/o_linklink.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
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
#include "src/datalib.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_fog.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg17_mission/o_ms_car.h"
#include "src/stg17_mission/o_ms_fixtures.h"
#include "src/stg17_mission/o_ms_hammer3.h"
#include "src/stg17_mission/o_ms_light.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg17_mission/o_ms_sign.h"
#include "src/stg17_mission/o_ms_shakelane.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Describes one stage to the shared stage code as data and hands it over. Stage17Prolog makes the
// mode record current; that record leads to init, free and the per-frame routine. Init passes
// g_frame to StageFrameInit and free passes the same frame back, so both work from one
// description. The frame gathers the tables for objects, ground attributes, textures, lights, fog
// and sound, and names the local steps for background, motions and smoke. All of it is fixed data
// except the music, which init chooses on each entry.
void* Stage17SetBlock = nullptr;
// Set by Background and emptied by Stg17BgFree when that same task ends.
Task* Stage17BgTask = nullptr;

namespace {
using namespace objrow;

// The end of a range is exclusive: ObjHeadBlanked(0, 8) fills entries 0 to 7, so SAVEPOINT is
// entry 8 and the next range starts at 9. Counted on this way, E GOLD is entry 56 and SE_TOPPU
// entry 84, the last of 85. A row put in the middle shifts the number of every row after it, so
// the ranges must be adjusted to match.
constinit ObjListRows<85> g_objects = {
    ObjHeadBlanked(0, 8),
    {D1W16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"},
    ObjHeadBlanked(9, 14),
    {D1, 2, C, 1210000.0f, GoalRingCreate, "GOALRING"},
    ObjHead(15, 17), // 15-16
    {D1, 2, C, 1210000.0f, OriCreate, "ORI"},
    ObjHeadBlanked(18, 22),
    {D1, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"},
    ObjHead(23, 39),
    {D1, 2, 0, 0.0f, KdWarpHoleCreate, "KDWARPHOLE"},
    ObjHeadBlanked(40, 56),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    {0x0E, 2, C, 1000000.0f, Stg17PressCreate, "HAMMER"},
    {0x0F, 2, C, 1000000.0f, Stg17Hammer3Create, "HAMMER3"},
    {D1, 2, SET_CLIP_FIRST | C, 4000000.0f, ShoukoExec, "E SHOUKO"},
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EPathExec, "E PATH"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, NamieExec, "E NAMIE"},
    {0x02, 2, C, 1000000.0f, Stg17CarCreate, "CARKAZ"},
    {0x02, 2, SET_CLIP_ALWAYS, 0.0f, Stg17ShakeColumnCreate, "SCOL"},
    {0x06, 2, C, 1000000.0f, Stg17ShakeLaneCreate, "SLANE"},
    {0x02, 2, C, 640000.0f, Stg17BufferCreate, "BUFFER"},
    {0x02, 2, C, 640000.0f, Stg17RoadObjCreate, "ROBJ"},
    {0x02, 2, C, 640000.0f, Stg17RLightCreate, "RLIGHT"},
    {0x02, 2, C, 640000.0f, Stg17FanCreate, "FUN"},
    {0x02, 2, C, 640000.0f, Stg17GLightCreate, "GLIGHT"},
    {0x02, 2, C, 640000.0f, Stg17PanelCreate, "PANEL"},
    {0x02, 2, C, 640000.0f, Stg17SignSCreate, "SB_S"},
    {0x02, 2, C, 640000.0f, Stg17SignLCreate, "SB_L"},
    {D1, 2, SET_CLIP_FIRST, 640000.0f, MukkaExec, "MUKKA"},
    {0x02, 2, C, 810000.0f, Stg17PoleObjCreate, "POLEOBJ"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {0x02, 2, C, 810000.0f, Stg17TreeStCreate, "TREEST"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {0x02, 2, C, 810000.0f, Stg17GLight2Create, "GLIGHT2"},
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {0x06, 2, C, 1000000.0f, Stg17ShakeLane2Create, "SLANE2"},
    {0x02, 2, 0, 0.0f, Stg17SeKazeCreate, "SE_KAZE"},
    {0x02, 2, 0, 0.0f, Stg17SeToppuCreate, "SE_TOPPU"},
};
static_assert(g_objects.kCount == 85);

// ---- Land attribute map -----------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0x00, 0xFFFF0000, 0x22, 0xFFFFFF00, 0x66, 0xFF00FFFF, 0x44, 0xFF0000FF,
                            0xCC,       0xFFFF00FF, 0x08, 0xFF00FF00, 0x18, 0xFFFF6400, 0x10, 0xFF006400, 0x30};
// The words come in pairs, a colour and then its value, so 18 words are nine pairs; g_frame halves
// the count for this reason. A new pair raises this number by two.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 18);
const KZS_VECTOR kAttrOrigin = {-1500.0f, 0.0f, 1898.1133f};
const KZS_VECTOR kAttrCell = {18.163265f, 0.0f, 18.160378f};

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx17" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg17", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex17"}};
const char* const kTextureExports[] = {"texlist_landtx17", nullptr};

// ---- Lights, fog, sound, zones, motions -------------------------------------------------------
FogRecord g_fog;
// Each id plays the cue of its number from the stage's sheet (its fixtures, cars, lights and lanes use ids
// 0-16).
constexpr auto kSe = SeStageCues<17>();
// The count repeats the template argument above. The two must change together, since the table
// holds just that many entries.
const SeParamTable g_seTable = {17, kSe.entries};
// The stage's own world data from the data module: its ten fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 17, .zoneCount = 10, .zoneFlags = 0x3FFFF};
// Motion 86 of the 33-node walker, from the data module.
const StageMotionName kMotionNames[2] = {{86, 33, "motion_stg17_player086"}, {-1, 0, nullptr}};
// One cache slot serves the one named motion, while the name array has a second row that closes it
// and the record array is sized like the names. Another motion needs one more place in all three.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// ---- Sky --------------------------------------------------------------------------------------
constexpr f32 kSkyLift = 886.5248f;
KZS_TEXTURE_NAME g_skyNames[3] = {{"mission_nbg", 0, nullptr}, {"shcitynbg2", 0, nullptr}, {"st1_nbg2", 0, nullptr}};
KZS_TEXTURE_LIST g_skyTex = {g_skyNames, 3};
// The stage's own model lists, bound by texture name to the archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_skyTex, nullptr};
// Two levels, each closed by a null: a group is an array of lists, and g_modelLists is itself an
// array of texture lists. The sky's list stands in this group and in g_objGroups, so both texture
// tables can bind its names.
KZS_TEXTURE_LIST** g_modelGroups[] = {g_modelLists, nullptr};
// The object archives also bind the stage objects' own named lists.
KZS_TEXTURE_LIST** g_objGroups[] = {g_modelLists,           Stg17CarTextureLists,  Stg17FixtureTextureLists,
                                    Stg17Hammer3TextureLists, Stg17LightTextureLists, Stg17RoadObjTextureLists,
                                    Stg17ShakeLaneTextureLists, Stg17SignTextureLists, nullptr};
// The sky object tree, from the data module.
DataExportCache g_sky;

// Adapts the chunk draw to the untyped model pointer of the tree walk. The cast holds only for
// trees whose nodes carry chunk models, as the sky's must.
s32 DrawChunkNode(void* model) {
    return kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(model));
}

// The frame calls this to start the background. The task's own routine does nothing, because the
// sky is placed from the camera at draw time and has no state to advance.
void Background() {
    Stage17BgTask = TwoPlayerBgExecCreate({NullRoutine, Stg17BgDisplay, nullptr, nullptr, Stg17BgFree});
}

// The damaged walker's smoke of player 1 (kept in FootstepTasks) after the texts and the sound
// bank.
void Extras() {
    // A slot that is already filled means a smoke task is there, so a second one is not started.
    if (!FootstepTasks[FOOTSTEP_BLACKSMOKE][0])
        FootstepTaskCreate(FOOTSTEP_BLACKSMOKE, 0, "BrokenDownSmokeExec", BlackSmokeWatchExec, BlackSmokeWatchFree);
}

// Not const, because Stage17Init writes the music into it. The two texture tables bind different
// groups: the object archives get the sky's list and those of the stage objects, the background
// archive the sky's alone. The setup and freeTail steps are a pair, the second taking back the
// motions that the first adds.
StageFrame g_frame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .attrMap = "MISSION.BMP", .attrColours = kAttrColours,
    .attrColourCount = sizeof(kAttrColours) / sizeof(kAttrColours[0]) / 2, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups,
    .textures2 = g_texBg.rows, .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage17Objects, .setBlock = &Stage17SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg17_light.bin", .lightUp = 1,
    .music = "m_street.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg17_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_ms.mlt", .seTable = &g_seTable,
    .background = Background, .setup = Stage17MotionsRegister, .extras = Extras,
    .freeTail = Stage17MotionsRelease
};

// The name is eight characters padded with spaces and has no closing null, so it cannot be read as
// a C string.
ModeRecord g_mode = {{'S', 'T', 'G', '1', '7', ' ', ' ', ' '}, 0, Stage17Init, Stage17Free, MODE_EXEC_TASK(Stage17Exec)};
} // namespace

SetObjList Stage17Objects = {g_objects.kCount, g_objects.rows};

// Only selects the mode record. The stage is set up later, when Stage17Init is called through it.
void Stage17Prolog() {
    CurrentMode = &g_mode;
}

void Stage17Init() {
    // Two-player play takes the battle music at once (no holder task).
    g_frame.music = TwoPlayerMode ? "btl_rh.adx" : "m_street.adx";
    // The frame is static and outlives a visit to the stage, so the music is set for both cases;
    // otherwise the battle music of a two-player visit would still be there in a later single one.
    // It has to be in place before this call, which reads the frame.
    StageFrameInit(g_frame);
}

void Stage17Free() {
    StageFrameFree(g_frame);
    // The walkers' glow slot is emptied too where it still holds its default, though this init
    // does not fill it.
    StageHooksClear(StageHookBit(STAGE_HOOK_GLOW));
}

void Stage17Exec(Task*) {
    StagePlayersBelowMiss(STG17_FALL_HEIGHT);
}

// Draws the sky with the stage fog switched off. The fog is switched on again outside the test, so
// a missing camera, tree or texture costs the sky alone and the rest of the scene keeps its fog.
void Stg17BgDisplay(Task*) {
    StageDrawFog(0);
    const CameraView* v = TwoPlayerScreenCamera();
    auto* sky = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky, "object_stg17_sky", "BgExec"));
    // The sky draws with its archive's list, and not without it.
    if (v && sky && TexListSetIfLoaded(&g_skyTex) && kzPushMatrix()) {
        // Moving the sky with the camera keeps it equally far away wherever the player goes. The
        // lift applies to y alone: a camera at height 10 puts the tree's origin at 896.5248.
        kzTranslate(kzMatrixStack.current, v->pos.x, v->pos.y + kSkyLift, v->pos.z);
        kzSetDrawMatrices();
        // The walk hands each node's model to DrawChunkNode.
        kzDrawObjectCallback(sky, DrawChunkNode);
        kzPopMatrix();
    }
    StageDrawFog(1);
}

void Stg17BgFree(Task* task) {
    // The test protects a newer task: if another background has been stored before the old one is
    // freed, its pointer stays.
    if (Stage17BgTask == task) Stage17BgTask = nullptr;
}

// Must be matched by Stage17MotionsRelease. Both pass g_motions, so what is removed is what was
// added.
void Stage17MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage17MotionsRegister");
}

void Stage17MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage17Frame = &g_frame;
