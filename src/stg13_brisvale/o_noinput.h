// The no-input zone: an invisible sphere (SET parameter 1 = radius) inside which a player keeps
// running but cannot jump or act. Every zone of a stage marks the players it caught; one shared
// task, "NoconTask", blanks their jump and action flags at the start of the next logic step.
// Placed by the lists of stages 4, 13, 14, 34, 37 and 52.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

extern Task* NoconTaskPtr;     // the shared task, or null
extern s32 NoInputZoneCount;   // live zones

void NoInputZoneCreate(Task* task);
void NoInputZoneExec(Task* task);
void NoInputZoneFree(Task* task);
void NoconTaskExec(Task* task);
void NoconTaskFree(Task* task);
