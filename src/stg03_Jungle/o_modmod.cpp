// MODMOD, the placeholder object (see o_modmod.h).
#include "src/stg03_Jungle/o_modmod.h"

#include "src/Kzutil/kzmath.h"
#include "src/set.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"

void ModModCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    task->disp = ModModDisplay;
    task->exec = ObjectDeleteOutOfRange;
    task->dest = NullRoutine;
    if (task->data1) task->data1->timer = (s16)(task->data1->ang[2] & 1);
}

void ModModDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[0]) kzRotateXOpt(d->ang[0], nullptr);
    if (d->ang[1]) kzRotateYOpt(d->ang[1], nullptr);
    kzScale(d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.z + 1.0f);
    kzPopMatrix();
}
