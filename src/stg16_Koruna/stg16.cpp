// Stage 16, the canyon hunt (see stg16.h).
#include "src/stg16_Koruna/stg16.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/object_list_head.h"
#include "src/stage_2p.h"
#include "src/stage_models.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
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
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg16_Koruna/o_wc_rock.h"
#include "src/stg16_Koruna/o_wc_small.h"
#include "src/stg16_Koruna/o_wc_stonehead.h"
#include "src/stg16_Koruna/o_wc_warp.h"
#include "src/stg16_Koruna/o_wc_wind.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Sets up and runs the canyon stage: Stage16Prolog makes g_mode current, Stage16Init resets the
// state kept between frames and hands kFrame to StageFrameInit, and the hooks in kFrame create the
// tasks. Those tasks pick the land groups for each player, light the first player, keep the wind
// sounds going and draw the sky and whirlwinds. Much of this turns on the player's height,
// compared with the height of the frame before, so the variables here must be reset before a new
// play reads them. Stage16Free hands back the same kFrame.
void* Stage16SetBlock = nullptr;
Task* Stage16SmokeTasks[2] = {nullptr, nullptr};
s32 Stage16LowerFlag[2] = {0, 0};
// Only y is read back, by Stg16BgClip. The reset value of 0 lies below the 570 to 600 band, so a
// player who starts inside the band counts as upper.
KZS_VECTOR Stage16PrevPos[2] = {};
f32 Stage16LightPrevY = 0.0f;

