// An object whose state must outlive its placement keeps it in the SET status's user byte. Its
// steps ask for the next state by writing it to `index` (0xFF: no request); the exec takes the
// request at the start of its next frame, so the whole frame runs in one state.
#pragma once
#include "src/set.h"
#include "src/task.h"

inline constexpr u8 SET_STATE_NONE = 0xFF;

// Takes a requested state: it becomes `action` and the SET status's user byte, and the request
// is cleared. Returns whether there was one.
inline bool SetStateTake(Task* task) {
    TaskData1* d = task->data1;
    if (d->index == SET_STATE_NONE) return false;
    d->action = d->index;
    if (task->setStatus) task->setStatus->userByte = d->action;
    d->index = SET_STATE_NONE;
    return true;
}

// The destructor of such an object: a state asked for in its last frame (a hit just before it
// was culled) still reaches the SET status, so the object comes back in it.
inline void SetStateKeep(Task* task) {
    if (task->data1) SetStateTake(task);
}

// The exec of such an object: takes a requested state, then runs the current state's step;
// states from `count` on (the object is gone) run nothing.
inline void SetStatesRun(Task* task, void (*const* steps)(Task*), u8 count) {
    SetStateTake(task);
    if (task->data1->action < count) steps[task->data1->action](task);
}
