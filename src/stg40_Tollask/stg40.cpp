// Stage 40, the space chase (see stg40.h): its mode record, object list and stage data, the init
// and free on the stage frame, and the background task.
#include "src/stg40_Tollask/stg40.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/ef_spark.h"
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
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/stg30_Drevan/stg30_rows.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/path.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg40_Tollask/o_fc_glind_railb.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/stg40_Tollask/o_fc_gcyl.h"
#include "src/stg40_Tollask/o_fc_meteo.h"
#include "src/stg40_Tollask/o_fc_stage.h"
#include "src/stg43_Ferrun/stg43.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Sets up and runs stage 40. Stage40Prolog makes the mode record current, and its init and free
// routines pass g_frame, which gathers the stage's textures, land, lights, sounds, paths and
// objects, to the shared stage frame code. The frame's background hook creates one task whose exec
// spawns meteors, animates the land textures and throws sparks from burning players. Its display
// routines draw the sky for each view, and the first also draws the scrolling land. Stage40BgTask
// points to that task and is cleared when either the task or the stage is freed.
void* Stage40SetBlock = nullptr;
Task* Stage40BgTask = nullptr;

namespace stg40 {
FogRecord Fog;
} // namespace stg40

using namespace stg40;

namespace {
using namespace objrow;

// The light bar, the scrolling end sign, the arrow, the platforms and the liftable picture are
// stage 30's objects, which this stage places too.
constinit ObjListRows<84> g_objects = {
    ObjRows(stg30rows::kHeadRows.rows), // 0-62
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, E, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, C, 360000.0f, Stage40ArrowCreate, "ARROW"}, // 65
    {D1, 2, C, 2560000.0f, GlindRbCreate, "GLINDRB"},
    {D1W56, 2, C, 2560000.0f, FrStageCreate, "FRSTAGE"},
    {D1, 2, 0, 0.0f, MeteoMoveCreate, "METEO_MOVE"},
    {D1, 2, 0, 0.0f, MeteoSetCreate, "METEO_SET"},
    {D1, 2, C, 2560000.0f, FcgCyl1Create, "FCG_CYL1"}, // 70
    {D1, 2, C, 2250000.0f, RingKazCreate, "RINGKAZ"},
    {D1, 2, C, 640000.0f, stg30::LightBarCreate, "LIGHTBAR"},
    {D1, 2, C, 1000000.0f, Stage40SignEndCreate, "SIGNEND"},
    {D1, 2, C, 640000.0f, stg30::SignEndECreate, "SIGNENDE"},
    {D1, 2, C, 1000000.0f, Stage40FireballCreate, "FIREBALL"}, // 75
    {D1, 2, C, 2560000.0f, FcgCyl0Create, "FCG_CYL0"},
    {D1, 2, C, 2560000.0f, FcgCylPartsCreate, "FCG_CYL_PARTS"},
    {D1, 2, C, 2560000.0f, FcgCylSparkCreate, "FCG_CYL_SPARK"},
    {D1W64, 2, 0, 0.0f, Stage40PicHoldCreate, "PIC"},
    {D1, 2, C, 1000000.0f, Stage40PicCreate, "PIC"}, // 80
    {D1, 2, E, 0.0f, AiExec, "E AI"},
    {D1, 2, C, 1000000.0f, MeteoMoveCreate, "METEO_MOVE_F"},
    {D1, 2, 0, 0.0f, SeTunnelCreate, "SE_TUNNEL"},
};
// 63 shared rows and 21 of the stage's own make 84. The numbers in the row comments are positions,
// so a row put in the middle would shift all those after it.
static_assert(g_objects.kCount == TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
KZS_TEXTURE_LIST g_objTex = {nullptr, 0};
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
KZS_TEXTURE_LIST g_levTex = {nullptr, 0};
// Rows are addressed by position: 3 and 5 take their lists from the data module, and the last row
// of nulls ends the table. Row 5 has no name of its own and looks like an end row until it is
// filled.
TexTableEntry g_textures[] = {{"objtex_stg40", &g_objTex},
                              {"efftex_common", &g_effTex},
                              {"objtex_common", &g_comTex},
                              {"landtx40_uv", nullptr}, // "texlist_landtx40_uv" from the data module
                              {"levupdai_tmtex", &g_levTex},
                              {nullptr, nullptr}, // "texlist_landtx40" from the data module
                              {nullptr, nullptr}};
// The background archive, then "texlist_landtx40" again.
constinit StageTextures<1> g_texBg{{"bgtex40"}};
const char* const kTextureExports[] = {"texlist_landtx40_uv", "texlist_landtx40", nullptr};
// Runs parallel to kTextureExports: the first export goes to row 3 of g_textures and the second to
// row 5. Moving a row there means changing the number here.
const s32 kTextureRows[] = {3, 5};

// ---- Attribute map ----------------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0x0,    0xFFFFFF00, 0x602,  0xFFFF00FF, 0x404,  0xFF00FFFF, 0xC0C,
                            0xFFFF7D00, 0x808,  0xFF0000FF, 0x1818, 0xFF007D00, 0x1010, 0xFF00007D, 0x3030,
                            0xFF7D007D, 0x2020, 0xFF7D0000, 0x6060, 0xFFFF7DFF, 0x4040, 0xFF007D7D, 0xC0C0,
                            0xFFFF0000, 0x86,   0xFF00FF00, 0x180,  0xFF7D7D00, 0x100,  0xFF7D7D7D, 0xC300,
                            0xFFFFFFFF, 0x4200};
