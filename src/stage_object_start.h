// The start of a placed stage object that stands with one collision shape: its frame and display
// routines, no destructor, and the shape attached as a collision list of kind 4.
#pragma once
#include "src/c_colli.h"
#include "src/task.h"

inline void StageObjectShapeStart(Task* task, TaskRoutine exec, TaskRoutine disp, const ColliShape* shape) {
    task->exec = exec;
    task->disp = disp;
    task->dest = NullRoutine;
    ColliAttach(task, shape, 1, 4);
}
