// The floor pieces (see o_sh_stage.h).
#include "src/stg08_rendel/o_sh_stage.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_block.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/stage_object_start.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/o_sh_cont.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The piece's model, texture list and land node template (stage data).
// Without its texture list the display draws nothing (it would take whatever list an earlier
// display left current).
enum : s32 { N_MODEL, N_LIST, N_LAND, N_COUNT };
// Puts a piece of floor into the dynamic land and decides on each frame whether it is live.
// Creation allocates a zeroed record and registers the land node inside it. Exec leaves the result
// of the camera-floor test in byte3, which the display reads, and switches status bit 0x100. The
// destructor takes the node out of the land before it frees the record that holds it.
const char* const kNames[N_COUNT] = {"mesh_stg08_stage", "texlist_stg08_stage", "object_stg08_cl_stage"};
DataExportTable<N_COUNT> g_data = {kNames, "vault floor piece"};
constexpr u32 kDynFlags = 1;

// The destructor pointer tells whether work64 holds this record; a null task or another kind of
// task gives null.
StageFloorWork* WorkOf(const Task* task) {
    return task && task->dest == StageFloorDestruct ? reinterpret_cast<StageFloorWork*>(task->work64) : nullptr;
}
} // namespace

void StageFloorCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || StageObjectCulled(task)) return;
    auto* w = static_cast<StageFloorWork*>(MEM_ALLOC(sizeof(StageFloorWork)));
    if (!w) return;
    // Zeroing keeps node.model null until the node is registered; exec and the destructor both
    // test it.
    std::memset(w, 0, sizeof(*w));
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, StageFloorExec, StageFloorDisplay, StageFloorDestruct);
    ComObjLandRegister(&w->node, g_data.Object(N_LAND), task, kDynFlags, 5.0f);
}

void StageFloorExec(Task* task) {
    TaskData1* d = task->data1;
    const StageFloorWork* w = WorkOf(task);
    if (!d || !w || StageObjectCulled(task)) return;
    const bool on = Stg08OnCameraFloor(d) != 0;
    d->byte3 = on ? 1 : 0;
    const auto* model = static_cast<const LandColliModel*>(w->node.model);
    // The reach is measured from the task's position: a model radius of 40 sets the bit within 55
    // units.
    if (on && model && PlayerInSphere(&d->pos, model->radius + 15.0f))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
}

void StageFloorDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The push is tested last, so an early return leaves nothing on the matrix stack to pop.
    if (!d || d->byte3 == 0 || !g_data.SetList(N_LIST) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawCtrlSet(0x2400);
    LateDrawModel(g_data.Mesh(N_MODEL));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void StageFloorDestruct(Task* task) {
    auto* w = reinterpret_cast<StageFloorWork*>(task->work64);
    if (w && w->node.model) DynColliRemove(task, &w->node);
    if (w) MEM_FREE(w);
    task->work64 = nullptr;
}
