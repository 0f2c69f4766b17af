// Stage 18's warp rings "WARP" and "WARP_N" (one routine): the canyon's warp-hole sequence for
// player 1 (digging, actions 65-67 at motion frame 10 or later), with no level test. In
// two-player play (stages 46 and 59 place these rings) player 2 digs through them too, as
// stage 16's holes let it. Stage 25's upright WARP runs the same exec.
#pragma once

struct Task;

void Stage18WarpExec(Task* task);
