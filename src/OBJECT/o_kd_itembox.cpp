// Key-revealed item box and springs: the placeholder waits for its key, then makes the real
// object a child of itself with its own position, rotation and scale.
#include "src/OBJECT/o_kd_itembox.h"

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_spring.h"
#include "src/set.h"
#include "src/task.h"

namespace {
void Setup(Task* task, TaskRoutine exec) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->exec = exec;
    task->dest = NullRoutine;
    d->index = SetObjectUserByte(task) ? KDREVEAL_REVEALING : KDREVEAL_HIDDEN;
}

// Key test: active and placed; the first time also the SET entry's memory.
bool Reveals(Task* task, s32 key) {
    if (!KdKeyActive(key)) return false;
    task->data1->index = KDREVEAL_REVEALING;
    if (task->setStatus) task->setStatus->userByte = 1;
    return true;
}

// The revealed object: a child, which takes the placeholder's position and rotation, and its
// scale as well.
Task* Child(Task* task, TaskRoutine exec) {
    Task* c = TaskSpawnChild(TASK_DATA1, exec, task);
    if (c && c->data1) c->data1->scale = task->data1->scale;
    return c;
}
} // namespace

s32 KdKeyActive(s32 n) {
    KZS_VECTOR at;
    return KdKeyState(n) == 1 && KdKeyPosGet(n, &at) ? 1 : 0;
}

void KdItemBoxCreate(Task* task) {
    Setup(task, KdItemBoxExec);
    if (task->exec == KdItemBoxExec) task->disp3 = NullRoutine;
}

void KdSpringCreate(Task* task) {
    Setup(task, KdSpringExec);
}

void KdSpringBCreate(Task* task) {
    Setup(task, KdSpringExec);
    if (task->data1 && task->exec == KdSpringExec) task->data1->byte3 = 1;
}

void KdItemBoxExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    switch (d->index) {
    case KDREVEAL_HIDDEN:
        Reveals(task, d->ang[0] & 7);
        break;
    case KDREVEAL_REVEALING:
        if (!task->child) {
            if (Task* box = Child(task, ItemBoxAirExec); box && box->data1) box->data1->index = 1;
        }
        d->index = KDREVEAL_REVEALED;
        d->action = 0;
        break;
    default:
        break;
    }
}

void KdSpringExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    switch (d->index) {
    case KDREVEAL_HIDDEN:
        if (!Reveals(task, SetParamInt(d->scale.z) & 7)) TaskReleaseChildren(task);
        break;
    case KDREVEAL_REVEALING:
        TaskReleaseChildren(task);
        if (Task* spring = Child(task, d->byte3 ? SpringBExec : SpringAExec); spring && spring->data1)
            spring->data1->timer = KDSPRING_GROW;
        d->index = KDREVEAL_REVEALED;
        d->action = 0;
        break;
    default:
        if (d->action) {
            if (task->setStatus)
                SetObjectRetireNoRespawn(task);
            else
                TaskRetire(task);
        }
        break;
    }
}
