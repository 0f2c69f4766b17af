// The floor pieces (see o_sh_stage.h).
#include "src/stg08_rendel/o_sh_stage.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_block.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/o_sh_cont.h"
#include "src/task.h"

namespace {
KZS_TEXTURE_LIST g_tex = {nullptr, 0};
KZS_MESH_MODEL g_model = {nullptr, nullptr, nullptr, nullptr, 0, 0, {0.0f, -5.0f, 0.0f}, 142.0f};
constexpr u32 kDynFlags = 1;

// The piece's land: a slab 200 square, its top at the object's place (stage data).
const ComObjBlock& Block() {
    static ComObjBlock b;
    ComObjBlockOnce(&b, 100.0f, -10.0f, 0.0f, 100.0f);
    return b;
}

StageFloorWork* WorkOf(const Task* task) {
    return task && task->dest == StageFloorDestruct ? reinterpret_cast<StageFloorWork*>(task->work64) : nullptr;
}
} // namespace

void StageFloorCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || StageObjectCulled(task)) return;
    auto* w = static_cast<StageFloorWork*>(MEM_ALLOC(sizeof(StageFloorWork)));
    if (!w) return;
    std::memset(w, 0, sizeof(*w));
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->exec = StageFloorExec;
    task->disp = StageFloorDisplay;
    task->dest = StageFloorDestruct;
    ComObjBlockRegister(&w->node, Block(), task, kDynFlags, 5.0f);
}

void StageFloorExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !WorkOf(task) || StageObjectCulled(task)) return;
    const bool on = Stg08OnCameraFloor(d) != 0;
    d->byte3 = on ? 1 : 0;
    if (on && PlayerInSphere(&d->pos, Block().model.radius + 15.0f))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
}

void StageFloorDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->byte3 == 0 || !kzPushMatrix()) return;
    kzSetTextureList(&g_tex);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(&g_model);
    kzPopMatrix();
}

void StageFloorDestruct(Task* task) {
    auto* w = reinterpret_cast<StageFloorWork*>(task->work64);
    if (w && w->node.model) DynColliRemove(task, &w->node);
    if (w) MEM_FREE(w);
    task->work64 = nullptr;
}
