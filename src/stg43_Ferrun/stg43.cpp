// Stage 43, the space structures (see stg43.h): its mode record, object list and stage data, the
// init and free on the stage frame, the stage's exec with the object-set manager that keeps the
// two path carts, and the background task with the texture scroll, the pulse and the sky.
#include "src/stg43_Ferrun/stg43.h"

#include <algorithm>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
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
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stg43_Ferrun/stg43_rows.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/stage_draw.h"
#include "src/stg43_Ferrun/o_cw_lazer.h"
#include "src/stg43_Ferrun/o_cw_meteo.h"
#include "src/stg43_Ferrun/o_cw_pathcart.h"
#include "src/stg43_Ferrun/o_cw_stage.h"
#include "src/stg43_Ferrun/o_cw_valucan.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Hands the stage to the program through one mode record whose init and free pass g_frame to the
// shared stage frame. The frame record gathers the tables below and carries the hooks that start
// the background task, take the rails and load the fog. Each exec then makes sure the manager task
// exists, and the manager in turn makes the carts when it has no child. The scroll, the pulse and
// the sky's turning are worked out from GameFrameCount, so none of them keeps a counter. Lookups
// in the data module go through caches, and a missing scroll table or sky part is skipped while
// the rest runs on.
void* Stage43SetBlock = nullptr;
// Null is the signal for Stage43Exec to create the manager. Stage43ObjSetManFree must put it back
// to null when the manager dies, or no new one would be made.
Task* Stage43ObjSetManTask = nullptr;

namespace stg43 {
// Set when the background task was created, and cleared by Stage43BgFree when that same task ends.
Task* BgTask = nullptr;
}
using namespace stg43;

