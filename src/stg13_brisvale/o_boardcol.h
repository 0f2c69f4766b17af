// The board switch BOARDCOL of the city stage: an invisible sphere (SET parameter 1 + 10 =
// radius) that makes a player get on his board (rotation x bit 0 set) or off it. In one-player
// play it acts once per player and spawn; in two-player play again once the player was seen in
// the other riding state.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

void BoardSwitchCreate(Task* task);
void BoardSwitchExec(Task* task);
