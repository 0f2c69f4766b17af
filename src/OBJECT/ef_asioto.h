// Footstep sounds: on a few stages a task watches a player's two feet and plays the stage's step
// sound for a foot each time that foot is planted again somewhere new.
#pragma once
#include "src/task.h"

// Floor flag (PlayerWork surfaceFlags): footsteps sound on this floor.
enum : u32 { FLOOR_FOOTSTEPS = 0x800 };

// Under parent (a child task) or, without one, a level-3 task "ObjectAsiotoExec". Null when the
// player does not exist or no record can be made.
Task* AsiotoTaskCreate(Task* parent, s32 player, s32 soundA, s32 soundB);
void AsiotoStep(Task* task);
