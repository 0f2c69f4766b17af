// MINIMAL STAND-IN: stage 34's short vibration (see stg34_helpers.h).
#include "src/stg34_WendrelTarvo/stg34_helpers.h"

#include "src/stage_frame.h"
#include "src/task.h"
#include "src/vibration.h"

Task* VibSlightCreate() {
    return VibSlightStartNamed("VibSlightExec", 0, 30);
}

Task* VibSlightStartNamed(const char* name, s32 player, s32 interval) {
    Task* t = StageTaskCreate(2, VibSlightExec, name);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->byte3 = (u8)player;
    d->timer = 2;
    d->ang[0] = 20;
    d->ang[1] = interval;
    d->ang[2] = 3;
    t->userWord = 0;
    return t;
}

void VibSlightExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) {
        task->exec = TaskRelease;
        return;
    }
    const u32 interval = d->ang[1] > 0 ? (u32)d->ang[1] : 1u;
    if (task->userWord % interval == 0) VibStart(d->byte3, 0, d->ang[0], d->timer);
    task->userWord++;
    if (task->userWord / interval >= (u32)(d->ang[2] > 0 ? d->ang[2] : 0)) task->exec = TaskRelease;
}
