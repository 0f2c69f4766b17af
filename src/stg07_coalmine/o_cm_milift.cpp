// MINIMAL STAND-IN: stage 7's lift (see o_cm_milift.h).
#include "src/stg07_coalmine/o_cm_milift.h"

#include "src/OBJECT/comobj.h"
#include "src/task.h"

void MineLiftCreate(Task* task) {
    // A placed lift (index byte 0) is culled by distance; the manager's child (index byte 1) is not.
    if (!task->data1) return;
    if (!task->data1->index && ComObjCull(task)) return;
    task->exec = MineLiftExec;
}

void MineLiftExec(Task* task) {
    if (task->parent && task->userWord) {
        TaskRelease(task);
        return;
    }
    if (!task->data1->index) ComObjCull(task);
}
