// The sequence counter of a warp hole or warp zone (stages 25, 26 and 28), as the tests read it.
#pragma once
#include "src/task.h"

// The task's spare word: 0 idle, 1 to WARP_END during a warp.
inline s32 WarpCounter(const Task* task) {
    return (s32)task->spare;
}
