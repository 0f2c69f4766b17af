// The machine parts and the floor shade decals (see o_dc_mecha.h).
#include "src/stg25_Yorrik/o_dc_mecha.h"

#include <cstdlib>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/set.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"

namespace {
// The models are stage data still to come: empty models draw nothing.
KZS_CHUNK_MODEL g_mecha[2] = {};
KZS_CHUNK_MODEL g_shade[2] = {};
KZS_TEXTURE_NAME g_texNames[1] = {{"dc_mecha", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};

s32 Variant(const Task* task) {
    return std::abs((s32)task->data1->scale.z) % 2;
}

void Setup(Task* task, TaskRoutine disp) {
    if (ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = disp;
    task->dest = NullRoutine;
}

bool Place(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}
} // namespace

namespace stg25 {
void MechaCreate(Task* task) {
    Setup(task, MechaDisplay);
}

void MechaDisplay(Task* task) {
    if (!Place(task->data1)) return;
    kzSetTextureList(&g_tex);
    kzDrawModel(&g_mecha[Variant(task)]);
    kzPopMatrix();
}

void ShadeDecalCreate(Task* task) {
    Setup(task, ShadeDecalDisplay);
}

void ShadeDecalDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!Place(d)) return;
    kzScale(d->scale.x + 1.0f, 1.0f, d->scale.y + 1.0f);
    kzSetTextureList(&g_tex);
    kzDrawModel(&g_shade[Variant(task)]);
    kzPopMatrix();
}
} // namespace stg25
