// Play counters: lives, rings, score and time.
#pragma once
#include "src/gametypes.h"

extern s16 Rings[2];
extern s32 Score;
extern s16 Lives[2];
extern u32 GameFrameCount; // logic steps played

// Rings 0 (50 on stage 66), score, time and GameFrameCount 0, lives 4 for both players.
void PlayCountersReset();
