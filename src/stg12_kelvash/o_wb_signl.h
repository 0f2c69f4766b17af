// The signal post of the weapons base ("SIGNL"): its head turns after a player within 300 (at most
// 160 angle units a frame) and can be shot off (20 points); its arm sags on a spring once any of
// its collision children is hit by a player's attack (20 points). Both are remembered in the SET
// status user byte (bit 0 head off, bit 1 arm fallen).
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 {
    SIGNL_REACH = 300,
    SIGNL_TURN_MAX = 160,
    SIGNL_POINTS = 20,
    SIGNL_HEAD_DONE = 100,
    SIGNL_ARM_DONE = 60,
};

void SignalPostCreate(Task* task);
void SignalPostExec(Task* task);
void SignalPostDisplay(Task* task);
void SignalPostDestruct(Task* task);
// The arm's tilt (0..1) and its speed, kept in the task's two spare record slots.
f32 SignalPostTilt(const Task* task);
f32 SignalPostSpeed(const Task* task);
