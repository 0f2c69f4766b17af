// Stage 30, the space run (see stg30.h): its mode record, object list and stage data, the init
// and free on the stage frame, and the background task with the meteor rain and the descent tube.
#include "src/stg30_Drevan/stg30.h"

#include "src/object_list_head.h"
#include "src/stg30_Drevan/stg30_rows.h"
#include "src/stage_2p.h"
#include "src/stage_play.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/comobj_draw.h"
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
#include "src/card.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/datalib.h"
#include "src/stage_draw.h"
#include "src/stg40_Tollask/stg40.h"
#include "src/stg30_Drevan/o_fr_burst.h"
#include "src/stg30_Drevan/o_fr_glind.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/stg30_Drevan/o_fr_rocket.h"
#include "src/task_disp.h"
#include "src/vibration.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/path.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/texture.h"
#include "src/task.h"
#include "src/OBJECT/fog_task.h"
#include "src/Camera/camera.h"
#include "src/stage_loop.h"
#include "src/Kzutil/kzgeom.h"
#include "src/OBJECT/ef_spark.h"
#include "src/stage_textures.h"

// The stage frame is given this pointer's address through its setBlock field.
void* Stage30SetBlock = nullptr;

namespace stg30 {
// These two points are the ends of the tube's axis, with TubeA the upper one. They lie about 6038
// units apart, and Tube uses that length to tell whether the player is between them.
const KZS_VECTOR TubeA = {2532.0f, -21343.0f, 11232.0f};
const KZS_VECTOR TubeB = {2532.0f, -26571.0f, 8211.0f};
FogRecord FogA;
FogRecord FogB;
// Extras fills this one in code and not from a file; BgExec uses it for both fog records while a
// fog override is on.
FogRecord FogNeutral;
// Background sets this when the task is made, and Stage30BgDestroy clears it.
Task* BgTask = nullptr;
} // namespace stg30

using namespace stg30;

