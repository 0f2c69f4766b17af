// Stage 13, the city run (see stg13.h).
#include "src/stg13_brisvale/stg13.h"

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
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
#include "src/land.h"
#include "src/menu/frontend.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg13_brisvale/o_carman.h"
#include "src/stg13_brisvale/o_roadobj.h"
#include "src/stg13_brisvale/o_adxchg.h"
#include "src/stg13_brisvale/o_board13.h"
#include "src/stg13_brisvale/o_boardcol.h"
#include "src/stg13_brisvale/o_hammer.h"
#include "src/stg13_brisvale/o_pic.h"
#include "src/stg13_brisvale/o_poster.h"
#include "src/stg13_brisvale/o_ramp.h"
#include "src/stg13_brisvale/o_tree.h"
#include "src/stg13_brisvale/o_scenery.h"
#include "src/stg13_brisvale/o_se.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/stg13_brisvale/o_noinput.h"
#include "src/stg13_brisvale/o_car.h"
#include "src/stg13_brisvale/o_truck.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Sets up the city stage as one constant record, kFrame, which Stage13Init and Stage13Free both
// hand to the shared stage frame. Stage13Prolog makes the stage's mode record current, and through
// it init, free and the per-frame Stage13Exec are reached. The record's hooks set the land's draw
// distance, make the background task, register the motions and load the roads; FreeTail undoes the
// last two and clears the task pointer. The background task's two display routines share SkyPass
// and PropsDraw, while BgmStart runs its own frame count to hold the music back.
void* Stage13SetBlock = nullptr;
s32 Stage13BgmCount = 0;
Task* Stage13BgTask = nullptr;