namespace {
using namespace objrow;

// Position is what identifies a row, and the numbers in the comments count from 0. A row put in or
// taken out shifts those after it; the assert below catches a changed total but not two rows
// swapped.
constinit ObjListRows<85> g_objects = {
    ObjRows(objhead::kHuntOpen.rows), // 0-15
    ObjHead(16, 19),
    {D1, 2, C, Sq(1000.0f), ContWoodCreate, "CONTWOOD"},
    ObjHeadBlanked(20, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHeadBlanked(32, 53),
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, Stg16LensFlareCreate, "EFLENSF0"},
    ObjHead(54, 56), // 54-55
    {D1, 2, 0x4, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, 0x4, 0.0f, EKumiExec, "E KUMI"},
    {D1W16, 2, C, Sq(1500.0f), Stg16WindCreate, "WIND"},
    {D1, 2, 0x5, Sq(600.0f), RockCreate, "ROCK"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"}, // 60
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1, 2, 0x4, 0.0f, EmiExec, "E EMI"},
    {D1, 2, C, Sq(600.0f), FlagCreate, "FLAG"},
    {D1, 2, C, Sq(600.0f), Stg16BoardCreate, "BOARD"},
    {D1, 2, 0, 0.0f, BoxCreate, "BOX"}, // 65
    {D1, 2, 0, 0.0f, StoneHeadCreate, "STONEHEAD"},
    {D1, 2, C, Sq(600.0f), Stg16FanCreate, "FAN"},
    {D1, 2, C, Sq(600.0f), Board2Create, "BOARD2"},
    {D1, 2, C, Sq(600.0f), PoleCreate, "POLE"},
    {D1W64, 2, C, Sq(600.0f), BoneCreate, "BONE"}, // 70
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, C, Sq(1000.0f), WarpHoleCreate, "WARP"},
    {D1, 2, 0x4, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, C, Sq(600.0f), FlagLowCreate, "FLAGLOW"},
    {D1, 2, 0x31, Sq(300.0f), ItemBoxSightExec, "SG_ITEMBOX"}, // 75
    {D1, 2, 0x11, Sq(300.0f), SgRing, "SG_RING"},
    {D1, 2, C, Sq(300.0f), SgSpringAExec, "SG_SPRA"},
    {D1, 2, C, Sq(300.0f), SgSpringBExec, "SG_SPRB"},
    {D1, 2, C, Sq(300.0f), SearchBoxCreateSg, "SG_SEARCHBOX"},
    {D1, 2, 0x30, 0.0f, ItemBox2Exec, "ITEMBOX2_B"}, // 80
    {D1, 2, C, Sq(1000.0f), GLightSwCreate, "G LIGHT SW"},
    {D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {D1, 2, 0, 0.0f, WarpHoleCreate, "WARP_N"},
    {D1, 2, 0x85, Sq(4000.0f), EmeraldCreate, "EMERALD_F"},
};
static_assert(g_objects.kCount == stg16::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx16" from the data module.
constinit StageTextures<5> g_tex{{"levupdai_tmtex", "objtex_stg16", "efftex_common", "objtex_common",
                                  "stg16_wind"}};
// Index of "stg16_wind" in g_tex, counted from 0. Reordering the archive names means changing this
// too, as Stg16BgWhirlwinds indexes g_tex.lists with it.
enum : s32 { TEX_WIND = 4 }; // the row the whirlwinds draw with
// The background archive, then "texlist_landtx16" again.
constinit StageTextures<1> g_texBg{{"bgtex16"}};
const char* const kTextureExports[] = {"texlist_landtx16", nullptr};

// ---- Lights, sound, zones, motions ------------------------------------------------------------
// The canyon light's record for the next frame (copied into record 10 one frame late); every
// play starts it from the first record.
constexpr StageLightRecord kCanyonLightFirst = {{0.0f, -1.0f, 0.0f}, 1.0f, 0.45f, {0.4f, 0.4f, 0.5f}};
StageLightRecord g_canyonLight = kCanyonLightFirst;
// The stage's sound-effect table is stage data still to come; the wind sounds keep their
// volumes (70 and 75) here.
// Each id plays the cue of its number from the stage's sheet (its objects use ids 0-10).
constexpr auto kSe = SeStageCues<11>();
// The count must agree with the size given to SeStageCues; Stg16BgSound uses ids up to 10, the
// last of the eleven.
const SeParamTable g_seTable = {11, kSe.entries};
constexpr s8 kWindVolume = 70, kWindVolumeNear = 75;
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 16, .zoneCount = 1, .zoneFlags = 0x3FFFF};
// Motion 86 from the data module.
const StageMotionName kMotionNames[2] = {{86, 62, "motion_stg16_player086"}, {-1, 0, nullptr}};
// One slot for the one named motion; the -1 row that ends kMotionNames needs none.
DataExportCache g_motionCache[1];

// ---- Hunt routes ------------------------------------------------------------------------------
// The twelve hunt routes: their point counts, their points and lengths the data module's
// "pathlist_stg16_hunt" taken at init (without it they hold none and a piece on one stays put).
PathData g_routes[12] = {{0, 51, 0.0f, nullptr, nullptr}, {0, 33, 0.0f, nullptr, nullptr},
                         {0, 25, 0.0f, nullptr, nullptr}, {0, 81, 0.0f, nullptr, nullptr},
                         {0, 41, 0.0f, nullptr, nullptr}, {0, 37, 0.0f, nullptr, nullptr},
                         {0, 81, 0.0f, nullptr, nullptr}, {0, 61, 0.0f, nullptr, nullptr},
                         {0, 91, 0.0f, nullptr, nullptr}, {0, 51, 0.0f, nullptr, nullptr},
                         {0, 57, 0.0f, nullptr, nullptr}, {0, 101, 0.0f, nullptr, nullptr}};

// ---- Background models ------------------------------------------------------------------------
// The far background, the sky and the two whirlwinds (trees posed by a motion and a shape motion)
// come from the data module.
DataExportCache g_far, g_sky, g_whirl[2], g_whirlMotion[2], g_whirlShape[2];
// Index 0 is the low whirlwind and 1 the high one in the name tables, in their caches and in
// kHeights of Stg16BgWhirlwinds, which walks them all with one index.
const char* const kWhirl[2] = {"object_stg16_whirl_low", "object_stg16_whirl_high"};
const char* const kWhirlMotion[2] = {"motion_stg16_whirl_low", "motion_stg16_whirl_high"};
const char* const kWhirlShape[2] = {"shape_stg16_whirl_low", "shape_stg16_whirl_high"};
const char* const kWhirlUv[2] = {"stg16_whirl_low_uvcinfo", "stg16_whirl_high_uvcinfo"};
DataExportCache g_whirlUv[2];
KZS_TEXTURE_NAME g_skyNames[1] = {{"kd_wc_gc001", 0, nullptr}};
KZS_TEXTURE_LIST g_skyTex = {g_skyNames, 1};
KZS_TEXTURE_NAME g_farNames[1] = {{"kd_nde_hikari1", 0, nullptr}};
KZS_TEXTURE_LIST g_farTex = {g_farNames, 1};
// The stage's own model lists, bound by texture name to the archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_skyTex, &g_farTex, nullptr};
// Null-ended at both levels: the group table ends with a null, and so does each list it points to.
KZS_TEXTURE_LIST** g_modelGroups[] = {g_modelLists, nullptr};
// The object archives also bind the stage objects' own named lists.
KZS_TEXTURE_LIST** g_objGroups[] = {g_modelLists, Stg16WindTextureLists, nullptr};

// A screen outside 0..3 gives null, and a screen in range may still hold a null view, so callers
// test the result before using it.
const CameraView* ScreenView(s32 screen) {
    return (screen >= 0 && screen < 4) ? CameraViewPtr[screen] : nullptr;
}

// Squared distance from the vertical line x = 200, z = 0, the canyon's axis. Height plays no part.
// Callers compare it with squared radii to spare the root, or take the root themselves.
f32 AxisDistSq(f32 x, f32 z) {
    const f32 dx = x - 200.0f;
    return dx * dx + z * z;
}

void Early() {
    kzSetBackColor(50, 50, 170);
    StageTaskCreate(0, Stg16BgClip, "BgClip");
}

// The fourth slot stays null here because Stage16Exec fills it in a task of its own, which needs a
// position.
void Background() {
    StageTaskCreate(1, Stg16CalcLight, "CalcLightForPlayer");
    TwoPlayerBgExecCreate({Stg16BgSound, Stg16BgSky, Stg16BgWhirlwinds, nullptr, nullptr});
}

// The routes are loaded into g_routes before the hunt tables receive Stage16HuntRoutes, which
// points at those same records. A smoke task is made only where the pointer is null, and the
// second only in two-player play.
void Extras() {
    StageHuntRoutesLoad(16, g_routes, 12, 0);
    HuntStageTablesSet(HuntHintTable, "eh0016", Stage16HuntRoutes, 12);
    if (!Stage16SmokeTasks[0]) Stage16SmokeTasks[0] = SmokeTaskCreate(0);
    if (TwoPlayerMode && !Stage16SmokeTasks[1]) Stage16SmokeTasks[1] = SmokeTaskCreate(1);
}

// Clears the smoke pointers without freeing the tasks here. Left set, they would make Extras skip
// creating the tasks on the next play.
void FreeTail() {
    HuntStageTablesFree();
    Stage16SmokeTasks[0] = Stage16SmokeTasks[1] = nullptr;
}

// Init and free both take this one record. It mostly holds pointers to this file's tables and
// variables, so those must outlive the stage and keep their addresses.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups,
    .textures2 = g_texBg.rows, .textureGroups2 = g_modelGroups,
    .bgLandList = "texlist_landtx16", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage16Objects, .setBlock = &Stage16SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg16_light.bin", .lightUp = 1,
    .music = "k_runa.adx", .demoMusic = "t9_groth.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_DIG,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .messenger = 1, .hints = 1, .seBank = "se_ac_wc.mlt", .seTable = &g_seTable,
    .namedMotions = &Stage16NamedMotions,
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail,
    .landAttrMap = 1
};

