// The riding board BOARD of the city stage (bit 0 of rotation x = its player): follows its
// player through the board motions with the harbour stage's follow routine and throws a shadow
// of its own; drawn with one of five board sets (one-player play: always the first; two-player
// play: by the character of its player).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

#include "src/OBJECT/rendertex.h"

struct Task;

// Kept in the task's last spare word.
struct BoardWork {
    RenderTexRec shadow; // 64 x 64
};

void BoardCreate(Task* task);
void BoardDisplay(Task* task);
void BoardDisplayShade(Task* task);
void BoardDestroy(Task* task);
// Board set 0-4 for a player: 0 in one-player play; in two-player play character 1 -> 1,
// 8 -> 2, 12 -> 3, every other -> 4.
s32 BoardModelSelect(s32 player);
