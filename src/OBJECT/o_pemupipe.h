// The Pemu pipe ("PEMUPIPE"): a small pipe that offers a player next to it action 42; the action
// makes it wobble and, 30 steps later, a freed animal pops out of its mouth, once per SET entry.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s16 { PEMUPIPE_START = 300, PEMUPIPE_POP = 270 };

void PemuPipeCreate(Task* task);
void PemuPipeExec(Task* task);
void PemuPipeDisplay(Task* task);
void PemuPipeDestroy(Task* task);
