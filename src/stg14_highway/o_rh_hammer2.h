// The highway's spinning hammer "HAMMER2": a hammer head that turns about its horizontal axis
// over a fixed base, both standable dynamic land. Its angle follows the game clock (rotation x a
// frame), so it stands still while the clock stops. Scale x and y size it (head scale (P1 + 1,
// P2 + 1, P2 + 1)); rotation y is its heading.
#pragma once

struct Task;

void SpinHammerCreate(Task* task);
void SpinHammerExec(Task* task);
void SpinHammerDraw(Task* task);
void SpinHammerFree(Task* task);
