// Stage 27, the dark base lit by play (see stg27.h).
#include "src/stg27_Nimbrel/stg27.h"
#include "src/object_list_head.h"
#include "src/stg27_Nimbrel/o_lc_bridge.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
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
#include "src/OBJECT/o_gravsource.h"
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
#include "engine/shader_manager.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/stage_2p.h"
#include "src/stage_play.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/OBJECT/ef_spark.h"
#include "src/Kzutil/kzgeom.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/stage_textures.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg24_Quessar/o_ee_bridge.h"
#include "src/stg27_Nimbrel/o_lc_asiba.h"
#include "src/stg27_Nimbrel/o_lc_capsulebomb.h"
#include "src/stg24_Quessar/o_ee_lamp.h"
#include "src/stg24_Quessar/o_ee_shutter.h"
#include "src/stg22_Fennick/o_cg_lazer.h"
#include "src/stg27_Nimbrel/o_lc_camera.h"
#include "src/stg27_Nimbrel/o_lc_cont.h"
#include "src/stg27_Nimbrel/o_lc_lastasiba.h"
#include "src/stg27_Nimbrel/o_lc_shutter.h"
#include "src/stg27_Nimbrel/o_lc_light.h"
#include "src/task.h"
#include "src/texture.h"

// Runs a stage whose fog, lights and land colours follow the light made during play. Flashes and
// blown charges raise a level on the stage's exec task; it decays each run and, smoothed, blends
// two fog records. Strong flashes also start or feed light bombs, tasks that drive a spot light.
// Light zones just post requests, which the background task answers at its next run by swapping a
// player's stage light. That task's displays set the headlight and draw the sky and variant lands.
// Stage27Prolog publishes the mode record, whose Init and Free hand one frame record to the common
// stage code.
void* Stage27SetBlock = nullptr;

namespace stg27 {
f32 FlashAccum = 0.0f;
// Bit n marks slot n of LightBombSlots as taken. The same n is the number of the light the bomb
// drives, so a slot cannot be renumbered apart from its light.
u32 LightBombMask = 0;
Task* LightBombSlots[5] = {};
// The zones set a request and the background task clears it. LightZoneSaved keeps the player's
// light index from before the zone and is read back only while LightZoneForced is set.
s32 LightZoneRequest[2] = {};
s32 LightZoneSaved[2] = {};
s32 LightZoneForced[2] = {};
Task* BgInitTask = nullptr;
} // namespace stg27

using namespace stg27;

