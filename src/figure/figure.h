// Playable characters. Every character 0-7 is made by its own module (hero type 0 and 1, fox and
// villain on foot 2 and 3, treasure hunter and heroine 4 and 5, walkers 6 and 7), and the two
// super forms of the space fight by theirs; any other number is logged and makes no player.
#pragma once
#include "src/gametypes.h"

struct Task;

// Creates player n's character task; null when it cannot be made or the number has no module.
Task* CharacterCreate(s32 player, s32 character);
