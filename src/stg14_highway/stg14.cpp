// Stage 14, the rival's highway (see stg14.h): its mode record, object list and stage data, the
// init and free over the stage frame, and its two tasks.
#include "src/stg14_highway/stg14.h"

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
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
#include "src/adx.h"
#include "src/datalib.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/playersub.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_2p.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/stg13_brisvale/o_noinput.h"
#include "src/stg14_highway/o_rh_fan.h"
#include "src/stg14_highway/o_rh_gust.h"
#include "src/stg14_highway/o_rh_palisk.h"
#include "src/stg14_highway/o_rh_plain.h"
#include "src/stg14_highway/o_rh_roadobj.h"
#include "src/stg14_highway/o_hw_ironbar.h"
#include "src/stg14_highway/o_rh_light.h"
#include "src/stg14_highway/o_rh_rblock_rail.h"
#include "src/stg14_highway/o_rh_scenery.h"
#include "src/stg17_mission/o_ms_fixtures.h"
#include "src/stg14_highway/o_rh_hammer.h"
#include "src/stg14_highway/o_rh_hammer2.h"
#include "src/stg14_highway/o_rh_pic.h"
#include "src/stg14_highway/o_rh_shakelane.h"
#include "src/stg14_highway/o_rh_tjumpdai.h"
#include "src/stg14_highway/o_rh_wind.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Describes the stage as constant tables gathered in one frame record, which the shared stage code
// takes both to set the stage up and to tear it down. The prolog only makes the mode record
// current, and that record carries the init and free functions. The frame's background hook
// creates a task that starts a sound near a player at random moments and draws the sky around the
// camera. The texture, motion and sky tables are filled at run time and shared between the frame
// and the drawing code.
void* Stage14SetBlock = nullptr;
// Set by Background and cleared by Stage14BgFree, so it is null whenever no background task is
// registered.
Task* Stage14BgTask = nullptr;

namespace {
using namespace objrow;

// A row's place gives the number in its trailing comment: the shared road rows fill 0 to 55, so E
// KUMI is 56 and E AI is 57. Inserting or removing a row shifts every number after it. Several
// names can share one function: ROBJ, ROBJ_S and ROBJ_M all run Stg14RoadObjCreate and differ only
// in their flags and distance value.
constinit ObjListRows<92> g_objects = {
    ObjRows(objhead::kRoadHead.rows), // 0-55
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    {D1W56, 2, C, 1000000.0f, JumpStandCreate, "TJUMPDAI"},       // 58
    {D1, 2, C, 250000.0f, WindZoneCreate, "WIND"},            // 59
    {D1W56, 2, C, 1000000.0f, Stg14HammerCreate, "HAMMER"},        // 60
    {D1W56, 2, C, 1000000.0f, SpinHammerCreate, "HAMMER2"},              // 61
    {D1, 2, C, 4000000.0f, ShoukoExec, "E SHOUKO"},           // 62
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},          // 63
    {D1, 2, C, 250000.0f, WindBoxCreate, "WIND2"},            // 64
    {D1, 2, 0, 0.0f, stg14::IronBarCreate, "IRONBAR"},          // 65
    {D1, 2, C, 1000000.0f, Stg14PoleCreate, "POLE"},                    // 66
    {D1W56, 2, C, 2250000.0f, Stg14TollGateCreate, "TOLLGATE"},             // 67
    {D1, 2, C, 1000000.0f, Stg14ForkedCreate, "FORKED"},                  // 68
    {D1, 2, C, 640000.0f, RoadBlockCreate, "RBLK"},                     // 69
    {D1, 2, C, 1440000.0f, Stg14RoadObjCreate, "ROBJ"},                    // 70
    {D1, 2, C, 1000000.0f, GlowLightCreate, "GLIGHT"},        // 71
    {D1, 2, C, 4000000.0f, AirshipCreate, "AIRSHIP"},                 // 72
    {D1, 2, C, 6250000.0f, PaliskCreate, "PALISK"},                  // 73
    {D1, 2, C, 1000000.0f, Stg14RLightCreate, "RLIGHT"},                  // 74
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},              // 75
    {D1, 2, C, 490000.0f, Stg14PanelCreate, "PANEL"},                    // 76
    {D1, 2, C, 640000.0f, Stg14FanCreate, "FUN"},                      // 77
    {D1, 2, C, 640000.0f, Stg14ArrowCreate, "ARROW"},                    // 78
    {D1, 2, C, 640000.0f, Stg14PosterCreate, "POSTER"},                   // 79
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},               // 80
    {D1, 2, C | SET_CLIP_FIRST, 640000.0f, MukkaExec, "MUKKA"}, // 81
    {D1, 2, C, 640000.0f, Stg14ArrowH3Create, "ARROWH3"},                  // 82
    {D1, 2, 0, 0.0f, Stg14RoadObjCreate, "ROBJ_S"},                          // 83
    {D1, 2, C, 640000.0f, Stg14RoadObjCreate, "ROBJ_M"},                   // 84
    {D1, 2, 0, 0.0f, Stg14ShakeTriggerCreate, "SCOL"},               // 85
    {D1W56, 2, C, 1000000.0f, Stg14ShakeLaneCreate, "SLANE"},      // 86
    {D1, 2, C, 640000.0f, RailBlockCreate, "RBR"},            // 87
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},         // 88
    {D1, 2, C, 7840000.0f, GustSoundCreate, "SE_TOPPU"},      // 89
    {D1W64, 2, C, 160000.0f, Stg14PictureCreate, "PIC"},      // 90
    {D1, 2, C, 1000000.0f, NoInputZoneCreate, "NOINPCOL"},    // 91
};
static_assert(g_objects.kCount == 92);

