// Looks a task up by its name in the eight level rings (tasks about to be freed excluded).
#pragma once

struct Task;

Task* TaskFindByName(const char* name);
// Tasks of that name in the eight level rings, those about to be freed included.
int TaskCountByName(const char* name);