namespace {
using namespace objrow;
constexpr u8 D1W64B = TASK_DATA1 | TASK_WORK64; // sub-records 3

// A row's place in the list is its index: the shared head takes 0-55, so "E KUMI" is 56 and "PIC"
// is 101. A row put in between shifts the index of those after it. Several rows share a create
// function and differ in their clip distance, such as CARMAN at 3800 and CARMAN_NEAR at 300, so a
// change to CarManagerCreate reaches both. MUKKA gives its distance already squared, 1000000 for
// 1000.
constinit ObjListRows<102> g_objects = {
    ObjRows(objhead::kRoadHead.rows), // 0-55
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    {D1, 2, 0, 0.0f, ObjectDeleteOutOfRange, "LIGHT SW"},
    {D1, 2, 0, 0.0f, BoardSwitchCreate, "BOARDCOL"},
    {D1, 2, C, Sq(3800.0f), CarManagerCreate, "CARMAN"},
    {D1, 2, C, Sq(700.0f), ParkedCarCreate, "CARKAZ"},
    {D1W56, 2, C, Sq(1000.0f), RampCreate, "TJUMPDAI"},
    {D1W56, 2, C, Sq(800.0f), HammerCreate, "HAMMER"},
    {D1, 2, C, Sq(4000.0f), TruckCreate, "TRUCK"},
    {D1, 2, 0, 0.0f, SwingBarCreate, "IRONBAR"},
    {D1, 2, C, Sq(1200.0f), TreeCreate, "TREEST"},
    {D1, 2, 0, 0.0f, SwRingLineCreate, "SWDRNGL"},
    {D1, 2, 0, 0.0f, SwRingCircleCreate, "SWDRNGC"},
    {D1, 2, 0, 0.0f, ObjectDeleteOutOfRange, "TREESHADOWS"},
    {D1, 2, C, Sq(1000.0f), LampCreate, "LAMP"},
    {D1, 2, C, Sq(3800.0f), CarManagerEvenCreate, "CARMANC"},
    {D1, 2, 0, 0.0f, RoadSignCreate, "SIGNS"},
    {D1, 2, C, Sq(1000.0f), RoadSignCreate, "SIGNS_F"},
    {D1, 2, C, Sq(2000.0f), PropCreate, "SBLG"},
    {D1, 2, C, Sq(1000.0f), RoadObjectCreate, "ROADOBJ"},
    {D1, 2, C, Sq(800.0f), PropCreate, "PALM"},
    {D1W64B, 2, C, Sq(800.0f), BoardCreate, "BOARD"},
    {D1, 2, C, Sq(700.0f), ParkedCarCreate, "CARKAZ_S"},
    {D1, 2, 0, 0.0f, PropCreate, "SLIDER"},
    {D1W56, 2, 0, 0.0f, GreenBCreate, "GREEN_B"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, MusicSwitchCreate, "ADXCHG"},
    {D1, 2, C, Sq(800.0f), PropCreate, "BAR"},
    {D1, 2, C, Sq(1000.0f), PropCreate, "FENCES"},
    {D1, 2, C, Sq(1000.0f), PropCreate, "FENCEL"},
    {D1, 2, SET_CLIP_DISTANCE | SET_CLIP_FIRST, 1000000.0f, MukkaExec, "MUKKA"},
    {D1, 2, C, Sq(1000.0f), SignboardCreate, "SIGNBOARD"},
    {D1, 2, C, Sq(1000.0f), PosterCreate, "POSTER"},
    {D1, 2, C, Sq(1000.0f), TreeNoColliCreate, "TREESTNB"},
    {D1, 2, C, Sq(1000.0f), PosterFreeCreate, "POSTER3"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, C | SET_CLIP_FIRST, Sq(1000), EPathExec, "E PATH"},
    {D1, 2, 0, 0.0f, GuidanceCreate, "GUIDANCE"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, C, Sq(1000.0f), ArrowSignCreate, "SARROW"},
    {D1, 2, C, Sq(2000.0f), BackPanelCreate, "TRBACK"},
    {D1, 2, C, Sq(300.0f), CarManagerCreate, "CARMAN_NEAR"},
    {D1, 2, 0, 0.0f, SePatcarCreate, "SE_PATCAR"},
    {D1, 2, C, Sq(2000.0f), SeKazeCreate, "SE_KAZE"},
    {D1, 2, C, Sq(1000.0f), PosterTintCreate, "POSTERM"},
    {D1, 2, C, Sq(1000.0f), NoInputZoneCreate, "NOINPCOL"},
    {D1W64B, 2, 0, 0.0f, PictureCreate, "PIC"},
};
// 56 head rows and 46 of the stage's own make 102; a new row needs the template argument and this
// check raised together.
static_assert(g_objects.kCount == 102);

// ---- Land attribute map -----------------------------------------------------------------------
const u32 kAttrColours[] = {
    0xFF000000, 0xFFFFFFFF, 0xFFFFFF00, 0x020C0C06, 0xFFFF0000, 0x06080104, 0xFFFF00FF, 0x0081030C,
    0xFF00FFFF, 0x00408008, 0xFFFF7D00, 0x0060C018, 0xFF0000FF, 0x30204010, 0xFF007D00, 0x10006030,
    0xFF7D007D, 0x18002020, 0xFF7D0000, 0x08003060, 0xFF007D7D, 0x043018C0, 0xFF00FF00, 0x00C188C0,
    0xFF00007D, 0x0C100080, 0xFF7D7D00, 0x01830200, 0xFFFFFFFF, 0x01020600, 0xFFFF007D, 0x03060400,
    0xFF7D7D7D, 0x00181180};
// The words are read in pairs, so kFrame halves the count: 34 words give 17 entries. Add or remove
// them two at a time.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 34);
const KZS_VECTOR kAttrOrigin = {-2625.0f, 0.0f, 17298.434f};
const KZS_VECTOR kAttrCell = {34.328358f, 0.0f, 34.412956f};

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx13" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg13", "efftex_common", "objtex_common"}};
// The background archive has a table apart from g_tex; kFrame gives both tables the same model
// list groups.
constinit StageTextures<1, 0> g_texBg{{"bgtex13"}};
const char* const kTextureExports[] = {"texlist_landtx13", nullptr};

