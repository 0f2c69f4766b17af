// The tomb's turning decorations: SPINNER and SHAFT run a 100-frame motion p2 + 1 frames a
// step, drawn at size p1 + 1; FAN turns about Z by its SET z angle a step.
#pragma once

struct Task;

namespace stg25 {
enum { SPINNER_FRAMES = 100 };

void SpinnerCreate(Task* task);
void SpinnerExec(Task* task);
void SpinnerDisplay(Task* task);
void ShaftCreate(Task* task);
void ShaftExec(Task* task);
void ShaftDisplay(Task* task);
void FanCreate(Task* task);
void FanExec(Task* task);
void FanDisplay(Task* task);
} // namespace stg25
