// Stage 46, the water-world race for two (see stg46.h).
#include "src/stg46_teskara_2p/stg46.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/fog_task.h"
#include "src/file_ctl.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_draw.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg18_Teskara/ef_ts_mizugomi.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/stg46_teskara_2p/o_dl2_butterfly.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/uvanim.h"

void* Stage46SetBlock = nullptr;
Task* Stage46BgTask = nullptr;
Task* Stage46Bg2Task = nullptr;
Task* Stage46Bg3Task = nullptr;

using namespace stg46;

namespace {
constexpr u16 C = SET_CLIP_DISTANCE;

// Stage 18's list with rings in place of its entries 25, 33, 34, 53, 60, 61 and 63, the clip
// values of this stage, and the light shafts and the second butterflies added.
struct Clip {
    u8 index;
    u16 flags;
    f32 distance;
};
const Clip kClips[] = {
    {0, 0x10, 0},       {1, 0x20, 0},       {2, 0x20, 0},      {10, 0x30, 0},      {11, 0x30, 0},
    {12, 0x30, 0},      {15, 0x84, 0},      {25, 0x10, 0},     {33, 0x10, 0},      {34, 0x10, 0},
    {37, C, 640000},    {39, 0x4, 0},       {41, 0x30, 0},     {42, 0x20, 0},      {43, 0x20, 0},
    {53, 0x10, 0},      {56, 0x4, 0},       {57, 0x4, 0},      {58, 0x5, 6250000}, {59, 0x5, 6250000},
    {60, 0x10, 0},      {61, 0x10, 0},      {63, 0x10, 0},     {64, 0x10, 0},      {65, 0x10, 0},
    {69, C, 1000000},   {71, C, 640000},    {76, 0x10, 0},     {77, 0x10, 0},      {79, 0x10, 0},
    {82, C, 90000},     {84, 0x10, 0},      {88, 0x4, 0},      {89, 0x31, 90000},  {90, 0x11, 90000},
    {91, C, 90000},     {92, C, 90000},     {93, C, 90000},    {94, 0x85, 16000000}, {95, 0x30, 0},
    {96, C, 1000000},   {99, C, 360000},
};
SetObjListEntry g_objects[TYPE_COUNT];
const bool g_objectsMade = [] {
    std::memcpy(g_objects, Stage18Objects.entries, stg18::TYPE_COUNT * sizeof(SetObjListEntry));
    for (u32 i : {25u, 33u, 34u, 53u, 60u, 61u, 63u, 76u, 77u}) g_objects[i] = g_objects[0];
    g_objects[87].name = "DLCONT"; // stage 18's crate under the name this list stores
    for (SetObjListEntry& e : g_objects) {
        e.clipFlags = 0;
        e.clip = 0.0f;
    }
    g_objects[TYPE_BUTTERFLY].create = stg46::ButterflyCreate;
    g_objects[TYPE_LIGHTING] = {TASK_DATA1, 2, 0, 0.0f, stg46::LightingCreate, "LIGHTING"};
    g_objects[TYPE_BUTTERFLY_F] = {TASK_DATA1, 2, 0, 0.0f, stg46::ButterflyCreate, "BUTTERFLY_F"};
    for (const Clip& c : kClips) {
        g_objects[c.index].clipFlags = c.flags;
        g_objects[c.index].clip = c.distance;
    }
    return true;
}();

// ---- Textures, lights, fog, sound, motions ----------------------------------------------------
// The archives, then "texlist_landtx46" from the data module.
constinit StageTextures<9> g_tex{{"levupdai_tmtex", "objtex_stg18", "objtex_stg46", "efftex_common", "objtex_common",
                                  "stg18_suimenanim", "stg46_water", "stg46_hamon", "stg46_boko"}};
enum : s32 { TEX_SUIMEN = 5 }; // stage 18's water-surface archive, which its pools draw with
constinit StageTextures<1, 0> g_texBg{{"bgtex46"}};
// Stage 18's currents draw their bubbles with its debris list: bound by name to the object
// archives, as in stage 18.
KZS_TEXTURE_LIST** g_objGroups[] = {Stg18DebrisTextureLists, nullptr};
const char* const kTextureExports[] = {"texlist_landtx46", nullptr};
FogRecord g_fog; // "stg18_fog.bin", applied under water
// Each id plays the cue of its number from the stage's sheet (stage 18's turtles, plants and pots use ids
// 0-8; the waterfall, 6).
constexpr auto kSe = SeStageCues<9>();
const SeParamTable g_seTable = {9, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 46, .zoneCount = 1, .zoneFlags = 0x3FFFF};
// The twelve motions of the 62-node body, from the data module.
const StageMotionName kMotionNames[13] = {{117, 62, "motion_stg46_player117"}, {118, 62, "motion_stg46_player118"},
                                          {119, 62, "motion_stg46_player119"}, {120, 62, "motion_stg46_player120"},
                                          {121, 62, "motion_stg46_player121"}, {122, 62, "motion_stg46_player122"},
                                          {182, 62, "motion_stg46_player182"}, {183, 62, "motion_stg46_player183"},
                                          {184, 62, "motion_stg46_player184"}, {185, 62, "motion_stg46_player185"},
                                          {186, 62, "motion_stg46_player186"}, {187, 62, "motion_stg46_player187"},
                                          {-1, 0, nullptr}};
DataExportCache g_motionCache[12];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, Stage46Motions};
constexpr u32 kHooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_WATER;

