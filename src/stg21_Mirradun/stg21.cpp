// Stage 21, the villain's desert ruins (see stg21.h).
#include "src/stg21_Mirradun/stg21.h"

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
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
#include "src/gamelog.h"
#include "src/land.h"
#include "src/object_list_head.h"
#include "src/player_miss.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"
#include "src/uvanim.h"
#include "src/Kzutil/kzmotion.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg21_Mirradun/o_so_dai.h"
#include "src/stg21_Mirradun/o_so_dynamite.h"
#include "src/stg21_Mirradun/o_so_decor.h"
#include "src/stg21_Mirradun/o_so_fire.h"
#include "src/stg21_Mirradun/o_so_pillar.h"
#include "src/stg21_Mirradun/o_so_platforms.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/datalib.h"
#include "src/stage_textures.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

// Plugs the stage into the shared stage frame: the object, texture, sound, fog and motion tables
// here are gathered in kFrame, which Stage21Init and Stage21Free pass to the frame's own init and
// free. The Stg21BgClip task turns the camera's position into one area bit in LandAreaMask[0], and
// Stg21BgDraw reads that bit to choose the skies and sand sheets. SandRows refreshes the sheets'
// models, lists and animations before each such draw. The functions at the end serve the stage's
// objects: a turn about Y, blast quakes and tinted material copies.
void* Stage21SetBlock = nullptr;

