// Play counters. Minimal stand-in until the counters are built: the reset only.
#include "src/play_counters.h"

#include "src/stage_loop.h"

s16 Rings[2];
s32 Score;
s16 Lives[2] = {4, 4};
u32 GameFrameCount;

void PlayCountersReset() {
    Rings[0] = StageNumber == 66 ? 50 : 0;
    Rings[1] = 0;
    Score = 0;
    GameFrameCount = 0;
    Lives[0] = 4;
    Lives[1] = 4;
}