namespace {
using namespace objrow;

// A row's place is its object number, so a row put in or taken out would shift all those after it.
// The 63 common head rows and the 24 here make 87. The FAR rows share their create functions with
// the plain ones and differ in their clip values.
constinit ObjListRows<87> g_objects = {
    ObjRows(stg30rows::kHeadRows.rows), // 0-62
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, SET_CLIP_FIRST, 640000.0f, MukkaExec, "MUKKA"},
    {D1W56, 2, C, 1000000.0f, stg30::RailPieceCreate, "GLIND"}, // 65
    {D1, 2, C, 1000000.0f, stg30::RailBCreate, "GLINDRB"},
    {D1, 2, 0, 0.0f, stg30::MeteoMoveCreate, "METEO_MOVE"},
    {D1, 2, 0, 0.0f, stg30::MeteoSetCreate, "METEO_SET"},
    {D1W56, 2, C, 1000000.0f, stg30::PlatformCreate, "FRSTAGE"},
    {D1W56, 2, C, 1000000.0f, stg30::RailPieceCreateB, "GLIND_B"}, // 70
    {D1W56, 2, 0, 0.0f, StRocketCreate, "STROCKET"},
    {D1, 2, C, 1000000.0f, stg30::SignEndCreate, "SIGNEND"},
    {D1W56, 2, C, 6250000.0f, stg30::PlatformCreate, "FRSTAGE_FAR"},
    {D1, 2, C, 2250000.0f, stg30::RingKazCreate, "RINGKAZ"},
    {D1, 2, C, 360000.0f, stg30::ArrowCreate, "ARROW"}, // 75
    {D1, 2, C, 9000000.0f, stg30::ObjectBurst, "BURST"},
    {D1, 2, C, 640000.0f, stg30::SignEndECreate, "SIGNENDE"},
    {D1, 2, C, 640000.0f, stg30::LightBarCreate, "LIGHTBAR"},
    {D1, 2, C, 6250000.0f, stg30::MeteoMoveCreate, "METEO_MOVE_FAR"},
    {D1, 2, C, 6250000.0f, stg30::MeteoSetCreate, "METEO_SET_FAR"}, // 80
    {D1, 2, C, 1000000.0f, stg30::SignShipCreate, "SIGNSHIP"},
    {D1, 2, C, 1000000.0f, stg30::SignTrickCreate, "SIGNTRICK"},
    {D1W64, 2, 0, 0.0f, stg30::PicCreate, "PIC"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    {D1, 2, 0, 0.0f, stg30::SeTunnelCreate, "SE_TUNNEL"}, // 85
    {D1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
};
static_assert(g_objects.kCount == OBJECT_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
KZS_TEXTURE_LIST g_objTex = {nullptr, 0};
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
KZS_TEXTURE_LIST g_levTex = {nullptr, 0};
// Rows 3 and 5, counted from 0, have no list of their own; the frame pairs them with the data
// module's names through kTextureRows.
TexTableEntry g_textures[] = {{"objtex_stg30", &g_objTex},
                              {"efftex_common", &g_effTex},
                              {"objtex_common", &g_comTex},
                              {"landtx30_uv", nullptr}, // "texlist_landtx30_uv" from the data module
                              {"levupdai_tmtex", &g_levTex},
                              {nullptr, nullptr}, // "texlist_landtx30" from the data module
                              {nullptr, nullptr}};
constinit StageTextures<1, 0> g_texBg{{"bgtex30"}};
const char* const kTextureExports[] = {"texlist_landtx30_uv", "texlist_landtx30", nullptr};
// The entries match kTextureExports by position: the scrolled land's list belongs to row 3 and the
// main land's to row 5. Moving a row of g_textures means changing these numbers too.
const s32 kTextureRows[] = {3, 5};

// ---- Attribute map ----------------------------------------------------------------------------
const u32 kAttrColours[] = {
    0xFF000000, 0xFFFFFFFF, 0xFFFFFF00, 0xC2,   0xFFFF0000, 0xC180,    0xFFFF00FF, 0x2104, 0xFF00FFFF, 0x30C,
    0xFFFF7D00, 0x208,      0xFF0000FF, 0x618,  0xFF007D00, 0xC10,     0xFF7D007D, 0x860,  0xFF7D0000, 0x9840,
    0xFF007D7D, 0x80,       0xFF00FF00, 0x26,   0xFF00007D, 0x430,     0xFF7D7D00, 0x1000, 0xFF7D7D7D, 0x3000,
    0xFFFFFFFF, 0x6000,     0xFFFF7DFC, 0x4000, 0xFF101010, 0xFFFFFFFF};
// The map's colours come as pairs of colour and attribute, so 36 words make the 18 entries given
// as attrColourCount.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 36);
const KZS_VECTOR kAttrOrigin = {-640.0f, 0.0f, 24837.89f};
const KZS_VECTOR kAttrCell = {52.63158f, 0.0f, 52.788845f};

// ---- Lights, sound, paths, zones, motions -----------------------------------------------------
const SeParam kSe[11] = {{5, 0, 0, 0, 0, 0}, {5, 1, 0, 0, 0, 0}, {5, 2, 0, 0, 0, 900}, {5, 3, 0, 0, 0, 900},
                         {5, 4, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0}, {5, 6, 0, 0, 0, 0},   {5, 7, 0, 0, 0, 800},
                         {5, 8, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0}, {6, 1, 2, 0, 0, 0}};
// The count is written by hand and must follow the number of rows in kSe.
const SeParamTable g_seTable = {11, kSe};
// The stage's own world data from the data module: its 61 paths (point form 1, controller PathCtrlInitFeet) and
// its 18 fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 30, .pathCount = 61, .pathForm = 1, .pathControl = PathCtrlInitFeet,
                               .zoneCount = 18, .zoneFlags = 0x3FFFF};
// Motion 86 of the 62-node player, from the data module.
const StageMotionName kMotionNames[2] = {{86, 62, "motion_stg30_player086"}, {-1, 0, nullptr}};
// There is one cache for the one named motion, while the records have a second place for the
// closing row of kMotionNames.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};
LandTable g_land;
// Early sets the land and Background its texture list; Stage30BgDisplay draws with both.
LandTable* UvLand = nullptr;
KZS_TEXTURE_LIST* UvTex = nullptr;
DataExportCache g_skyInner, g_skyOuter, g_turning[2];
KZS_OBJECT* SkyTree(DataExportCache* cache, const char* name) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "stage 30 sky"));
}

