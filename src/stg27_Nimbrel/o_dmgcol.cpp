// The growing damage sphere of an explosion (see o_dmgcol.h).
#include "src/stg27_Nimbrel/o_dmgcol.h"

#include "src/c_colli.h"
#include "src/task.h"

namespace {
const ColliShape kSphere = {0, COLLI_FORM_SPHERE, 0x70, 0xE2, 0x400, {0, 0, 0}, 2.0f, 0, 0, 0, {0, 0, 0}};
} // namespace

Task* DmgColCreate(const KZS_VECTOR* position) {
    if (!position) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 3, DmgColGrowExec, "DmgColExec");
    if (!t) return nullptr;
    t->data1->pos = *position;
    t->data1->scale.x = 0.0f;
    ColliAttach(t, &kSphere, 1, 2);
    return t;
}

void DmgColGrowExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // From 0, 53 frames reach 79.5 and still enlist the sphere; frame 54 reaches 81 and ends it.
    d->scale.x += 1.5f;
    if (d->scale.x > (f32)DMGCOL_MAX_RADIUS) {
        // The release is left to the next run of the exec.
        task->exec = TaskRelease;
        return;
    }
    if (!d->colli || !d->colli->shapes) return;
    // Replaces the shape's starting 2.0; the task's radius is worked out again before it is
    // enlisted.
    d->colli->shapes[0].a = d->scale.x;
    ColliCalcRadius(task);
    ColliEnlist(task);
}
