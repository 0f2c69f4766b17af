// Play sessions: what lives for a whole session of one or more stages.
#pragma once
#include "src/gametypes.h"

extern s32 InGameFlag; // 1 during a session

// Prepares a session; returns 1.
s32 StageSessionStart();
// Ends a session and releases every task; returns 1.
s32 StageSessionEnd();