namespace {
using namespace objrow;

constinit ObjListRows<77> g_objects = {ObjRows(stg43rows::kRows.rows)};
// Stage43Objects publishes OBJECT_COUNT beside these rows, so a list of another length must not
// compile.
static_assert(g_objects.kCount == OBJECT_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The background archive, then "texlist_landtx43" from the data module.
constinit StageTextures<1> g_texBg{{"bgtex43"}};
// The object archives, then "texlist_landtx43_uv" (under "landtx43_uv") and "texlist_landtx43"
// from the data module.
constinit StageTextures<3, 2> g_tex{{"objtex_stg43", "efftex_common", "objtex_common"}, {"landtx43_uv"}};
// Pairs by position with kTextureRows: name 0 fills row 3 of g_tex and name 1 fills row 4, behind
// the three archives in rows 0 to 2. The null ends the list.
const char* const kTextureExports[] = {"texlist_landtx43_uv", "texlist_landtx43", nullptr};
const s32 kTextureRows[] = {3, 4};

// ---- Attribute map ----------------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFF00, 0x182,  0xFFFF0000, 0x106,  0xFFFF00FF, 0x304,
                            0xFF00FFFF, 0x20C,      0xFFFF7D00, 0x608,  0xFF0000FF, 0x418,  0xFF007D00, 0xC10,
                            0xFF7D007D, 0x1060,     0xFF7D0000, 0x3040, 0xFF007D7D, 0x80,   0xFF00FF00, 0x1820,
                            0xFF00007D, 0x830,      0xFFFFFFFF, 0xC0};
// The words go in pairs, colour first and its attribute value second, so 28 words make the 14 that
// g_frame gives as attrColourCount. A new colour needs both words and a change to both counts.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 28);
const KZS_VECTOR kAttrOrigin = {-550.0f, 0.0f, 31549.4f};
const KZS_VECTOR kAttrCell = {65.89147f, 0.0f, 66.60040f};

// ---- Lights, sound, paths, zones, motions -----------------------------------------------------
// The stage bank's 19 effects, played by number; their parameters (class, flags, distance) are
// the data module's "separam_stg43" (19 entries) when it holds them, else each plays its cue.
constexpr auto kSeCues = SeStageCues<19>();
// Filled by Stage43Init; g_seTable only points here, so the entries are empty until that has run.
SeParam g_se[19];
const SeParamTable g_seTable = {19, g_se};
// The stage's own world data from the data module: its 17 fall-out zones (3 with the flags 0x3FFFF, 14 with the
// flags 0x403FFFF).
const u32 kZoneFlags[17] = {0x3FFFF, 0x3FFFF, 0x3FFFF, 0x403FFFF, 0x403FFFF, 0x403FFFF, 0x403FFFF, 0x403FFFF,
                            0x403FFFF, 0x403FFFF, 0x403FFFF, 0x403FFFF, 0x403FFFF, 0x403FFFF, 0x403FFFF, 0x403FFFF,
                            0x403FFFF};
// zoneCount has to match the length of kZoneFlags, as the flags are handed over as a bare pointer.
const StageWorldData kWorld = {.stage = 43, .zoneCount = 17, .zoneFlagList = kZoneFlags};
// The cart rider's posture (slot 86, 33 nodes), from the data module.
const StageMotionName kMotionNames[2] = {{MOTION_SLOT, MOTION_NODES, "motion_stg43_player086"}, {-1, 0, nullptr}};
// One cache for the one real name; the -1 row that ends kMotionNames has nothing to look up.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};
FogRecord g_fog;

// The rails: the data module's "pathlist_stg43_rail" (form 1) taken at init. The program knows
// their point counts and lengths (94 points, 11063.69 long; 99 points, 26859.88 long); without
// the data they hold no points and the carts wait.
PathData g_rails[2] = {{1, 94, 11063.69f, nullptr, nullptr}, {1, 99, 26859.88f, nullptr, nullptr}};

// None of the eight names is null, so here each shell, the planet and the backdrop needs its own
// texture list as well as its model. The empty braces start the cache with nothing looked up.
SpaceSky g_sky = {{"meshobject_stg43_sky_shell1", "meshobject_stg43_sky_shell2"},
                  {"texlist_stg43_sky_shell1", "texlist_stg43_sky_shell2"},
                  "meshobject_stg43_sky_planet",
                  "texlist_stg43_sky_planet",
                  "meshobject_stg43_sky_backdrop",
                  "texlist_stg43_sky_backdrop",
                  {}};

// Keeps UvScroll, which runs every frame, from logging the same missing table again and again;
// Extras resets it so that a new start of the stage warns once more.
bool g_uvWarned = false;
// The scroll table, its count and the scrolled models' list, looked up once per loaded module.
DataExportCache g_uvCache[3] = {};
constexpr const char* kUvUser = "stage 43 scrolled land";

void Early() {
    LandAttrMapOn = 1;
}

// BgTask is written only on success, so a failed creation leaves its old value. The null is the
// one display slot this stage does not use.
void Background() {
    const TwoPlayerBgRow bg = {Stage43BgExec, Stage43BgDisplay, nullptr, Stage43BgDisplay3, Stage43BgFree};
    if (Task* t = TwoPlayerBgExecCreate(bg)) BgTask = t;
}

// Takes both rails in form 1 here because g_frame itself names StageNoPaths. The rails are filled
// in place, so the pointers in Stage43CartRails stay good.
void Extras() {
    StagePathsTake("pathlist_stg43_rail", g_rails, 2, 1);
    FogTaskManCreateEmpty();
    FogFileLoad("stg43_fogA.bin", &g_fog);
    BrokenDownSmokeCreate();
    LaserTexturesLoad();
    CrashPieceParams = {0.99f, 0.03f, 90, 30.0f};
    g_uvWarned = false;
}

// Most members point at the file's static tables instead of holding copies, so those tables have
// to outlive the stage. The background textures and the object textures are separate sets, and
// bgLandList names the list that belongs in slot 0 of the first.
StageFrame g_frame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .attrMap = "FERRUN.BMP", .attrColours = kAttrColours, .attrColourCount = 14, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_tex.rows, .textureExportRows = kTextureRows,
    .textures = g_texBg.rows, .textures2 = g_tex.rows,
    .bgLandList = "texlist_landtx43", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage43Objects, .setBlock = &Stage43SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg43_light.bin",
    .music = "f_errun.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_cw.mlt", .seTable = &g_seTable, .namedMotions = &g_motions,
    .early = Early, .background = Background, .extras = Extras
};