namespace {
using namespace objrow;

// A row's position is its object type, so a row put in or taken out shifts all later types. The
// head ranges leave out their end: ObjHead(16, 18) fills 16 and 17, which makes DYNAMITE type 18.
// The work blocks must suit the create function: Stg21AshibaCreate gives up without work16, and
// the carry records of ASHIBA and KAITEN live in work56.
constinit ObjListRows<89> g_objects = {
    ObjRows(objhead::kHuntOpen.rows), // 0-15
    ObjHead(16, 18), // 16-17
    {D1, 2, C, Sq(2100.0f), Stg21DynamiteCreate, "DYNAMITE"},
    ObjHeadBlanked(19, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 37),
    {D1W56, 2, C, Sq(1200.0f), GrodaiCreate, "GRODAI"},
    ObjHeadBlanked(38, 56),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EmiExec, "E EMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, SET_CLIP_FIRST | C, Sq(2000.0f), ShoukoExec, "E SHOUKO"}, // 60
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1W56, 2, C, Sq(2000.0f), Stg21PillarCreate, "PILLAR"},
    {D1, 2, C, Sq(600.0f), Stg21FenceCreate, "FENCE"},
    {D1, 2, C, Sq(600.0f), Stg21CornerCreate, "CORNER"}, // 65
    {D1W56W16, 2, C, Sq(600.0f), Stg21AshibaCreate, "ASHIBA"},
    {D1W56, 2, C, Sq(1000.0f), Stg21KaitenCreate, "KAITEN"},
    {D1, 2, 0, 0.0f, WallFireCreate, "WALL FIRE"},
    {D1, 2, C, Sq(1000.0f), Fire2Create, "FIRE2"},
    {D1, 2, C, Sq(1000.0f), Fire3Create, "FIRE3"}, // 70
    {D1, 2, C, Sq(1000.0f), Fire4Create, "FIRE4"},
    {D1, 2, C, Sq(5000.0f), ChimneyCreate, "CHIMNEY"},
    {D1, 2, C, Sq(800.0f), GraveCreate, "GRAVE"},
    {D1, 2, 0, 0.0f, Stg21TsuboCreate, "TSUBO"},
    {D1, 2, C, Sq(800.0f), HakoCreate, "HAKO"}, // 75
    {D1, 2, C, Sq(800.0f), Stg21DaiCreate, "DAI"},
    {D1, 2, C, Sq(800.0f), Stg21HataCreate, "HATA"},
    {D1, 2, C, Sq(800.0f), Stg21Hata2Create, "HATA2"},
    {D1, 2, C, Sq(1000.0f), HatadaiCreate, "HATADAI"},
    {D1, 2, C, Sq(3000.0f), Pillar2Create, "PILLAR2"}, // 80
    {D1, 2, C, Sq(3000.0f), Pillar3Create, "PILLAR3"},
    {D1, 2, C, Sq(3000.0f), Pillar4Create, "PILLAR4"},
    {D1, 2, C, Sq(1000.0f), LightShaftCreate, "LIGHT"},
    {D1, 2, 0, 0.0f, TorchLightCreate, "TAIMATSU"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EPathExec, "E PATH"}, // 85
    {D1, 2, C, Sq(800.0f), StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, C, Sq(1000.0f), GLightSwCreate, "G LIGHT SW"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, MukkaExec, "MUKKA"},
};
// Catches a wrong head range or a lost row at build time; two rows swapped would still pass.
static_assert(g_objects.kCount == stg21::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx21" from the data module.
constinit StageTextures<6> g_tex{{"levupdai_tmtex", "objtex_stg21", "efftex_common", "objtex_common",
                                  "stg21_fire", "stg21_ryuusa"}};
// Positions in the g_tex name list above, counted from 0, so they must move with the names.
enum : s32 { TEX_FIRE = 4, TEX_SAND = 5 }; // the rows the stage draws with
constinit StageTextures<1, 0> g_texBg{{"bgtex21"}};
const char* const kTextureExports[] = {"texlist_landtx21", nullptr};

// ---- Lights, fog, sound, zones, paths, motions ------------------------------------------------
FogRecord g_fog;
LandTable g_land;

// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<9>();
// The 9 repeats the count of kSe; change both together. The valid ids are 0 to 8, and Stg21BgSound
// keeps 8 sounding.
const SeParamTable g_seTable = {9, kSe.entries};
constexpr s8 kWindVolume = 100;

// The stage's own world data from the data module: its four fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 21, .zoneCount = 4, .zoneFlags = 0x3FFFF};

// The two 33-node motions, from the data module.
const StageMotionName kMotionNames[3] = {
    {138, 33, "motion_stg21_player138"}, {86, 33, "motion_stg21_player086"}, {-1, 0, nullptr}};
// Two caches serve three name rows, since the row with -1 only ends the list. A further motion
// needs a name row before that end, a cache and a record.
DataExportCache g_motionCache[2];
StageMotionRecord g_motionRecords[3];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// The three skies and the far piece, from the data module.
DataExportCache g_sky[3], g_farPiece, g_skyTex[3], g_farTex;
// Draws with whatever texture list is current, so BgListSet must have succeeded just before.
void BgModelDraw(DataExportCache* cache, const char* name) {
    if (KZS_CHUNK_MODEL* model = DataChunkModelOnce(cache, name, "stage 21 background")) kzDrawModel(model);
}
// Each sky piece and the far piece with its own texture list, and without it not drawn.
bool BgListSet(DataExportCache* cache, const char* name) {
    return DataTextureListSetOnce(cache, name, "stage 21 background");
}
// The smoke edges of the sand flows.
KZS_TEXTURE_NAME g_edgeNames[1] = {{"kd_so_gckemuri01", 0, nullptr}};
KZS_TEXTURE_LIST g_edgeTex = {g_edgeNames, 1};
// The stage's own model lists, bound by texture name to the archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_edgeTex, nullptr};
// Both the inner and the outer array end with null; a new list goes before that null. Both texture
// tables of kFrame use these groups.
KZS_TEXTURE_LIST** g_modelGroups[] = {g_modelLists, nullptr};

// Each sheet's UV animation: the one a caller lent (Stage21SandUv), else the data module's.
const UvAnim* g_sandUv[STG21_SAND_SHEETS] = {};
DataExportCache g_sandUvCache[STG21_SAND_SHEETS];
// Model and texture list stay null until SandRows fills them. The row holds the address of its
// g_sandUv slot, not the animation itself, so the slot can change without touching the row. A flow
// steps its textures and moves its UV animation on every second frame (shift 1).
AreaSheet Sand(u32 areas, s32 i, bool placed, f32 x, f32 z) {
    return {areas, nullptr, &g_sandUv[i], nullptr, placed, {x, 0.1f, z}, 0, 1, true};
}
// An edge keeps its texture and moves its UV animation on every frame (shift 0). When placed, it
// is only raised by 0.1.
AreaSheet Edge(u32 areas, s32 i, bool placed) {
    return {areas, nullptr, &g_sandUv[i], nullptr, placed, {0.0f, 0.1f, 0.0f}, 0, 0, false};
}
// Rows 0 to 6 are flows and 7 to 12 edges; SandRows relies on that split and on its name lists
// having the same order. A sheet draws when any of its area bits matches: in area 0x40 these are
// rows 4, 6, 9 and 10.
AreaSheet g_sand[STG21_SAND_SHEETS] = {
    Sand(0x2 | 0x4, 0, true, 0.0f, 0.0f),         Sand(0x8, 1, true, 450.0f, -2200.0f),
    Sand(0x20, 2, true, 2585.0f, -3970.0f),        Sand(0x100, 3, true, 2895.0f, -6830.0f),
    Sand(0x20 | 0x40 | 0x80, 4, true, 3450.0f, -4250.0f), Sand(0x8 | 0x10, 5, true, 1000.0f, -3500.0f),
    Sand(0x40 | 0x80 | 0x100, 6, false, 0.0f, 0.0f),
    Edge(0x2 | 0x4, 7, false),                     Edge(0x2 | 0x4, 8, true),
    Edge(0x20 | 0x40 | 0x80, 9, false),            Edge(0x20 | 0x40 | 0x80, 10, true),
    Edge(0x8 | 0x10, 11, false),                   Edge(0x8 | 0x10, 12, true),
};
DataExportCache g_sandModels[STG21_SAND_SHEETS];
// The rows with their sheets' models taken before they are drawn.
const AreaSheet* SandRows() {
    // Entry i names the model of g_sand[i].
    static const char* const kNames[STG21_SAND_SHEETS] = {
        "object_stg21_sandflow0", "object_stg21_sandflow1", "object_stg21_sandflow2", "object_stg21_sandflow3",
        "object_stg21_sandflow4", "object_stg21_sandflow5", "object_stg21_sandflow6", "object_stg21_sandedge0",
        "object_stg21_sandedge1", "object_stg21_sandedge2", "object_stg21_sandedge3", "object_stg21_sandedge4",
        "object_stg21_sandedge5"};
    static const char* const kUvNames[STG21_SAND_SHEETS] = {
        "stg21_sandflow0_uvcinfo", "stg21_sandflow1_uvcinfo", "stg21_sandflow2_uvcinfo", "stg21_sandflow3_uvcinfo",
        "stg21_sandflow4_uvcinfo", "stg21_sandflow5_uvcinfo", "stg21_sandflow6_uvcinfo", "stg21_sandedge0_uvcinfo",
        "stg21_sandedge1_uvcinfo", "stg21_sandedge2_uvcinfo", "stg21_sandedge3_uvcinfo", "stg21_sandedge4_uvcinfo",
        "stg21_sandedge5_uvcinfo"};
    // The flows draw with the sand archive's list, the edges with the smoke list, each only while
    // it holds its textures (none: the sheet is left out).
    KZS_TEXTURE_LIST* const sand =
        TexListHoldsTexture(&g_tex.lists[TEX_SAND]) ? &g_tex.lists[TEX_SAND] : nullptr;
    KZS_TEXTURE_LIST* const edge = TexListHoldsTexture(&g_edgeTex) ? &g_edgeTex : nullptr;
    // Runs again at every background draw, so a texture list that has gone, or an animation newly
    // lent or taken back, shows at the next draw. The caches are kept per sheet.
    for (s32 i = 0; i < STG21_SAND_SHEETS; i++) {
        g_sand[i].tex = i < 7 ? sand : edge;
        g_sand[i].model = DataChunkModelOnce(&g_sandModels[i], kNames[i], "stage 21 background");
        g_sandUv[i] = Stage21SandUv[i] ? Stage21SandUv[i]
                                       : static_cast<const UvAnim*>(
                                             DataExportOnce(&g_sandUvCache[i], kUvNames[i], "stage 21 background"));
    }
    return g_sand;
}

Task* g_smoke = nullptr;

void FogSwitch(u8 on) {
    StageFogSwitch(on);
}

void Early() {
    kzSetBackColor3(0x070714, 0x070714, 0x070714);
    StageTaskCreate(0, Stg21BgClip, "BgClip");
}

void Background() {
    TwoPlayerBgExecCreate({Stg21BgSound, Stg21BgDraw, nullptr, nullptr, nullptr});
}

void Setup() {
    kzSetAmbient(0.3f, 0.1f, 0.1f);
}

void Extras() {
    SmokeTaskCreate(0);
    if (TwoPlayerMode == 1) SmokeTaskCreate(1);
    FogSwitch(0);
    g_smoke = BrokenDownSmokeCreate();
    // The far clip must stay beyond the far piece, which Stg21BgDraw places about 20800 units from
    // the origin of the current matrix.
    kzSetClipZ(-3.0f, -50000.0f);
    LandAttrMapOn = 1;
    Stage21ModelsTint();
    ExplosionTexLoad();
}

// The frame gets the addresses of the tables above, so they have to be static and not locals of
// Stage21Init.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED, .landCopy = &g_land, .landDrawDistance = 5000.0f,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_modelGroups,
    .textures2 = g_texBg.rows, .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage21Objects, .setBlock = &Stage21SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg21_light.bin", .lightUp = 1,
    .music = "M_IRRA.ADX", .demoMusic = "t9_druml.ADX",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg21_fog.bin", .fogRecord = &g_fog,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_so.mlt", .seTable = &g_seTable, .namedMotions = &g_motions,
    .early = Early, .background = Background, .setup = Setup, .extras = Extras
};

