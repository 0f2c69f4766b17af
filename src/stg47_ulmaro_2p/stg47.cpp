// Stages 47 and 48 (see stg47.h): two battle arenas on stage 23's ground objects, textures and
// motions. Their object lists are stage 23's with rings in the places of the objects an arena
// leaves out; stage 47 has its own WALL.
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/stg47_ulmaro_2p/stg47.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_ring.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg23_Ulmaro/stg23.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Builds two battle stages almost wholly from static data: start-up code fills two object lists
// and two StageFrame records, and each Prolog selects a ModeRecord whose Init and Free hand the
// matching frame to the stage frame code. The frame's background hook then registers the displays
// that draw sky and sands on stage 47, or lamps, signs, beams and far scenery on stage 48. These
// displays share the background texture list g_bgTex and the models in g_looks. All motion is
// computed from GameFrameCount with no state stepped here, so displays drawn in the same frame
// agree with each other.
void* Stage47SetBlock = nullptr;
void* Stage48SetBlock = nullptr;

namespace {
// Filled during static initialisation by g_listsMade; Stage47Objects and Stage48Objects only point
// at these arrays.
SetObjListEntry g_objects47[stg47::OBJECT_COUNT];
SetObjListEntry g_objects48[stg47::OBJECT_COUNT];

// Both lists from stage 23's: a ring row in the places the arena leaves out.
void ListFrom23(SetObjListEntry* out, const s32* ringRows, s32 ringCount) {
    // Bounded by both counts, so a shorter stage 23 list is never read past its end. The rows are
    // copied by value at start-up, so later changes to stage 23's list don't reach these copies.
    for (s32 i = 0; i < stg47::OBJECT_COUNT && i < (s32)Stage23Objects.count; i++) out[i] = Stage23Objects.entries[i];
    // Row 0 is the ring, so this must follow the copy above. For stage 47, rows 33, 34 and 85
    // become rings; the row numbers stay occupied, so the types after them keep their numbers.
    for (s32 i = 0; i < ringCount; i++) out[ringRows[i]] = out[0];
    // Changes only the clip flags, in both stages' lists; the row's other values stay as copied
    // from stage 23.
    out[15].clipFlags = 0x4; // EMERALD
}

// The constructor is what fills the lists, through the one global instance, before any stage can
// be started.
struct ListsMade {
    ListsMade() {
        static const s32 k47[] = {33, 34, 85};
        static const s32 k48[] = {33, 34, 57, 58, 59, 60, 61, 77, 78, 85};
        ListFrom23(g_objects47, k47, 3);
        // Must come after ListFrom23, which would otherwise overwrite row 74 with stage 23's
        // entry. Stage 48 keeps that entry, since 74 is not among its ring rows.
        g_objects47[stg47::TYPE_WALL] = {TASK_DATA1, 2, SET_CLIP_DISTANCE, 640000.0f, WallCreate, "WALL"};
        ListFrom23(g_objects48, k48, 10);
    }
} g_listsMade;

// ---- Textures ---------------------------------------------------------------------------------
KZS_TEXTURE_LIST g_bgTex = {nullptr, 0};
// Both stages' archives, then their land list ("texlist_landtx47" or "texlist_landtx48") from the
// data module.
constinit StageTextures<7> g_tex{{"levupdai_tmtex", "objtex_stg23", "objtex_stg47", "efftex_common", "objtex_common",
                                  "stg21_ryuusa", "eggconttex"}};
// The object archives bind the stage containers' panel lists (the crates of the sibling's list).
KZS_TEXTURE_LIST** g_objGroups[] = {stg28::ContainerTextureLists, nullptr};
TexTableEntry g_bgTextures47[] = {{"bgtex47", &g_bgTex}, {nullptr, nullptr}};
// The first empty row is a place for the land list: MakeFrame passes row 1 as bgLandSlot. The
// second empty row ends the table, so both are needed.
TexTableEntry g_bgTextures48[] = {{"bgtex48", &g_bgTex}, {nullptr, nullptr}, {nullptr, nullptr}};
const char* const kExports47[] = {"texlist_landtx47", nullptr};
const char* const kExports48[] = {"texlist_landtx48", nullptr};

// ---- Lights, fog, sound, zones, paths ---------------------------------------------------------
FogRecord g_fog;
LandTable g_land48;

// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<11>();
const SeParamTable g_seTable = {11, kSe.entries};

// Stage 48's one fall-out zone (flags 0x3FFFF) from the data module; stage 47 has none.
const StageWorldData kWorld48 = {.stage = 48, .zoneCount = 1, .zoneFlags = 0x3FFFF};

// ---- Background models: the data module's -----------------------------------------------------
KZS_TEXTURE_LIST* g_skyTex = &g_bgTex;
// The sands' UV animation records, from the data module by name.
const char* const kSandUvNames[2] = {"stg47_sand0_uvcinfo", "stg47_sand1_uvcinfo"};
DataExportTable<2> g_sandUv = {kSandUvNames, "stage 47 sands"};
// These values index kLookNames, so both orders must change together. The two signs and the two
// far pieces must also stay adjacent, because the displays reach them by counting up from the
// first.
enum Look : s32 { LOOK_SKY, LOOK_SAND0, LOOK_SAND1, LOOK_LAMP, LOOK_BEAM, LOOK_SIGN0, LOOK_SIGN1, LOOK_FAR0, LOOK_FAR1, LOOK_COUNT };
const char* const kLookNames[LOOK_COUNT] = {"object_stg47_sky",   "object_stg47_sand0", "object_stg47_sand1",
                                            "object_stg48_lamp",  "object_stg48_beam",  "object_stg48_sign0",
                                            "object_stg48_sign1", "object_stg48_far0",  "object_stg48_far1"};
DataExportTable<LOOK_COUNT> g_looks = {kLookNames, "stage 47 and 48 background"};
// Takes only the root node's model from an exported tree. The result is null when the export is
// missing or its root has no model, and DrawAt then draws nothing.
KZS_CHUNK_MODEL* Model(s32 n) {
    const KZS_OBJECT* tree = g_looks.As<KZS_OBJECT>(n);
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}

void ClearColour() {
    for (s32 i = 0; i < 3; i++) kzSetBackColor3(0x96A4A4, 0x96A4A4, 0x96A4A4);
}

void Early() {
    ClearColour();
    StageTaskCreate(0, BattleMusicStart, "BgmStart");
}

void Background47() {
    // The row holds an exec routine, three display places and a free routine. No exec is needed,
    // as the display works out its animation from the frame count.
    TwoPlayerBgExecCreate({nullptr, Stage47BgDisplay, nullptr, nullptr, nullptr});
    SmokeTaskCreate(0);
    BrokenDownSmokeCreate();
}

void Background48() {
    TwoPlayerBgExecCreate({nullptr, Stage48LampDisplay, Stage48BeamDisplay, nullptr, nullptr});
    TwoPlayerBgExecCreate({nullptr, nullptr, nullptr, Stage48FarDisplay, nullptr}, 0, "BgExec2");
    SmokeTaskCreate(0);
    BrokenDownSmokeCreate();
}

void Setup47() {
    kzSetClipZ(-3.0f, -50000.0f);
}

void Setup48() {
    kzSetClipZ(-3.0f, -50000.0f);
    LandAttrMapOn = 1;
    // Goes with MakeFrame, which gives a fog file and record to stage 47 alone.
    KzFogLock = 1;
}

void Extras() {
    Stage23ModelsTint();
    ExplosionTexLoad();
}

// Fields not set here keep their defaults, which is how stage 47 gets no world data and stage 48
// no fog settings. The frame stores mostly addresses of the tables above, so those must live as
// long as the frame does.
StageFrame MakeFrame(bool is48) {
    StageFrame f{};
    f.landKind = STAGE_LAND_SORTED;
    if (is48) {
        f.landCopy = &g_land48;
        f.landDrawDistance = 10000.0f;
    }
    f.textureExports = is48 ? kExports48 : kExports47;
    f.textureExportTable = g_tex.Slot(0);
    f.textures = g_tex.rows;
    f.textureGroups = g_objGroups;
    f.textures2 = is48 ? g_bgTextures48 : g_bgTextures47;
    if (is48) { // stage 48's land list is bound into both tables
        f.bgLandList = "texlist_landtx48";
        f.bgLandSlot = &g_bgTextures48[1];
    }
    f.setMin = 2048;
    f.objects = is48 ? &Stage48Objects : &Stage47Objects;
    f.setBlock = is48 ? &Stage48SetBlock : &Stage47SetBlock;
    f.lightA = &kStageLightA;
    f.lightB = &kStageLightB;
    f.lightFile = is48 ? "stg48_light.bin" : "stg47_light.bin";
    f.paths = StageNoPaths;
    f.world = is48 ? &kWorld48 : nullptr;
    f.hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER;
    if (!is48) {
        f.fogKind = STAGE_FOG_MANAGER;
        f.fogName = "stg23_fog.bin";
        f.fogRecord = &g_fog;
        f.fogSwitch = STAGE_FOG_SWITCH_OFF;
    }
    f.seBank = "se_ac_hb.mlt";
    f.seTable = &g_seTable;
    f.namedMotions = &Stage23NamedMotions;
    f.early = Early;
    f.background = is48 ? Background48 : Background47;
    f.setup = is48 ? Setup48 : Setup47;
    f.extras = Extras;
    return f;
}
// Each frame is built once, and the same one goes to StageFrameInit and StageFrameFree, so loading
// and release work from the same tables.
const StageFrame kFrame47 = MakeFrame(false);
const StageFrame kFrame48 = MakeFrame(true);

// The name is padded with spaces to eight characters. The mode's own exec routine does nothing;
// the work of the stage is done by its tasks.
ModeRecord g_mode47 = {{'S', 'T', 'G', '4', '7', ' ', ' ', ' '}, 0, Stage47Init, Stage47Free, MODE_EXEC_TASK(NullRoutine)};
ModeRecord g_mode48 = {{'S', 'T', 'G', '4', '8', ' ', ' ', ' '}, 0, Stage48Init, Stage48Free, MODE_EXEC_TASK(NullRoutine)};

// Nothing is drawn without the list's textures.
void DrawAt(KZS_CHUNK_MODEL* model, const KZS_VECTOR& at, KZS_ANGLE ay, KZS_ANGLE ax, KZS_TEXTURE_LIST* tex) {
    // The matrix push is tested last, so every early return leaves the stack balanced. The texture
    // test also makes the list current for the draw.
    if (!model || !TexListSetIfLoaded(tex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
    // With the translation first and Y before X, the model is tilted about its own X axis, then
    // turned about Y, then moved into place.
    if (ay) kzRotateY(kzMatrixStack.current, ay);
    if (ax) kzRotateX(kzMatrixStack.current, ax);
    kzDrawModel(model);
    kzPopMatrix();
}

// Shared by the lamp and beam displays, so each beam starts at its lamp.
const KZS_VECTOR kLamp[2] = {{13.0f, 114.0f, -61.0f}, {-13.0f, 114.0f, -61.0f}};
} // namespace

s8 Stage47SeVolumes[11] = {127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127};
SetObjList Stage47Objects = {stg47::OBJECT_COUNT, g_objects47};
SetObjList Stage48Objects = {stg47::OBJECT_COUNT, g_objects48};

void Stage47Prolog() {
    CurrentMode = &g_mode47;
}

void Stage48Prolog() {
    CurrentMode = &g_mode48;
}

void Stage47Init() {
    StageFrameInit(kFrame47);
}

void Stage48Init() {
    StageFrameInit(kFrame48);
}

void Stage47Free() {
    StageFrameFree(kFrame47);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage47Frame = &kFrame47;

void Stage48Free() {
    StageFrameFree(kFrame48);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage48Frame = &kFrame48;

// The sky and the sands draw with the background archive's list, and nothing without its
// textures.
void Stage47BgDisplay(Task*) {
    if (TwoPlayerScreenHidden() || !TexListSetIfLoaded(g_skyTex)) return;
    // Only the sky is drawn without fog. The switch back on stands outside the sky's test, so the
    // sands get their fog even when the sky model is missing.
    StageDrawFog(0);
    if (KZS_OBJECT* sky = g_looks.As<KZS_OBJECT>(LOOK_SKY)) kzDrawObject(sky);
    StageDrawFog(1);
    const u32 t = (u32)GameFrameCount;
    if (KZS_CHUNK_MODEL* sand = Model(LOOK_SAND0)) {
        // Advances one texture every second frame: frames 0 and 1 use number 0, frames 62 and 63
        // use 31, and frame 64 starts again at 0.
        ModelTextureNumberSet(sand, (s32)((t / 2) % 32));
        UvAnimApply(g_sandUv.As<UvAnim>(0), sand, t / 2);
        kzDrawModel(sand);
    }
    if (KZS_CHUNK_MODEL* sand = Model(LOOK_SAND1)) {
        // This record's counter runs four times as fast as the first sand's, 2t against t / 2.
        UvAnimApply(g_sandUv.As<UvAnim>(1), sand, 2 * t);
        kzDrawModel(sand);
    }
}

// A full turn is 65536 units, so x swings 20 degrees either side of 35 and y swings 35 degrees
// either side of 0. The x swing repeats after 1024 frames and the y swing after 512. At t = 256, x
// is at its peak of about 10011 while y is back at 0.
void Stage48LampAngles(u32 t, KZS_ANGLE* x, KZS_ANGLE* y) {
    *x = (KZS_ANGLE)(s32)(6371.0f + 3640.0f * kzSin((KZS_ANGLE)(64 * t)));
    *y = (KZS_ANGLE)(s32)(6371.0f * kzSin((KZS_ANGLE)(128 * t)));
}

void Stage48LampDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    KZS_ANGLE ax, ay;
    Stage48LampAngles((u32)GameFrameCount, &ax, &ay);
    // The lamps share one swing but are turned 3640 units, about 20 degrees, to opposite sides.
    // Stage48BeamDisplay repeats these offsets, so change both together or the beams leave their
    // lamps.
    DrawAt(Model(LOOK_LAMP), kLamp[0], (KZS_ANGLE)(ay + 3640), ax, &g_bgTex);
    DrawAt(Model(LOOK_LAMP), kLamp[1], (KZS_ANGLE)(ay - 3640), ax, &g_bgTex);
    // Computed once, so both signs show the same cell.
    const s32 cell = Stage48SignCell((u32)GameFrameCount, g_bgTex.count);
    const KZS_VECTOR signAt[2] = {{-65.9f, 77.2f, -60.0f}, {68.7f, 68.2f, -59.9f}};
    for (s32 i = 0; i < 2; i++) {
        KZS_CHUNK_MODEL* sign = Model(LOOK_SIGN0 + i);
        ModelTextureNumberSet(sign, cell);
        DrawAt(sign, signAt[i], 0, 0, &g_bgTex);
    }
}

s32 Stage48SignCell(u32 t, u32 count) {
    // The test avoids a division by zero while the list has no entries. With count 5, frames 8 and
    // 9 give cell 4, and frames 10 and 11 give cell 0.
    return count ? (s32)((t / 2) % count) : 0;
}

void Stage48BeamDisplay(Task*) {
    KZS_CHUNK_MODEL* beam = Model(LOOK_BEAM);
    // Drawn only with the background archive's textures.
    if (TwoPlayerScreenHidden() || !beam || !TexListHoldsTexture(&g_bgTex)) return;
    const CameraView* v = TwoPlayerScreenCamera();
    if (!v) return;
    KZS_ANGLE ax, ay;
    Stage48LampAngles((u32)GameFrameCount, &ax, &ay);
    // Translucent for the beams, restored after them.
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    // Sets the bits of 0x810 and clears those of 0x220, leaving the rest as they were. These three
    // settings are global, so every path from here must reach the restore at the end.
    DrawCtrlFlags = (flags | 0x810u) & ~0x220u;
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = 0x8300;
    for (s32 i = 0; i < 2; i++) {
        const KZS_VECTOR& p = kLamp[i];
        const f32 dx = p.x - v->pos.x, dy = p.y - v->pos.y, dz = p.z - v->pos.z;
        const f32 len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A camera exactly at the lamp gives length 0; using 0 then avoids dividing by it.
        const f32 uz = len > 0.0f ? dz / len : 0.0f;
        // Rounding can push the ratio just past 1, where asin would give NaN, hence the clamp. The
        // factor turns radians into angle units: uz = 0.5 gives about 5461, or 30 degrees.
        const KZS_ANGLE roll = kzFloatToInt(std::asin(uz < -1.0f  ? -1.0f
                                                      : uz > 1.0f ? 1.0f
                                                                  : uz) *
                                            65536.0f / 6.2831855f);
        // Leaves the loop rather than the function, so the draw settings below are still restored.
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, p.x, p.y, p.z);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(ay + (i == 0 ? 3640 : -3640)));
        kzRotateX(kzMatrixStack.current, ax);
        // Being the last rotation, the roll acts first on the model. It spins the beam about its
        // own Z axis according to the camera's position, while the beam's direction stays that of
        // the lamp.
        kzRotateZ(kzMatrixStack.current, roll);
        kzSetTextureList(&g_bgTex);
        ModelDrawTinted(0x40FFFFFFu, beam);
        kzPopMatrix();
    }
    DrawCtrlFlags = flags;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
}

void Stage48FarDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    // Both pieces use one position, and a missing model is skipped without stopping the other.
    for (s32 n = LOOK_FAR0; n <= LOOK_FAR1; n++) DrawAt(Model(n), {-5900.0f, 1540.0f, -9800.0f}, 0, 0, &g_bgTex);
}