// The set piece, the three water layers and the waterfall: the data module's models.
constexpr const char* kBgUser = "stage 46 background";
DataExportCache g_setPiece, g_layers[3], g_fall;
const char* const kLayerNames[3] = {"object_stg46_water_layer0", "object_stg46_water_layer1",
                                    "object_stg46_water_layer2"};
KZS_CHUNK_MODEL* Layer(s32 n) {
    return DataChunkModelOnce(&g_layers[n], kLayerNames[n], kBgUser);
}

// The water world's area pieces, each shown while the screen's land mask has a bit of its own:
// the first three with the texture cell (frame mod 14) + 15, the last two with frame mod 15.
const u32 kAreaMasks[STAGE46_AREA_PIECES] = {0x1C00u, 0xC00u, 0x1400u, 0x601C00u, 0x1000u};
const char* const kAreaNames[STAGE46_AREA_PIECES] = {"object_stg46_area_pool", "object_stg46_area_fall",
                                                    "object_stg46_area_bank", "object_stg46_area_shore",
                                                    "object_stg46_area_cove"};
DataExportTable<STAGE46_AREA_PIECES> g_area = {kAreaNames, kBgUser};

// The waterfall's tree, its texture animation, its overlay and its spray with the spray's motion.
enum FallName : s32 { F_FALL_UV, F_OVERLAY, F_SPRAY, F_SPRAY_MOTION, F_COUNT };
const char* const kFallNames[F_COUNT] = {"stg46_waterfall_uvcinfo", "object_stg46_waterfall_overlay",
                                         "object_stg46_waterfall_spray", "motion_stg46_waterfall_spray"};
DataExportTable<F_COUNT> g_fallParts = {kFallNames, kBgUser};

// Added to what lies behind: the chunks' own blend codes ignored, the additive blend set; the
// ordinary blend given back by AddBlendEnd.
u32 AddBlendBegin() {
    const u32 flags = DrawCtrlFlags;
    DrawCtrlFlags |= DRAWCTRL_KEEP_BLEND;
    KzChunkBlendBits = 0x900u;
    KzChunkStateDirty |= 8u;
    return flags;
}
void AddBlendEnd(u32 flags) {
    DrawCtrlFlags = flags;
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    KzChunkBlendBits = 0x2500u;
    KzChunkStateDirty |= 8u;
}

const CameraView* ScreenView(s32 screen) {
    return (screen >= 0 && screen < 4) ? CameraViewPtr[screen] : nullptr;
}

void ClearGlobal(Task* task) {
    if (Stage46BgTask == task) Stage46BgTask = nullptr;
    if (Stage46Bg2Task == task) Stage46Bg2Task = nullptr;
    if (Stage46Bg3Task == task) Stage46Bg3Task = nullptr;
}

// The current screen looks from under the water of its area.
bool UnderWater() {
    const CameraView* v = ScreenView(CameraCurScreen);
    if (!v) return false;
    const f32 h = Stg18WaterHeight(CameraCurScreen);
    return h >= v->pos.y || CameraViewBottomCheck(h);
}

void Early() {
    StageTaskCreate(0, Stg18BgClip, "BgClip");
}

