// The fog switch of the vault hall ("FOGSW"): an invisible box (half sizes p1, p2, p3 along its
// own x, y, z) that switches the stage to its second fog while player 1 stands inside. It writes
// bit 0 of byte 1 of the background task's common record; the background exec picks the fog.
#pragma once
#include "src/gametypes.h"

struct Task;
struct TaskData1;

s32 FogSwitchInside(const TaskData1* d);
void FogSwitchCreate(Task* task);
void FogSwitchExec(Task* task);
void FogSwitchDestruct(Task* task);
