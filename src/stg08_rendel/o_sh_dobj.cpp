// The decorative solid pieces (see o_sh_dobj.h).
#include "src/stg08_rendel/o_sh_dobj.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/o_sh_cont.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Each kind's model, texture list and land node template (stage data). Without its texture list
// a piece draws nothing (it would take whatever list an earlier display left current).
enum : s32 { N_MODEL = 0, N_LIST = 1, N_LAND = 2, N_PER_KIND = 3 };
// Flat table with three names per kind, reached as kind x 3 + slot: the land node of kind 2 is
// entry 2 x 3 + 2 = 8. A new kind needs its three names here and a row in DobjKinds.
const char* const kNames[(s32)DOBJ_KINDS * N_PER_KIND] = {
    "mesh_stg08_dobj0", "texlist_stg08_dobj0", "object_stg08_cl_dobj0",
    "mesh_stg08_dobj1", "texlist_stg08_dobj1", "object_stg08_cl_dobj1",
    "mesh_stg08_dobj2", "texlist_stg08_dobj2", "object_stg08_cl_dobj2",
    "mesh_stg08_dobj3", "texlist_stg08_dobj3", "object_stg08_cl_dobj3",
    "mesh_stg08_dobj4", "texlist_stg08_dobj4", "object_stg08_cl_dobj4"};
DataExportTable<(s32)DOBJ_KINDS * N_PER_KIND> g_data = {kNames, "vault decoration"};
constexpr u32 kDynFlags = 1;
constexpr f32 kReach = 15.0f;

DobjWork* WorkOf(const Task* task) {
    return task && task->dest == DobjDestruct ? reinterpret_cast<DobjWork*>(task->work64) : nullptr;
}
} // namespace

// The second value is the row's first index into the name table; the display and land lookups add
// N_MODEL, N_LIST or N_LAND to it.
const DobjKind DobjKinds[DOBJ_KINDS] = {{0, 0 * N_PER_KIND, nullptr, 0, DobjDisplay, nullptr},
                                        {0, 1 * N_PER_KIND, nullptr, 0, DobjDisplay, nullptr},
                                        {0, 2 * N_PER_KIND, nullptr, 0, DobjDisplay, nullptr},
                                        {0, 3 * N_PER_KIND, nullptr, 0, DobjDisplay, nullptr},
                                        {0, 4 * N_PER_KIND, nullptr, 0, DobjDisplay, nullptr}};

const KZS_OBJECT* DobjKindLand(s32 kind) {
    return kind >= 0 && kind < DOBJ_KINDS ? g_data.Object(DobjKinds[kind].names + N_LAND) : nullptr;
}

// Turns p1 into a valid table index, dropping the fraction: 2.7 gives 2, 9 gives 4, and -1 or NaN
// gives 0. Both limits are tested before the cast, so it never sees a value outside the s32 range.
s32 DobjKindOf(const Task* task) {
    const f32 p1 = task->data1->scale.x;
    if (!(p1 > 0.0f)) return 0;
    if (p1 >= (f32)(DOBJ_KINDS - 1)) return DOBJ_KINDS - 1;
    return (s32)p1;
}

// Only allocates the zeroed block; DobjSetup does the rest and relies on work64 already pointing
// at it. If the allocation fails the task is left without exec and display.
void DobjCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    auto* w = static_cast<DobjWork*>(MEM_ALLOC(sizeof(DobjWork)));
    if (!w) return;
    std::memset(w, 0, sizeof(*w));
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    DobjSetup(task);
}

void DobjSetup(Task* task) {
    TaskData1* d = task->data1;
    DobjWork* w = reinterpret_cast<DobjWork*>(task->work64);
    task->exec = DobjExec;
    // WorkOf recognises a piece by this pointer, so DobjExec can't find its block until it is set.
    task->dest = DobjDestruct;
    const DobjKind& k = DobjKinds[DobjKindOf(task)];
    if (k.shapes && k.shapeCount > 0) ColliAttach(task, k.shapes, k.shapeCount, 4);
    const KZS_OBJECT* land = g_data.Object(k.names + N_LAND);
    // The model's centre is readable only after a successful registration. It is added to the
    // position once, as the pieces do not move.
    if (ComObjLandRegister(&w->node, land, task, kDynFlags, kReach)) {
        const KZS_VECTOR& c = static_cast<const LandColliModel*>(w->node.model)->centre;
        w->centre = {d->pos.x + c.x, d->pos.y + c.y, d->pos.z + c.z};
    }
    task->disp = k.display;
    // Brings back the byte that DobjDestruct stored in the placement record, so it outlives the
    // task; a task without such a record starts at 0.
    d->index = task->setStatus ? task->setStatus->userByte : 0;
}

void DobjExec(Task* task) {
    TaskData1* d = task->data1;
    DobjWork* w = WorkOf(task);
    if (!d || !w || StageObjectCulled(task)) return;
    // Off the camera's storey the piece stops being land and byte3 tells DobjDisplay to skip it.
    // Both must be undone together, which the lines below do when the camera returns.
    if (!Stg08OnCameraFloor(d)) {
        d->byte3 = 0;
        d->status &= (u16)~0x100;
        return;
    }
    d->byte3 = 1;
    // A kind's own exec replaces the default enlisting, so such a routine would have to enlist any
    // collision itself.
    const DobjKind& k = DobjKinds[DobjKindOf(task)];
    if (k.exec)
        k.exec(task);
    else if (d->colli)
        ColliEnlist(task);
    // Without a registered model there is no radius to measure with. The reach is the model's
    // radius plus 15.
    if (w->node.model)
        ComObjNearBit(d, &w->centre, static_cast<const LandColliModel*>(w->node.model)->radius + kReach);
}

void DobjDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->byte3 == 0) return;
    const DobjKind& k = DobjKinds[DobjKindOf(task)];
    // The list is tried before the push, so a failure leaves no matrix behind on the stack.
    if (!g_data.SetList(k.names + N_LIST) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawCtrlSet(0x2400);
    LateDrawModel(g_data.Mesh(k.names + N_MODEL));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void DobjDestruct(Task* task) {
    auto* w = reinterpret_cast<DobjWork*>(task->work64);
    // Unregister first, then free: the node is part of the block. Clearing work64 afterwards keeps
    // the task's release from freeing it a second time.
    if (w && w->node.model) DynColliRemove(task, &w->node);
    if (w) MEM_FREE(w);
    task->work64 = nullptr;
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
}
