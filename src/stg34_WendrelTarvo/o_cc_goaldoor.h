// GOAL DOOR of the Wendrel stages 37 and 38: waits for the clear switch to be pressed, then takes
// player 1's pad away, pins the player 15 above the switch, shows a fixed camera shot, plays its
// opening motion and clears the stage 120 frames after it.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 {
    GOALDOOR_WAITING = 0,
    GOALDOOR_OPENING = 1,
    GOALDOOR_FINISH = 2,
    GOALDOOR_WAIT_FRAMES = 120,
    GOALDOOR_PIN_HEIGHT = 15,
};

struct GoalDoorWork {
    s32 state;
    s32 nextState; // -1 none
    s32 cleared;
    s32 motionFrame;
    s32 wait;
};
static_assert(sizeof(GoalDoorWork) == 20);

void SwitchGoalDoorCreate(Task* task);
void SwitchGoalDoorExec(Task* task);
void SwitchGoalDoorDisplay(Task* task);
void SwitchGoalDoorFree(Task* task);
void SwitchGoalDoorWait(Task* task);
void SwitchGoalDoorOpen(Task* task);
void SwitchGoalDoorFinish(Task* task);
GoalDoorWork* SwitchGoalDoorWork(const Task* task);
// Frames of the door's opening motion (its motion is object data: 300 frames stand in for it).
s32 SwitchGoalDoorMotionFrames();
