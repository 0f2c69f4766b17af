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
struct TaskData1;

enum : u16 { HAMMER_NEAR = 0x100 };

void HammerCreate(Task* task);
void HammerExec(Task* task);
void HammerDisplay(Task* task);
// Sets the TaskData1 action (1 rising, 0 falling), timer (frame in the stroke) and byte 3 (rest
// frames left) for the current frame count.
void HammerPhase(Task* task);
// The stroke offset above (or below) the SET height.
f32 HammerOffset(const Task* task);

// The cycle of a crusher from its SET angles, shared with the highway's press: the stroke speed
// (rotation z, low 16 bits), the stroke frames (0x8000 / speed, 0x8000 when 0), half a cycle (the
// stroke and the rest frames: rotation x AND restMask, 16 bits here, 8 on the highway) and the
// whole cycle.
struct HammerCycle {
    s32 stroke;
    s32 half;
    s32 period;
};
s32 HammerSpeed(const TaskData1* d);
HammerCycle HammerCycleOf(const TaskData1* d, s32 restMask);