namespace {
using namespace objrow;

// The bridges of this stage carry a light zone 5 above them.
void BridgeLightZone(Task* task) {
    // LightZoneCreate returns null unless the zone has its data, so the position needs no further
    // test. The zone's scale stays 0, which gives a radius of (0 + 1) * 35 = 35 around the raised
    // point.
    if (Task* zone = stg27::LightZoneCreate(task)) zone->data1->pos.y += 5.0f;
}
void Stg27BridgeCreate(Task* task) {
    LcBridgeCreate(task);
    BridgeLightZone(task);
}
void Stg27BridgeDynaCreate(Task* task) {
    LcBridgeDynaCreate(task);
    BridgeLightZone(task);
}

// A row's place is its object number: ObjHead(1, 3) fills rows 1 and 2, so SPRA is 3. A row put in
// the middle would renumber those after it. LIGHT SW takes the global LightZoneCreate, a different
// function from the one in stg27 that the bridges use.
constinit ObjListRows<80> g_objects = {
    {D1, 2, 0x10, 0.0f, Ring, "RING    "}, // 0
    ObjHead(1, 3), // 1-2
    {D1, 2, 0, 0.0f, SpringAExec, "SPRA    "},
    {D1, 2, 0, 0.0f, SpringBExec, "SPRB    "},
    ObjHead(5, 6), // 5
    {D1W56, 2, 0, 0.0f, BigJumpExec, "BIGJUMP "},
    {D1, 2, 0, 0.0f, DashPanelExec, "KASOKU  "},
    ObjHead(8, 9), // 8
    {D1, 2, 0, 0.0f, SwitchExec, "SWITCH  "},
    {D1, 2, 0x30, 0.0f, ItemBoxExec, "ITEMBOX "}, // 10
    {D1, 2, 0x30, 0.0f, ItemBoxAirExec, "ITEMBOXAIR "},
    ObjHead(12, 14), // 12-13
    {D1, 2, C, 1210000.0f, GoalRingCreate, "GOALRING"},
    {D1, 2, 0x4, 0.0f, EmeraldCreate, "EMERALD"}, // 15
    ObjHead(16, 17), // 16
    {D1, 2, C, 1210000.0f, OriCreate, "ORI"},
    {D1, 2, C, 1210000.0f, DynamiteCreate, "DYNAMITE"},
    ObjHead(19, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 51),
    {D1, 2, 0, 0.0f, ModModCreate, "MODMOD  "},
    ObjHead(52, 56),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EmiExec, "E EMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EPathExec, "E PATH"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, NamieExec, "E NAMIE"}, // 60
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, 0, 0.0f, ::LightZoneCreate, "LIGHT SW"},
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, SET_CLIP_FIRST, 640000.0f, MukkaExec, "MUKKA"},
    {D1W56, 2, 0, 0.0f, Stg27BridgeCreate, "BRIDGE"}, // 65
    {D1W56, 2, 0, 0.0f, stg22::LaserCreate, "LAZER"},
    {D1, 2, 0, 0.0f, FogColCreate, "FOGCOL"},
    {D1W56, 2, C, 1000000.0f, stg27::StepCreate, "STEP"},
    {D1, 2, 0, 0.0f, Stg27BridgeDynaCreate, "BRIDGE_DYNA"},
    {D1, 2, C, 1000000.0f, stg27::ShutterCreate, "SHUTTER"}, // 70
    {D1W56, 2, C, 1000000.0f, stg27::LastStepCreate, "LASTSTEP"},
    {D1, 2, 0, 0.0f, stg27::ContCreate, "CONT"},
    {D1, 2, 0, 0.0f, stg27::CamVCreate, "CAMV"},
    {D1, 2, 0, 0.0f, stg27::CamHCreate, "CAMH"},
    {D1, 2, C, 1440000.0f, stg27::CapsuleBombCreate, "CAPSULEBOMB"}, // 75
    {D1, 2, C, 1000000.0f, stg27::KazObjCreate, "KAZOBJ"},
    {D1, 2, 0, 0.0f, SparkObjCreate, "SPARK"},
    {D1, 2, C, 1000000.0f, RedLaserACreate, "REDLA"},
    {D1, 2, C, 1000000.0f, RedLaserBCreate, "REDLB"},
};
// Stage27Objects gives out the rows together with OBJECT_COUNT, so a table of another length would
// be read short or past its end.
static_assert(g_objects.kCount == OBJECT_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx27" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg27", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex27"}};
// The sky's own list, bound by its names to the background archive.
KZS_TEXTURE_NAME g_skyTexNames[2] = {{"et512_2", 0, nullptr}, {"zud256_cg001", 0, nullptr}};
KZS_TEXTURE_LIST g_skyTex = {g_skyTexNames, 2};
// The background archive binds the sky's list, then the poison, uv and light land lists of the
// data module (those it has).
KZS_TEXTURE_LIST* g_bgBound[5] = {&g_skyTex, nullptr};
const char* const kBgBoundExports[3] = {"texlist_landtx27_poison", "texlist_landtx27_uv", "texlist_landtx27_light"};
KZS_TEXTURE_LIST** g_bgGroups[] = {g_bgBound, nullptr};
const char* const kTextureExports[] = {"texlist_landtx27", nullptr};

// ---- Attribute map ----------------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0x222, 0xFFFFFF00, 0x666,  0xFF00FFFF, 0x44,
                            0xFF0000FF, 0xCC,       0xFFFF00FF, 0x88,  0xFF00FF00, 0x198,  0xFFFF6400, 0x110,
                            0xFF006400, 0x330};
// The frame record counts these 18 words as 9 entries, two words to an entry, so colours are added
// in pairs and attrColourCount is raised with them.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 18);
const KZS_VECTOR kAttrOrigin = {-1850.0f, 0.0f, 343.67358f};
const KZS_VECTOR kAttrCell = {13.228963f, 0.0f, 13.061225f};

// ---- Lights, fog, sound, zones, motions --------------------------------------------------------
FogRecord g_fogA;
FogRecord g_fogB;
// The stage's own world data from the data module: its four fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 27, .zoneCount = 4, .zoneFlags = 0x3FFFF};
// Motion 86 of the 33-node player, from the data module.
const StageMotionName kMotionNames[2] = {{86, 33, "motion_stg27_player086"}, {-1, 0, nullptr}};
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// Variant lands and the light table (the data module's; null when missing).
struct LightTableEntry {
    KZS_OBJECT* object;
    s32 phase; // 90-degree steps
};
// The rows of ligc_stg27 are read in place from the data module with this size as their stride, so
// the struct must keep the module's layout.
static_assert(sizeof(LightTableEntry) == 8);

// Exports that are found are packed behind the sky's list without gaps, because the null ends the
// list: with the uv list missing, light would follow poison directly. At most n reaches 4, the
// last of the five places, which leaves room for the null.
void Early() {
    DarkStageFlag = 1;
    s32 n = 1;
    for (const char* name : kBgBoundExports)
        if (auto* list = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed(name))) g_bgBound[n++] = list;
    g_bgBound[n] = nullptr;
}