// The name is padded with spaces to eight characters and has no null among them.
ModeRecord g_mode = {{'S', 'T', 'G', '2', '1', ' ', ' ', ' '}, 0, Stage21Init, Stage21Free, MODE_EXEC_TASK(NullRoutine)};

} // namespace

// Entry i, when set, replaces the animation of g_sand[i]; null returns to the data module's. A
// lent animation must stay alive while it is set, because only its pointer is taken.
const UvAnim* Stage21SandUv[STG21_SAND_SHEETS] = {};

SetObjList Stage21Objects = {g_objects.kCount, g_objects.rows};

namespace {
// Starts at the stage's own archive list, so the getter has a list even before Stage21Init runs.
KZS_TEXTURE_LIST* g_fireList = &g_tex.lists[TEX_FIRE];
}

KZS_TEXTURE_LIST* Stage21FireTextures() {
    return g_fireList;
}

// Keeps the pointer as given, null included, until the next call or the next Stage21Init; the list
// stays the caller's.
void Stage21FireTexturesUse(KZS_TEXTURE_LIST* list) {
    g_fireList = list;
}

// Only selects the mode. Loading waits until Stage21Init is called through g_mode.
void Stage21Prolog() {
    CurrentMode = &g_mode;
}

void Stage21Init() {
    // Drops a list lent during an earlier run of the stage, which would otherwise still be in use.
    Stage21FireTexturesUse(&g_tex.lists[TEX_FIRE]);
    StageFrameInit(kFrame);
}

