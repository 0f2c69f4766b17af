// NEON: a turning sign (also placed in stage 54) whose tube now and then flickers. Rotation z is
// the turning speed: each frame the sign turns by (cos(counter << 8) x 0.2 + 1) x speed, so it
// sways around its speed. With probability 0.01 a frame the tube flickers: its brightness angle
// (timer word, 0x4000 = full) drops to 2048, climbs back (at random early), may dip again, and
// ends at full brightness 255.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u8 { NEON_TURNING = 0, NEON_FLICKERING = 1 };

void NeonCreate(Task* task);
void NeonExec(Task* task);
void NeonDisplay(Task* task);
void NeonTurnState(Task* task);
void NeonFlickerState(Task* task);
