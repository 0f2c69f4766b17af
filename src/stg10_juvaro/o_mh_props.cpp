// The harbour's static scenery (see o_mh_props.h).
#include "src/stg10_juvaro/o_mh_props.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg10_juvaro/o_mh_cont.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// Runs the harbour's scenery, from walkable floors to a board that breaks. Slider, stopper and
// tank go through FloorCreate, which copies a land template into a record and leaves the near test
// to DynFloorNearExec; the plain props go through PropCreate and share PropDisplay. Signal, radar
// and board have display routines of their own, while cover and picture are handed to the common
// object framework. Models, texture lists and templates are looked up by index in one name table.
// The board also carries its broken state from one creation to the next through its set record.
constexpr f32 kFloorReach = 15.0f;

// Models, texture lists and floor templates: from the data module by name.
enum : s32 {
    // FloorBody finds the texture list at body + 2, so slider, stopper and tank must keep the
    // order body, part, list, land. The cover has no part, which puts its land at + 2, so it
    // cannot be drawn through FloorBody.
    N_SLIDER, N_SLIDER_LAMP, N_SLIDER_LIST, N_SLIDER_LAND, // each floor: body, part, list, land
    N_STOPPER, N_STOPPER_LAMP, N_STOPPER_LIST, N_STOPPER_LAND,
    N_TANK, N_TANK_TOP, N_TANK_LIST, N_TANK_LAND,
    N_COVER, N_COVER_LIST, N_COVER_LAND,
    N_SIGNAL, N_SIGNAL_LIGHT, N_RADAR, N_RADAR_DISH, // bodies (meshes) and parts (nodes)
    N_DAMMY, N_CBRI, N_NET, N_ISLAND, N_BOAB, N_BOAB_PIECES, N_PROPS_LIST,
    N_PIC, N_PIC_LIST,
    N_COUNT
};
// The names stand in the order of the enum above; a name added or moved here needs the same change
// there, or the later indices fetch the wrong data.
const char* const kNames[N_COUNT] = {
    "mesh_stg10_mhslider", "mesh_stg10_mhslider_lamp", "texlist_stg10_mhslider", "object_stg10_cl_mhslider",
    "mesh_stg10_stopper", "mesh_stg10_stopper_lamp", "texlist_stg10_stopper", "object_stg10_cl_stopper",
    "mesh_stg10_tank", "mesh_stg10_tank_top", "texlist_stg10_tank", "object_stg10_cl_tank",
    "mesh_stg10_cover", "texlist_stg10_cover", "object_stg10_cl_cover",
    "mesh_stg10_signal", "meshobject_stg10_signal_light", "mesh_stg10_rader", "meshobject_stg10_rader_dish",
    "mesh_stg10_dammy", "mesh_stg10_cbri", "mesh_stg10_net", "mesh_stg10_island", "mesh_stg10_boab",
    "meshobject_stg10_boab_pieces", "texlist_stg10_props",
    "mesh_stg10_pic", "texlist_stg10_pic"};
DataExportTable<N_COUNT> g_models = {kNames, "stage 10 harbour props"};

// Lets the display routines test a part's node and its mesh in one step: a missing node and a node
// without a model both give null.
KZS_MESH_MODEL* NodeMesh(const KZS_OBJECT* node) {
    return node ? static_cast<KZS_MESH_MODEL*>(node->model) : nullptr;
}

