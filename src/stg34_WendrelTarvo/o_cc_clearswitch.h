// CLEAR SW, the floor button of the Wendrel stages 37 and 38: when player 1 stands on it, it
// sinks 3 in five frames and stays pressed (state 2) for the rest of the stage. It publishes
// itself in ClearSwitchTask, which the goal door and stage 37's closing scene watch. Its record
// is the keyhole's (state, next state, frames, depth, land slot).
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 {
    CLEARSW_WAITING = 0,
    CLEARSW_SINKING = 1,
    CLEARSW_PRESSED = 2,
    CLEARSW_KIND = 26, // the switch's common-record kind: the floor player 1 must stand on
};

extern Task* ClearSwitchTask;

void ClearSwitchCreate(Task* task);
void ClearSwitchExec(Task* task);
void ClearSwitchDisplay(Task* task);
void ClearSwitchFree(Task* task);
void ClearSwitchWait(Task* task);
void ClearSwitchSink(Task* task);
// The switch's state and depth (0 down to -3); -1 and 0 without a record.
s32 ClearSwitchState(const Task* task);
f32 ClearSwitchDepth(const Task* task);
// Whether ClearSwitchTask exists and is pressed.
bool ClearSwitchPressed();
