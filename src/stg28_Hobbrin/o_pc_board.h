// BOARD: a glowing sign board, drawn only. Parameter 1 is the size ((p1 + 1, p1 + 1, 1)),
// parameter 3 the look (mod 2), rotation y the heading; its glow pulses on the 60-frame cycle.
#pragma once
#include "src/gametypes.h"

struct Task;

namespace stg28 {
void BoardCreate(Task* task);
void BoardDisplay(Task* task);
} // namespace stg28
// The glow level at game frame n: 0, 52, 104, 156, 208 over n mod 60 = 0-4, then fading over the
// next 55 frames.
u32 BoardGlowLevel(u32 n);