// Before the land is made: the bounding spheres of the flagged entries of both land tables are
// worked out again from their models' vertices (the scrolled land's chunk models, the main land's
// mesh models).
void Early() {
    // The pointer is kept for the background display as well as for the bounds worked out here.
    UvLand = static_cast<LandTable*>(GetDataExport("objLandTable0030_uv"));
    LandTableBoundsCalc(UvLand);
    LandTableBoundsCalcMesh(static_cast<LandTable*>(GetDataExport("objLandTable0030")));
}

void Background() {
    static DataExportCache uvTex;
    UvTex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&uvTex, "texlist_landtx30_uv", "stage 30 scrolled land"));
    // The row carries two displays, the full background and the sky alone, with one exec and one
    // destructor. BgTask changes only when a task is really made.
    const TwoPlayerBgRow bg = {BgExec, Stage30BgDisplay, nullptr, Stage30BgSkyOnly, Stage30BgDestroy};
    if (Task* t = TwoPlayerBgExecCreate(bg)) BgTask = t;
}

void Extras() {
    FogTaskManCreateEmpty();
    FogFileLoad("stg30_fogA.bin", &FogA);
    FogFileLoad("stg30_fogB.bin", &FogB);
    // The record is cleared first, so the far distance is the only value in it that is not zero.
    std::memset(&FogNeutral, 0, sizeof FogNeutral);
    FogNeutral.farDist = 100000.0f;
    FogRecordA = &FogA;
    FogRecordB = &FogB;
    FogBlend = 0.0f;
    FogBusy = 0;
}

// Init and Free work on this one record, so it must live as long as the stage. The draw distance
// given here is replaced by Stage30Init on each start.
StageFrame g_frame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128, .landCopy = &g_land, .landDrawDistance = 4000.0f,
    .attrMap = "DREVAN.BMP", .attrColours = kAttrColours, .attrColourCount = 18, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_textures, .textureExportRows = kTextureRows,
    .textures = g_textures, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage30Objects, .setBlock = &Stage30SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg30_light.bin",
    .music = "d_revan.adx",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_fr.mlt", .seTable = &g_seTable, .namedMotions = &g_motions,
    .early = Early, .background = Background, .extras = Extras
};

ModeRecord g_mode = {
    {'S', 'T', 'G', '3', '0', ' ', ' ', ' '}, 0, Stage30Init, Stage30Free, MODE_EXEC_TASK(NullRoutine)};

