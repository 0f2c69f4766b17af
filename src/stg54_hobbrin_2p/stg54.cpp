// Stage 54, the two-player arena on the stone halls' ground (see stg54.h).
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/stg54_hobbrin_2p/stg54.h"

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg28_Hobbrin/o_pc_chimney.h"
#include "src/stg28_Hobbrin/stg28.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/uvanim.h"

void* Stage54SetBlock = nullptr;

namespace {
SetObjListEntry g_objects[stg54::OBJECT_COUNT];

// Stage 28's list up to its switch rings, with rings where the arena leaves objects out, then
// the stage-28 set pieces, the ship, the light switch and the link.
struct ListMade {
    ListMade() {
        const SetObjListEntry* s28 = Stage28Objects.entries;
        for (s32 i = 0; i < 65; i++) g_objects[i] = s28[i];
        static const s32 kRings[] = {15, 17, 18, 21, 22, 23, 24, 26, 33, 34, 36, 37,
                                     38, 39, 40, 41, 51, 52, 53, 61};
        // The stored names of the first rows carry trailing blanks.
        static const struct {
            s32 row;
            const char* name;
        } kBlanked[] = {{0, "RING   "},   {3, "SPRA   "},    {4, "SPRB   "},       {6, "BIGJUMP   "},
                        {7, "KASOKU "},   {9, "SWITCH   "}, {10, "ITEMBOX   "},   {11, "ITEMBOXAIR   "}};
        for (const auto& b : kBlanked) g_objects[b.row].name = b.name;
        for (s32 i : kRings) g_objects[i] = g_objects[0];
        g_objects[65] = s28[stg28::TYPE_WALL];
        g_objects[66] = s28[stg28::TYPE_CHIMNEY];
        g_objects[67] = s28[stg28::TYPE_NEON];
        g_objects[68] = s28[74]; // FIREPOT
        g_objects[69] = s28[stg28::TYPE_WARP];
        g_objects[70] = {TASK_DATA1, 2, SET_CLIP_DISTANCE, 25000000.0f, ShipCreate, "SHIP"};
        g_objects[71] = {TASK_DATA1, 2, SET_CLIP_DISTANCE, 1000000.0f, GLightSwCreate, "G LIGHT SW"};
        g_objects[72] = s28[94]; // LINKLINK
        g_objects[65].clip = 1000000.0f;
        g_objects[66].clip = 25000000.0f;
        g_objects[67].clip = 6250000.0f;
        g_objects[68].clip = 1000000.0f;
    }
} g_listMade;

// The archives, then "texlist_landtx54" from the data module.
constinit StageTextures<6> g_tex{
    {"efftex_common", "objtex_common", "objtex_stg28", "objtex_stg54", "stg28_fire_red", "eggconttex"}};
// The object archives bind the stage containers' panel lists (the crates of the sibling's list).
KZS_TEXTURE_LIST** g_objGroups[] = {stg28::ContainerTextureLists, nullptr};
constinit StageTextures<2, 0> g_texBg{{"bgtex28", "stg54_fire"}};
const char* const kTextureExports[] = {"texlist_landtx54", nullptr};

LandTable g_land;

// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<11>();
const SeParamTable g_seTable = {11, kSe.entries};

// The stage's own world data from the data module: its 21 fall-out zones (flags 0x803FFFF).
const StageWorldData kWorld = {.stage = 54, .zoneCount = 21, .zoneFlags = 0x803FFFF};

// The data module's placement trees: each child of a chimney tree stands one chimney, each child
// of the fire-point tree marks one fire; the fire model is the root of its own tree.
DataExportCache g_chimneyCache[2], g_firePointCache, g_fireCache;

const KZS_OBJECT* ChimneyTree(s32 n) {
    return static_cast<const KZS_OBJECT*>(
        n == 0 ? DataExportOnce(&g_chimneyCache[0], "object_stg54_chimneys0", "stage 54 chimneys")
               : DataExportOnce(&g_chimneyCache[1], "object_stg54_chimneys1", "stage 54 chimneys"));
}

// The four invisible walls.
struct ColiWall {
    KZS_VECTOR pos;
    f32 hx, hy, hz;
};
const ColiWall kWalls[stg54::COLI_WALLS] = {{{9845.0f, -29000.0f, 13080.0f}, 15.0f, 8000.0f, 1500.0f},
                                           {{9845.0f, -29000.0f, 9560.0f}, 15.0f, 8000.0f, 1500.0f},
                                           {{9845.0f, -23500.0f, 11320.0f}, 15.0f, 4000.0f, 275.0f},
                                           {{9845.0f, -33070.0f, 11320.0f}, 15.0f, 4000.0f, 275.0f}};

CameraSetRecord*& CameraEntryOf(Task* t) {
    return *reinterpret_cast<CameraSetRecord**>(&t->work56);
}

void ColiWallCreate(const ColiWall& w) {
    Task* t = StageTaskCreate(1, EnlistExec, "ColiExec");
    if (!t) return;
    t->dest = Stage54ColiFree;
    t->data1->pos = w.pos;
    const ColliShape box = {0, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0.0f, 0.0f, 0.0f}, w.hx, w.hy, w.hz, 0, {0, 0, 0}};
    ColliAttach(t, &box, 1, 4);
    s32 words[10] = {3};
    std::memcpy(&words[1], &w.pos, sizeof(KZS_VECTOR));
    const f32 half[3] = {w.hx, w.hy, w.hz};
    std::memcpy(&words[7], half, sizeof(half));
    CameraEntryOf(t) = CameraSetAddCollision(words);
}

