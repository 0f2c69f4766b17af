// Playable characters. Every character 0-7 is made by its own module (hero type 0 and 1, fox and
// villain on foot 2 and 3, treasure hunter and heroine 4 and 5, walkers 6 and 7); any other
// number gets a minimal stand-in until a module for it is built: one level-1 task per player
// that registers the player, keeps its position history, walks 2 units a step in the direction
// of its stick and falls 2 units a step onto the floor its ground probe finds.
#pragma once
#include "src/gametypes.h"

struct Task;

// Creates player n's character task for a character 0-7; null when it cannot be made.
Task* CharacterCreate(s32 player, s32 character);
void CharacterStandInExec(Task* task);
void CharacterStandInDestroy(Task* task);