// ---- Lights, fog, sound -----------------------------------------------------------------------
FogRecord g_fog;
// The stage's own sounds 0-16, each cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<17>();
// The 17 repeats the argument of SeStageCues and has to change with it.
const SeParamTable g_seTable = {17, kSe.entries};
// The stage's own world data from the data module: its 13 paths (point form 1, no controller) and its three fall-
// out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 13, .pathCount = 13, .pathForm = 1, .zoneCount = 3, .zoneFlags = 0x3FFFF};

// ---- Background -------------------------------------------------------------------------------
KZS_TEXTURE_NAME g_skyNames[3] = {{"scitynbg", 0, nullptr}, {"scitynbg2", 0, nullptr}, {"scitynbg3", 0, nullptr}};
KZS_TEXTURE_LIST g_skyTex = {g_skyNames, 3};
KZS_TEXTURE_NAME g_propNames[3] = {{"zud256_ce001", 0, nullptr}, {"zud32_ce003", 0, nullptr}, {"zud64_ce001", 0, nullptr}};
KZS_TEXTURE_LIST g_propTex = {g_propNames, 3};
// The stage's own model lists, bound by texture name to the archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_skyTex, &g_propTex, nullptr};
// Both levels, the groups and the lists within a group, end with a null pointer, so a new list
// goes in before the null of g_modelLists.
KZS_TEXTURE_LIST** g_modelGroups[] = {g_modelLists, nullptr};
// The sky object and the props' base object, whose child is the top object (stage data).
enum : s32 { N_SKY, N_PROP, N_COUNT };
// The order follows the enum above, since g_bg.Object is asked with N_SKY and N_PROP.
const char* const kBgNames[N_COUNT] = {"meshobject_stg13_sky", "meshobject_stg13_bgprop"};
DataExportTable<N_COUNT> g_bg = {kBgNames, "stage 13 background"};
// The five props' places, all with the props' texture list.
const KZS_VECTOR kBgProps[5] = {{6745.0f, -11102.9f, 4725.0f},
                                {6905.0f, -11216.9f, 4865.0f},
                                {7325.0f, -11420.9f, 5079.0f},
                                {7384.0f, -11389.9f, 4668.0f},
                                {6825.0f, -11184.9f, 5115.0f}};

// Kept from registration to release because the release has to name the same record that was
// added.
const StageMotionRecord* g_motions = nullptr; // "header_stg13" while registered

// The land's draw distance, read by its display every frame: 3000 before the manager is made.
void EarlyTasks() {
    // Sets an absolute value, which Background later scales in place. If the land table isn't
    // found the step is skipped.
    if (auto* land = static_cast<LandTable*>(StageExport("objLandTable%04d", 13))) land->drawDistance = 3000.0f;
}

// Needs EarlyTasks to have run first, because the distance is multiplied where it stands: 3000
// stays 3000 for one player and becomes 2250 for two. A second run without the reset to 3000 would
// shrink it again, to 1687.5.
void Background() {
    if (auto* land = static_cast<LandTable*>(StageExport("objLandTable%04d", 13)))
        land->drawDistance *= TwoPlayerMode ? 0.75f : 1.0f;
    // Of the five routine slots only the second and fourth are filled: the second draws sky and
    // props, the fourth leaves out the sky object.
    Stage13BgTask = TwoPlayerBgExecCreate({nullptr, Stage13BgDisplay, nullptr, Stage13BgDisplay3, nullptr});
}

// The counterpart of the setup and extras hooks: whatever is added to Stage13MotionsRegister or
// Stage13RoadsLoad needs its release here. The task pointer is only cleared, so that nobody reads
// it after the stage; this function doesn't end the task itself.
void FreeTail() {
    Stage13MotionsRelease();
    Stage13BgTask = nullptr;
    Stage13RoadsFree();
}