// BgInitTask changes only when a task was really made; Stage27BgEnd clears it again when that same
// task ends.
void Background() {
    const TwoPlayerBgRow bg = {Stage27BgStart, Stage27LightLandDisp, nullptr, Stage27UvPoisonLandDisp,
                               Stage27BgEnd};
    if (Task* t = TwoPlayerBgExecCreate(bg, 1, "BgInit")) BgInitTask = t;
}

// From here on sparks reach Stage27FlashHook, until Stage27Free takes the hook out.
void Extras() {
    FogFileLoad("stg27_fogB.bin", &g_fogB);
    SparkHook = Stage27FlashHook;
    ExplosionTexLoad();
}

// Undoes Stage27MotionRegister. It hangs on the frame record as its freeTail, so Stage27Free does
// not call it directly.
void FreeTail() {
    Stage27FreePlayerMotions();
}

// Stage27Init and Stage27Free pass this same record, so what a field sets up and what is freed for
// it stay matched. The four functions at its end are the stage's own additions to the common
// sequence.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .attrMap = "NIMBREL.BMP", .attrColours = kAttrColours, .attrColourCount = 9, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textures2 = g_texBg.rows, .textureGroups2 = g_bgGroups,
    .setMin = 2048, .objects = &Stage27Objects, .setBlock = &Stage27SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg27_light.bin",
    .music = "n_nimbrel.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg27_fog.bin", .fogRecord = &g_fogA,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_lc.mlt",
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '2', '7', ' ', ' ', ' '}, 0, Stage27Init, Stage27Free, MODE_EXEC_TASK(Stage27Start)};

// A flash of no-number strength is said once a stage.
bool g_strengthSaid = false;

// Null for a screen number outside 0 to 3 and for a screen without a view, so callers must test
// the result.
const KZS_VECTOR* ScreenCamera(s32 screen) {
    const CameraView* v = screen >= 0 && screen < 4 ? CameraViewPtr[screen] : nullptr;
    return v ? &v->pos : nullptr;
}
} // namespace

// Recolours a model by writing into its own vertex data. The colour therefore stays until the next
// write, and it shows wherever the same model is drawn. Models whose first vertex chunk is not of
// type 35 are left alone.
void stg27::VertexColoursSet(const KZS_CHUNK_MODEL* model, u32 colour) {
    KzVertexChunk chunk;
    if (!model || !kzModelFirstVertexChunk(model, &chunk, "stg27 colours") ||
        chunk.type != 35)
        return;
    // The chunk holds a read-only pointer, so the writable one is rebuilt from the model's base at
    // the same word offset.
    u32* first = static_cast<u32*>(model->vertexChunks) + (chunk.vertices - static_cast<const u32*>(model->vertexChunks));
    // A vertex takes chunk.per words and its colour is the fourth of them: with 4 words to a
    // vertex, the colour of vertex 2 is word 2 * 4 + 3 = 11.
    for (u32 i = 0; i < chunk.count; i++) first[i * chunk.per + 3] = colour;
}

