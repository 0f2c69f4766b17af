// The stage containers (see o_containers.h): the common boxes' creation, drop, break and
// retirement steps with the stages' own panel pieces, enlisting and display routines.
#include "src/stg28_Hobbrin/o_containers.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/datalib.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace stg28 {
namespace {
// The panel pieces of the stage containers: three groups of 16, 4 and 4 with the stages' own
// panel texture (the models are the common boxes' panels).
KZS_TEXTURE_NAME g_woodPanelTexName[1] = {{"sikake_18_128e", 0, nullptr}};
KZS_TEXTURE_NAME g_ironPanelTexName[1] = {{"sikake_20_128e", 0, nullptr}};
KZS_TEXTURE_LIST g_woodPanelTex = {g_woodPanelTexName, 1};
KZS_TEXTURE_LIST g_ironPanelTex = {g_ironPanelTexName, 1};
DataExportCache g_woodPanels[3], g_ironPanels[3];
ContPieceKind g_woodPieces[3] = {{&g_woodPanelTex, nullptr, 16}, {&g_woodPanelTex, nullptr, 4}, {&g_woodPanelTex, nullptr, 4}};
ContPieceKind g_ironPieces[3] = {{&g_ironPanelTex, nullptr, 16}, {&g_ironPanelTex, nullptr, 4}, {&g_ironPanelTex, nullptr, 4}};

const ContPieceKind* Pieces(ContPieceKind* kinds, DataExportCache* caches, const char* const names[3], const char* what) {
    for (s32 i = 0; i < 3; i++) kinds[i].model = DataChunkModelOnce(&caches[i], names[i], what);
    return kinds;
}

const char* const kWoodPanelNames[3] = {"object_contwood_panel0", "object_contwood_panel1", "object_contwood_panel2"};
const char* const kIronPanelNames[3] = {"object_contiron_panel0", "object_contiron_panel1", "object_contiron_panel2"};

const ContPieceKind* WoodPieces(const TaskData1*) {
    return Pieces(g_woodPieces, g_woodPanels, kWoodPanelNames, "wooden crate");
}

const ContPieceKind* IronPieces(const TaskData1*) {
    return Pieces(g_ironPieces, g_ironPanels, kIronPanelNames, "iron container");
}

// The common boxes' rules with the stages' panel pieces; a breaking crate stays enlisted
// whatever the upgrade bit, and the iron container's break sound stands at the box itself.
const ContainerRules& WoodRules() {
    static const ContainerRules rules = [] {
        ContainerRules r = ::ContWoodRules();
        r.pieces = WoodPieces;
        r.breakingBitStopsEnlist = false;
        return r;
    }();
    return rules;
}

const ContainerRules& IronRules() {
    static const ContainerRules rules = [] {
        ContainerRules r = ::ContIronRules();
        r.pieces = IronPieces;
        r.soundLift = 0.0f;
        return r;
    }();
    return rules;
}

f32 CameraDistSq(const TaskData1* d, const CameraView* v) {
    const f32 dx = d->pos.x - v->pos.x, dy = d->pos.y - v->pos.y, dz = d->pos.z - v->pos.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// The panel lists, bound by name to the archives of the stage that places the containers.
KZS_TEXTURE_LIST* ContainerTextureLists[] = {&g_woodPanelTex, &g_ironPanelTex, nullptr};

void ContWoodCreate(Task* task) {
    ::ContWoodCreate(task);
    if (task->exec != ::ContWoodExec) return; // culled at creation
    task->exec = ContWoodExec;
    task->disp = ContWoodDisplay;
    task->disp3 = nullptr;
}

void ContWoodExec(Task* task) {
    ContainerFrame(task, WoodRules());
}

void ContWoodDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const CameraView* v = CameraViewDrawn();
    if (StageNumber >= 60 && StageNumber <= 62 && v && CameraDistSq(d, v) < 900.0f) {
        if (CrateNearestToTarget(v, ContWoodExec, false) != task) return;
        // The nearest one shows half transparent.
        const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
        const KzColourF colour = ConstMaterialColour;
        ConstMaterialColour = {0.5f, 1.0f, 1.0f, 1.0f};
        DrawCtrlFlags = (flags & ~0x220u) | 0x810u;
        StripFlagAndMask = 255;
        StripFlagOrMask = 0x800;
        ContWoodDraw(task, false);
        DrawCtrlFlags = flags;
        StripFlagAndMask = andMask;
        StripFlagOrMask = orMask;
        ConstMaterialColour = colour;
        return;
    }
    ContWoodDraw(task, false);
}

void ContIronCreate(Task* task) {
    ::ContIronCreate(task);
    if (task->exec != ::ContIronExec) return;
    task->exec = ContIronExec;
    task->disp = ContIronDisplay;
}

void ContIronExec(Task* task) {
    ContainerFrame(task, IronRules());
}

void ContIronDisplay(Task* task) {
    ContIronDraw(task, false);
}

} // namespace stg28
