// "TSCONT": stage 18's breakable wooden crate in two looks (|scale x| bit 0). It is a common
// stackable box in every rule (stacking registry, drop of the crates above, break by any attack for
// 20 points, side panels, the contents byte's animal); a player who breaks it is stopped unless it
// is the hero type in action 69.
#pragma once

struct Task;

namespace stg18 {
void ContCreate(Task* task);
void ContExec(Task* task);
void ContDisplay(Task* task);
} // namespace stg18