// 34 words are 17 pairs of a map colour and its attribute, which must agree with attrColourCount
// in g_frame.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 34);
const KZS_VECTOR kAttrOrigin = {-1850.0f, 0.0f, 20210.525f};
const KZS_VECTOR kAttrCell = {39.408867f, 0.0f, 39.473682f};

// ---- Lights, sound, paths, zones, motions -----------------------------------------------------
// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<16>();
// The count must equal the number of cues that kSe was built for.
const SeParamTable g_seTable = {16, kSe.entries};
// The stage's own world data from the data module: its eleven paths (point form 1, controller PathCtrlInitFeet)
// and its six fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 40, .pathCount = 11, .pathForm = 1, .pathControl = PathCtrlInitFeet,
                               .zoneCount = 6, .zoneFlags = 0x3FFFF};
// Motion 86 of the 62-node player, from the data module.
const StageMotionName kMotionNames[2] = {{86, 62, "motion_stg40_player086"}, {-1, 0, nullptr}};
// One slot is enough for the one real motion; the list's second row, with -1, is only its end
// mark, though the record array has room for it too.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};
LandTable g_land;

void Background() {
    const TwoPlayerBgRow bg = {Stage40BgExec, Stage40SkyDisplay, nullptr, Stage40SkyDisplay2,
                               Stage40BgExecFree};
    // The pointer changes only when a task was really made, so a failed creation leaves the
    // earlier value.
    if (Task* t = TwoPlayerBgExecCreate(bg)) Stage40BgTask = t;
}

// Hooked into g_frame to set the parameters of the crash pieces, which the fireball's debris uses
// as well.
void Extras() {
    // Slow, long-lived debris in space.
    CrashPieceParams = {0.99f, 0.03f, 90, 30.0f};
}

// This is not const because Stage40Init writes the draw distance into it before each load. It
// holds pointers to the tables above, which therefore have to live as long as the program.
StageFrame g_frame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128, .landCopy = &g_land, .landDrawDistance = 3500.0f,
    .attrMap = "TOLLASK.BMP", .attrColours = kAttrColours, .attrColourCount = 17, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_textures, .textureExportRows = kTextureRows,
    .textures = g_textures, .textures2 = g_texBg.rows,
    .bgLandList = "texlist_landtx40", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage40Objects, .setBlock = &Stage40SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg40_light.bin",
    .music = "t_olask.adx",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg40_fog.bin", .fogRecord = &Fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_fc.mlt", .seTable = &g_seTable, .namedMotions = &g_motions,
    .background = Background, .extras = Extras
};

// The name fills exactly eight characters, padded with blanks. The mode's own exec does nothing,
// as the work of each frame is done by the background task.
ModeRecord g_mode = {{'S', 'T', 'G', '4', '0', ' ', ' ', ' '}, 0, Stage40Init, Stage40Free, MODE_EXEC_TASK(NullRoutine)};

// One record of the data module's texture-animation table.
struct UvcRecord {
    // The records are read straight from the data module's memory, so the order and size of these
    // fields must match its table. A null anim marks a model that glows instead of scrolling.
    KZS_OBJECT* node;
    const UvAnim* anim;
    s16 du, dv;
};

void LandTextureAnimation() {
    const auto* table = static_cast<const UvcRecord*>(GetDataExport("uvcinfo_stg40"));
    const auto* count = static_cast<const s32*>(GetDataExport("uvcCount_stg40"));
    // Both the table and its count are needed; without either one the land keeps its textures as
    // they are.
    if (!table || !count) return;
    // The scroll phase gains 35 a frame and wraps at 65536, after about 1872 frames. ScrollOffset
    // combines it with each record's own du and dv.
    const s32 k = (GameFrameCount * 35) & 0xFFFF;
    // The glow runs through a full cycle in 128 frames: it is brightest at frame 32, where the
    // sine is 1 and t is 1, and darkest at frame 96, where t is 0.
    const f32 t = kzSin((KZS_ANGLE)((GameFrameCount * 512) & 0xFFFF)) * 0.5f + 0.5f;
    const u32 glow = ArgbLerp(0xFF101010u, 0xFFFFFFFFu, t);
    // The loop runs to the number of rows this gives back and not to the count read from the
    // module.
    const u32 n = DataTableRows(table, count, sizeof(UvcRecord), "stage 40 texture animation");
    for (u32 i = 0; i < n; i++) {
        const UvcRecord& r = table[i];
        auto* model = DataRowModel(r.node, "stage 40 texture animation");
        // A bad row is passed over alone, and the rows after it are still animated.
        if (!model) continue;
        // Only a pointer that is set gets checked. A null one is valid here and leads to the glow
        // below, so it must not be rejected.
        if (r.anim && !DataRecordWithin(r.anim, sizeof(UvAnim), "stage 40 texture animation")) continue;
        if (r.anim)
            UvOffsetApply(r.anim, model, ScrollOffset(k, r.du), ScrollOffset(k, r.dv));
        else
            MaterialModelColourSet(model, glow);
    }
}
} // namespace

