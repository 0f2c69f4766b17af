// The goal ring ("GOALRING"): the first player who touches it clears the stage (or, in the
// missions that end by result, ends the play); it then spins faster, rises and leaves. Its
// rotation x modulo 3 picks the goal proper, the small goal of mission 2 (an extra-life box in
// the other missions) or the treasure hunters' goal of mission 1.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/rendertex.h"

struct Task;

// The goal's work record (allocated zeroed at set-up, freed by the destructor).
struct GoalWork {
    KZS_MATRIX partMatrix; // world matrix of the moving part, kept by the later display
    f32 lastHeight;        // height of the tracked point of that part last frame
    s32 splashCountdown;   // droplet throws left
    RenderTexRec tex;      // the 64 x 64 render texture of the extra pass
    u8 partKept;           // 1 once the later display kept partMatrix
    u8 heightKept;         // 1 once lastHeight holds a height the part was tracked at
    u8 pad[2];
};
static_assert(offsetof(GoalWork, tex) == 56);

enum : s32 {
    SE_GOAL_CLEAR = 0x1013,
    SE_GOAL_MISSION = 0x1014,
    SE_GOAL_HUM = 0x1012,
    GOAL_LEAVE_FRAMES = 60,
};

// Create routine (stays the exec until the goal is set up).
void GoalRingCreate(Task* task);
void GoalRingExec(Task* task);
// Main display: the animated tree, the glow after the touch, the marker and the emblem, fog off.
void GoalRingDisplay(Task* task);
// Later display: the shadow disc on the ground, then the tree again keeping its moving part's matrix.
void GoalRingLaterDisplay(Task* task);
// Extra pass of stages 6 and 57: the goal drawn into its render texture, cast as a point light.
void GoalRingTextureDisplay(Task* task);
// Destructor: the render texture's texture released and the work record freed.
void GoalRingFree(Task* task);
// The goal type of a task: rotation x modulo 3.
s32 GoalType(const Task* task);
