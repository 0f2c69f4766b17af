// The steps of the program's start-up and shutdown, recorded in the order they ran (tests read
// the list) and written to the engine log, and the counts of the main loop's passes.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

void PortStep(const char* name);
const std::vector<std::string>& PortSteps();
void PortStepsClear();

// Passes of the main loop since the program started (or the counts were cleared).
struct PortLoopCounts {
    s32 messages;  // passes that handled a window event
    s32 soundOnly; // passes that only kept sound alive (inactive or device lost)
    s32 frames;    // game frames run
};
extern PortLoopCounts PortLoopCount;
