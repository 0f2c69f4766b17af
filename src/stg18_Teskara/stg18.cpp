// Stage 18, the water world (see stg18.h).
#include "src/stg18_Teskara/stg18.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/fog_task.h"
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
#include "src/object_list_head.h"
#include "src/path.h"
#include "src/random.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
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
#include "src/stage_draw.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/stg18_Teskara/ef_ts_mizugomi.h"
#include "src/stg18_Teskara/o_ts_butterfly.h"
#include "src/stg18_Teskara/o_ts_cont.h"
#include "src/stg18_Teskara/o_ts_fish.h"
#include "src/stg18_Teskara/o_ts_kame.h"
#include "src/stg18_Teskara/o_ts_plants.h"
#include "src/stg18_Teskara/o_ts_scenery.h"
#include "src/stg18_Teskara/o_ts_tsubo.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/uvanim.h"

// The frame record holds the address of this pointer, so it has to keep static storage.
void* Stage18SetBlock = nullptr;
// This and the next pointer name the two running background tasks. Background and Stage18Exec fill
// them in, and ClearGlobal empties them.
Task* Stage18BgExec = nullptr;
Task* Stage18Bg2Exec = nullptr;

namespace {
using namespace objrow;

// A row's position is its number, counted from 0 as the notes at the row ends show, so inserting
// or removing a row renumbers all that follow. The end given to ObjHead and ObjHeadBlanked is
// exclusive: ObjHead(16, 19) fills 16 to 18 and CONTWOOD is 19.
constinit ObjListRows<98> g_objects = {
    ObjRows(objhead::kHuntOpen.rows), // 0-15
    ObjHead(16, 19),
    {D1, 2, C, Sq(800.0f), ContWoodCreate, "CONTWOOD"},
    {D1, 2, C, Sq(800.0f), ContIronCreate, "CONTIRON"}, // 20
    ObjHeadBlanked(21, 23), // 21-22
    {D1, 2, C, Sq(800.0f), SearchBoxCreate, "SCHBOX"},
    {D1, 2, C, Sq(800.0f), HintBoxCreate, "HINTBOX"},
    ObjHead(25, 27), // 25-26
    {D1, 2, C, Sq(800.0f), SolidBoxCreate, "SOLIDBOX"},
    ObjHead(28, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 35),
    {D1, 2, C, Sq(600.0f), ContPemuCreate, "CONTPEMU"}, // 35
    ObjHead(36, 37), // 36
    {D1W56, 2, C, Sq(800.0f), GrodaiCreate, "GRODAI"},
    ObjHeadBlanked(38, 53),
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, stg18::LensFlareCreate, "EFLENSF0"},
    {D1W56, 2, C, Sq(600.0f), BunchinCreate, "BUNCHIN"},
    ObjHead(55, 56), // 55
    {D1, 2, 0x4, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, 0x5, Sq(800.0f), EmiExec, "E EMI"},
    {D1, 2, 0x5, Sq(2500.0f), AiExec, "E AI"},
    {D1, 2, 0x5, Sq(2500.0f), KyokoExec, "E KYOKO"},
    {D1, 2, 0x4, 0.0f, MukkaExec, "MUKKA"}, // 60
    {D1W56, 2, C, Sq(2000.0f), stg18::KameCreate, "KAME"},
    {D1W16, 2, 0, 0.0f, stg18::WindCreate, "WIND"},
    {D1, 2, 0, 0.0f, stg18::SideWindCreate, "SIDEWIND"},
    {D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {D1, 2, 0x10, 0.0f, Ring, "RING   "}, // 65
    {D1, 2, 0, 0.0f, stg18::Plant2Create, "PLANT2"},
    {D1, 2, 0, 0.0f, stg18::Plant3Create, "PLANT3"},
    {D1, 2, C, Sq(800.0f), stg18::PoolCreate, "POOL"},
    {D1, 2, C, Sq(1000.0f), stg18::WarpCreate, "WARP"},
    {D1, 2, 0, 0.0f, stg18::CanoeCreate, "CANOE"}, // 70
    {D1, 2, C, Sq(800.0f), stg18::PalmCreate, "PALM"},
    {D1, 2, C, Sq(800.0f), stg18::SasaCreate, "SASA"},
    {D1, 2, C, Sq(600.0f), stg18::LeafCreate, "LEAF"},
    {D1, 2, C, Sq(600.0f), stg18::FlowerCreate, "FLOWER"},
    {D1, 2, 0, 0.0f, stg18::ChinCreate, "CHIN"}, // 75
    {D1, 2, 0, 0.0f, stg18::Chin2Create, "CHIN2"},
    {D1, 2, 0, 0.0f, stg18::Chin3Create, "CHIN3"},
    {D1, 2, C, Sq(600.0f), stg18::TsuboCreate, "TSUBO"},
    {D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {D1W64, 2, 0, 0.0f, stg18::MiniTsuboCreate, "MINITSUBO"}, // 80
    {D1W16, 2, 0, 0.0f, stg18::FishCreate, "FISH"},
    {D1, 2, C, Sq(300.0f), stg18::ButterflyCreate, "BUTTERFLY"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {D1, 2, 0, 0.0f, stg18::StakeCreate, "STAKE"}, // 85
    {D1, 2, 0, 0.0f, stg18::ShelfCreate, "SHELF"},
    {D1, 2, 0, 0.0f, stg18::ContCreate, "TSCONT"},
    {D1, 2, 0x5, Sq(800.0f), EKumiExec, "E KUMI"},
    {D1, 2, 0x31, Sq(300.0f), ItemBoxSightExec, "SG_ITEMBOX"},
    {D1, 2, 0x11, Sq(300.0f), SgRing, "SG_RING"}, // 90
    {D1, 2, C, Sq(300.0f), SgSpringAExec, "SG_SPRA"},
    {D1, 2, C, Sq(300.0f), SgSpringBExec, "SG_SPRB"},
    {D1, 2, C, Sq(300.0f), SearchBoxCreateSg, "SG_SEARCHBOX"},
    {D1, 2, 0x85, Sq(4000.0f), EmeraldCreate, "EMERALD_F"},
    {D1, 2, 0x30, 0.0f, ItemBox2Exec, "ITEMBOX2_B"}, // 95
    {D1, 2, C, Sq(1000.0f), GLightSwCreate, "G LIGHT SW"},
    {D1, 2, C, Sq(800.0f), stg18::WarpCreate, "WARP_N"},
};
// Stops the build when the table and the stage's type numbers differ in count. It does not notice
// two rows that have changed places.
static_assert(g_objects.kCount == stg18::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx18" from the data module.
constinit StageTextures<5> g_tex{{"levupdai_tmtex", "objtex_stg18", "efftex_common", "objtex_common",
                                  "stg18_suimenanim"}};
// Must match the position of "stg18_suimenanim" in g_tex, counted from 0. Stage18Init, g_waterList
// and Stg18BgDisplay all reach the list through it.
enum : s32 { TEX_WATER = 4 }; // the row the water draws with
constinit StageTextures<1, 0> g_texBg{{"bgtex18"}};
// The object archives bind the stage objects' own named lists.
KZS_TEXTURE_LIST** g_objGroups[] = {Stg18DebrisTextureLists, nullptr};
// The null entry ends the list. The frame record pairs these names with g_tex.Slot(0).
const char* const kTextureExports[] = {"texlist_landtx18", nullptr};

// ---- Lights, fog, sound, zones, motions -------------------------------------------------------
FogRecord g_fog; // "stg18_fog.bin", applied under water
// Each id plays the cue of its number from the stage's sheet (its objects use ids 0-10).
constexpr auto kSe = SeStageCues<11>();
// The count has to agree with the one given to SeStageCues above. Stg18BgSound uses the last two
// ids, 9 and 10.
const SeParamTable g_seTable = {11, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 18, .zoneCount = 1, .zoneFlags = 0x3FFFF};
// The ten player motions, from the data module (215 is the ride on the ferry turtle).
const StageMotionName kMotionNames[11] = {
    {211, 62, "motion_stg18_player211"}, {212, 62, "motion_stg18_player212"}, {215, 62, "motion_stg18_player215"},
    {182, 62, "motion_stg18_player182"}, {183, 62, "motion_stg18_player183"}, {184, 62, "motion_stg18_player184"},
    {185, 62, "motion_stg18_player185"}, {186, 62, "motion_stg18_player186"}, {187, 62, "motion_stg18_player187"},
    {86, 62, "motion_stg18_player086"},  {-1, 0, nullptr}};
// One cache for each real motion. The eleventh name is the -1 end mark and needs none, whereas
// Stage18Motions has room for it.
DataExportCache g_motionCache[10];
} // namespace
StageMotionRecord Stage18Motions[11] = {};
// Ties the names, caches and finished records together by index, so a new motion needs room in all
// three arrays.
StageNamedMotions Stage18NamedMotions = {kMotionNames, g_motionCache, Stage18Motions};
namespace {

// ---- Hunt routes ------------------------------------------------------------------------------
// The eight hunt routes (form 0), the data module's "pathlist_stg18_hunt" taken at init; without
// it they hold no points and a piece that would follow one stays where it is placed.
PathData g_routes[8] = {};

// ---- Background models ------------------------------------------------------------------------
// The water surfaces above and under water, the ripple sheets (two sets of 16 frames) and the far
// background, from the data module (a missing one draws nothing).
const char* const kAboveNames[6] = {"object_stg18_suimen_above0", "object_stg18_suimen_above1",
                                    "object_stg18_suimen_above2", "object_stg18_suimen_above3",
                                    "object_stg18_suimen_above4", "object_stg18_suimen_above5"};
const char* const kUnderNames[5] = {"object_stg18_suimen_under0", "object_stg18_suimen_under1",
                                    "object_stg18_suimen_under2", "object_stg18_suimen_under3",
                                    "object_stg18_suimen_under4"};
const char* const kRippleNames[2][16] = {
    {"object_stg18_ripple0_00", "object_stg18_ripple0_01", "object_stg18_ripple0_02", "object_stg18_ripple0_03", "object_stg18_ripple0_04", "object_stg18_ripple0_05", "object_stg18_ripple0_06", "object_stg18_ripple0_07", "object_stg18_ripple0_08", "object_stg18_ripple0_09", "object_stg18_ripple0_10", "object_stg18_ripple0_11", "object_stg18_ripple0_12", "object_stg18_ripple0_13", "object_stg18_ripple0_14", "object_stg18_ripple0_15"},
    {"object_stg18_ripple1_00", "object_stg18_ripple1_01", "object_stg18_ripple1_02", "object_stg18_ripple1_03", "object_stg18_ripple1_04", "object_stg18_ripple1_05", "object_stg18_ripple1_06", "object_stg18_ripple1_07", "object_stg18_ripple1_08", "object_stg18_ripple1_09", "object_stg18_ripple1_10", "object_stg18_ripple1_11", "object_stg18_ripple1_12", "object_stg18_ripple1_13", "object_stg18_ripple1_14", "object_stg18_ripple1_15"}};
// Each array matches its name table index for index, and a cache must not be shared between two
// names.
DataExportCache g_above[6], g_under[5], g_ripples[2][16], g_far;
// The ripple sheets' UV scroll, one record per set.
const char* const kRippleUvNames[2] = {"stg18_ripple0_uvcinfo", "stg18_ripple1_uvcinfo"};
DataExportCache g_rippleUv[2];
// Takes 0 to 5; the index is not checked.
KZS_CHUNK_MODEL* Above(s32 i) {
    return DataChunkModelOnce(&g_above[i], kAboveNames[i], "stage 18 background");
}
// Takes 0 to 4, one fewer than Above.
KZS_CHUNK_MODEL* Under(s32 i) {
    return DataChunkModelOnce(&g_under[i], kUnderNames[i], "stage 18 background");
}
// The set is 0 or 1 and the frame 0 to 15. Stg18BgDisplay masks its frame with 15 to stay in
// range.
KZS_CHUNK_MODEL* Ripple(s32 set, s32 frame) {
    return DataChunkModelOnce(&g_ripples[set][frame], kRippleNames[set][frame], "stage 18 background");
}
DataExportCache g_farTex;

// Gives null both for a screen number outside 0 to 3 and for a slot without a view, so callers
// need a single test.
const CameraView* ScreenView(s32 screen) {
    return (screen >= 0 && screen < 4) ? CameraViewPtr[screen] : nullptr;
}

// Compares before clearing, so a background task that is not the recorded one leaves the pointer
// to the other task alone.
void ClearGlobal(Task* task) {
    if (Stage18BgExec == task) Stage18BgExec = nullptr;
    if (Stage18Bg2Exec == task) Stage18Bg2Exec = nullptr;
}

// Starts the task whose routine writes LandAreaMask[0], the mask Stg18BgDisplay later reads to
// choose its water surfaces.
void Early() {
    StageTaskCreate(0, Stg18BgClip, "BgClip");
}

// The pointer is replaced only when a task was really made; a failure leaves its old value.
void Background() {
    if (Task* bg = TwoPlayerBgExecCreate({Stg18BgSound, nullptr, nullptr, Stg18BgDisplay, ClearGlobal}))
        Stage18BgExec = bg;
}

// The check on MizugomiTask prevents a second one beside a task that is still running. The routes
// are read into g_routes, and the hunt tables reach the same storage through Stage18HuntRoutes.
void Extras() {
    SandyTaskCreate(0);
    if (!MizugomiTask) stg18::MizugomiCreate();
    StageHuntRoutesLoad(18, g_routes, 8, 0);
    HuntStageTablesSet(HuntHintTable, "eh0018", Stage18HuntRoutes, 8);
}

void FreeTail() {
    HuntStageTablesFree();
    if (MizugomiTask) TaskRelease(MizugomiTask);
    // Has to be cleared after the release, or Extras would take the old pointer for a running task
    // and create none at the next start.
    MizugomiTask = nullptr;
}

// Stage18Init and Stage18Free are both driven by this one record, so a resource named here is
// known to the loading and the freeing side alike. The four function entries at its end bring in
// the parts special to this stage.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage18Objects, .setBlock = &Stage18SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg18_light.bin", .lightUp = 1,
    .music = "t_skara.adx", .demoMusic = "t9_vireen.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_WATER,
    .fogKind = STAGE_FOG_RECORDS, .fogName = "stg18_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .hints = 1, .seBank = "se_ac_ts.mlt", .seTable = &g_seTable, .namedMotions = &Stage18NamedMotions,
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail,
    .landAttrMap = 1
};

// The name field is eight characters padded with spaces and has no terminating zero.
ModeRecord g_mode = {{'S', 'T', 'G', '1', '8', ' ', ' ', ' '}, 0, Stage18Init, Stage18Free, MODE_EXEC_TASK(Stage18Exec)};

// The water draw state around a set of surfaces; blend 0x8000 for surfaces, 0x8300 for ripples.
// The material colours are replaced by the constant one, whose alpha is full for the water
// whatever an object's display left there.
struct WaterState {
    // The values found at construction, kept for the destructor to put back.
    u32 flags, andMask, orMask;
    f32 alpha;
    // The initialiser list saves the four globals before the body overwrites them, so the saving
    // must stay there.
    explicit WaterState(u32 blend)
        : flags(DrawCtrlFlags), andMask(StripFlagAndMask), orMask(StripFlagOrMask), alpha(ConstMaterialColour.a) {
        // Sets two bits and clears two others, leaving the rest as found: 0x221 becomes 0xA31 and
        // then 0x811, with the lowest bit kept.
        DrawCtrlFlags = (flags | 0x810u) & ~0x220u;
        StripFlagAndMask = 0xFF;
        StripFlagOrMask = blend;
        ConstMaterialColour.a = 1.0f;
    }
    // Runs at the end of the enclosing block. In Stg18BgDisplay the surface state is therefore
    // undone before the ripple state saves its own values.
    ~WaterState() {
        DrawCtrlFlags = flags;
        StripFlagAndMask = andMask;
        StripFlagOrMask = orMask;
        ConstMaterialColour.a = alpha;
    }
};

// With atCurrent set, the coordinates are ignored and the model is drawn in the matrix already in
// force. The push and pop keep the translation from reaching the next surface.
void SurfaceAt(KZS_CHUNK_MODEL* model, f32 x, f32 y, f32 z, bool atCurrent = false) {
    if (!kzPushMatrix()) return;
    if (!atCurrent) kzTranslate(kzMatrixStack.current, x, y, z);
    kzDrawModel(model);
    kzPopMatrix();
}

// Scrolls the sheet's texture and then draws it at the given place. Without a scroll record the
// sheet is still drawn, with its coordinates left as they are.
void RippleAt(s32 set, KZS_CHUNK_MODEL* model, f32 x, f32 y, f32 z) {
    const auto* uv =
        static_cast<const UvAnim*>(DataExportOnce(&g_rippleUv[set], kRippleUvNames[set], "stage 18 background"));
    // The time comes from the global frame count, not from a counter for each sheet, so all frames
    // of a set follow one clock: at frame 100 the value is 400.
    if (uv && model) UvAnimApply(uv, model, (u32)GameFrameCount * 4);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, x, y, z);
    // The tint has to be applied at this call, as WaterState sets only the constant colour's
    // alpha, and sets it to full.
    ModelDrawTinted(0x40FFFFFFu, model);
    kzPopMatrix();
}

// Draws the far background at the position Stage18Exec stored in the task. If its texture list is
// missing the model is left out, but the matrix level is still popped.
void Bg2Display(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (DataTextureListSetOnce(&g_farTex, "texlist_stg18_far", "stage 18 background"))
        kzDrawModel(DataChunkModelOnce(&g_far, "object_stg18_far", "stage 18 background"));
    kzPopMatrix();
}
} // namespace

SetObjList Stage18Objects = {g_objects.kCount, g_objects.rows};
// These addresses are valid from the start; the points behind them arrive when Extras loads the
// routes.
PathData* Stage18HuntRoutes[8] = {&g_routes[0], &g_routes[1], &g_routes[2], &g_routes[3],
                                  &g_routes[4], &g_routes[5], &g_routes[6], &g_routes[7]};

// Only makes the mode record current. Init, exec and free are reached through that record.
void Stage18Prolog() {
    CurrentMode = &g_mode;
}

// Points the water list back at the stage's own, in case Stg18WaterTexturesUse had chosen another.
// Only the address is taken, so this may come before the textures are loaded.
void Stage18Init() {
    Stg18WaterTexturesUse(&g_tex.lists[TEX_WATER]);
    StageFrameInit(kFrame);
}

void Stage18Free() {
    StageFrameFree(kFrame);
}

// Runs once as the stage's exec: it adds the far background task and then hands the task over to
// StageExecFogStart.
void Stage18Exec(Task* task) {
    if (Task* t = TwoPlayerBgExecCreate({nullptr, nullptr, nullptr, Bg2Display, ClearGlobal}, 2, "Bg2Exec")) {
        t->data1->pos = {-438.0f, 320.0f, 1450.0f};
        // An already recorded task keeps its place, and the new one then runs without being
        // recorded.
        if (!Stage18Bg2Exec) Stage18Bg2Exec = t;
    }
    task->exec = StageExecFogStart;
}

// Sorts a point into one area; the first test that fits wins, so the order matters. Below z 460
// only x decides and height plays no part. For example (700, 50, 300) is CAVE, while (200, 50,
// 300) is LAGOON.
u32 Stg18AreaOf(f32 x, f32 y, f32 z) {
    if (z < 460.0f) return x > 610.0f ? STG18_AREA_CAVE : STG18_AREA_LAGOON;
    if (x < -250.0f) return STG18_AREA_WEST;
    if (x > 750.0f) return STG18_AREA_EAST;
    // This block is DEEP at any height, unlike the next test, which needs y below 120.
    if (x < 137.0f && z < 1100.0f) return STG18_AREA_DEEP;
    if (y < 120.0f) return STG18_AREA_DEEP;
    // The pool is a narrow shaft whose upper limit of 190 applies only from z 1200 on. At (200,
    // 150, 1150) the result is POOL, at y 100 the test above has already given DEEP, and (200,
    // 195, 1300) falls through to DEFAULT. The x bounds are exclusive, so x 137 is not in the
    // pool.
    if (x > 137.0f && x < 263.0f && z < 1453.0f && (z < 1200.0f || y < 190.0f)) return STG18_AREA_POOL;
    return STG18_AREA_DEFAULT;
}

// Uses the camera's position, not the player's. A screen without a view counts as DEFAULT.
u32 Stg18AreaOfScreen(s32 screen) {
    const CameraView* v = ScreenView(screen);
    return v ? Stg18AreaOf(v->pos.x, v->pos.y, v->pos.z) : STG18_AREA_DEFAULT;
}

// Stores the area of a screen's camera as its land mask. The switch lets through the known area
// values and leaves the old mask standing for anything else.
void Stg18LandAreaSet(s32 screen, s32* target) {
    const u32 area = Stg18AreaOfScreen(screen);
    switch (area) {
    case STG18_AREA_LAGOON:
    case STG18_AREA_DEFAULT:
    case STG18_AREA_WEST:
    case STG18_AREA_EAST:
    case STG18_AREA_SPARE:
    case STG18_AREA_CAVE:
    case STG18_AREA_DEEP:
    case STG18_AREA_POOL:
        break;
    default:
        return;
    }
    // Screens 0 and 1 write the shared mask and ignore target. Another screen writes to target, or
    // nowhere when that is null.
    if (screen == 0 || screen == 1)
        LandAreaMask[screen] = (s32)area;
    else if (target)
        *target = (s32)area;
}

namespace {
// Starts at the stage's own list, so the getter gives a usable address even before Stage18Init has
// run.
KZS_TEXTURE_LIST* g_waterList = &g_tex.lists[TEX_WATER];
}

KZS_TEXTURE_LIST* Stg18WaterTextures() {
    return g_waterList;
}

// Stores the pointer without copying the list, so the list must stay alive until another one is
// chosen.
void Stg18WaterTexturesUse(KZS_TEXTURE_LIST* list) {
    g_waterList = list;
}

// Gives the height of the water level belonging to an area. WEST and EAST have no case of their
// own and take 245, as does any unknown value.
f32 Stg18WaterHeightOfArea(u32 area) {
    switch (area) {
    case STG18_AREA_LAGOON:
    case STG18_AREA_CAVE:
        return 0.0f;
    case STG18_AREA_DEFAULT:
    case STG18_AREA_SPARE:
    case STG18_AREA_DEEP:
    case STG18_AREA_POOL:
        return 180.0f;
    default:
        return 245.0f;
    }
}

// A screen without a view is treated as DEFAULT and so gives 180.
f32 Stg18WaterHeight(s32 screen) {
    return Stg18WaterHeightOfArea(Stg18AreaOfScreen(screen));
}

// Counts as under water when the camera is at or below the surface, or when CameraViewBottomCheck
// reports true for that height. With a surface at 180, a camera at exactly 180 is under, while one
// at 181 depends on the second test. Without a view the answer is 0.
s32 Stg18UnderWater() {
    const CameraView* v = ScreenView(CameraCurScreen);
    if (!v) return 0;
    const f32 h = Stg18WaterHeight(0);
    return (h >= v->pos.y || CameraViewBottomCheck(h)) ? 1 : 0;
}

void DrawModelUniformTint(KZS_CHUNK_MODEL* model, f32 scale) {
    DrawModelUniformScaleTint(0xC0FFFFFFu, model, scale);
}

// Keeps LandAreaMask[0] in step with the camera. The null target is harmless because screen 0 does
// not use it.
void Stg18BgClip(Task*) {
    Stg18LandAreaSet(0, nullptr);
}

// Plays the stage's background sounds while the camera is above the surface; at exactly surface
// height it stays silent. The player's position then picks between an occasional sound and a
// steady one.
void Stg18BgSound(Task* task) {
    const CameraView* v = ScreenView(CameraCurScreen);
    if (!v || v->pos.y <= Stg18WaterHeight(0)) return;
    const TaskData1* p = PlayerData1Tbl[0];
    // A fixed rectangle in x and z with its edges included; height is not tested. If there is no
    // player data the steady sound is used.
    if (p && p->pos.x >= -90.0f && p->pos.x <= 320.0f && p->pos.z >= 860.0f && p->pos.z <= 1215.0f) {
        // Tries once every 90 frames and succeeds when the roll is below 8192 of 32768, a quarter
        // of the range. On average that is one sound in 360 frames.
        if (GameFrameCount % 90 == 0 && (f32)GameRandom() / 32768.0f < 0.25f) {
            SeStart(10, task, 0, 0);
            SeSetVolume(task, -1, -20);
        }
    } else {
        // Requested again on each run outside the rectangle, in contrast to the single start
        // above.
        SeKeep(9, task, 1, 0, 10);
        SeSetVolume(task, -1, -20);
    }
}

// Draws the water for the current view: the surfaces first, in their above-water or under-water
// form, then the ripple sheets. An early return for missing textures leaves fog, lock and draw
// state as they were.
void Stg18BgDisplay(Task*) {
    // The surfaces and ripples draw with the water archive's list, and not without it.
    if (!TexListHoldsTexture(&g_tex.lists[TEX_WATER])) return;
    // Holds the value of the camera's area as bits, and each surface lists the bits it is seen
    // from. Several can match at once: 0x400 draws Above(3), Above(4) and Above(5), while 0x200000
    // draws Above(2) alone.
    const u32 mask = (u32)LandAreaMask[0];
    const bool under = Stg18UnderWater() != 0;
    const s32 n = GameFrameCount;
    if (!under) {
        StageDrawFog(0);
        // Set while the view is above water; the other branch clears it before applying the
        // under-water record.
        KzFogLock = 1;
        if (MizugomiTask && MizugomiTask->data1) MizugomiTask->data1->action = 1;
        WaterState state(0x8000);
        kzSetTextureList(&g_tex.lists[TEX_WATER]);
        // The numbers for the upper side start at 15, those for the underside at 0, so both
        // animations take their pictures from the one water list.
        ModelTextureNumberSet(Above(0), 15 + ClockStep(n, 1, 14));
        if (mask & 0x2u) SurfaceAt(Above(0), 200.0f, 0.0f, -70.0f);
        if (mask & 0x400000u) SurfaceAt(Above(1), 200.0f, 180.0f, 1180.0f);
        if (mask & 0x600000u) SurfaceAt(Above(2), 10.0f, 180.0f, 970.0f);
        if (mask & 0x1C00u) SurfaceAt(Above(3), 200.0f, 180.0f, 1500.0f);
        if (mask & 0xC00u) SurfaceAt(Above(4), -460.0f, 280.0f, 1450.0f);
        if (mask & 0x1400u) SurfaceAt(Above(5), 1080.0f, 245.0f, 1480.0f);
    } else {
        // Released before the record is applied, since a frame above water leaves it set.
        KzFogLock = 0;
        // The fog task's source becomes the stage's record (no second record, no blend); it is
        // applied at once too, so this frame's water already draws in it.
        FogRecordA = &g_fog;
        FogRecordB = nullptr;
        FogBlend = 0.0f;
        FogParamsApply(&g_fog);
        if (MizugomiTask && MizugomiTask->data1) {
            const TaskData1* p = PlayerData1Tbl[0];
            // Covers a player low in the pool, whose camera may be in an area other than the
            // lagoon. All bounds are exclusive, and y must be below 100.
            const bool pool = p && p->pos.x > 100.0f && p->pos.x < 270.0f && p->pos.z > 900.0f && p->pos.z < 1220.0f && p->pos.y < 100.0f;
            // Under water the task is switched on in the lagoon or the pool and off elsewhere;
            // above water it is always switched on.
            MizugomiTask->data1->action = (Stg18AreaOfScreen(0) == STG18_AREA_LAGOON || pool) ? 1 : 0;
        }
        WaterState state(0x8000);
        kzSetTextureList(&g_tex.lists[TEX_WATER]);
        ModelTextureNumberSet(Under(0), ClockStep(n, 1, 15));
        if (mask & 0x2u) SurfaceAt(Under(0), 200.0f, 0.0f, -70.0f);
        if (mask & 0x400000u) SurfaceAt(Under(1), 200.0f, 125.0f, 1220.0f);
        // Two bits share this test, 0x200000 and 0x400, and either one draws the same model at two
        // places.
        if (mask & 0x200400u) {
            SurfaceAt(Under(2), 200.0f, 150.0f, 1250.0f);
            SurfaceAt(Under(2), 200.0f, 130.0f, 1450.0f);
        }
        if (mask & 0x200000u) SurfaceAt(Under(3), 13.0f, 0.0f, 970.0f);
        // Drawn without a translation of its own, so its place comes from the model and the
        // current matrix.
        if (mask & 0x1000u) SurfaceAt(Under(4), 0.0f, 0.0f, 0.0f, true);
    }
    // The ripple sheets, fog off while they draw.
    StageDrawFog(0);
    {
        // A separate block, so that the ripple blend is undone before the function goes on.
        WaterState state(0x8300);
        // Each sheet is held for two frames and the set repeats after 32. At n = 35 the shift
        // gives 17 and the mask leaves sheet 1.
        const s32 f = (n >> 1) & 15;
        if (mask & 0x2u) RippleAt(0, Ripple(0, f), 200.0f, -72.5f, -70.0f);
        if (mask & 0x200400u) {
            RippleAt(1, Ripple(1, f), 200.0f, 0.0f, 1220.0f);
            RippleAt(1, Ripple(1, f), 200.0f, 0.0f, 1220.0f);
            RippleAt(1, Ripple(1, f), 200.0f, 0.0f, 1450.0f);
        }
    }
    // Fog is switched back on whichever branch ran, because the ripples, and the surfaces above
    // water, turned it off for everything drawn later.
    StageDrawFog(1);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage18Frame = &kFrame;
