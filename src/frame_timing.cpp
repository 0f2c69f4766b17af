// The frame's timing step (see frame_timing.h).
#include "src/frame_timing.h"

#include "src/main_gc.h"
#include "src/score.h"
#include "src/stage_play.h"
#include "src/utility.h"

// Adds the frame's logic steps to the real frame count and, while a HUD record exists, to its
// counter, then runs both load measurements.
void FrameTimingAdvance() {
    RealFrameCount += static_cast<u32>(LogicSteps);
    if (HudRecord) HudRecord->frameCounter += static_cast<u32>(LogicSteps);
    FrameLoadSinceStart();
    FrameLoadSinceDisplay();
}