namespace stg27 {
namespace {
// The sky tree is the data module's.
DataExportCache g_sky;
// The poison land's one-texture window into its list.
KZS_TEXTURE_LIST g_poisonWindow = {nullptr, 1};

const KZS_VECTOR* ScreenCameraOf(s32 screen) {
    return ScreenCamera(screen);
}

// These values index both name tables, and g_variantCache holds the lands at v and the lists at 3
// + v. The orders must agree, and a further variant needs two more cache slots.
enum Variant : s32 { VARIANT_LIGHT, VARIANT_UV, VARIANT_POISON };
const char* const kVariantLand[3] = {"objLandTable0027_light", "objLandTable0027_uv", "objLandTable0027_poison"};
const char* const kVariantList[3] = {"texlist_landtx27_light", "texlist_landtx27_uv", "texlist_landtx27_poison"};
DataExportCache g_variantCache[6] = {};

// The variant land's entries that the screen's visibility mask allows and that lie between minus their
// radius and 2000 in front of the eye; the uv land's vertex colours run a wave by each entry's
// centre, the poison land steps through 13 textures every second frame.
void VariantLandDraw(s32 v, const u16* counter) {
    auto* table = static_cast<const LandTable*>(DataExportOnce(&g_variantCache[v], kVariantLand[v], "stage 27"));
    auto* list = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_variantCache[3 + v], kVariantList[v], "stage 27"));
    // Land and list are both required before anything is made current, so a land is not drawn with
    // textures some other display left behind.
    if (!table || !table->entries || table->count <= 0 || !DataTextureListHolds(list, "stage 27")) return;
    if (v == VARIANT_POISON) {
        // The window below moves over entries 0 to 12, so a shorter list would be read past its
        // end.
        if (TexListEntriesWithin(list) < 13) return;
        // Halving the counter holds a texture for two frames, so the cycle takes 26: counter 25
        // gives 12 and counter 26 gives 13 % 13 = 0.
        TexListEntryWindow(list, (u32)((counter ? *counter / 2 : 0) % 13), &g_poisonWindow);
        kzSetTextureList(&g_poisonWindow);
    } else {
        kzSetTextureList(list);
    }
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    const s32 count = LandEntryCount(table);
    for (s32 i = 0; i < count; i++) {
        const LandEntry& e = table->entries[i];
        if (!e.object || !LandEntryObjectReadable(e, sizeof(KZS_CHUNK_MODEL)) || !e.object->model) continue;
        // The groups the screen sees: its group mask narrowed by the land picture at the camera.
        if (e.groupMask && !(e.groupMask & (u32)LandScreenMask[screen])) continue;
        f32 depth = 0.0f;
        ViewDepthGet(&e.centre, 0.0f, &depth);
        // With a radius of 300 an entry at depth -250 is still drawn, since part of it may reach
        // in front of the eye, while one at -350 is skipped. Written as a negation, the test also
        // skips a depth that is not a number.
        if (!(depth < 2000.0f && depth > -e.radius)) continue;
        auto* model = static_cast<KZS_CHUNK_MODEL*>(e.object->model);
        if (v == VARIANT_UV && counter) {
            // Entries get a phase of 15 angle units for each unit of their summed coordinates. Two
            // entries whose sums differ by 1000 are thus 15000 of 65536 apart, about 82 degrees,
            // which makes the wave travel over the land.
            const s32 phase = kzFloatToInt(15.0f * (std::fabs(e.centre.x) + std::fabs(e.centre.y) + std::fabs(e.centre.z)));
            const f32 k = kzSin((KZS_ANGLE)(s32)((s32)*counter * 600 + phase)) * 0.5f + 0.5f;
            // The colour must be written before kzDrawModel below, as the draw reads it from the
            // model. It runs from dark grey at k = 0 to white at k = 1.
            VertexColoursSet(model, ArgbLerp(0xFF202020u, 0xFFFFFFFFu, k));
        }
        // Without a pushed matrix the entry's transform would pile up on the view's, so drawing
        // stops here, with no pop owed.
        if (!kzPushMatrix()) return;
        const KZS_OBJECT* o = e.object;
        kzTranslate(kzMatrixStack.current, o->pos[0], o->pos[1], o->pos[2]);
        if (o->ang[2]) kzRotateZ(kzMatrixStack.current, o->ang[2]);
        if (o->ang[1]) kzRotateY(kzMatrixStack.current, o->ang[1]);
        if (o->ang[0]) kzRotateX(kzMatrixStack.current, o->ang[0]);
        kzDrawModel(model);
        kzPopMatrix();
    }
}
} // namespace
} // namespace stg27

SetObjList Stage27Objects = {OBJECT_COUNT, g_objects.rows};

void Stage27Prolog() {
    CurrentMode = &g_mode;
}

void Stage27Init() {
    // The camera's reference vector (the library's first default light vector) points up on this
    // stage; the display defaults put it back to (0, 0, 1) when the module ends.
    KzDefaultLightVectors[0] = {0.0f, 1.0f, 0.0f};
    // Light gathered since the last stage exec of this module (the light boxes of a stage that
    // shares them add to the sum and nothing there takes it) is not this stage's.
    FlashAccum = 0.0f;
    // So is a light zone's request from the last frame of an earlier play (the zones run after the
    // background task has taken the requests): no zone of this play holds the player yet.
    LightZoneRequest[0] = LightZoneRequest[1] = 0;
    g_strengthSaid = false;
    StageFrameInit(kFrame);
    Stage27MotionRegister();
}

void Stage27Free() {
    // The hook goes first, so that sparks no longer reach this stage's flash code while its frame
    // is being freed.
    SparkHook = nullptr;
    StageFrameFree(kFrame);
}

void Stage27MotionRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage27MotionRegister");
}

void Stage27FreePlayerMotions() {
    StageNamedMotionsRemove(&g_motions);
}

// ---- Light level ------------------------------------------------------------------------------

namespace stg27 {
// The raw level is kept as a float in the exec task's userWord and the smoothed one in its scale
// x, so both start anew with a new task.
f32 LightLevel(const Task* exec) {
    return exec ? SlotAs<f32>(exec->userWord) : 0.0f;
}

f32 SmoothedLevel(const Task* exec) {
    return exec && exec->data1 ? exec->data1->scale.x : 0.0f;
}

f32 Brightness(f32 s) {
    f32 b = s <= 0.9f ? s : 0.9f + (s - 0.9f) / 1.1f * 0.1f;
    return b < 0.0f ? 0.0f : b;
}
} // namespace stg27