// The name fills its eight characters with trailing spaces and has no ending zero, so it can't be
// read as a C string.
ModeRecord g_mode = {{'S', 'T', 'G', '1', '6', ' ', ' ', ' '}, 0, Stage16Init, Stage16Free, MODE_EXEC_TASK(Stage16Exec)};
} // namespace

SetObjList Stage16Objects = {g_objects.kCount, g_objects.rows};
KZS_TEXTURE_LIST* Stg16FarTextureLists[] = {&g_farTex, nullptr};
// Entry i must point at g_routes[i]: Extras loads the records by their order in g_routes, while
// the hunt code gets them through this table. The count of 12 is repeated in both calls there.
PathData* Stage16HuntRoutes[12] = {&g_routes[0], &g_routes[1], &g_routes[2], &g_routes[3],
                                   &g_routes[4], &g_routes[5], &g_routes[6], &g_routes[7],
                                   &g_routes[8], &g_routes[9], &g_routes[10], &g_routes[11]};
StageMotionRecord Stage16Motions[2] = {};
StageNamedMotions Stage16NamedMotions = {kMotionNames, g_motionCache, Stage16Motions};

void Stage16Prolog() {
    CurrentMode = &g_mode;
}

void Stage16Init() {
    for (s32 i = 0; i < 2; i++) {
        Stage16LowerFlag[i] = 0;
        Stage16PrevPos[i] = {0.0f, 0.0f, 0.0f};
    }
    // Starting from the player's own height keeps the first frame from looking like a crossing of
    // the split. Without a player the split itself serves, since it does not count as below.
    Stage16LightPrevY = PlayerData1Tbl[0] ? PlayerData1Tbl[0]->pos.y : STG16_LEVEL_SPLIT;
    g_canyonLight = kCanyonLightFirst;
    StageFrameInit(kFrame);
}

