// The goal ring ("GOALRING"): the first player who touches it clears the stage (or, in the
// missions that end by result, ends the play); it then spins faster, rises and leaves. Its
// rotation x modulo 3 picks the goal proper, the small goal of mission 2 (an extra-life box in
// the other missions) or the treasure hunters' goal of mission 1.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    SE_GOAL_CLEAR = 0x1013,
    SE_GOAL_MISSION = 0x1014,
    SE_GOAL_HUM = 0x1012,
    GOAL_LEAVE_FRAMES = 60,
};

// Create routine (stays the exec until the goal is set up).
void GoalRingCreate(Task* task);
void GoalRingExec(Task* task);
// The goal type of a task: rotation x modulo 3.
s32 GoalType(const Task* task);
