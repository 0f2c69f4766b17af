// Playable characters. Characters 0 and 1 are made by the hero-type module, 6 and 7 by the walker
// module; the others by a minimal stand-in until their modules are built: one level-1 task
// per player that registers the player, keeps its position history, walks 2 units a step in the
// direction of its stick and falls 2 units a step onto the floor its ground probe finds.
#pragma once
#include "src/gametypes.h"

struct Task;

// Creates player n's character task for a character 0-7; null when it cannot be made.
Task* CharacterCreate(s32 player, s32 character);
void CharacterStandInExec(Task* task);
void CharacterStandInDestroy(Task* task);