// The callers treat the result as a fraction of 1, comparing it with chances such as 0.05 or
// multiplying it by a range.
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// The result points into the live view and is not a copy, so a caller who wants to shift the
// position must copy it first, as Tube does. It is null for a screen out of range or without a
// view.
const KZS_VECTOR* ScreenCamera(s32 screen) {
    const CameraView* v = screen >= 0 && screen < 4 ? CameraViewPtr[screen] : nullptr;
    return v ? &v->pos : nullptr;
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Byte 3 of the background task's record: the tube fog counter; its user word: the cool-down.
u8& FogCounter(Task* bg) {
    return bg->data1->byte3;
}

void MeteorRain() {
    const KZS_VECTOR* cam0 = ScreenCamera(0);
    // A meteor is made in about one frame in twenty. The random number is drawn before the time
    // stop is looked at, so the sequence advances during a stop too.
    if (!cam0 || Rand() >= 0.05f || TimeStopMask) return;
    KZS_VECTOR off = {3000.0f + 500.0f * Rand(), 2500.0f, 0.0f};
    const KZS_VECTOR* centre = cam0;
    const KZS_VECTOR* cam1 = ScreenCamera(1);
    // With a second camera each meteor chooses between the two screens at even odds, so the rate
    // for the whole stage does not double.
    if (cam1 && Rand() > 0.5f) centre = cam1;
    // The random angle covers two circles, and 182.04445 turns degrees into units of 65536 to a
    // circle. A draw of 0.75 gives 540 degrees, or about 98304 units, which points the same way as
    // a half circle.
    const KZS_ANGLE turn = (KZS_ANGLE)(s32)(Rand() * 720.0f * 182.04445f);
    const f32 s = kzSin(turn), c = kzCos(turn);
    // The offset is turned about the vertical, so the meteor starts 3000 to 3500 units out in a
    // random direction and 2500 above the camera.
    const KZS_VECTOR p = {centre->x + off.x * c + off.z * s, centre->y + off.y,
                          centre->z - off.x * s + off.z * c};
    Task* t = StageTaskCreate(2, MeteoFallStart, "ObjectMeteoFall_stg30");
    if (!t) return;
    TaskData1* d = t->data1;
    d->pos = p;
    // The scale fields hold the velocity, since the model is not scaled by them: up to 40 a frame
    // sideways either way and a steady 50 down.
    d->scale.z = (2.0f * Rand() - 1.0f) * 40.0f;
    d->scale.x = (2.0f * Rand() - 1.0f) * 40.0f;
    d->scale.y = -50.0f;
    // The third angle carries the lifetime that MeteoFallStep compares with the age; the drawing
    // turns the model by the other two only.
    d->ang[2] = METEOR_LIFETIME;
}

// The burst is only placed here. The caller still has to set its values, run BurstSetup and mark
// it active.
Task* BurstNew(const KZS_VECTOR& pos) {
    Task* t = StageTaskCreate(2, ObjectBurst, "ObjectBurst");
    if (!t) return nullptr;
    t->data1->pos = pos;
    return t;
}

// Only the first player is followed, and BgExec has checked that his record exists. The steps run
// from the entry burst through the cool-down to the fog, sounds and bursts inside the tube, and
// each early return skips all that follows it.
void Tube(Task* bg) {
    const TaskData1* p1 = PlayerData1Tbl[0];
    const KZS_VECTOR& pp = p1->pos;
    // Entry burst, one per visit of the tube mouth.
    if (Dist(pp, TubeA) < 400.0f && pp.y < TubeA.y) {
        // The cool-down is renewed on every frame the player is at the mouth, whether or not a
        // burst was made, so it runs out only after he has been away for a while. That is what
        // makes it one burst per visit.
        if (bg->userWord == 0) {
            Task* t = BurstNew({TubeA.x, TubeA.y + 50.0f, TubeA.z});
            if (t) {
                SeStart(9, t, 0, 0);
                t->data1->scale = {0.0f, 0.0f, 80.0f};
                // The burst's work is touched only after the set-up has succeeded, and the action
                // is set last, when the velocity is in place.
                if (BurstSetup(t)) {
                    BurstWorkOf(t)->velocity = {0.0f, 0.0f, -1.0f};
                    t->data1->action = BURST_ACTIVE;
                }
            }
        }
        bg->userWord = TUBE_COOLDOWN;
    }
    if (bg->userWord > 0) bg->userWord--;
    // Above the mouth or beyond it in z the fog goes at once. This also covers a player put back
    // at an earlier place, who would otherwise keep the tube's fog.
    if (pp.y >= -21022.0f || pp.z >= 11350.0f) {
        FogCounter(bg) = 0;
        return;
    }
    KZS_LINE axis;
    // The line is given by the middle of the two ends and the direction between them. It has no
    // ends of its own, so the test on foot below supplies them.
    axis.point = {(TubeA.x + TubeB.x) * 0.5f, (TubeA.y + TubeB.y) * 0.5f, (TubeA.z + TubeB.z) * 0.5f};
    axis.direction = {TubeA.x - TubeB.x, TubeA.y - TubeB.y, TubeA.z - TubeB.z};
    KZS_VECTOR foot{};
    // More than 500 from the axis the counter is left as it is: the fog neither grows nor fades.
    if (kzLineDistance(&axis, &foot, &pp) >= 500.0f) return;
    const f32 ab = Dist(TubeA, TubeB);
    // A point on the line lies between the ends only if it is nearer to each than they are to one
    // another. A foot 100 past TubeB is ab + 100 from TubeA and fails, and the fog then fades by
    // one step a frame.
    if (!(Dist(foot, TubeA) < ab && Dist(foot, TubeB) < ab)) {
        if (FogCounter(bg) > 0) FogCounter(bg)--;
        return;
    }
    if (Rand() < 0.03f) {
        static const s8 kVolume[3] = {25, 15, -15};
        // The remainder picks one of three neighbouring sounds, 4 to 6, each with its own volume
        // from the table. A draw of 0.50 gives 50 % 3 = 2, so sound 6 at -15.
        const s32 k = (s32)(100.0f * Rand()) % 3;
        if (const KZS_VECTOR* cam = ScreenCamera(0)) {
            // The camera's position is copied before it is scattered by up to 100 on each axis;
            // changing it through the pointer would move the view itself.
            KZS_VECTOR at = *cam;
            at.x += (Rand() - 0.5f) * 200.0f;
            at.y += (Rand() - 0.5f) * 200.0f;
            at.z += (Rand() - 0.5f) * 200.0f;
            SeStartAt(4 + k, &at, nullptr, 0, kVolume[k]);
        }
    }
    if (GameFrameCount % 13 == 0) VibStart(0, 20 + (s32)(GameRandom() % 5), 1, 1);
    // The counter is a byte, so TUBE_FOG_MAX must not pass 255. One step a frame makes the fog
    // come in gradually.
    if (FogCounter(bg) < TUBE_FOG_MAX) FogCounter(bg)++;
    // The cap comes after the fog and the sounds, so those go on when enough bursts are alive.
    if (BurstCount >= TUBE_BURST_MAX) return;
    KZS_VECTOR ahead = pp;
    ahead.z += 250.0f + 500.0f * Rand();
    KZS_VECTOR at{};
    // Only the foot on the axis is wanted here; the distance returned is dropped. The burst is
    // then raised by 20 to 50 and scattered by up to 75 in x and z.
    kzLineDistance(&axis, &at, &ahead);
    at.y += 20.0f;
    at.x += (Rand() - 0.5f) * 150.0f;
    at.y += 30.0f * Rand();
    at.z += (Rand() - 0.5f) * 150.0f;
    Task* t = BurstNew(at);
    if (!t) return;
    // The whole-number remainder makes this exactly 1, 2 or 3, and the timer below falls between
    // 300 and 449.
    t->data1->scale.x = (f32)(1 + (s32)(100.0f * Rand()) % 3);
    t->data1->timer = (s16)(300 + GameRandom() % 150);
    if (!BurstSetup(t)) return;
    // The bursts drift with three tenths of the player's velocity, plus up to 1.5 at random on
    // each axis. Without a player work record his share is zero.
    const KZS_VECTOR v = PlayerWork64Tbl[0] ? PlayerMove(PlayerWork64Tbl[0])->velocity : KZS_VECTOR{};
    BurstWorkOf(t)->velocity = {3.0f * (Rand() - 0.5f) + 0.3f * v.x, 3.0f * (Rand() - 0.5f) + 0.3f * v.y,
                                3.0f * (Rand() - 0.5f) + 0.3f * v.z};
    t->data1->action = BURST_ACTIVE;
}
} // namespace

