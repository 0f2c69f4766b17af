// The wooden crate.
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/common_textures.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_contiron.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/texture.h"

namespace {
// Shared with every crate: the bit 0x4000 of its attribute follows player 1's upgrades.
ColliShape g_woodShape = {0,     COLLI_FORM_BOX, 0x77,  0x04, 0x4400,   {0.0f, 10.0f, 0.0f},
                          10.0f, 10.0f,          10.0f, 0,    {0, 0, 0}};

// The crate's models from the data module: its mesh model, its chunk model (the see-through
// draw) and its three panel models (the pieces it breaks into).
DataExportCache g_woodModel, g_woodChunkModel, g_woodPanels[3];
KZS_TEXTURE_NAME g_woodTexNames[2] = {{"sikake_18_128", 0, nullptr}, {"sikake_19_128", 0, nullptr}};
KZS_TEXTURE_LIST g_woodTex = {g_woodTexNames, 2};
KZS_TEXTURE_NAME g_pieceTexNames[1] = {{"sikake_18_128", 0, nullptr}};
KZS_TEXTURE_LIST g_pieceTex = {g_pieceTexNames, 1};
ContPieceKind g_woodPieces[3] = {
    {&g_pieceTex, nullptr, 16}, {&g_pieceTex, nullptr, 4}, {&g_pieceTex, nullptr, 4}};

// The pieces with their panel models (null where the data have none: such pieces fly unseen).
const ContPieceKind* WoodPieces(const TaskData1*) {
    g_woodPieces[0].model = DataChunkModelOnce(&g_woodPanels[0], "object_contwood_panel0", "wooden crate");
    g_woodPieces[1].model = DataChunkModelOnce(&g_woodPanels[1], "object_contwood_panel1", "wooden crate");
    g_woodPieces[2].model = DataChunkModelOnce(&g_woodPanels[2], "object_contwood_panel2", "wooden crate");
    return g_woodPieces;
}

const SeId kSeBreak = 4112;
const f32 kNearSq = 900.0f; // crates nearer than 30 to the camera

bool NearStage() {
    return StageNumber >= 60 && StageNumber <= 62;
}

// The hero type, the treasure hunters and a player in action 69 or 78 keep their speed.
bool WoodKeepsSpeed(s32 base, s32 action) {
    return base == 0 || base == 4 || base == 5 || action == 69 || action == 78;
}

// The shape's bit 0x4000 follows these upgrades of player 1.
bool WoodUpgradeOn() {
    const PlayerWork* w = PlayerWorkTbl[0];
    return w && (w->upgrades & 0x2000410u);
}

// Any attacker breaks a crate; while breaking it stays enlisted only while the bit is off.
const ContainerRules kWood = {.shape = &g_woodShape, .needUpgrade = false, .se = kSeBreak, .soundLift = 0.0f,
                              .keepsSpeed = WoodKeepsSpeed, .pieces = WoodPieces, .speedBase = 0.7f,
                              .speedRange = 1.2f, .upgradeOn = WoodUpgradeOn, .breakingBitStopsEnlist = true};

const CameraView* View() {
    return CameraViewDrawn();
}

f32 CameraDistSq(const TaskData1* d, const CameraView* v) {
    const f32 dx = d->pos.x - v->pos.x, dy = d->pos.y - v->pos.y, dz = d->pos.z - v->pos.z;
    return dx * dx + dy * dy + dz * dz;
}

void Place(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
}

} // namespace

const Task* CrateNearestToTarget(const CameraView* v, TaskRoutine exec, bool atLimit) {
    const Task* chosen = nullptr;
    f32 best = 10000.0f;
    for (const Task* t : ComObjRegistry) {
        if (!t || t->exec != exec || !t->data1) continue;
        const f32 sq = CameraDistSq(t->data1, v);
        if (atLimit ? sq > kNearSq : sq >= kNearSq) continue;
        const KZS_VECTOR to = {t->data1->pos.x - v->target.x, t->data1->pos.y - v->target.y,
                               t->data1->pos.z - v->target.z};
        const f32 dist = kzVectorLength(&to);
        if (dist < best) {
            best = dist;
            chosen = t;
        }
    }
    return chosen;
}

void ContWoodCreate(Task* task) {
    if (!ContainerCreate(task, ContWoodExec, ContWoodDisplay, &g_woodShape)) return;
    if (NearStage()) task->disp3 = ContWoodNearDisplay;
}

const ContainerRules& ContWoodRules() {
    return kWood;
}

void ContWoodExec(Task* task) {
    ContainerFrame(task, kWood);
}

void ContWoodDisplay(Task* task) {
    TaskData1* d = task->data1;
    if (NearStage()) {
        const CameraView* v = View();
        if (v && CameraDistSq(d, v) < kNearSq) return;
    }
    ContWoodDraw(task, true);
}

void ContWoodDraw(Task* task, bool pointLights) {
    TaskData1* d = task->data1;
    if (!TexListSetIfLoaded(&g_woodTex) || !kzPushMatrix()) return;

    Place(d);
    DrawCtrlSet(0x2400);
    if (pointLights) {
        PointLightPick(&d->pos, 14.142f);
        const KZS_ANGLE turn[3] = {0, d->ang[1], 0};
        PointLightSwitchOn(&d->pos, turn);
    }
    if (auto* model =
            static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_woodModel, "mesh_contwood", "wooden crate")))
        kzDrawMeshModel(model);
    if (pointLights) PointLightSwitchOff();
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void ContWoodNearDisplay(Task* task) {
    TaskData1* d = task->data1;
    const CameraView* v = View();
    if (!v || CameraDistSq(d, v) >= kNearSq) return;
    if (CrateNearestToTarget(v, ContWoodExec, true) != task || !TexListSetIfLoaded(&g_woodTex)) return;
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    ConstMaterialColour = {0.5f, 1.0f, 1.0f, 1.0f};
    DrawCtrlFlags = (flags & ~0x220u) | 0x810u;
    StripFlagAndMask = 255;
    StripFlagOrMask = 0x800;
    if (kzPushMatrix()) {

        Place(d);
        DrawCtrlSet(0x2400);
        if (KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_woodChunkModel, "object_contwood", "wooden crate"))
            kzDrawModel(model);
        DrawCtrlClear(0x2400);
        kzPopMatrix();
    }
    DrawCtrlFlags = flags;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonContWoodTextureLists[] = {&g_woodTex, &g_pieceTex, nullptr};