void Stage27Start(Task* task) {
    if (!task) return;
    // A restart keeps the module and makes this task anew: light and blown charges gathered after
    // the last exec before it (the light boxes and charges run after the exec) are not this play's.
    FlashAccum = 0.0f;
    DynamiteBlownCount = 0;
    task->exec = Stage27Exec;
    Stage27Exec(task);
}

// The fog is worked out from the level stored by the previous run; light gathered since then is
// added afterwards and first shows at the next run. One charge blown in the dark stores 0.8; the
// next run smooths that to 0.8 * 0.38 = 0.304 and sets a blend of about 0.46.
void Stage27Exec(Task* task) {
    if (!task) return;
    f32 level = LightLevel(task);
    f32 smoothed = SmoothedLevel(task);
    smoothed += (level - smoothed) * 0.38f;
    if (task->data1) task->data1->scale.x = smoothed;
    const f32 b = Brightness(smoothed);
    if (FogOverrideFlagA || FogOverrideFlagB) {
        // With the same record on both sides the result is g_fogB whatever the light level is.
        FogRecordA = FogRecordB = &g_fogB;
        FogBlend = 1.0f;
    } else {
        FogRecordA = &g_fogB;
        FogRecordB = &g_fogA;
        // The factor 182.04445 is 65536 / 360, degrees to angle units. Brightness 0.5 becomes 45
        // degrees and a blend of 0.71, so the first light changes the fog more than the last.
        FogBlend = kzSin((KZS_ANGLE)(s32)(b * 90.0f * 182.04445f));
    }
    FogBusy = 0;
    // The level fades more slowly while a light bomb burns: 1.0 drops to 0.96 in a run instead of
    // 0.9.
    level *= LightBombMask ? 0.96f : 0.9f;
    level += (f32)DynamiteBlownCount * 0.8f + FlashAccum;
    // Both sums are cleared as soon as they are added, otherwise one blast would be counted again
    // at each later run.
    DynamiteBlownCount = 0;
    FlashAccum = 0.0f;
    // The cap keeps Brightness within 1 and stops a series of blasts from holding the stage bright
    // long after the last one.
    if (level > 2.0f) level = 2.0f;
    SlotSet(task->userWord, level);
}

// ---- Light bombs -------------------------------------------------------------------------------

void Stage27FlashHook(const KZS_VECTOR* position, const void*, f32 strength, f32) {
    if (!position) return;
    // The strength comes from the caller's effect (a placed emitter's size among them): one that is
    // not a finite number lights nothing, where it left the level no number for the rest of the play.
    if (!std::isfinite(strength)) {
        if (!g_strengthSaid) GameLogWarn("stage 27: a flash whose strength is not a number lights nothing");
        g_strengthSaid = true;
        return;
    }
    if (const KZS_VECTOR* cam = ScreenCamera(0)) {
        // The share falls in a straight line to 0 at 400 from the camera. At distance 100 it is
        // 0.75, so a flash of strength 10 adds 0.75 * 10 * 0.1 = 0.75.
        const f32 t = (400.0f - kzDistance(position, cam)) / 400.0f;
        if (t > 0.0f) FlashAccum += t * strength * 0.1f;
    }
    const LightBombSet set = {&LightBombMask, LightBombSlots};
    const s32 slot = LightBombFeed(set, position, strength);
    if (slot < 0) return;
    Task* t = StageTaskCreate(3, LightBombExec, "LightBombExec");
    // The slot is claimed in LightBombBegin and not before, so a task that could not be made
    // leaves no slot marked as taken.
    if (t) LightBombBegin(set, t, slot, position, strength, LightBombEnd);
}

// Returns a slot only when a new bomb is needed; -1 means that the flash was too weak, was given
// to a burning bomb, or found no free slot. The caller supplies the mask and slots, so the routine
// is not tied to this stage's set.
s32 LightBombFeed(const LightBombSet& set, const KZS_VECTOR* position, f32 strength) {
    if (!position || !set.mask || !set.slots) return -1;
    const f32 f = strength * 0.1f;
    Task* nearest = nullptr;
    // A burning bomb nearer than this takes the flash, so a new slot is considered only when none
    // lies within 100000.
    f32 best = 100000.0f;
    for (s32 slot = LIGHT_BOMB_FIRST; slot <= LIGHT_BOMB_LAST; slot++) {
        Task* t = set.slots[slot];
        if (!(*set.mask & (1u << slot)) || !t || !t->data1) continue;
        const f32 d = kzDistance(position, &t->data1->pos);
        if (d < best) {
            best = d;
            nearest = t;
        }
    }
    // Only strengths above 1 pass, as 1 * 0.1 is not greater than 0.1. The negated form also turns
    // away a value that is not a number.
    if (!(f > 0.1f)) return -1;
    if (nearest) {
        f32 s = LightBombStrength(nearest);
        // Feeding stops at 2: a bomb at 1.5 given 0.8 goes to 2 and not 2.3. One already at 2 or
        // above keeps its strength.
        if (s < 2.0f) SlotSet(nearest->userWord, s + f < 2.0f ? s + f : 2.0f);
        return -1;
    }
    for (s32 slot = LIGHT_BOMB_FIRST; slot <= LIGHT_BOMB_LAST; slot++)
        if (!(*set.mask & (1u << slot))) return slot;
    return -1;
}