// Gives the local table a name outside this file; g_frame also reaches the object list through it.
SetObjList Stage40Objects = {g_objects.kCount, g_objects.rows};

// Only chooses the mode; loading waits until Stage40Init is called through the record.
void Stage40Prolog() {
    CurrentMode = &g_mode;
}

void Stage40Init() {
    // The view distance the running load's land takes: nearer in two-player play.
    g_frame.landDrawDistance = TwoPlayerMode ? 3000.0f : 3500.0f;
    // Must follow the assignment above, because the land takes its view distance from g_frame
    // during this call.
    StageFrameInit(g_frame);
}

void Stage40Free() {
    StageFrameFree(g_frame);
    // Cleared after the frame is freed, so that no pointer to a task of the ended stage is left
    // for the next one.
    Stage40BgTask = nullptr;
}

// Looks at the first two children of FallKillTask, which carry the numbers of the players
// concerned, and throws one spark for each such player. Returns how many sparks were really made,
// from 0 to 2.
s32 Stage40BurningPlayers() {
    Task* first = FallKillTask ? FallKillTask->child : nullptr;
    if (!first) return 0;
    // The children form a ring, so a lone child is its own next; without this test it would be
    // taken for a second one.
    Task* second = first->next != first ? first->next : nullptr;
    s32 made = 0;
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        // The low byte holds the player number: 0x0101 means player 1. Either child may name
        // either player, so both are compared, and two children naming the same player still give
        // one spark.
        const bool burning = (first->work16 && (s32)(first->work16->word[0] & 0xFF) == i) ||
                             (second && second->work16 && (s32)(second->work16->word[0] & 0xFF) == i);
        if (!burning) continue;
        // A player without a work record still gets a spark, only with no velocity.
        const KZS_VECTOR v = PlayerWork64Tbl[i] ? PlayerMove(PlayerWork64Tbl[i])->velocity : KZS_VECTOR{};
        // The last value runs from 3 up to 6.5; a draw of half the range gives 4.75. A failed
        // spawn is simply not counted.
        if (SparkSpawn(&d->pos, &v, 3.0f + (f32)GameRandom() / 32768.0f * 3.5f)) made++;
    }
    return made;
}

// MeteorSpawn tests the time stop by itself. The other two calls do not, so the land textures and
// the burning sparks go on while time stands still.
void Stage40BgExec(Task*) {
    MeteorSpawn();
    LandTextureAnimation();
    Stage40BurningPlayers();
}

void Stage40BgExecFree(Task* task) {
    // The comparison keeps a task that is freed late from wiping the pointer to a newer background
    // task.
    if (Stage40BgTask == task) Stage40BgTask = nullptr;
}

namespace {
// The four layers: two turning shells with their texture lists, a raised tree and a tree at the
// camera (drawn with the shells' list).
SpaceSky g_sky = {{"meshobject_stg40_sky1", "meshobject_stg40_sky2"},
                  {"texlist_stg40_sky1", "texlist_stg40_sky2"},
                  "meshobject_stg40_sky3",
                  nullptr,
                  "meshobject_stg40_sky4",
                  nullptr,
                  {}};
} // namespace

// The four layers about the current screen's camera, without fog: two turning layers 2509 below
// it, the third raised 1500 and widened 1.6, the fourth as it is.
void Stage40Sky() {
    SpaceSkyDraw(g_sky, false);
}

void Stage40SkyDisplay(Task*) {
    // Tested before the draw pass is touched, so a hidden view changes no drawing state.
    if (TaskLevelsHiddenHere()) return;
    // The sky is drawn in pass 1 and the scrolling land in pass 3. The order of the two matters,
    // and the pass is left at 3 on return.
    DrawPassWord = 1;
    Stage40Sky();
    // Then the land models whose textures scroll, placed by the data module.
    DrawPassWord = 3;
    // Draws the models of this table here, with the texture offsets or glow colours that
    // LandTextureAnimation sets on the models of its own table.
    ModelListDraw(static_cast<const LandTable*>(GetDataExport("objLandTable0040_uv")));
}

// The second display draws the sky alone: it leaves the draw pass as it finds it and does not
// repeat the scrolling land models.
void Stage40SkyDisplay2(Task*) {
    if (TaskLevelsHiddenHere()) return;
    Stage40Sky();
}
