// "IRONBAR" of the highway: the city's swing bar, one instance per player. The bar itself serves
// player 1 and culls itself by distance; in two-player play it spawns one twin (a child task with
// the same position, rotations and landing point) that serves player 2 and ends with it. Unlike
// the city's bar it frees itself when the stage is cleared (letting its player go), and while the
// other player's time stop runs it holds still unless it was caught during the stop.
#pragma once
#include "src/gametypes.h"

struct Task;

namespace stg14 {
void IronBarCreate(Task* task);
void IronBarExec(Task* task);
// Only while a player swings and the swing lies in the release window: the stage's guide model
// drawn late with its own texture list (nothing without it), from dim green at the window's far
// end to red at its near end, without fog.
void IronBarDraw(Task* task);
// Lets a caught or thrown player go, releases the bar's camera level and frees its work.
void IronBarFree(Task* task);
// The player a highway bar serves: 0 for the bar itself, 1 for its twin.
s32 IronBarServed(const Task* task);
} // namespace stg14