// The position must not be null, and the slot should come from LightBombFeed in the same call
// chain, because whether it is still free is not tested here.
void LightBombBegin(const LightBombSet& set, Task* t, s32 slot, const KZS_VECTOR* position, f32 strength,
                    void (*dest)(Task*)) {
    if (!t || !t->data1 || slot < LIGHT_BOMB_FIRST || slot > LIGHT_BOMB_LAST) return;
    const f32 f = strength * 0.1f;
    t->disp = LightBombDisp;
    t->dest = dest;
    *set.mask |= 1u << slot;
    t->data1->index = (u8)slot;
    SlotSet(t->userWord, f < 2.0f ? f : 2.0f);
    t->data1->pos = *position;
    set.slots[slot] = t;
}

// One frame of a bomb. The strength loses 3 percent a run, so a bomb started at 2 and not fed
// again falls below 0.1 and is released on its 99th run.
void LightBombStep(const LightBombSet& set, Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    f32 s = LightBombStrength(task);
    // The display reads scale x, which closes half the gap to the strength: from 1.0 towards 2.0
    // it goes to 1.5. A bomb that is fed swells over a few frames instead of jumping.
    d->scale.x += (s - d->scale.x) * 0.5f;
    s *= 0.97f;
    if (s > 5.0f) s = 5.0f; // only stage 11's first light bomb starts above it
    SlotSet(task->userWord, s);
    const s32 slot = d->index;
    if (slot >= LIGHT_BOMB_FIRST && slot <= LIGHT_BOMB_LAST) {
        set.slots[slot] = task;
        *set.mask |= 1u << slot;
    }
    // Release comes last, so the destructor's LightBombClear can undo the slot and mask bit
    // written just above.
    if (s < 0.1f) TaskRelease(task);
}

// Gives the slot back and switches off the light of the same number. A task without data reads as
// slot 0, and a number outside the bomb range changes nothing.
void LightBombClear(const LightBombSet& set, Task* task) {
    const s32 slot = task->data1 ? task->data1->index : 0;
    if (slot < LIGHT_BOMB_FIRST || slot > LIGHT_BOMB_LAST) return;
    KzLightMask &= ~(1u << slot);
    // The pointer is cleared only if it is still this task's, so a slot that names another bomb
    // keeps its pointer.
    if (set.slots[slot] == task) set.slots[slot] = nullptr;
    *set.mask &= ~(1u << slot);
}

namespace stg27 {
f32 LightBombStrength(const Task* task) {
    return task ? SlotAs<f32>(task->userWord) : 0.0f;
}

void LightBombExec(Task* task) {
    LightBombStep({&LightBombMask, LightBombSlots}, task);
}

void LightBombEnd(Task* task) {
    LightBombClear({&LightBombMask, LightBombSlots}, task);
}
} // namespace stg27

// Fills and applies light n. Direction and position are expected already transformed by the
// current matrix, as both callers here pass them. Attenuation must point to three values; it is
// not tested for null.
void Stage27SpotLight(s32 n, const KZS_VECTOR* dir, const KZS_VECTOR* pos, s32 type, f32 cutOff,
                      const f32 attenuation[3], f32 r, f32 g, f32 b) {
    LightRecord* l = kzLightRecord(n);
    if (!l || !dir || !pos) return;
    // The init comes before the fields below are written, so what it sets cannot replace this
    // light's own attenuation, colour and position.
    LightSpotInit(l, type, cutOff);
    l->f[14] = attenuation[0];
    l->f[15] = attenuation[1];
    l->f[16] = attenuation[2];
    KzLightMask |= 1u << n;
    kzSetLightVector(n, dir->x, dir->y, dir->z);
    kzSetLightColor(n, r, g, b);
    l->f[0] = pos->x;
    l->f[1] = pos->y;
    l->f[2] = pos->z;
    kzApplyLight(n);
}