SetObjList Stage30Objects = {OBJECT_COUNT, g_objects.rows};

void Stage30Prolog() {
    CurrentMode = &g_mode;
}

void Stage30Init() {
    // This has to precede StageFrameInit, which is handed the record. Two players get the shorter
    // distance.
    g_frame.landDrawDistance = TwoPlayerMode ? 3000.0f : 4000.0f;
    StageFrameInit(g_frame);
    CrashPieceParams = {0.99f, 0.038f, 90, 30.0f}; // low gravity for space; kept after the stage
}

void Stage30Free() {
    StageFrameFree(g_frame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage30Frame = &g_frame;

namespace stg30 {
void BgExec(Task* task) {
    if (!task || !task->data1) return;
    // The task outlives a restart: while play fades in (at the start and after every restart)
    // the tube fog and the entry cool-down start afresh.
    if (StageLoopState == 7) {
        FogCounter(task) = 0;
        task->userWord = 0;
    }
    UvcTableAnimate("uvcinfo_stg30", "uvcCount_stg30");
    // The work from here on is ordered: Tube must change the counter before the blend is worked
    // out from it, or the fog would lag by a frame.
    Stage40BurningPlayers(); // the same sparks behind players the fall-out is taking
    MeteorRain();
    if (PlayerData1Tbl[0] && !TimeStopMask) Tube(task);
    // Either override flag is enough to switch to the neutral fog. The tube's counter keeps
    // running meanwhile, so the fog returns at its current strength.
    if (!FogOverrideFlagA && !FogOverrideFlagB) {
        FogRecordA = &FogA;
        FogRecordB = &FogB;
        // The counter is turned into a fraction: 0 outside the tube, 1 once it has reached
        // TUBE_FOG_MAX.
        FogBlend = (f32)FogCounter(task) / (f32)TUBE_FOG_MAX;
    } else {
        // Both records are the same one, so the blend makes no difference to the result.
        FogRecordA = &FogNeutral;
        FogRecordB = &FogNeutral;
        FogBlend = 1.0f;
    }
    FogBusy = 0;
}

// The sky: the inner dome with the fog as it is, then fog off for the outer dome (scaled 2, 1, 2)
// and the two turning models, each turned about its own node's place below the camera; nothing
// without the background archive's textures.
void Stage30SkyDraw() {
    // An invalid current screen falls back to the first, so the camera table is never read out of
    // range.
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const CameraView* v = CameraViewPtr[screen];
    if (!v || !TexListSetIfLoaded(&g_texBg.lists[0])) return;
    KZS_OBJECT* inner = SkyTree(&g_skyInner, "meshobject_stg30_sky_inner");
    if (inner && kzPushMatrix()) {
        // The dome is moved to the camera on every draw, so the player can never get nearer to it.
        kzTranslate(kzMatrixStack.current, v->pos.x, v->pos.y, v->pos.z);
        kzDrawMeshObject(inner);
        kzPopMatrix();
    }
    // Nothing between here and the closing StageDrawFog(1) may return early, or the fog would stay
    // off for what is drawn next.
    StageDrawFog(0);
    KZS_OBJECT* outer = SkyTree(&g_skyOuter, "meshobject_stg30_sky_outer");
    if (outer && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, v->pos.x, v->pos.y, v->pos.z);
        // The scale follows the move, so it widens the dome about the camera without shifting its
        // place.
        kzScale(2.0f, 1.0f, 2.0f);
        kzDrawMeshObject(outer);
        kzPopMatrix();
    }
    KZS_OBJECT* turning[2] = {SkyTree(&g_turning[0], "meshobject_stg30_sky_turn0"),
                              SkyTree(&g_turning[1], "meshobject_stg30_sky_turn1")};
    for (s32 i = 0; i < 2; i++) {
        const KZS_OBJECT* node = turning[i];
        // A missing model skips only its own turn of the loop; the other is still drawn.
        if (!node || !node->model || !kzPushMatrix()) continue;
        // The node's own position is used, lowered by 2509.28; the camera's position is not added
        // as it is for the domes.
        kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1] - 2509.28f, node->pos[2]);
        // The second model turns twice as fast as the first, and each turns twice as fast about y
        // as about x. The constant 0x3000 is a fixed lean of 67.5 degrees.
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(u16)(FrameTurn(i + 1) + 0x3000));
        kzRotateY(kzMatrixStack.current, FrameTurn(2 * (i + 1)));
        DrawMeshModelUniform(static_cast<KZS_MESH_MODEL*>(node->model), 2.0f);
        kzPopMatrix();
    }
    StageDrawFog(1);
}

