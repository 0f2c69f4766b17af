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