void Stage21Free() {
    StageFrameFree(kFrame);
}

// Returns exactly one bit. The tests depend on their order: the 0x100 corner must come before the
// x < 2510 test, or a point at x 2000, z -6000 would count as 0x10. Limits are strict, so z =
// -1250 already belongs to 0x4. Example: x 2600, z -4000 passes the first five tests by, is above
// -4600 and left of 2860, and gives 0x20.
s32 Stg21AreaOf(f32 x, f32 z) {
    if (z > -1250.0f) return 0x2;
    if (z > -1925.0f) return 0x4;
    if (z > -2275.0f) return 0x8;
    if (z < -5930.0f && x < 3060.0f) return 0x100;
    if (x < 2510.0f) return 0x10;
    if (z > -4600.0f) return x < 2860.0f ? 0x20 : 0x40;
    return 0x80;
}

void Stg21BgClip(Task*) {
    // Without a screen camera the last area stays in force.
    if (const CameraView* v = TwoPlayerScreenCamera()) LandAreaMask[0] = Stg21AreaOf(v->pos.x, v->pos.z);
}

void Stg21BgSound(Task* task) {
    SeOnTaskKeep(task, 8, kWindVolume);
}

void Stg21BgDraw(Task*) {
    // The sky and the far piece without fog, the sand flows with it.
    FogSwitch(0);
    const s32 area = LandAreaMask[0];
    if (BgListSet(&g_skyTex[0], "texlist_stg21_sky0")) BgModelDraw(&g_sky[0], "object_stg21_sky0");
    // 0x3E covers areas 0x2 to 0x20 and 0xC0 below covers 0x40 and 0x80; area 0x100 gets the first
    // sky alone.
    if (area & 0x3E) {
        if (BgListSet(&g_skyTex[1], "texlist_stg21_sky1")) BgModelDraw(&g_sky[1], "object_stg21_sky1");
    }
    if (area & 0xC0) {
        if (BgListSet(&g_skyTex[2], "texlist_stg21_sky2")) BgModelDraw(&g_sky[2], "object_stg21_sky2");
    }
    if (kzMatrixStack.current) {
        const KZS_VECTOR far = {-3500.0f, 4500.0f, -20000.0f};
        KZS_VECTOR at;
        // Takes the far piece's place through the current matrix first, because that matrix is
        // replaced next. Drawn from a unit matrix at this point, the piece follows the view in
        // position but does not take on its rotation.
        kzCalcPoint(kzMatrixStack.current, &at, &far, 0);
        // The push guards the matrix that is overwritten inside; the sand sheets drawn afterwards
        // need it back. If the push fails, the piece is left out.
        if (kzPushMatrix()) {
            *kzMatrixStack.current = kzUnitMatrix;
            kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
            // Half a turn, a full one being 0x10000.
            kzRotateX(kzMatrixStack.current, 0x8000);
            if (BgListSet(&g_farTex, "texlist_stg21_far")) BgModelDraw(&g_farPiece, "object_stg21_far");
            kzPopMatrix();
        }
    }
    // Fog stays on after this function, for the sand and for what is drawn later.
    FogSwitch(1);
    AreaSheetsDraw(SandRows(), STG21_SAND_SHEETS, (u32)area, (u32)GameFrameCount);
}

