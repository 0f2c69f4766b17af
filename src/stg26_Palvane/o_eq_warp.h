// WARPCOLI: an invisible warp zone. Any player body that touches it starts a 116-frame warp: the
// screen fades to black, player 1 and screen 0's camera move to the zone's destination (SET
// parameters 1 to 3) facing 0x4000 - f (f: the SET z angle) on frame 75, both players' lights
// return to the stage's, and the screen fades in again.
#pragma once

struct Task;

namespace stg26 {
void WarpColiCreate(Task* task);
void WarpColiExec(Task* task);
} // namespace stg26
