// The stone halls' sand glass and its doors (see o_pc_sandglass.h).
#include "src/stg28_Hobbrin/o_pc_sandglass.h"

#include <cstdlib>

#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/task.h"

void SandglassPcCreate(Task* task) {
    SandglassCreate(task);
    if (SandglassWork* w = SandglassWorkOf(task)) w->heroRule = 1;
}

void SandDoorCreate(Task* task) {
    if (!task || !task->data1) return;
    TaskData1* d = task->data1;
    // Five kinds here: the fifth (a hole frame the other way round) slides as the third.
    s32 kind = std::abs((s32)(s16)d->ang[0]) % 5;
    if (kind == 4) kind = 2;
    d->ang[0] = (KZS_ANGLE)kind;
    DoorCreate(task);
    if (task->exec == DoorExec)
        if (DoorWork* w = DoorWorkOf(task)) w->openFrames = 12;
}
