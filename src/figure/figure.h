// Playable characters. Every character 0-7 is made by its own module (hero type 0 and 1, fox and
// villain on foot 2 and 3, treasure hunter and heroine 4 and 5, walkers 6 and 7), and the two
// super forms of the space fight by theirs. Any other number (a damaged setting or save) is logged
// and gets a plain walker, so that the stage never runs without its player: one level-1 task per
// player that registers the player, keeps its position history, walks 2 units a step in the
// direction of its stick and falls 2 units a step onto the floor its ground probe finds; of the
// requests posted to it, it takes up the stop request (it stands) and leaves the others pending.
// Its exact motion also makes it the scenarios' character of choice where the rules of a real
// character are not what they check.
#pragma once
#include "src/gametypes.h"

struct Task;

// Creates player n's character task; null when it cannot be made.
Task* CharacterCreate(s32 player, s32 character);
void CharacterPlainExec(Task* task);
void CharacterPlainDestroy(Task* task);
