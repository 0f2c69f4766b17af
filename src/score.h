// Head-up display, results and the HUD counters record.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

// The HUD's counters record, written by the play counters and the game clock.
struct HudCounters {
    u8 minutes, seconds, frames;       // stage clock
    u8 cpMinutes, cpSeconds, cpFrames; // check-point clock copy
    s16 lives[2];
    s16 rings[2];
    s16 extra; // cleared at a reset
    s16 pad;
    s32 score;
    u32 frameCounter; // advanced by the frame step
};
static_assert(sizeof(HudCounters) == 28);
static_assert(offsetof(HudCounters, lives) == 6 && offsetof(HudCounters, score) == 20);

extern HudCounters HudCountersRecord;
extern HudCounters* HudRecord;