// Builds a beam along the player's heading, tilted by dy, and carries it through the current
// matrix. The heading comes from player and the place from at, which may be null; the beam then
// starts from the matrix's origin.
void PlayerHeadlight(s32 n, const TaskData1* player, const TaskData1* at, f32 dy, f32 attenuation) {
    if (!player || !kzMatrixStack.current) return;
    KZS_VECTOR local = {-1.0f, dy, 0.0f};
    kzUnitVector(&local);
    KZS_MATRIX m = ComObjIdentity;
    // The 0x8000 is half a turn: at heading 0 the local (-1, dy, 0) becomes (1, dy, 0), so the
    // beam points along positive x.
    const KZS_ANGLE turn = (KZS_ANGLE)(0x8000 - player->ang[1]);
    if (turn) kzRotateY(&m, turn);
    KZS_VECTOR world, dir;
    kzCalcPoint(&m, &world, &local, 1);
    kzCalcVector(&world, &dir, kzMatrixStack.current);
    KZS_VECTOR pos = {0.0f, 0.0f, 0.0f};
    if (at) {
        const KZS_VECTOR raised = {at->pos.x, at->pos.y + 10.0f, at->pos.z};
        kzCalcPoint(kzMatrixStack.current, &pos, &raised, 0);
    }
    // The light is moved 8 back against its own direction, so the cone has already opened a little
    // where it passes the raised point.
    pos = {pos.x - 8.0f * dir.x, pos.y - 8.0f * dir.y, pos.z - 8.0f * dir.z};
    const f32 kAttenuation[3] = {1.0f, 0.0f, attenuation};
    Stage27SpotLight(n, &dir, &pos, 2, 35.0f, kAttenuation, 1.0f, 1.0f, 0.8f);
}

// Shines straight down from 180 above the bomb. The direction goes through the matrix as a vector,
// without its translation, and the position as a point.
void LightBombDisp(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d || d->index >= 5 || !kzMatrixStack.current) return;
    const s32 n = d->index;
    const KZS_VECTOR down = {0.0f, -1.0f, 0.0f};
    KZS_VECTOR dir = down, pos;
    kzCalcVector(&down, &dir, kzMatrixStack.current);
    const KZS_VECTOR above = {d->pos.x, d->pos.y + 180.0f, d->pos.z};
    kzCalcPoint(kzMatrixStack.current, &pos, &above, 0);
    static const f32 kAttenuation[3] = {1.0f, 0.0007142857f, 0.0000010204081f};
    // The colour stops growing at 1 but the cone does not: smoothed strength 1 gives 3 + 25 = 28
    // and strength 2 gives 53 at the same brightness.
    const f32 c = d->scale.x < 1.0f ? d->scale.x : 1.0f;
    Stage27SpotLight(n, &dir, &pos, 3, 3.0f + 25.0f * d->scale.x, kAttenuation, c, c, 0.9f * c);
}

// ---- Background task ---------------------------------------------------------------------------

