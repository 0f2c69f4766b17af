// MINIMAL STAND-IN until stage 43 is built: of its platforms only the exec that stage 40's
// FRSTAGE borrows.
#pragma once

struct Task;

// The platforms' exec: the cull test, then status bit 0x100 while a player is within 80.
void Stage43PieceExec(struct Task* task);
