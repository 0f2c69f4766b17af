// WARP: an invisible warp zone of the stone halls. Any player body that touches its box starts a
// 116-frame warp: play stops, the screen fades to black, on frame 75 player 1 is set down at the
// zone's target point (SET parameters 1 to 3) facing 0x4000 - r (r: the SET z angle) with both
// players' lights back on the stage's, the screen fades in and play resumes. A low hum marks it.
#pragma once

struct Task;

void Stage28WarpCreate(Task* task);
void Stage28WarpExec(Task* task);