// Start and end work from this same record, so it has to stay constant and alive for the whole
// program. The music named here is also written out in BgmStart, and the two must be changed
// together if the restart is to play the same tune.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .attrMap = "BRISVALE.BMP", .attrColours = kAttrColours,
    .attrColourCount = sizeof(kAttrColours) / sizeof(kAttrColours[0]) / 2, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_modelGroups,
    .textures2 = g_texBg.rows, .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage13Objects, .setBlock = &Stage13SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg13_light.bin",
    .music = "c_escap1.adx", .demoMusic = "t9_tarvo.adx", .bgmStart = BgmStart, .bgmStartNoDemo = 1,
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg13_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_ce.mlt", .seTable = &g_seTable,
    .early = EarlyTasks, .background = Background, .setup = Stage13MotionsRegister, .extras = Stage13RoadsLoad,
    .freeTail = FreeTail
};

// The name is filled up with spaces to eight characters.
ModeRecord g_mode = {{'S', 'T', 'G', '1', '3', ' ', ' ', ' '}, 0, Stage13Init, Stage13Free, MODE_EXEC_TASK(Stage13Exec)};

// The camera-centred sky pass (draw: also the sky object).
void SkyPass(bool drawSky) {
    // The camera is tested before the matrix is pushed, so both early ways out leave the matrix
    // stack as it was.
    const CameraView* v = TwoPlayerScreenCamera();
    if (!v || !kzPushMatrix()) return;
    // Moving the origin to the camera keeps the sky at the same distance however far the player
    // runs.
    kzTranslate(kzMatrixStack.current, v->pos.x, v->pos.y, v->pos.z);
    // The sky draws with its archive's list, and not without it.
    if (drawSky && TexListSetIfLoaded(&g_skyTex))
        if (KZS_OBJECT* sky = g_bg.Object(N_SKY)) kzDrawMeshObject(sky);
    // Runs in both passes and inside the camera-centred matrix, whether or not the sky object was
    // drawn.
    StageDrawFog(1);
    kzPopMatrix();
}

void PropsDraw() {
    // May be null: the props are still drawn then, and only the turn towards the camera falls
    // away.
    const CameraView* v = TwoPlayerScreenCamera();
    const KZS_OBJECT* base = g_bg.Object(N_PROP);
    // The upper part is the base's first child; a base without a child is drawn alone.
    const KZS_OBJECT* top = base ? base->child : nullptr;
    for (const KZS_VECTOR& at : kBgProps) {
        // Tested before the push, so leaving here needs no pop. Without the base object the first
        // round already ends the function.
        if (!base || !kzPushMatrix()) return;
        KZS_MATRIX* m = kzMatrixStack.current;
        KZS_VECTOR view;
        // Has to come before the translations below, which change this same matrix in place: the
        // point must be taken through the plain view matrix.
        kzCalcPoint(m, &view, &at, 0);
        // The view looks along negative z, so the sign is turned to make the distance ahead
        // positive. A view z of -500 gives depth 500 and is drawn; a view z of 100 gives -100,
        // which is below -80, and the prop is skipped. The margin of 80 keeps a prop whose origin
        // has just passed behind the camera.
        const f32 depth = -view.z;
        // A prop draws with its archive's list, and not without it.
        if (depth > -80.0f && depth < 1500.0f && TexListSetIfLoaded(&g_propTex)) {
            kzTranslate(m, at.x, at.y, at.z);
            kzTranslate(m, 0.0f, 1.0f, 0.0f);
            // A quarter turn back, in angle units of 65536 to the circle. The top's offset below
            // is applied after it and so turns with the base.
            kzRotateY(m, -16384);
            if (base->model) kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(base->model));
            if (top) {
                kzTranslate(m, top->pos[0], top->pos[1], top->pos[2]);
                // Adding 16384 cancels the base's quarter turn, so the top ends with the camera's
                // own heading: for a heading of 8192 the turn is 24576, and -16384 + 24576 = 8192.
                // Without a camera the top ends at heading 0.
                const s32 turn = (v ? v->ang[1] : 0) + 16384;
                if (turn != 0) kzRotateY(m, turn);
                if (top->model) kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(top->model));
            }
        }
        // Reached for skipped props too, so each round starts again from the view matrix that the
        // depth test needs.
        kzPopMatrix();
    }
}
} // namespace

