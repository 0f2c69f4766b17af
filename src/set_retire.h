// Ending an object for good, whoever made it: a placed object's SET entry may not spawn it again
// (SetObjectRetireNoRespawn); one made by another object (no SET status) is released at its next
// step.
#pragma once
#include "src/set.h"
#include "src/task.h"

inline void SetObjectRetireOrRelease(Task* task) {
    if (task->setStatus)
        SetObjectRetireNoRespawn(task);
    else
        task->exec = TaskRelease;
}
