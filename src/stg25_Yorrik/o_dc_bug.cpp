// The decorative insect (see o_dc_bug.h).
#include "src/stg25_Yorrik/o_dc_bug.h"

#include <cstdlib>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/stage_draw.h"
#include "src/task.h"

namespace {
// The six insect models are stage data still to come: empty models draw nothing.
KZS_MESH_MODEL g_models[6] = {};
KZS_TEXTURE_NAME g_texNames[1] = {{"dc_bug", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};

f32 Size(const Task* task) {
    return task->data1->scale.x + 1.0f;
}
s32 Variant(const Task* task) {
    return std::abs((s32)task->data1->scale.z) % 6;
}
bool Solid(const Task* task) {
    return ((s32)task->data1->scale.y & 1) == 0;
}
} // namespace

void BugCreate(Task* task) {
    if (ComObjCull(task)) return;
    const f32 k = Size(task);
    const ColliShape body = {0, COLLI_FORM_SEGMENT, 0x77, 0, 0x402000, {0.0f, 0.0f, 3.0f}, 10.0f * k, 3.0f * k, 0.0f, 0, {0, 0x4000, 0}};
    ColliAttach(task, &body, 1, 4);
    ColliSetRadius(task, nullptr, 12.5f);
    task->disp = BugDisplay;
    task->exec = BugExec;
    task->dest = NullRoutine;
}

void BugExec(Task* task) {
    if (ComObjCull(task)) return;
    if (Solid(task)) ColliEnlist(task);
}

void BugDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZ(kzMatrixStack.current, d->ang[2]);
    if (d->ang[0]) kzRotateX(kzMatrixStack.current, d->ang[0]);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex);
    DrawMeshModelUniform(&g_models[Variant(task)], Size(task));
    kzPopMatrix();
}