SetObjList Stage13Objects = {g_objects.kCount, g_objects.rows};

// Only selects the mode record; no loading happens until the record's init routine runs.
void Stage13Prolog() {
    CurrentMode = &g_mode;
}

namespace {
u32 g_voiceClock = ~0u; // the clock the starting voice last looked at
} // namespace

void Stage13Init() {
    // Forgets the clock reading of an earlier run before the frame starts the stage.
    g_voiceClock = ~0u;
    StageFrameInit(kFrame);
}

void Stage13Free() {
    StageFrameFree(kFrame);
}

void Stage13Exec(Task*) {
    // ClockMoved stands first in the chain so that it sees the clock on every call, whatever the
    // other tests say. It also keeps the voice to a single start: while the clock stands still at
    // frame 10, the remaining tests would stay true call after call. The voice belongs to
    // one-player play with mission 0 and no demo.
    if (ClockMoved(&g_voiceClock) && !TwoPlayerMode && Mission == 0 && DemoKind == 0 && TimeMinutes == 0 &&
        TimeSeconds == 0 && TimeFrames == 10)
        VoiceStart(0, 1806);
    // Outside the voice test, so the fall limit holds in every mode and on each frame.
    StagePlayersBelowMiss(-22195.0f);
}

void BgmStart(Task*) {
    // Stops the music and sets the count to 0, so the wait before the music starts over from the
    // beginning.
    if (StageLoopState == 7) {
        MusicStop();
        Stage13BgmCount = 0;
        return;
    }
    // Other states leave both the count and the music alone; the count goes on from where it stood
    // when state 16 returns.
    if (StageLoopState != 16) return;
    const TaskData1* a = PlayerData1Tbl[0];
    const TaskData1* b = PlayerData1Tbl[1];
    // Both players must exist and both be in action 54; one alone doesn't stop the music.
    if (a && b && a->action == 54 && b->action == 54) {
        MusicStop();
        Stage13BgmCount = 0;
        return;
    }
    // Holds the music back for nine counted calls. Calls 1 to 8 leave the count at 1 to 8 and stop
    // the music, call 9 does neither, and call 10 finds 9 in before and starts it. Later calls
    // find 10 or more, so the music starts once until the count is set to 0 again.
    const s32 before = Stage13BgmCount++;
    if (before == 9) {
        StageMusicStart("c_escap1.adx");
    }
    if (Stage13BgmCount < 9) MusicStop();
}

void Stage13BgDisplay(Task*) {
    if (TaskLevelsHiddenHere()) return;
    SkyPass(true);
    // The mask is 1 for the props only. Afterwards it is set to 3 outright, not to the value
    // found, so code drawn later sees 3.
    MeshSetMask = 1;
    PropsDraw();
    MeshSetMask = 3;
}

// Leaves out the sky object but still runs SkyPass for its fog step, and draws the props under
// whatever mesh mask is current.
void Stage13BgDisplay3(Task*) {
    if (TaskLevelsHiddenHere()) return;
    SkyPass(false);
    PropsDraw();
}

void Stage13MotionsRegister() {
    g_motions = static_cast<const StageMotionRecord*>(StageExportNamed("header_stg13"));
    StageMotionTableAdd(g_motions);
}

void Stage13MotionsRelease() {
    // The removal needs the pointer, so it comes before the clearing.
    StageMotionTableRemove(g_motions);
    g_motions = nullptr;
}

// Cars and truck keep their roads apart, so each load here has its partner in Stage13RoadsFree.
void Stage13RoadsLoad() {
    CarRoadsLoad();
    TruckRoadLoad();
}

void Stage13RoadsFree() {
    CarRoadsFree();
    TruckRoadFree();
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage13Frame = &kFrame;