namespace stg27 {
// Running the exec at once gives the first frame its light land colours. The light model set here
// is put back to 2 by Stage27BgEnd.
void Stage27BgStart(Task* task) {
    task->exec = Stage27BgExec;
    KzLightModel = 1;
    Stage27BgExec(task);
}

// Answers the zones' requests, then recolours the light land. The zones run later in the frame, so
// a player entering one gets its light at the next run, and a player leaving loses it when no new
// request has come.
void Stage27BgExec(Task* task) {
    for (s32 p = 0; p < 2; p++) {
        if (!PlayerData1Tbl[p]) continue;
        if (LightZoneRequest[p]) {
            // The old index is saved only on the change into the zone light. Saving it again while
            // inside would store LIGHT_ZONE_INDEX itself, and the player could not get the earlier
            // light back.
            if (StageLightPlayer[p] != LIGHT_ZONE_INDEX) {
                LightZoneSaved[p] = StageLightPlayer[p];
                StageLightPlayer[p] = LIGHT_ZONE_INDEX;
            }
            LightZoneRequest[p] = 0;
            LightZoneForced[p] = 1;
        } else {
            // The saved light returns only if the zone's index is still in place, so a light that
            // something else chose meanwhile is kept.
            if (LightZoneForced[p] && StageLightPlayer[p] == LIGHT_ZONE_INDEX)
                StageLightPlayer[p] = (u8)LightZoneSaved[p];
            LightZoneForced[p] = 0;
        }
    }
    TaskData1* d = task->data1;
    if (!d) return;
    const auto* table = static_cast<const LightTableEntry*>(GetDataExport("ligc_stg27"));
    const auto* count = static_cast<const s32*>(GetDataExport("ligcCount_stg27"));
    const u32 n = DataTableRows(table, count, sizeof(LightTableEntry), "stage 27 light land");
    for (u32 i = 0; i < n; i++) {
        const KZS_CHUNK_MODEL* model = DataRowModel(table[i].object, "stage 27 light land");
        if (!model) continue;
        // The wave moves 600 of 65536 a frame, about 109 frames to a cycle, and phase shifts it by
        // quarters. At timer 0, phase 1 gives k = 1 and white, phase 3 gives k = 0 and black.
        const f32 k = kzSin((KZS_ANGLE)(s32)((u16)d->timer * 600 + table[i].phase * 16384)) * 0.5f + 0.5f;
        VertexColoursSet(model, ArgbLerp(0xFF000000u, 0xFFFFFFFFu, k));
    }
    // Counted as unsigned so that it wraps at 65536. As 65536 * 600 is a whole number of turns,
    // the wave runs on without a jump.
    d->timer = (s16)(u16)((u16)d->timer + 1);
}

// A circle of radius 500 around x 2500, z -2400, compared in squares to spare the root. A camera
// at (2700, -2200) gives 40000 + 40000 = 80000, under 250000, and is inside.
bool Stage27SkyHidden(f32 x, f32 z) {
    const f32 dx = x - 2500.0f, dz = z + 2400.0f;
    return dx * dx + dz * dz < 500.0f * 500.0f;
}

void Stage27LightLandDisp(Task*) {
    if (!kzMatrixStack.current) return;
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    // The headlight of the drawn screen's player.
    if (const TaskData1* p = PlayerData1Tbl[screen]) PlayerHeadlight(2, p, PlayerData1Tbl[0], -0.1f, 0.000072016453f);
    const KZS_VECTOR* cam = ScreenCameraOf(screen);
    // This leaves before the fog is switched off, so no switch back is owed. Inside the circle the
    // light land goes undrawn along with the sky; the headlight is already set.
    if (!cam || Stage27SkyHidden(cam->x, cam->z)) return;
    StageDrawFog(0);
    auto* sky = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky, "object_stg27_sky", "stage 27 sky"));
    // The sky draws with its archive's list, and not without it.
    if (sky && TexListSetIfLoaded(&g_skyTex) && kzPushMatrix()) {
        // The sky is centred on the camera, so moving through the stage brings no part of it
        // closer.
        kzTranslate(kzMatrixStack.current, cam->x, cam->y, cam->z);
        kzDrawObjectCallback(sky, kzChunkNodeDraw);
        kzPopMatrix();
    }
    VariantLandDraw(VARIANT_LIGHT, nullptr);
    StageDrawFog(1);
}

// The uv land is drawn with the fog off and the poison land with it on again. Both take their
// counter from the background task's timer, or 0 when the task has no data.
void Stage27UvPoisonLandDisp(Task* task) {
    const u16 counter = task && task->data1 ? (u16)task->data1->timer : 0;
    StageDrawFog(0);
    VariantLandDraw(VARIANT_UV, &counter);
    StageDrawFog(1);
    VariantLandDraw(VARIANT_POISON, &counter);
}

void Stage27BgEnd(Task* task) {
    // The mask 0x1E covers lights 1 to 4, the headlight's light 2 among them, so none of these
    // stays lit after the background task.
    KzLightMask &= ~0x1Eu;
    KzLightModel = 2;
    if (BgInitTask == task) BgInitTask = nullptr;
}

// ---- Light zones -------------------------------------------------------------------------------

Task* LightZoneCreate(Task* parent) {
    // The position is copied once and not followed, so the zone stays where it was made even if
    // its parent moves. Scale 0 gives the smallest intended radius, 35.
    if (!parent || !parent->data1) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, LightZoneStart, parent);
    if (!t || !t->data1) return nullptr;
    t->data1->pos = parent->data1->pos;
    t->data1->scale = {0.0f, 0.0f, 0.0f};
    return t;
}

void LightZoneStart(Task* task) {
    task->exec = stg27::LightZoneExec;
    task->disp = NullRoutine;
    stg27::LightZoneExec(task);
}

// Only sets a request and leaves clearing it to Stage27BgExec, so overlapping zones do not cancel
// each other: being inside one is enough.
void LightZoneExec(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const f32 radius = (d->scale.x + 1.0f) * 35.0f;
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* pd = PlayerData1Tbl[p];
        if (!pd || !pd->colli || !pd->colli->shapes || pd->colli->shapeCount == 0) continue;
        KZS_VECTOR c;
        // The distance is measured from the centre of the player's first collision shape and not
        // from the task's position, which is why a player without shapes is passed over above.
        ColliShapeWorldCenter(pd, &pd->colli->shapes[0], &c);
        if (kzDistance(&c, &d->pos) < radius) LightZoneRequest[p] = 1;
    }
}
} // namespace stg27

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage27Frame = &kFrame;
