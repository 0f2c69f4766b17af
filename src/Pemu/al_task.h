// The garden's objects and creatures whose position record is the head of a larger record of
// their own: one linked task for it, with the record made zeroed.
#pragma once
#include "src/memmgr.h"
#include "src/task.h"

// A linked task of the level whose data1 is the common head (member common) of a new zeroed
// record of type W, given in *record; file and line name the allocation. Null (and *record null),
// with nothing left behind, without a task or memory.
template <class W>
Task* AlTaskWithRecord(s32 level, TaskRoutine exec, const char* name, W** record, const char* file,
                       s32 line) {
    *record = nullptr;
    Task* task = TaskNewLinked(level, exec, name);
    if (!task) return nullptr;
    W* w = static_cast<W*>(MemCallocG(1, sizeof(W), file, line));
    if (!w) {
        TaskRelease(task);
        return nullptr;
    }
    task->data1 = &w->common;
    *record = w;
    return task;
}