const ColliShape kSignalShape = {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0, {0.0f, 22.0f, 0.0f}, 10.0f, 22.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kDammyShapes[2] = {
    {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0, {0.0f, -100.0f, 0.0f}, 70.0f, 60.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0, {0.0f, 250.0f, 0.0f}, 40.0f, 250.0f, 0.0f, 0, {0, 0, 0}}};
const ColliShape kCbriShape = {0, COLLI_FORM_BOX, 0x77, 0x00, 0, {0.0f, 5.0f, 0.0f}, 12.0f, 5.0f, 0.6f, 0, {0, 0, 0}};
const ColliShape kBoabWhole = {0, COLLI_FORM_BOX, 0x77, 0x00, 0, {0.0f, 0.0f, 0.0f}, 25.0f, 5.0f, 45.0f, 0, {0, 0, 0}};
// Larger than the whole board's box (55, 10, 75 against 25, 5, 45). MhBoabCreate picks between the
// two by the saved state.
const ColliShape kBoabBroken = {0, COLLI_FORM_BOX, 0x77, 0x00, 0, {0.0f, 0.0f, 0.0f}, 55.0f, 10.0f, 75.0f, 0, {0, 0, 0}};

// The record slot holds a pointer to an MhFloorWork, so this may be used just on tasks whose
// work16 was filled by FloorCreate or in the same way.
MhFloorWork* FloorOf(const Task* task) {
    return reinterpret_cast<MhFloorWork*>(task->work16);
}

void FloorDestroy(Task* task) {
    MhFloorWork* w = FloorOf(task);
    // The land was given the address of the node in this record, so the node leaves the land
    // before the record is freed. A floor whose template could not be used has no model and skips
    // the removal.
    if (w && w->node.model) DynColliRemove(task, &w->node);
    if (w) MEM_FREE(w);
    task->work16 = nullptr;
}

// Multiplies into the current matrix, so the caller pushes first. Moving before turning makes the
// object rotate about its own origin rather than the world's.
void FloorPlace(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
}

// The phase comes from the global frame count, so slider and stopper lamps change together
// wherever they stand. Dark means drawn at half grey, not left out.
u32 LampColour() {
    return MhLampDark(GameFrameCount) ? 0xff808080u : 0xffffffffu;
}

// A floor's body at its place (list first); false when the stack is full.
bool FloorBody(const TaskData1* d, s32 body) {
    if (!d || !g_models.SetList(body + 2) || !kzPushMatrix()) return false;
    FloorPlace(d);
    if (KZS_MESH_MODEL* m = g_models.Mesh(body)) LateDrawModel(m);
    return true;
}

void SliderDisplay(Task* task) {
    if (!FloorBody(task->data1, N_SLIDER)) return;
    // The shift follows the floor's rotation, so the lamp moves 0.8 along the slider's own x axis
    // and not the world's.
    kzTranslate(kzMatrixStack.current, -0.8f, 0.0f, 0.0f);
    if (KZS_MESH_MODEL* lamp = g_models.Mesh(N_SLIDER_LAMP)) LateDrawModelParam(lamp, LampColour());
    kzPopMatrix();
}

void StopperDisplay(Task* task) {
    if (!FloorBody(task->data1, N_STOPPER)) return;
    if (KZS_MESH_MODEL* lamp = g_models.Mesh(N_STOPPER_LAMP)) LateDrawModelParam(lamp, LampColour());
    kzPopMatrix();
}

void TankDisplay(Task* task) {
    if (!FloorBody(task->data1, N_TANK)) return;
    // The placement's y scale is used as a height, not as a scale: with scale.y at 30 the top is
    // drawn 30 above the tank's origin, and the body keeps its size.
    kzTranslate(kzMatrixStack.current, 0.0f, task->data1->scale.y, 0.0f);
    if (KZS_MESH_MODEL* top = g_models.Mesh(N_TANK_TOP)) LateDrawModel(top);
    kzPopMatrix();
}

// The static floors: the node copied from the kind's land template, in the land with the size
// class of its radius + 15, and its bounding centre in the world. Without a template the floor
// has no land and is only drawn.
void FloorCreate(Task* task, s32 land, TaskRoutine disp) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    auto* w = static_cast<MhFloorWork*>(MEM_CALLOC(1, sizeof(MhFloorWork)));
    if (!w) return;
    task->work16 = reinterpret_cast<TaskWork16*>(w);
    // FloorDestroy is installed before the template is tried, so the early return below still
    // leaves a task that frees its record.
    StageObjectStart(task, DynFloorNearExec, disp, FloorDestroy);
    const KZS_OBJECT* node = g_models.Object(land);
    if (!LandNodeFromTemplate(&w->node, node, d->pos.x, d->pos.y, d->pos.z, d->ang[1])) return;
    // One reach serves both the land's size class and the near test in DynFloorNearExec. A
    // template radius of 40 gives 55.
    w->reach = LandTemplateRadius(node) + kFloorReach;
    DynColliAdd(1u | LandSizeClass(w->reach), &w->node, task);
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    // Stored in world space once, at creation, so these floors have to stay where they were
    // placed.
    kzCalcPoint(&m, &w->centre, &static_cast<const LandColliModel*>(w->node.model)->centre, 0);
}

