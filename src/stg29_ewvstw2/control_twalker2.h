// The stage-29 walker battle's opponent.
//
// Minimal stand-in: only the aiming test that the stage-20 opponent shares; the stage-29 module
// and its opponent come with that stage.
#pragma once
#include "src/gametypes.h"

// 1 when player 2's walker holds marks of its lock-on (a lock-on target) or player 1 holds the
// action button, else 0.
s32 TWalkerLockCheck();
