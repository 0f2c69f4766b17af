// MILIFT, stage 7's lift. MINIMAL STAND-IN until the mine machinery is built: the lift holds its
// place (the water manager makes it as a child at the height of the level) and frees itself when
// the manager tells its children to retire.
#pragma once
#include "src/gametypes.h"

struct Task;

void MineLiftCreate(Task* task);
void MineLiftExec(Task* task);
