// HANGRING: a wheel turning about a horizontal axle between two end blocks. SET parameter 1
// lengthens the axle (each end moves out by half of it, the wheel halves stretch by
// (p1 + 38) / 38), parameter 3 is the turn per frame in 1/256 of a full turn, rotations y and z
// orient the axle and rotation x is the starting turn. Six spoke children carry the rim bars'
// shapes around with the wheel. It only turns and blocks.
#pragma once

struct Task;

void HangRingCreate(Task* task);
void HangRingExec(Task* task);
void HangRingDisplay(Task* task);
void HangRingSpokeExec(Task* task);