// The name is eight characters padded with blanks and has no terminating zero, so it can't be used
// as a C string.
ModeRecord g_mode = {{'S', 'T', 'G', '4', '3', ' ', ' ', ' '}, 0, Stage43Init, Stage43Free, MODE_EXEC_TASK(Stage43Exec)};

// Gives 0 up to just under 1 as long as GameRandom stays within 0 to 32767.
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// Colour c into every material entry of the model's first chunk when it is a material chunk
// that lies within its image.
void MaterialColourSet(KZS_CHUNK_MODEL* model, u32 c) {
    MaterialModelColourSet(model, c);
}

// Needs both the table and its count; if either is missing, the land keeps its last offsets and
// colours and one warning is logged.
void UvScroll() {
    const auto* rows = static_cast<const Stage43UvScrollRecord*>(DataExportOnce(&g_uvCache[0], "uvcinfo_stg43", kUvUser));
    const auto* count = static_cast<const s32*>(DataExportOnce(&g_uvCache[1], "uvcCount_stg43", kUvUser));
    if (!rows || !count) {
        if (!g_uvWarned) GameLogWarn("stg43: no UV scroll table (uvcinfo_stg43 / uvcCount_stg43); the land does not scroll");
        g_uvWarned = true;
        return;
    }
    // Worked out once before the loop, so all pulsing rows show the same colour in a frame.
    const u32 c = Stage43PulseColour(GameFrameCount);
    const u32 n = DataTableRows(rows, count, sizeof(Stage43UvScrollRecord), kUvUser);
    for (u32 i = 0; i < n; i++) {
        const Stage43UvScrollRecord& r = rows[i];
        auto* model = DataRowModel(r.object, kUvUser);
        // A row without a usable model is passed over and the rows after it still run.
        if (!model) continue;
        // The offsets come straight from the frame number, not from the previous offset, so a
        // skipped frame causes no drift. U is passed before V although the record stores vSpeed
        // first.
        if (r.kind == 0) {
            if (r.keys && DataRecordWithin(r.keys, sizeof(UvAnim), kUvUser))
                UvOffsetApply(r.keys, model, Stage43UvOffset(r.uSpeed, GameFrameCount),
                              Stage43UvOffset(r.vSpeed, GameFrameCount));
        } else {
            MaterialColourSet(model, c);
        }
    }
}

// While KzFogLock is set only the flag changes and kzUpdateFog is not called.
void FogOff() {
    KzFogEnable = 0;
    if (!KzFogLock) kzUpdateFog();
}

// Sets the flag to 1 and does not bring back an earlier value, so fog is on after a sky draw even
// if it was off before.
void FogOn() {
    KzFogEnable = 1;
    if (!KzFogLock) kzUpdateFog();
}

// A null name gives null without a lookup, which lets a sky leave a part out.
void* SkyExport(SpaceSky& sky, s32 slot, const char* name) {
    return name ? DataExportOnce(&sky.cache[slot], name, "space sky") : nullptr;
}
KZS_OBJECT* SkyTree(SpaceSky& sky, s32 slot, const char* name) {
    return static_cast<KZS_OBJECT*>(SkyExport(sky, slot, name));
}
// A sky model with a list of its own draws only with it: false (nothing to draw) where that list
// is missing. A model without one (stage 40's planet and backdrop) draws with the list current.
bool SkyList(SpaceSky& sky, s32 slot, const char* name) {
    return !name || DataTextureListSetOnce(&sky.cache[slot], name, "space sky");
}