void Background() {
    if (Task* fog = StageTaskCreate(0, NullRoutine, "FogExec")) {
        fog->disp = Stage46FogDisplay;
        // The stage's pointer is the fog task's when it was made first: its end clears it too, so
        // that no pointer to a released task is left behind.
        fog->dest = ClearGlobal;
        if (!Stage46BgTask) Stage46BgTask = fog;
    }
    if (Task* bg = TwoPlayerBgExecCreate({nullptr, nullptr, nullptr, Stage46WaterDisplay, Stage46BgFree}))
        if (!Stage46BgTask) Stage46BgTask = bg;
    SandyTaskCreate(0);
}

void Extras() {
    TwoPlayerHuntTablesSet(18, Stage18HuntRoutes, 8, "eh0018"); // stage 18's routes
}

void FreeTail() {
    HuntStageTablesFree();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage46Objects, .setBlock = &Stage46SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg46_light.bin",
    .music = "t_eskara.adx", .demoMusic = "t9_vireen.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = kHooks,
    .fogKind = STAGE_FOG_RECORDS, .fogName = "stg18_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .hints = 1, .seBank = "se_ac_dl.mlt", .seTable = &g_seTable, .namedMotions = &g_motions,
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail,
    .landAttrMap = 1
};

ModeRecord g_mode = {{'S', 'T', 'G', '4', '6', ' ', ' ', ' '}, 0, Stage46Init, Stage46Free, MODE_EXEC_TASK(Stage46FirstFrame)};

void PieceAt(KZS_CHUNK_MODEL* model, f32 x, f32 y, f32 z, KZS_ANGLE turn) {
    if (!model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, x, y, z);
    if (turn) kzRotateY(kzMatrixStack.current, turn);
    kzDrawModel(model);
    kzPopMatrix();
}

void Bg2Display(Task* task) {
    const TaskData1* d = task->data1;
    // The set piece draws with its archive's list, and not without it.
    if (!d || !TexListSetIfLoaded(&g_tex.lists[2])) return;
    PieceAt(DataChunkModelOnce(&g_setPiece, "object_stg46_setpiece", kBgUser), d->pos.x, d->pos.y, d->pos.z, 0);
}

// The distance from a point to the upright segment from top 50 units down.
f32 SegmentDistance(const KZS_VECTOR& p, const KZS_VECTOR& top) {
    f32 y = p.y;
    if (y > top.y) y = top.y;
    if (y < top.y - 50.0f) y = top.y - 50.0f;
    const f32 dx = p.x - top.x, dy = p.y - y, dz = p.z - top.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

SetObjList Stage46Objects = {TYPE_COUNT, g_objects};
StageMotionRecord Stage46Motions[13] = {{-1, 0, nullptr}};

void Stage46Prolog() {
    CurrentMode = &g_mode;
}

void Stage46Init() {
    (void)g_objectsMade;
    Stg18WaterTexturesUse(&g_tex.lists[TEX_SUIMEN]); // stage 18's pools draw with this table's archive
    StageFrameInit(kFrame);
}

void Stage46Free() {
    StageFrameFree(kFrame);
}

void Stage46MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage46MotionsRegister");
}

void Stage46MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

void Stage46FirstFrame(Task* task) {
    if (Task* t = TwoPlayerBgExecCreate({nullptr, nullptr, nullptr, Bg2Display, ClearGlobal}, 2, "Bg2Exec")) {
        t->data1->pos = {-438.0f, 320.0f, 1450.0f};
        if (!Stage46Bg2Task) Stage46Bg2Task = t;
    }
    const TwoPlayerBgRow bg3 = {Bg3Exec, nullptr, nullptr, Stage46Bg3Display, ClearGlobal};
    if (Task* t = TwoPlayerBgExecCreate(bg3, 2, "Bg3Exec")) {
        t->data1->pos = {-500.0f, 320.0f, 1450.0f};
        if (!Stage46Bg3Task) Stage46Bg3Task = t;
    }
    task->exec = NullRoutine;
}

void Stage46BgFree(Task* task) {
    ClearGlobal(task);
}

void Stage46FogDisplay(Task*) {
    if (UnderWater()) {
        KzFogLock = 0;
        FogParamsApply(&g_fog);
    } else {
        StageDrawFog(0);
        KzFogLock = 1;
    }
}

