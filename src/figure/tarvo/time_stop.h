// The hero type's time stop as the rest of the game sees it: the mask of frozen players and the
// running Lirra flash.
#pragma once
#include "src/gametypes.h"

struct Task;

// Bit n set while player n is frozen by the other player's time stop; non-zero: time stopped.
extern u8 TimeStopMask;
// The first running Lirra flash task, null when none.
extern Task* LirraFlashTask;
