// A common object's own record: made zeroed in the task's 64-byte record slot together with the
// object's display, exec and destructor, as most objects with a record of their own start.
#pragma once
#include "src/gametypes.h"
#include "src/memmgr.h"
#include "src/task.h"

// The record of type W (file and line name the allocation), the routines set; null, and nothing
// set, without memory.
template <class W>
W* ComObjWorkNew(Task* task, const char* file, s32 line, TaskRoutine disp, TaskRoutine exec,
                 TaskRoutine dest) {
    W* w = static_cast<W*>(MemCallocG(1, sizeof(W), file, line));
    if (!w) return nullptr;
    SlotSet(task->work64, w);
    task->disp = disp;
    task->exec = exec;
    task->dest = dest;
    return w;
}