void Early() {
    StageTaskCreate(0, Stage54BgClip, "BgClip");
    StageTaskCreate(0, BattleMusicStart, "BgmStart");
}

void Background() {
    TwoPlayerBgExecCreate({nullptr, Stage54ChimneyDisplay, Stage54FireDisplay, nullptr, nullptr});
    for (const ColiWall& w : kWalls) ColiWallCreate(w);
}

void Setup() {
    Stage28MotionsRegister();
    KzFogLock = 1;
}

void FreeTail() {
    Stage28MotionsRelease();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED, .landCopy = &g_land, .landDrawDistance = 10000.0f,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage54Objects, .setBlock = &Stage54SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg54_light.bin",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_pc.mlt", .seTable = &g_seTable,
    .early = Early, .background = Background, .setup = Setup, .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '5', '4', ' ', ' ', ' '}, 0, Stage54Init, Stage54Free, MODE_EXEC_TASK(Stage54FirstFrame)};

u32 ScreenMask() {
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    return (u32)LandAreaMask[s];
}

void FogSend(u8 on) {
    KzFogEnable = on;
    if (!KzFogLock) kzUpdateFog();
}
} // namespace

SetObjList Stage54Objects = {stg54::OBJECT_COUNT, g_objects};

void Stage54Prolog() {
    CurrentMode = &g_mode;
}

void Stage54Init() {
    StageFrameInit(kFrame);
}

void Stage54Free() {
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage54Frame = &kFrame;

void Stage54FirstFrame(Task* task) {
    for (s32 n = 0; n < 2; n++)
        if (const KZS_OBJECT* tree = ChimneyTree(n)) ChimneyBgCreate(tree);
    task->exec = NullRoutine;
}

s32 Stage54AreaOf(f32 x, f32 z) {
    if (x < -1250.0f) return 512;
    if (z < 4900.0f) return 2;
    if (x < 1560.0f) return 4;
    if (z < 7500.0f) return 8;
    if (x < 6700.0f) return z < 9300.0f ? 16 : 32;
    if (x < 7500.0f) return 64;
    if (x < 9840.0f) return 128;
    return 256;
}

void Stage54BgClip(Task*) {
    for (s32 s = 0; s < 2; s++)
        if (const CameraView* v = CameraViewPtr[s]) LandAreaMask[s] = Stage54AreaOf(v->pos.x, v->pos.z);
}

void Stage54ChimneyDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    if (ScreenMask() & 0x100)
        for (s32 n = 0; n < 2; n++)
            if (const KZS_OBJECT* tree = ChimneyTree(n)) ChimneyTopsDraw(tree);
}

void Stage54FireDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    Stage54FirePoints();
    if (ScreenMask() & 0x100)
        for (s32 n = 0; n < 2; n++)
            if (const KZS_OBJECT* tree = ChimneyTree(n)) ChimneyPuffsDraw(tree);
}

void Stage54FirePoints() {
    const auto* points =
        static_cast<const KZS_OBJECT*>(DataExportOnce(&g_firePointCache, "object_stg54_fire_points", "stage 54 fire"));
    KZS_CHUNK_MODEL* fire = DataChunkModelOnce(&g_fireCache, "object_stg54_fire", "stage 54 fire");
    Stage54FirePointsDraw(points, fire);
}

s32 Stage54FirePointsDraw(const KZS_OBJECT* points, KZS_CHUNK_MODEL* fire) {
    const CameraView* v = TwoPlayerScreenCamera();
    FogSend(0);
    s32 drawn = 0, i = 0;
    // The fires draw only with the fire archive's textures.
    const bool held = fire && v && TexListHoldsTexture(&g_texBg.lists[1]) &&
                      DataChainNode(nullptr, points, 0, "stage 54 fire points");
    const KZS_OBJECT* holder = points;
    for (const KZS_OBJECT* node = held ? points->child : nullptr; DataChainNode(holder, node, (u32)i, "stage 54 fire points");
         holder = node, node = node->sibling, i++) {
        const KZS_VECTOR p = {node->pos[0], node->pos[1], node->pos[2]};
        if (kzDistance(&p, &v->pos) > 1000.0f) continue;
        // The cell steps through the model's first texture chunk, five frames apart per fire; a
        // model without one keeps its polygons as they are.
        ModelTextureNumberSet(fire, (s32)(((u32)GameFrameCount - 5u * (u32)i) % 16u));
        KZS_VECTOR view;
        kzCalcPoint(kzMatrixStack.current, &view, &p, 0);
        if (view.z >= 0.0f || !kzPushMatrixFrom(&ComObjIdentity)) continue;
        kzTranslate(kzMatrixStack.current, view.x, view.y, view.z);
        kzSetTextureList(&g_texBg.lists[1]);
        kzDrawModel(fire);
        kzPopMatrix();
        drawn++;
    }
    FogSend(1);
    return drawn;
}

void Stage54ColiFree(Task* task) {
    if (CameraSetRecord* r = CameraEntryOf(task)) r->mode = 0;
    CameraEntryOf(task) = nullptr;
}
