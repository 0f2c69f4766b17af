// Stage 18's warp rings "WARP" and "WARP_N" (one routine): the canyon's warp-hole sequence for
// player 1 alone (digging, actions 65-67 at motion frame 10 or later), with no level test.
// Stage 25's upright WARP runs the same exec.
#pragma once

struct Task;

void Stage18WarpExec(Task* task);