void Stage16Free() {
    StageFrameFree(kFrame);
}

// Does its work once: creates the far background's task at the position Stg16Bg2Draw reads back
// from data1, then retires.
void Stage16Exec(Task* task) {
    if (Task* t = TwoPlayerBgExecCreate({nullptr, nullptr, nullptr, Stg16Bg2Draw, nullptr}, 2, "Bg2Exec"))
        t->data1->pos = {220.0f, 320.0f, -30.0f};
    // Without this, another far-background task would be created each time the mode task runs.
    task->exec = NullRoutine;
}

// Returns a bit mask of land groups. Below, x under 580 gives bits 1 to 4, and from 580 on bit 20
// alone. Above, bit 10 is always set, joined by bit 11 for x under -275, by bit 12 from -275 up to
// 900, and by both from 900 on.
s32 Stg16LandGroups(bool lower, f32 x) {
    if (lower) return x < 580.0f ? 0x1E : 0x100000;
    if (x < -275.0f) return 0xC00;
    return x < 900.0f ? 0x1400 : 0x1C00;
}

// Between 570 and 600 the flag flips as soon as the player enters the band and then holds, so
// hovering there doesn't make the land flicker. Falling from 610 to 590 gives 1, and it stays 1 at
// 580; climbing from 560 to 575 gives 0. A previous height of exactly 570 or 600 counts as inside
// the band and keeps the flag.
s32 Stg16LowerStep(s32 lower, f32 y, f32 prevY) {
    if (y <= 570.0f) return 1;
    if (y >= 600.0f) return 0;
    if (prevY < 570.0f) return 0;
    if (prevY > 600.0f) return 1;
    return lower;
}

void Stg16CanyonLightCompute(StageLightRecord* light, const KZS_VECTOR& pos) {
    // f is 1 on the axis and falls to 0 at 300 units, blending a near light with a far one. At 150
    // units f is 0.5, giving ambient 0.275, red and green 0.625 and blue 0.75.
    f32 f = (300.0f - std::sqrt(AxisDistSq(pos.x, pos.z))) / 300.0f;
    // Beyond 300 units f would go negative and the blends would overshoot: at 600 units f = -1
    // would give an ambient of 0.8 rather than 0.45.
    if (f < 0.0f) f = 0.0f;
    // Points from (200, 600, 0), high on the axis, toward the player, so the light shines downward
    // on anyone below 600.
    KZS_VECTOR dir = {pos.x - 200.0f, pos.y - 600.0f, pos.z};
    kzUnitVector(&dir);
    light->direction[0] = dir.x;
    light->direction[1] = dir.y;
    light->direction[2] = dir.z;
    light->intensity = 1.0f;
    light->ambient = 0.1f * f + 0.45f * (1.0f - f);
    light->colour[0] = light->colour[1] = 0.85f * f + 0.4f * (1.0f - f);
    light->colour[2] = f + 0.5f * (1.0f - f);
}