// The sky, then the scrolled land without fog (nearer than 4500, any screen it is meant for).
void Stage30BgDisplay(Task*) {
    if (TaskLevelsHiddenHere()) return;
    DrawPassWord = 1;
    Stage30SkyDraw();
    DrawPassWord = 3;
    // Stage30SkyDraw can return with the fog switched on again, so it has to be switched off here
    // for the scrolled land.
    StageDrawFog(0);
    ModelListDrawWith(UvLand, UvTex, 4500.0f, 0); // nearer than 4500 without exception
}

void Stage30BgSkyOnly(Task*) {
    if (TaskLevelsHiddenHere()) return;
    Stage30SkyDraw();
}

void Stage30BgDestroy(Task* task) {
    // The comparison keeps a task that ends late from wiping the pointer to a newer one.
    if (BgTask == task) BgTask = nullptr;
}

// Only the routines are set here, so the position, velocity and lifetime that MeteorRain writes
// are not disturbed.
void MeteoFallStart(Task* task) {
    if (!task) return;
    task->exec = MeteoFallExec;
    task->disp = MeteoFallDisplay;
    task->dest = NullRoutine;
}

void MeteoFallExec(Task* task) {
    // A time stop holds the meteor's movement, its trail and its ageing together, so it has its
    // full life left afterwards.
    if (TimeStopMask) return;
    MeteoFallStep(task, {20.0f, 30.0f, 0xFF0070FF, 0xFF3020FF});
}

