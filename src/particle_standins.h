// Services of the playable characters that the particle core reads.
// Minimal stand-in until the character modules are built: the time-stop mask only.
#pragma once
#include "src/gametypes.h"

// Bit n set while player n is frozen by the other player's time stop; non-zero: time stopped.
extern u8 TimeStopMask;