void Stg16BgClip(Task*) {
    // Both masks are cleared first because the loop skips a missing player, whose screen must not
    // keep the groups of an earlier frame.
    LandAreaMask[0] = LandAreaMask[1] = 0;
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        const f32 y = d->pos.y;
        s32& lower = Stage16LowerFlag[i];
        lower = Stg16LowerStep(lower, y, Stage16PrevPos[i].y);
        bool near = false;
        // Also shows the lower land to an upper player within 65 units of the axis (4225 is 65
        // squared) when the camera is below 550 and more than 40 units from the axis. It is joined
        // in for the mask only and leaves the stored flag alone.
        if (const CameraView* v = ScreenView(i))
            near = v->pos.y < 550.0f && AxisDistSq(d->pos.x, d->pos.z) < 4225.0f && AxisDistSq(v->pos.x, v->pos.z) > 1600.0f;
        LandAreaMask[i] = Stg16LandGroups(lower || near, d->pos.x);
        // Must come after Stg16LowerStep. Stored earlier, the previous height would equal the
        // present one and entering the band would never flip the flag.
        Stage16PrevPos[i] = d->pos;
    }
}

void Stg16CalcLight(Task*) {
    const TaskData1* d = PlayerData1Tbl[0];
    if (!d) return;
    const f32 y = d->pos.y;
    if (y < STG16_LEVEL_SPLIT) {
        // Sent before the new light is computed, so record 10 holds the result of the preceding
        // call and the first call sends kCanyonLightFirst.
        StageLightRecordSet(10, &g_canyonLight);
        Stg16CanyonLightCompute(&g_canyonLight, d->pos);
        StageLightPlayer[0] = 10;
    } else if (Stage16LightPrevY < STG16_LEVEL_SPLIT) {
        // Runs only on the frame that climbs back over the split. On later frames above it the
        // number is left alone, so a light chosen elsewhere isn't overwritten.
        StageLightPlayer[0] = 0;
    }
    Stage16LightPrevY = y;
}

// Full volume 125 up to 75 units, `far` from 400 on, and a straight line across the 325 units
// between. With far = 0, a distance of 237.5 gives 62.5, which lround takes to 63.
s32 Stg16WindVolume(f32 d, s32 far) {
    if (d <= 75.0f) return 125;
    if (d >= 400.0f) return far;
    return (s32)std::lround((f32)far + (400.0f - d) / 325.0f * (f32)(125 - far));
}

void Stg16BgSound(Task* task) {
    const TaskData1* d = PlayerData1Tbl[0];
    const CameraView* v = ScreenView(CameraCurScreen);
    if (!d || !v) return;
    // The task's address plus a small offset serves only as a distinct key for each sound; nothing
    // is read through it here.
    u8* owner = reinterpret_cast<u8*>(task);
    const f32 h = d->pos.y;
    // Loudness goes by the camera's distance from the axis at height py, not the player's
    // distance.
    auto volumeAt = [&](f32 py) {
        const f32 dx = v->pos.x - 200.0f, dy = v->pos.y - py, dz = v->pos.z;
        return (s8)Stg16WindVolume(std::sqrt(dx * dx + dy * dy + dz * dz), 0);
    };
    // The source sits on the axis at the player's own height, so this wind follows the player up
    // and down the canyon.
    const KZS_VECTOR column = {200.0f, h, 0.0f};
    SeKeepOwned(0, owner + 1, &column, 1, kWindVolume, 10);
    // Kept at volume 0 here; each branch below then sets the real volume from the camera's
    // distance, to a point at height 675 above the split or 75 below it.
    SeKeep(4, owner + 2, 1, 0, 10);
    // A height exactly at the split takes the lower branch here, while Stg16CalcLight counts it as
    // above.
    if (h > STG16_LEVEL_SPLIT) {
        SeSetVolume(owner + 2, 4, volumeAt(675.0f));
        const KZS_VECTOR top = {200.0f, 650.0f, 0.0f};
        SeKeepOwned(1, owner + 3, &top, 1, kWindVolumeNear, 10);
        SeKeep(9, owner + 4, 1, kWindVolume, 10);
    } else {
        SeSetVolume(owner + 2, 4, volumeAt(75.0f));
        const KZS_VECTOR mid = {200.0f, 50.0f, 0.0f}, floor = {200.0f, 0.0f, 0.0f};
        SeKeepOwned(2, owner + 5, &mid, 1, kWindVolumeNear, 10);
        SeKeepOwned(3, owner + 6, &floor, 1, kWindVolumeNear, 10);
        // Shares key owner + 4 with cue 9 of the other branch; only one branch runs per frame, so
        // the two cues take turns on it.
        SeKeep(10, owner + 4, 1, kWindVolume, 10);
    }
}

