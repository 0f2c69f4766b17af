// MOUTH: a stone mouth in the wall that pours fire (|p3| mod 3 picks one of three looks). It is
// p1 + 1 wide and p2 + 1 high, solid through its dynamic land model, and its fire flow burns
// what touches it. Near player 1 the fire crackles. The flow's frame counter sits in the task's
// spare word (0-15).
#pragma once

struct Task;

// stage 26 has a MOUTH of its own
namespace stg25 {
void MouthCreate(Task* task);
void MouthExec(Task* task);
void MouthDisplay(Task* task);
void MouthFlowDisplay(Task* task);
} // namespace stg25
