// The crusher block HAMMER of the city stage: rises and falls on a fixed cycle that is a pure
// function of the frame count and its SET values, and can be stood on. Rotation x = rest frames
// between strokes (256 or more also selects the upward stroke); rotation y = heading (high byte)
// and phase offset in 1/256 of the cycle (low byte); rotation z = stroke speed (the stroke lasts
// 0x8000 / speed frames, 0x8000 when 0); parameter 1 + 1 = width and depth scale, parameter 2 + 1
// = height scale, parameter 3 = stroke height.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : u16 { HAMMER_NEAR = 0x100 };

void HammerCreate(Task* task);
void HammerExec(Task* task);
void HammerDisplay(Task* task);
// Sets the TaskData1 action (1 rising, 0 falling), timer (frame in the stroke) and byte 3 (rest
// frames left) for the current frame count.
void HammerPhase(Task* task);
// The stroke offset above (or below) the SET height.
f32 HammerOffset(const Task* task);
