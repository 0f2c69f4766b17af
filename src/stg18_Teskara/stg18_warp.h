// MINIMAL STAND-IN until stage 18 (the water world) is built: its warp exec, which stage 25's
// upright WARP also runs. The warp sequence is stage 25's (WarpSequenceStep) with stage 18's
// entry (player 1 in action 65-67 at a speed of at least 10) and its arrival step (player 1's
// light index back to the stage default).
#pragma once

struct Task;

void Stage18WarpExec(Task* task);
