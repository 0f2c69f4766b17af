// The highway's swing bar and its twin for player 2 (see o_hw_ironbar.h).
#include "src/stg14_highway/o_hw_ironbar.h"

#include "src/c_colli.h"
#include "src/player.h"
#include "src/stage_play.h"
#include "src/set.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/task.h"

namespace stg14 {
s32 IronBarServed(const Task* task) {
    return task && task->parent ? 1 : 0;
}

void IronBarCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || StageCleared == 1) return;
    const s32 served = IronBarServed(task);
    if (served == 0 && SetObjectCullFarSet(task)) return;
    SwingBarSetUp(task);
    if (!SwingBarWorkOf(task)) return; // tried again next frame
    task->exec = IronBarExec;
    if (d->colli && d->colli->shapes) d->colli->shapes[0].pushMask = 0x70; // pushes nobody
    if (served != 0 || !PlayerTaskTbl[1]) return;
    Task* twin = TaskSpawnChild(TASK_DATA1, IronBarCreate, task);
    if (!twin || !twin->data1) return;
    twin->data1->pos = d->pos;
    for (s32 i = 0; i < 3; i++) twin->data1->ang[i] = d->ang[i];
    twin->data1->scale = d->scale;
}

void IronBarExec(Task* task) {
    SwingBarStep(task, SwingBarRules{0, IronBarServed(task), true});
}
} // namespace stg14