// ---- Land attribute map -----------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0x222, 0xFFFFFF00, 0x666, 0xFF00FFFF, 0x44,
                            0xFF0000FF, 0xCC,       0xFFFF00FF, 0x88,  0xFF00FF00, 0x198, 0xFFFF6400, 0x110,
                            0xFF006400, 0x330};
// The words form pairs, a colour and then the value that belongs to it, such as 0xFFFF0000 with
// 0x222. The frame passes half the word count, 18 / 2 = 9, so a new entry must add both words.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 18);
const KZS_VECTOR kAttrOrigin = {-10500.0f, 0.0f, 4578.95f};
const KZS_VECTOR kAttrCell = {46.0251f, 0.0f, 46.0526f};

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx14" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg14", "efftex_common", "objtex_common"}};
// The sky's archive has its own table, apart from the objects' textures, and Stage14SkyDisplay
// binds its list 0.
constinit StageTextures<1, 0> g_texBg{{"bgtex14"}};
// The object archives bind the stage objects' own named lists; the revolving lamp draws with the
// street's lamp and glow lists, which this stage's archive binds as well.
KZS_TEXTURE_LIST** g_objGroups[] = {Stg14LightTextureLists, Stg14PaliskTextureLists, Stg14PicTextureLists,
                                    Stg14PlainTextureLists, Stg14RailBlockTextureLists, Stg14RoadObjTextureLists,
                                    Stg14SceneryTextureLists, Stg17FixtureTextureLists, nullptr};
// The frame gets no count for this array, so the null entry has to stay last.
const char* const kTextureExports[] = {"texlist_landtx14", nullptr};

// ---- Lights, fog, sound, paths, motions --------------------------------------------------------
FogRecord g_fog;
const SeParam kSe[9] = {{5, 0, 0, 0, 0, 0}, {5, 1, 0, 0, 0, 0}, {5, 2, 0, 0, 0, 0}, {5, 3, 0, 0, 0, 0}, {5, 4, 0, 0, 0, 0},
                        {6, 0, 0, 0, 0, 0}, {6, 1, 0, 0, 0, 0}, {6, 2, 0, 0, 0, 0}, {6, 3, 0, 0, 0, 0}};
// The 9 is written by hand and must match the length of kSe.
const SeParamTable g_seTable = {9, kSe};
// The stage's own world data from the data module: its 16 paths (any point form, no controller) and its 16 fall-
// out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 14, .pathCount = 16, .pathForm = STAGE_PATH_ANY_FORM, .zoneCount = 16,
                               .zoneFlags = 0x3FFFF};
// The eight motions of the 62-node body, from the data module.
const StageMotionName kMotionNames[9] = {{192, 62, "motion_stg14_player192"}, {193, 62, "motion_stg14_player193"},
                                         {194, 62, "motion_stg14_player194"}, {195, 62, "motion_stg14_player195"},
                                         {196, 62, "motion_stg14_player196"}, {197, 62, "motion_stg14_player197"},
                                         {198, 62, "motion_stg14_player198"}, {86, 62, "motion_stg14_player086"},
                                         {-1, 0, nullptr}};
// One cache for each of the eight named motions. The name and record arrays have nine entries
// because the name list closes with a -1 row.
DataExportCache g_motionCache[8];
StageMotionRecord g_motionRecords[9] = {};
StageNamedMotions g_namedMotions = {kMotionNames, g_motionCache, g_motionRecords};

// The sky object tree, from the data module.
DataExportCache g_sky;

// Runs as the frame's background hook. The exec, display and free functions go into one task, and
// the handle is kept so that other code can find it.
void Background() {
    Stage14BgTask =
        TwoPlayerBgExecCreate({Stage14BgExec, Stage14SkyDisplay, nullptr, nullptr, Stage14BgFree});
}