void Stage46WaterDisplay(Task*) {
    // The pieces and layers draw with the water archive's list, and not without it.
    if (!TexListSetIfLoaded(&g_tex.lists[6])) return;
    const bool under = UnderWater();
    const u32 mask = (u32)LandAreaMask[CameraCurScreen == 1 ? 1 : 0];
    StageDrawFog(0);
    Stage46AreaPieces(mask);
    // The water layers are added to what lies behind as well.
    const u32 blend = AddBlendBegin();
    if (mask & 0x1C00u) {
        ModelTextureNumberSet(Layer(0), ClockStep(GameFrameCount, 1, 14) + 15);
        PieceAt(Layer(0), 200.0f, -10.6f, 1450.0f, 0);
    }
    if (!under) {
        PieceAt(Layer(1), 200.0f, -7.4f, 1450.0f, (KZS_ANGLE)(GameFrameCount * 16));
        PieceAt(Layer(2), 200.0f, -6.9f, 1450.0f, (KZS_ANGLE)(-GameFrameCount * 16));
    }
    AddBlendEnd(blend);
    StageDrawFog(1);
}

f32 Stage46FallVolume(f32 d) {
    return d <= 150.0f ? (150.0f - d) * 0.7f - 75.0f : -1000.0f;
}

void Bg3Exec(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !((u32)LandAreaMask[0] & 0xC00u)) return;
    const s32 players = TwoPlayerMode ? 2 : 1;
    f32 loudest = -1000.0f;
    for (s32 i = 0; i < players; i++) {
        const CameraView* v = ScreenView(i);
        if (!v || !PlayerData1Tbl[i]) continue;
        const f32 vol = Stage46FallVolume(SegmentDistance(v->pos, d->pos) - 100.0f);
        if (vol > loudest) loudest = vol;
    }
    if (loudest <= -1000.0f) return;
    SeKeep(6, task, 1, 0, 10);
    SeSetVolume(task, 6, (s8)loudest);
}

s32 Stage46AreaPieces(u32 mask) {
    const u32 blend = AddBlendBegin();
    s32 drawn = 0;
    for (s32 i = 0; i < STAGE46_AREA_PIECES; i++) {
        if (!(mask & kAreaMasks[i])) continue;
        KZS_CHUNK_MODEL* piece = g_area.RootModel(i);
        if (!piece) continue;
        ModelTextureNumberSet(piece, i < 3 ? ClockStep(GameFrameCount, 1, 14) + 15
                                           : ClockStep(GameFrameCount, 1, 15));
        PieceAt(piece, 0.0f, 0.0f, 0.0f, 0);
        drawn++;
    }
    AddBlendEnd(blend);
    return drawn;
}

// At the task's place: the waterfall with its texture cell and texture animation, its overlay
// added on top, and its spray posed by the spray's motion.
void Stage46Bg3Display(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !((u32)LandAreaMask[CameraCurScreen == 1 ? 1 : 0] & 0xC00u)) return;
    // The waterfall draws with its archive's list, and not without it.
    if (!TexListSetIfLoaded(&g_tex.lists[8])) return;
    const u32 frame = (u32)GameFrameCount;
    KZS_CHUNK_MODEL* fall = DataChunkModelOnce(&g_fall, "object_stg46_waterfall", kBgUser);
    if (fall) {
        ModelTextureNumberSet(fall, (s32)(frame % 16));
        UvAnimApply(g_fallParts.As<UvAnim>(F_FALL_UV), fall, frame);
        PieceAt(fall, d->pos.x, d->pos.y, d->pos.z, 0);
    }
    if (KZS_CHUNK_MODEL* overlay = g_fallParts.RootModel(F_OVERLAY)) {
        ModelTextureNumberSet(overlay, (s32)((frame / 2) % 16));
        const u32 blend = AddBlendBegin();
        PieceAt(overlay, d->pos.x, d->pos.y, d->pos.z, 0);
        AddBlendEnd(blend);
    }
    KZS_OBJECT* spray = g_fallParts.Object(F_SPRAY);
    if (spray && spray->model && kzPushMatrix()) {
        ModelTextureNumberSet(static_cast<KZS_CHUNK_MODEL*>(spray->model), (s32)((frame / 2) % 16));
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        const auto* motion = g_fallParts.As<KZS_MOTION>(F_SPRAY_MOTION);
        if (motion && motion->frameCount)
            kzDrawMotion(motion, spray, (f32)(frame % motion->frameCount));
        else
            kzDrawObject(spray);
        kzPopMatrix();
    }
}