// The plain props: model and texture list as values in the two record slots.
void PropDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* model = reinterpret_cast<KZS_MESH_MODEL*>(task->work64);
    auto* list = reinterpret_cast<KZS_TEXTURE_LIST*>(task->work56);
    // Without its texture list (one the data module lacks) the prop is not drawn.
    if (!d || !model || !list || !kzPushMatrix()) return;
    kzSetTextureList(list);
    FloorPlace(d);
    LateDrawModel(model);
    kzPopMatrix();
}

// The set-up call receives the collision shapes but no model or list; those go into the two slots
// that PropDisplay reads. If the mesh is missing, PropDisplay is not installed, yet the shapes are
// still set up.
void PropCreate(Task* task, KZS_MESH_MODEL* model, const ColliShape* shapes, s32 count) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    ComObjSimpleSetup(COMOBJ_CULL, task, nullptr, nullptr, shapes, count);
    SlotSet(task->work64, (void*)model);
    SlotSet(task->work56, (void*)g_models.List(N_PROPS_LIST));
    if (model) task->disp = PropDisplay;
}

void SignalDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !g_models.SetList(N_PROPS_LIST) || !kzPushMatrix()) return;
    FloorPlace(d);
    if (KZS_MESH_MODEL* body = g_models.Mesh(N_SIGNAL)) LateDrawModel(body);
    // The light's node position is applied on top of the body's placement, so the lamp turns with
    // the signal. Without a light mesh the body is drawn alone.
    if (const KZS_OBJECT* light = g_models.Object(N_SIGNAL_LIGHT); NodeMesh(light)) {
        kzTranslate(kzMatrixStack.current, light->pos[0], light->pos[1], light->pos[2]);
        LateDrawModelParam(NodeMesh(light), MhSignalLit(GameFrameCount) ? 0xffffffffu : 0xff808080u);
    }
    kzPopMatrix();
}

void RadarDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !g_models.SetList(N_PROPS_LIST) || !kzPushMatrix()) return;
    // The yaw is left out here because MhRadarExec uses ang[1] as the dish's turning step; the
    // base always faces the same way.
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzSetDrawMatrices();
    if (KZS_MESH_MODEL* base = g_models.Mesh(N_RADAR)) kzDrawMeshModel(base);
    if (const KZS_OBJECT* dish = g_models.Object(N_RADAR_DISH); NodeMesh(dish)) {
        kzTranslate(kzMatrixStack.current, dish->pos[0], dish->pos[1], dish->pos[2]);
        kzRotateY(kzMatrixStack.current, (u16)d->timer);
        // The direct draw needs the matrices set again after the stack has changed, hence one call
        // for the base and another for the dish.
        kzSetDrawMatrices();
        kzDrawMeshModel(NodeMesh(dish));
    }
    kzPopMatrix();
}

void BoabDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // A broken board has nothing to draw; its task may live on for the sake of its collision box.
    if (!d || d->action != 0 || !g_models.SetList(N_PROPS_LIST) || !kzPushMatrix()) return;
    FloorPlace(d);
    if (KZS_MESH_MODEL* board = g_models.Mesh(N_BOAB)) LateDrawModel(board);
    kzPopMatrix();
}

void BoabDestroy(Task* task) {
    // Keeps the state beyond the life of the task: a board broken here stores 1, and MhBoabCreate
    // reads it back and starts as broken. Tasks without a set record keep nothing.
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->action;
}
} // namespace

// Frame 19 is lit, 20 to 39 are dark, and 40 is lit again. A negative frame counts as 0 and gives
// lit, which avoids a negative remainder.
s32 MhSignalLit(s32 frame) {
    const s32 f = frame < 0 ? 0 : frame;
    return f % 40 < 20 ? 1 : 0;
}