// Turns the model about its pivot: the last translation takes the pivot to the origin, the
// rotations act there, and the first one puts it back 2509.28 lower. A point at the pivot
// therefore ends at (p0, p1 - 2509.28, p2) whatever the angles are.
void Shell(SpaceSky& sky, s32 i, KZS_ANGLE ax, KZS_ANGLE ay) {
    const KZS_OBJECT* node = SkyTree(sky, i, sky.shell[i]);
    // The push is tested last, so none of the early returns leaves a matrix on the stack.
    if (!node || !node->model || !SkyList(sky, 2 + i, sky.shellTex[i]) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    const f32* p = node->pos;
    kzTranslate(m, p[0], -2509.28f + p[1], p[2]);
    if (ax) kzRotateX(m, ax);
    if (ay) kzRotateY(m, ay);
    kzTranslate(m, -p[0], -p[1], -p[2]);
    DrawMeshModelUniform(static_cast<KZS_MESH_MODEL*>(node->model), 2.0f);
    kzPopMatrix();
}

// Shell 1 gets twice shell 0's rate about both axes, 2 and 4 against 1 and 2. The 0x3000 offset,
// 67.5 degrees, tilts both about X even at frame 0. Shell 0 adds it to the frame, which comes to
// the same at rate 1.
void Shells(SpaceSky& sky) {
    Shell(sky, 0, FrameAngle(GameFrameCount + 0x3000, 1), FrameAngle(GameFrameCount, 2));
    Shell(sky, 1, (KZS_ANGLE)(FrameAngle(GameFrameCount, 2) + 0x3000), FrameAngle(GameFrameCount, 4));
}

// The planet and the backdrop are independent, so one still draws when the other lacks its model
// or list. The planet has its own matrix, which keeps its lift and its widening off the backdrop.
void PlanetAndBackdrop(SpaceSky& sky) {
    if (KZS_OBJECT* planet = SkyTree(sky, 4, sky.planet);
        planet && SkyList(sky, 5, sky.planetTex) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, 1500.0f, 0.0f);
        kzScale(1.6f, 1.0f, 1.6f);
        kzDrawMeshObject(planet);
        kzPopMatrix();
    }
    if (KZS_OBJECT* backdrop = SkyTree(sky, 6, sky.backdrop); backdrop && SkyList(sky, 7, sky.backTex))
        kzDrawMeshObject(backdrop);
}
} // namespace

SetObjList Stage43Objects = {OBJECT_COUNT, g_objects.rows};
// The index here is the cart number that Stage43ObjSetMan writes into the cart.
PathData* Stage43CartRails[2] = {&g_rails[0], &g_rails[1]};

void Stage43Prolog() {
    CurrentMode = &g_mode;
}

// g_se has to be filled before StageFrameInit, since g_frame reaches it through g_seTable. The
// parameters are taken whole from one source and never mixed.
void Stage43Init() {
    // The module's cues only when all 19 lie within its data; else the stage's own.
    const void* p = StageExportNamed("separam_stg43");
    const auto* params = DataRecordWithin(p, 19 * sizeof(SeParam), "stage 43 sounds")
                             ? static_cast<const SeParam*>(p)
                             : nullptr;
    std::copy_n(params ? params : kSeCues.entries, 19, g_se);
    StageFrameInit(g_frame);
}

void Stage43Free() {
    StageFrameFree(g_frame);
}

// The sine, -1 to 1, is moved to 0 to 1 as the blend factor. Frame 0 gives the middle grey, frame
// 32 (32 x 512 = 16384, a quarter turn) white, and frame 96 the dark end.
u32 Stage43PulseColour(s32 frame) {
    return ArgbLerp(0xFF101010u, 0xFFFFFFFFu, kzSin(FrameAngle(frame, 512)) * 0.5f + 0.5f);
}

