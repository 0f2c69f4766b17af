// Stage fog manager task and the shared exec of the stages that start it.
#pragma once
#include "src/task.h"

extern Task* FogTaskMan; // the "FogtaskManExec" task, null when none exists

// Creates the fog manager without a fog file unless one exists.
void FogTaskManCreateEmpty();
// The per-frame routine of the stage modules that only start the fog manager.
void StageExecFogStart(Task* task);
