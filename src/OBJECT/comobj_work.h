// A common object's own record: made zeroed in the task's 64-byte record slot together with the
// object's display, exec and destructor, as most objects with a record of their own start; or
// made zeroed in place of the record a slot holds (TaskWorkReplace), as a create that may run
// again does.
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

// A zeroed record of type W put into a task's record slot (work64, work56 or work16) in place of
// the record the slot held, which is freed; allocLine and freeLine name the two calls. Null, and
// the slot left as it was, without memory (the create then runs again at the next exec).
template <class W, class Slot>
W* TaskWorkReplace(Slot& slot, const char* file, s32 allocLine, s32 freeLine) {
    W* w = static_cast<W*>(MemCallocG(1, sizeof(W), file, allocLine));
    if (!w) return nullptr;
    if (slot) MemFreeG(slot, file, freeLine);
    SlotSet(slot, w);
    return w;
}