// Init and free both read this one record, so whatever is added here is seen at both ends of the
// stage. It holds addresses of the tables above rather than copies, which is why those tables have
// static lifetime.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 256,
    .attrMap = "HIGHWAY.BMP", .attrColours = kAttrColours,
    .attrColourCount = sizeof(kAttrColours) / sizeof(kAttrColours[0]) / 2, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage14Objects, .setBlock = &Stage14SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg14_light.bin", .lightUp = 1,
    .music = "r_hwy.adx", .demoMusic = "t9_dravi.adx", .bgmStart = BattleMusicStart, .bgmStartNoDemo = 1,
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg14_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .seBank = "se_ac_rh.mlt", .seTable = &g_seTable, .namedMotions = &g_namedMotions,
    .background = Background
};

// The name fills exactly eight characters, padded with spaces and without a closing zero, so it
// can't be read as a C string. The exec slot holds NullRoutine: the stage's own work each frame is
// done by its tasks, not by the mode.
ModeRecord g_mode = {{'S', 'T', 'G', '1', '4', ' ', ' ', ' '}, 0, Stage14Init, Stage14Free, MODE_EXEC_TASK(NullRoutine)};

// Dividing by 32768 keeps a 15-bit random number below 1.0: 16384 gives 0.5 and 32767 gives just
// under 1.
f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}
} // namespace

SetObjList Stage14Objects = {g_objects.kCount, g_objects.rows};

// List 0 is that of the first archive named in g_tex, so reordering those names changes what
// callers receive.
KZS_TEXTURE_LIST* Stage14ObjectTextures() {
    return &g_tex.lists[0];
}

// Only selects the mode. Nothing is loaded here; that waits until Stage14Init is called through
// the record.
void Stage14Prolog() {
    CurrentMode = &g_mode;
}

void Stage14Init() {
    StageFrameInit(kFrame);
}

void Stage14Free() {
    StageFrameFree(kFrame);
}

void Stage14BgExec(Task*) {
    // Both the position and the fallback for a missing second player come from player 1, so
    // nothing happens without it.
    if (!PlayerData1Tbl[0]) return;
    // A chance of 0.05 on each call means one sound in about 20 calls on average. A silent call
    // draws one random number, a sounding one draws four.
    if (!(Random01() < 0.05f)) return;
    // A copy, so the offsets below don't move the player.
    KZS_VECTOR at = PlayerData1Tbl[0]->pos;
    // With two players the frame count's low bit picks whose surroundings get the sound: even
    // frames take player 1, odd frames player 2.
    if (PlayerData1Tbl[1]) at = PlayerData1Tbl[GameFrameCount & 1]->pos;
    // Each axis gets its own offset from -265 up to just under 265. A draw of 0.25, for example,
    // gives (0.25 - 0.5) * 530 = -132.5.
    at.x += (Random01() - 0.5f) * 530.0f;
    at.y += (Random01() - 0.5f) * 530.0f;
    at.z += (Random01() - 0.5f) * 530.0f;
    SeStartAt(7, &at, nullptr, 0, 0);
}

void Stage14SkyDisplay(Task*) {
    // The sky draws with its archive's list, and not without it.
    if (TaskLevelsHiddenHere() || !TexListSetIfLoaded(&g_texBg.lists[0])) return;
    // Fog is turned off for the sky alone. Both early exits come before this line and no return
    // follows it, so the matching call at the end is always reached, even when the matrix push
    // fails or the model is absent.
    StageDrawFog(0);
    const CameraView* v = TwoPlayerScreenCamera();
    if (v && kzPushMatrix()) {
        // Moving the sky to the camera's position keeps it at the same distance however far the
        // player travels, so its edge is never reached.
        kzTranslate(kzMatrixStack.current, v->pos.x, v->pos.y, v->pos.z);
        // The lookup goes through g_sky, which keeps its state between frames. A null result skips
        // the drawing but not the matrix pop.
        auto* sky = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky, "object_stg14_sky", "stage 14 sky"));
        if (sky) {
            // Has to follow the translation, since it readies the current matrix for the draw call
            // below.
            kzSetDrawMatrices();
            kzDrawObjectCallback(sky, kzChunkNodeDraw);
        }
        // Stands inside the push test but outside the model test, so each successful push gets
        // exactly one pop.
        kzPopMatrix();
    }
    StageDrawFog(1);
}

void Stage14BgFree(Task* task) {
    // The comparison protects a newer background task: if the handle already names another task,
    // freeing the old one leaves it alone.
    if (Stage14BgTask == task) Stage14BgTask = nullptr;
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage14Frame = &kFrame;
