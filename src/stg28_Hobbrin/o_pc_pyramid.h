// PYRAMID: a small stone pyramid that players pick up and throw. SET rotation z's low byte is an
// animal code (kept in byte 3; angle z becomes 0): on the first lift of this placement, with a
// chance level c (high nibble) above 0, an animal of kind (low nibble mod 3) is set free with
// probability c x 0.1 + 0.05. The placement remembers the lift across respawns.
#pragma once
#include "src/gametypes.h"

struct Task;

void PyramidCreate(Task* task);
void PyramidExec(Task* task);
void PyramidDisplay(Task* task);
// The chance that the first lift frees an animal for an animal code (0 for chance level 0).
f32 PyramidReleaseChance(u8 code);
