// Looks a task up by its name in the eight level rings (tasks about to be freed excluded).
#pragma once
#include <vector>

struct Task;

Task* TaskFindByName(const char* name);
// Tasks of that name in the eight level rings, those about to be freed included.
int TaskCountByName(const char* name);
// The tasks of one ring (a level's, or a parent's child ring given by its first task) in ring
// order, those about to be freed excluded; only those of the name when one is given.
std::vector<Task*> TaskRingLive(Task* first, const char* name = nullptr);
// Live tasks of a ring (given by its first task; null: none) running the exec routine.
int TaskRingCountByExec(Task* first, void (*exec)(Task*));
// The live tasks of a ring running the exec routine that were not alive at the last call, which
// left those alive then in *alive. A task's record that has gone may come back as a later
// task's, so a task is new by the last call's ring, never by every task seen before.
std::vector<Task*> TaskRingNewByExec(Task* first, void (*exec)(Task*), std::vector<Task*>* alive);
