// The decorative solid pieces (see o_sh_dobj.h).
#include "src/stg08_rendel/o_sh_dobj.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/o_sh_cont.h"
#include "src/task.h"

namespace {
KZS_TEXTURE_LIST g_tex = {nullptr, 0};
#define MESH(y, r) {nullptr, nullptr, nullptr, nullptr, 0, 0, {0.0f, y, 0.0f}, r}
KZS_MESH_MODEL g_models[DOBJ_KINDS] = {MESH(20.0f, 30.0f), MESH(20.0f, 30.0f), MESH(40.0f, 60.0f),
                                       MESH(10.0f, 20.0f), MESH(50.0f, 80.0f)};
#undef MESH
constexpr u32 kDynFlags = 1;
constexpr f32 kReach = 15.0f;

// The land of each kind (stage data: plain boxes standing on the object's place).
template <int hx, int hy, int hz> const ComObjBlock* Block() {
    static ComObjBlock b;
    ComObjBlockOnce(&b, (f32)hx, 0.0f, (f32)hy, (f32)hz);
    return &b;
}

DobjWork* WorkOf(const Task* task) {
    return task && task->dest == DobjDestruct ? reinterpret_cast<DobjWork*>(task->work64) : nullptr;
}
} // namespace

const DobjKind DobjKinds[DOBJ_KINDS] = {
    {0, &g_tex, &g_models[0], Block<20, 40, 20>, nullptr, 0, DobjDisplay, nullptr},
    {0, &g_tex, &g_models[1], Block<30, 40, 10>, nullptr, 0, DobjDisplay, nullptr},
    {0, &g_tex, &g_models[2], Block<40, 80, 40>, nullptr, 0, DobjDisplay, nullptr},
    {0, &g_tex, &g_models[3], Block<15, 20, 15>, nullptr, 0, DobjDisplay, nullptr},
    {0, &g_tex, &g_models[4], Block<60, 100, 30>, nullptr, 0, DobjDisplay, nullptr}};

s32 DobjKindOf(const Task* task) {
    const f32 p1 = task->data1->scale.x;
    if (!(p1 > 0.0f)) return 0;
    if (p1 >= (f32)(DOBJ_KINDS - 1)) return DOBJ_KINDS - 1;
    return (s32)p1;
}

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
    task->dest = DobjDestruct;
    const DobjKind& k = DobjKinds[DobjKindOf(task)];
    if (k.shapes && k.shapeCount > 0) ColliAttach(task, k.shapes, k.shapeCount, 4);
    const ComObjBlock& b = *k.land();
    ComObjBlockRegister(&w->node, b, task, kDynFlags, kReach);
    w->centre = {d->pos.x + b.model.centre.x, d->pos.y + b.model.centre.y, d->pos.z + b.model.centre.z};
    task->disp = k.display;
    d->index = task->setStatus ? task->setStatus->userByte : 0;
}

void DobjExec(Task* task) {
    TaskData1* d = task->data1;
    DobjWork* w = WorkOf(task);
    if (!d || !w || StageObjectCulled(task)) return;
    if (!Stg08OnCameraFloor(d)) {
        d->byte3 = 0;
        d->status &= (u16)~0x100;
        return;
    }
    d->byte3 = 1;
    const DobjKind& k = DobjKinds[DobjKindOf(task)];
    if (k.exec)
        k.exec(task);
    else if (d->colli)
        ColliEnlist(task);
    ComObjNearBit(d, &w->centre, k.land()->model.radius + kReach);
}

void DobjDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->byte3 == 0 || !kzPushMatrix()) return;
    const DobjKind& k = DobjKinds[DobjKindOf(task)];
    kzSetTextureList(k.tex);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(k.model);
    kzPopMatrix();
}

void DobjDestruct(Task* task) {
    auto* w = reinterpret_cast<DobjWork*>(task->work64);
    if (w && w->node.model) DynColliRemove(task, &w->node);
    if (w) MEM_FREE(w);
    task->work64 = nullptr;
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
}