// Draws under the current matrix and leaves the last sheet's texture list set. Null rows draw
// nothing.
void AreaSheetsDraw(const AreaSheet* rows, s32 count, u32 area, u32 frame) {
    for (s32 i = 0; rows && i < count; i++) {
        const AreaSheet& r = rows[i];
        // A sheet draws only with its own list.
        if (!(r.areas & area) || !r.model || !r.tex) continue;
        kzSetTextureList(r.tex);
        // Each texture lasts two frames and the 32 repeat after 64: frames 100 and 101 both give
        // 50 & 31 = 18.
        if (r.textureStep) ModelTextureNumberSet(r.model, (s32)((frame >> 1) & 31));
        // Two null tests, for a row without a slot and for a slot whose animation was not found;
        // the sheet then draws without UV movement.
        if (r.uv && *r.uv) UvAnimApply(*r.uv, r.model, frame >> r.uvShift);
        if (!kzPushMatrix()) continue;
        // An unplaced sheet ignores its position and turn and draws straight under the current
        // matrix.
        if (r.placed) {
            kzTranslate(kzMatrixStack.current, r.at.x, r.at.y, r.at.z);
            if (r.turnY) kzRotateY(kzMatrixStack.current, r.turnY);
        }
        kzDrawModel(r.model);
        kzPopMatrix();
    }
}

