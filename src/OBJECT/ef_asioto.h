// Footstep sounds: on a few stages a task watches a player's two feet and plays the stage's step
// sound for a foot each time that foot is planted again somewhere new.
#pragma once
#include "src/task.h"

// PlayerWork status bit: the player's footsteps sound.
enum : u16 { PLWS_FOOTSTEPS = 0x800 };

// Under parent (a child task) or, without one, a level-3 task "ObjectAsiotoExec". Turns the
// player's footsteps on. Null when the player does not exist or no record can be made.
Task* AsiotoTaskCreate(Task* parent, s32 player, s32 soundA, s32 soundB);
void AsiotoStep(Task* task);