// 512 divides 65536, so cutting to 16 bits never makes the scroll jump. Speed 100 at frame 100: t
// = 3500, the product 350000 becomes 22320 in 16 bits, and mod 512 leaves 304. The result stays
// within 0 to 511 and repeats after 512 frames at any speed.
s32 Stage43UvOffset(u32 speed, s32 frame) {
    const u16 t = (u16)((u32)frame * 35u);
    return (s32)((u16)((speed & 0xFFFFu) * t) % 512u);
}

void Stage43Exec(Task*) {
    if (Stage43ObjSetManTask) return;
    Task* t = StageTaskCreate(2, Stage43ObjSetMan, "ObjSetManExec");
    if (!t) return; // tried again next frame
    // Without this callback the pointer would outlive the manager, and the test at the top would
    // block a new one for good.
    t->dest = Stage43ObjSetManFree;
    Stage43ObjSetManTask = t;
}

void Stage43ObjSetMan(Task* task) {
    // Carts are made only when no child is left, so while one cart lives the other is not made
    // again.
    if (task->child) return;
    for (s32 i = 0; i < 2; i++) {
        Task* cart = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, PathCartInit, task);
        // A failed spawn skips just this cart, and the loop goes on to the next one.
        if (!cart) continue;
        cart->data1->index = (u8)i;
        PathCartRailSet(cart, Stage43CartRails[i]);
    }
}

void Stage43ObjSetManFree(Task* task) {
    // The comparison keeps a late free of an old manager from clearing the pointer to a newer one.
    if (Stage43ObjSetManTask == task) Stage43ObjSetManTask = nullptr;
}

void Stage43BgExec(Task*) {
    UvScroll();
    const TaskData1* p = PlayerData1Tbl[0];
    // Player 1's record, the kill task with a child, and the player's work record must all be
    // there, as each is read here or just below.
    if (p && FallKillTask && FallKillTask->child && PlayerWork64Tbl[0]) {
        const KZS_VECTOR v = PlayerMove(PlayerWork64Tbl[0])->velocity;
        // The third argument varies from 3.0 to just under 6.5, drawn anew for each spark.
        SparkSpawn(&p->pos, &v, 3.0f + 3.5f * Rand());
    }
}

// The sky goes first, so that the scrolled land is drawn over it; Stage43BgDisplay3 draws the sky
// alone.
void Stage43BgDisplay(Task*) {
    Stage43SkyDraw();
    ModelListDraw(static_cast<const LandTable*>(DataExportOnce(&g_uvCache[2], "objLandTable0043_uv", kUvUser)));
}

void Stage43BgDisplay3(Task*) {
    Stage43SkyDraw();
}

void Stage43BgFree(Task* task) {
    if (BgTask == task) BgTask = nullptr;
}

void Stage43SkyDraw() {
    SpaceSkyDraw(g_sky, false);
}

// Without any camera it returns before the fog is touched. Past that point FogOff is always
// followed by FogOn, even when a matrix push fails.
void SpaceSkyDraw(SpaceSky& sky, bool planetFirst) {
    const CameraView* view = TwoPlayerScreenCamera();
    if (!view) view = CameraViewPtr[0];
    if (!view) return;
    FogOff();
    if (kzPushMatrix()) {
        // Only the camera's position is used, not its angles: the sky moves along with the viewer,
        // so it never comes nearer, yet turning the camera still looks around in it.
        kzTranslate(kzMatrixStack.current, view->pos.x, view->pos.y, view->pos.z);
        if (kzPushMatrix()) {
            if (planetFirst) {
                PlanetAndBackdrop(sky);
                Shells(sky);
            } else {
                Shells(sky);
                PlanetAndBackdrop(sky);
            }
            kzPopMatrix();
        }
        kzPopMatrix();
    }
    FogOn();
}

// Acts on the same g_motions that g_frame names, so the posture can be registered without starting
// the stage frame.
void Stage43MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage43MotionsRegister");
}

void Stage43MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}
