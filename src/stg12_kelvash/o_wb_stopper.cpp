// The stopper and the wall (see o_wb_stopper.h).
#include "src/land_node.h"
#include "src/stg12_kelvash/o_wb_stopper.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs a block that carries a land node and a plain wall, and holds the helpers that turn local
// points and model nodes into places and meshes. The block's node lives in an allocated record in
// work16: create allocates and registers it, exec refreshes the near bit, and destruct unregisters
// and frees it. The block's routines are started only once that record exists. The wall has no
// record and passes its mesh and texture list to shared routines through two task slots.
KZS_TEXTURE_NAME g_stopperNames[3] = {{"zud64_wb003", 0, nullptr}, {"pr128_20", 0, nullptr}, {"pr64_18", 0, nullptr}};
KZS_TEXTURE_LIST g_stopperTex = {g_stopperNames, 3};
KZS_TEXTURE_NAME g_wallNames[6] = {{"zud128_wb004", 0, nullptr}, {"zud128_wb005", 0, nullptr}, {"zud64_wb006", 0, nullptr},
                                   {"pr128_12", 0, nullptr},     {"pr64_23", 0, nullptr},     {"pr_kage32", 0, nullptr}};
KZS_TEXTURE_LIST g_wallTex = {g_wallNames, 6};
// The stopper's block and lamp, its land node template and the wall (stage data).
enum : s32 { N_BLOCK, N_LAMP, N_LAND, N_WALL, N_COUNT };
const char* const kNames[N_COUNT] = {"mesh_stg12_stopper", "meshobject_stg12_stopper_lamp", "object_stg12_cl_stopper",
                                     "mesh_stg12_wall"};
DataExportTable<N_COUNT> g_data = {kNames, "weapons base stopper"};
const ColliShape kWallBox[1] = {
    {0, COLLI_FORM_BOX, 0x77, 0x00, 0x2000, {0.0f, 20.0f, 0.0f}, 50.0f, 40.0f, 5.0f, 0, {0, 0, 0}}};

// The stopper's land node template (none: a node without a model, which registers nothing).
const KZS_OBJECT& StopperTemplate() {
    // An empty node instead of null lets Stg12LandNodeNew take a reference in either case. The
    // stopper is then still drawn, but has no land to stand on.
    static const KZS_OBJECT kNone{};
    const KZS_OBJECT* t = g_data.Object(N_LAND);
    return t ? *t : kNone;
}

// The same model field is read as a mesh by Stg12NodeMesh, so this cast is right only for land
// nodes.
const LandColliModel* Model(const KZS_OBJECT& node) {
    return static_cast<const LandColliModel*>(node.model);
}
} // namespace

KZS_VECTOR Stg12FramePoint(const TaskData1* d, const KZS_VECTOR& local) {
    // Uses a matrix of its own, so the matrix stack is untouched. With heading 0 and position
    // (100, 0, 0), the local point (-47, 45, 0) gives (53, 45, 0).
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &local, 0);
    return out;
}

KZS_VECTOR Stg12NodePlace(const KZS_OBJECT* node) {
    return node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

KZS_MESH_MODEL* Stg12NodeMesh(const KZS_OBJECT* node) {
    return node ? static_cast<KZS_MESH_MODEL*>(node->model) : nullptr;
}

Stg12LandNode* Stg12LandNodeOf(const Task* task) {
    return task ? reinterpret_cast<Stg12LandNode*>(task->work16) : nullptr;
}

Stg12LandNode* Stg12LandNodeNew(Task* task, const KZS_OBJECT& tmpl) {
    TaskData1* d = task->data1;
    auto* rec = static_cast<Stg12LandNode*>(MEM_ALLOC(sizeof(Stg12LandNode)));
    if (!rec) return nullptr;
    std::memset(rec, 0, sizeof *rec);
    task->work16 = reinterpret_cast<TaskWork16*>(rec);
    LandNodeCopy(&rec->node, &tmpl);
    LandNodePlace(&rec->node, d->pos, d->ang[1]);
    // Only a node with a model is registered, and Stg12LandNodeFree uses the same test to remove
    // it; the two have to agree.
    if (const LandColliModel* m = Model(rec->node)) {
        DynColliAdd(0x1u | LandSizeClass(m->radius + (f32)STG12_NODE_REACH), &rec->node, task);
        // The near test reads this stored point. It is worked out once, so an object that moves
        // has to refresh it itself.
        rec->centre = Stg12FramePoint(d, m->centre);
    } else {
        rec->centre = d->pos;
    }
    return rec;
}

void Stg12LandNodeNear(Task* task) {
    Stg12LandNode* rec = Stg12LandNodeOf(task);
    TaskData1* d = task->data1;
    if (!rec || !d || !Model(rec->node)) return;
    // Both outcomes write the bit, so it also drops when the player leaves; the other status bits
    // are kept.
    if (PlayerInSphere(&rec->centre, Model(rec->node)->radius + (f32)STG12_NODE_REACH))
        d->status |= STG12_NEAR;
    else
        d->status &= (u16)~STG12_NEAR;
}

void Stg12LandNodeFree(Task* task) {
    Stg12LandNode* rec = Stg12LandNodeOf(task);
    if (!rec) return;
    // The node was registered by its address inside the record, so it has to be removed before the
    // memory is freed. The slot is then emptied, and a second call returns at once.
    if (rec->node.model) DynColliRemove(task, &rec->node);
    MEM_FREE(rec);
    task->work16 = nullptr;
}

// ---- STOPPER -----------------------------------------------------------------------------------

void Stg12StopperCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    if (!Stg12LandNodeNew(task, StopperTemplate())) return;
    StageObjectStart(task, Stg12StopperExec, Stg12StopperDisplay, Stg12StopperDestruct);
}

void Stg12StopperExec(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    Stg12LandNodeNear(task);
}

u32 Stg12StopperLampColour(s32 frame) {
    // The cycle starts grey: frame 68 leaves 20 and is grey, frame 69 leaves 21 and is white. The
    // unsigned casts keep the remainder from going negative.
    return (u32)frame % (u32)STOPPER_BLINK_PERIOD <= (u32)STOPPER_BLINK_GREY ? 0xFF808080u : 0xFFFFFFFFu;
}

void Stg12StopperDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_stopperTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(g_data.Mesh(N_BLOCK));
    const KZS_OBJECT* lamp = g_data.Object(N_LAMP);
    const KZS_VECTOR at = Stg12NodePlace(lamp);
    // Moves the block's own matrix without a push, so a part placed in the block's frame has to be
    // drawn before this step.
    kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
    LateDrawModelParam(Stg12NodeMesh(lamp), Stg12StopperLampColour(GameFrameCount));
    kzPopMatrix();
}

void Stg12StopperDestruct(Task* task) {
    Stg12LandNodeFree(task);
}

// ---- WALL --------------------------------------------------------------------------------------

void Stg12WallCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->data1->action = COMOBJ_CULL;
    // Both slots borrow stage data and a static list, not allocated records, so they must not be
    // freed with the task.
    task->work64 = reinterpret_cast<TaskWork64*>(g_data.Mesh(N_WALL));
    task->work56 = reinterpret_cast<TaskWork56*>(&g_wallTex);
    StageObjectStart(task, ComObjSimpleExec, ComObjMeshDrawYaw, ComObjSlotsClear);
    ColliAttach(task, kWallBox, 1, 4);
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* WbStopperTextureLists[] = {&g_stopperTex, &g_wallTex, nullptr};