void Stg16BgSky(Task*) {
    // The sky draws with its archive's list, and not without it.
    if (!TexListSetIfLoaded(&g_skyTex)) return;
    kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_sky, "object_stg16_sky", "stage 16 sky")));
}

void Stg16BgWhirlwinds(Task*) {
    // Saved here and put back at the end. Nothing in between returns early: a missing texture list
    // only keeps the loop from running, so the restoring lines are always reached.
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    DrawCtrlFlags = (flags | 0x810u) & ~0x220u;
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = 0x8300;
    const s32 n = GameFrameCount;
    static const f32 kHeights[2] = {250.0f, 902.02f};
    const KzColourF colour = ConstMaterialColour;
    ConstMaterialColour.a = 1.0f;
    // The whirlwinds draw with the wind archive's list, and not without it.
    const bool wind = TexListSetIfLoaded(&g_tex.lists[TEX_WIND]);
    for (s32 i = 0; wind && i < 2; i++) {
        auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_whirl[i], kWhirl[i], "stage 16 whirlwind"));
        // The tree is tested before the push, so a missing one leaves no matrix on the stack, and
        // a failed push skips the pop.
        if (!tree || !kzPushMatrix()) continue;
        kzTranslate(kzMatrixStack.current, 200.0f, kHeights[i], -4.0f);
        // The angle wraps at 65536, so a turn takes about 171 frames: 171 x 384 = 65664, which the
        // mask brings to 128.
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)((384 * n) & 0xFFFF));
        auto* model = static_cast<KZS_CHUNK_MODEL*>(tree->model);
        ModelTextureNumberSet(model, ClockStep(n, 1, 16));
        if (const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&g_whirlUv[i], kWhirlUv[i], "stage 16 whirlwind")))
            if (model) UvAnimApply(uv, model, (u32)(-4 * n));
        //! Both whirlwind motions have 79 frames.
        const f32 frame = (f32)(((n % 79) + 79) % 79);
        // The frame stays within 0..78 even for a negative count, as % keeps the sign: -1 becomes
        // -1, then 78 after adding 79.
        StageShapeTreeDraw(
            static_cast<KZS_MOTION*>(DataExportOnce(&g_whirlMotion[i], kWhirlMotion[i], "stage 16 whirlwind")),
            static_cast<KZS_MOTION*>(DataExportOnce(&g_whirlShape[i], kWhirlShape[i], "stage 16 whirlwind")), tree,
            frame);
        kzPopMatrix();
    }
    ConstMaterialColour = colour;
    // Replaces the top six bits of the attribute and keeps the low 26. Unlike the flags and the
    // colour, this and the blend bits are set to fixed values rather than restored, even when no
    // whirlwind was drawn.
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    KzChunkStateDirty |= 8u;
    KzChunkBlendBits = 0x2500u;
    DrawCtrlFlags = flags;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
}

// The push is the last test, so each early return leaves the matrix stack as it was. The position
// is the one Stage16Exec stored, (220, 320, -30).
void Stg16Bg2Draw(Task* task) {
    const TaskData1* d = task->data1;
    // The far piece draws with its picture, and not without it.
    if (!d || !TexListSetIfLoaded(&g_farTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzDrawModel(DataChunkModelOnce(&g_far, "object_stg16_far", "stage 16 background"));
    kzPopMatrix();
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage16Frame = &kFrame;
