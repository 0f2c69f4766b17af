// The start of a placed stage object: its frame and display routines and its destructor (none
// unless given); an object that stands with one collision shape has the shape attached as a list
// of kind 4.
#pragma once
#include "src/c_colli.h"
#include "src/task.h"

inline void StageObjectStart(Task* task, TaskRoutine exec, TaskRoutine disp, TaskRoutine dest = NullRoutine) {
    task->exec = exec;
    task->disp = disp;
    task->dest = dest;
}

inline void StageObjectShapeStart(Task* task, TaskRoutine exec, TaskRoutine disp, const ColliShape* shape) {
    StageObjectStart(task, exec, disp);
    ColliAttach(task, shape, 1, 4);
}