void Stage21ModelsTint() {
    DaiPiecesTint(0);
}

// Turns an offset about Y, either output may be null. A quarter turn (0x4000) has sine 1 and
// cosine 0, so (10, 0) becomes (0, -10). Stg21KaitenExec subtracts the old offset from such a
// result to get a rider's movement, here (-10, -10).
void RotateXZ(KZS_ANGLE angle, f32 x, f32 z, f32* outX, f32* outZ) {
    const f32 s = kzSin(angle), c = kzCos(angle);
    const f32 rx = x * c + z * s;
    const f32 rz = z * c - x * s;
    if (outX) *outX = rx;
    if (outZ) *outZ = rz;
}

// Full strength 18 up to distance 10, then falling with distance: 20 gives 18 / 2 = 9 and 180
// gives 1. Beyond 180 the cast cuts the fraction to 0.
s32 ExplosionQuakeStrength(f32 d) {
    // Not a number (a damaged position) shakes as a near blast, never through an undefined cast.
    return !(d > 10.0f) ? 18 : (s32)(18.0f / (d / 10.0f));
}

// Measured from player 1 only; without that player or a point nothing happens.
void ExplosionQuake(const KZS_VECTOR* point, f32 power) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!point || !p) return;
    const f32 d = kzDistance(&p->pos, point);
    // Within distance 1 the power is not divided, which avoids a division by zero and a shake
    // above the given power. Power 50 at distance 25 gives 2.
    const f32 m = d > 1.0f ? power / d : power;
    // A refused camera shake also drops the vibration, so the two come together or not at all.
    if (!CameraShakeRequest(1, 3, m)) return;
    VibStart(0, 20, 1, ExplosionQuakeStrength(d));
}

// Copies a material list and multiplies its colours by argb, leaving the source as it was. On
// false, dest has not been written. A caller that gives dest MATERIAL_CHUNK_COPY_MAX bytes has
// room for whatever passes the checks.
bool MaterialChunkTintCopy(const u32* source, u32* dest, u32 argb) {
    if (!source || !dest) return false;
    u32 count;
    // Must come first: it supplies the count that the sizes below are worked out from.
    if (!MaterialListFits(source, 4, &count, "stg21 material copy")) return false;
    const u32 size = source[0] >> 16;
    const u32 end = 2 + count * 4;
    // Checks both the size stated in the head word and the size that follows from the count, as
    // the copy goes by the count. With 3 materials end is 14, so 15 words or 60 bytes are copied.
    if (size + 4 > MATERIAL_CHUNK_COPY_MAX || (end + 1) * 4 > MATERIAL_CHUNK_COPY_MAX) {
        GameLogRefuse("material list", "stg21: material chunk list of %u bytes is too long to copy", size);
        return false;
    }
    // The one extra word is the word right after the last material, at index end.
    std::memcpy(dest, source, (end + 1) * sizeof(u32));
    // The colour is the fourth word of each four-word material: words 5, 9 and 13 for three of
    // them. It is read from the source, so repeating the copy with another tint does not build on
    // the earlier one.
    for (u32 i = 0; i < count; i++) dest[2 + i * 4 + 3] = ArgbModulate(source[2 + i * 4 + 3], argb);
    return true;
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage21Frame = &kFrame;
