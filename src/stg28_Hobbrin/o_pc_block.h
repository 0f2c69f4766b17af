// BLOCK: a stone block scaled by parameters 1-3 ((p1 + 1, p2 + 1, p3 + 1)) and turned by
// rotations z, x, y; solid through its land node while a player is within
// max(p1 + 1, p2 + 1, p3 + 1) x 200 + 10.
#pragma once
#include "src/gametypes.h"

struct Task;

namespace stg28 {
void BlockCreate(Task* task);
void BlockExec(Task* task);
void BlockDisplay(Task* task);
} // namespace stg28