// Expects work16 to hold an MhFloorWork, whichever creator filled it. A floor without a land model
// has nothing to switch and is left alone.
void DynFloorNearExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    const MhFloorWork* w = FloorOf(task);
    if (!w || !w->node.model) return;
    ComObjNearBit(d, &w->centre, w->reach);
}

void MhSliderCreate(Task* task) {
    FloorCreate(task, N_SLIDER_LAND, SliderDisplay);
}
void MhStopperCreate(Task* task) {
    FloorCreate(task, N_STOPPER_LAND, StopperDisplay);
}
void MhTankCreate(Task* task) {
    FloorCreate(task, N_TANK_LAND, TankDisplay);
}

void MhCoverCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    ComObjDynColliSetup(task, g_models.List(N_COVER_LIST), g_models.Mesh(N_COVER), nullptr, 0, g_models.Object(N_COVER_LAND),
                        COMOBJ_CULL);
}

void MhSignalCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, SetObjExecCullEnlist, SignalDisplay);
    ColliAttach(task, &kSignalShape, 1, 4);
}

void MhRadarCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, MhRadarExec, RadarDisplay);
}

void MhRadarExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    // The timer is the dish's angle and ang[1] the step added on each run. The sum wraps at 16
    // bits: 0xFF00 plus 0x200 gives 0x100, and a step of 256 comes round after 256 runs.
    d->timer = (s16)(u16)(((u16)d->timer + d->ang[1]) & 0xFFFF);
}

void MhDammyCreate(Task* task) {
    PropCreate(task, g_models.Mesh(N_DAMMY), kDammyShapes, 2);
}
void MhCbriCreate(Task* task) {
    PropCreate(task, g_models.Mesh(N_CBRI), &kCbriShape, 1);
}
void MhNetCreate(Task* task) {
    PropCreate(task, g_models.Mesh(N_NET), nullptr, 0);
}
void MhIslandCreate(Task* task) {
    PropCreate(task, g_models.Mesh(N_ISLAND), nullptr, 0);
}

void MhBoabCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    StageObjectStart(task, MhBoabExec, BoabDisplay, BoabDestroy);
    // The saved state must be read before the shape is chosen below. Any non-zero byte counts as
    // broken.
    if (task->setStatus) d->action = task->setStatus->userByte ? 1 : 0;
    ColliAttach(task, d->action ? &kBoabBroken : &kBoabWhole, 1, 4);
}

void MhBoabExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    if (d->action == 0) {
        if (d->colli && (d->colli->flags & COLLI_HIT)) {
            // The pieces take up the vertical speed of the first player, with a slight downward
            // bias: a fall of -3 gives -3.1. With no player the bias alone remains.
            const f32 vy = PlayerWork64Tbl[0] ? PlayerMove(PlayerWork64Tbl[0])->velocity.y : 0.0f;
            const KZS_VECTOR dir = {0.0f, vy - 0.1f, 0.0f};
            CrashPart pieces[7];
            const s32 n = CrashPartsFromTree(g_models.Object(N_BOAB_PIECES), g_models.List(N_PROPS_LIST), pieces, 7);
            CrashPiecesBlast(&d->pos, d->ang[1], pieces, n, 1.0f, 1.0f, &dir, -1000.0f, 0x8010u, 30.0f);
            SeStart(5, d, 0, 0);
            VibStart(0, 25, 0, 6);
            // The state is set before the task is released, because BoabDestroy copies it into the
            // set record; in the other order the board would come back whole.
            d->action = 1;
            task->exec = TaskRelease;
            return;
        }
        ColliEnlist(task);
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    // What is left of a broken board takes part in collision while the first player is below its
    // origin; from above, or at the same height, he passes through.
    if (p && d->pos.y > p->pos.y) ColliEnlist(task);
}

void MhPicCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    ComObjHoldableSetup(task, g_models.List(N_PIC_LIST), g_models.Mesh(N_PIC), 768, 4);
}