void MeteoFallStep(Task* task, const MeteoFallTrail& trail) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    d->pos.x += d->scale.x;
    d->pos.y += d->scale.y;
    d->pos.z += d->scale.z;
    if (Rand() < 0.8f) {
        // The spark starts half a step beyond the new position, along the velocity.
        const KZS_VECTOR at = {d->pos.x + 0.5f * d->scale.x, d->pos.y + 0.5f * d->scale.y,
                               d->pos.z + 0.5f * d->scale.z};
        if (Particle* p = SparkSpawnC(&at, &d->scale, trail.sparkBase + trail.sparkSpread * Rand(), 0.0f)) {
            // The trail keeps its young colour for the first half of the life and then changes
            // over the second: at 0.5 the blend is 0, at 0.75 it is 0.5 and at 1 it is 1.
            const f32 f = (f32)(u16)d->timer / (f32)METEOR_LIFETIME;
            p->colour = ArgbLerp(trail.colourYoung, trail.colourOld, f > 0.5f ? 2.0f * (f - 0.5f) : 0.0f);
        }
    }
    d->ang[0] = (KZS_ANGLE)(d->ang[0] + 65);
    d->ang[1] = (KZS_ANGLE)(d->ang[1] + 81);
    const s32 age = (u16)d->timer;
    d->timer = (s16)(age + 1);
    // The task is not ended inside this step; its exec is swapped, so the release comes with the
    // next call. With a lifetime of 2, ages 0, 1 and 2 pass and age 3 makes the swap.
    if (age > (s32)d->ang[2]) task->exec = TaskRelease;
}

// Without its texture list (the look-up named it once) or its textures the meteor is not drawn.
void MeteoFallModelDraw(const TaskData1* d, KZS_OBJECT* model, KZS_TEXTURE_LIST* list) {
    // The push is the last test, so no return leaves a matrix behind.
    if (!d || !model || !DataTextureListSetIfLoaded(list, "meteor rain") || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
    kzDrawObject(model);
    kzPopMatrix();
}

void MeteoFallDisplay(Task* task) {
    static DataExportCache model, list;
    // A null task, model or list is passed on as it is, since MeteoFallModelDraw makes the tests
    // in one place.
    MeteoFallModelDraw(task ? task->data1 : nullptr,
                       static_cast<KZS_OBJECT*>(DataExportOnce(&model, "object_stg30_meteofall", "stage 30 meteor rain")),
                       static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&list, "texlist_stg30_meteo", "stage 30 meteor rain")));
}
} // namespace stg30
