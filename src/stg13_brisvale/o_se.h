// Two invisible sound sources of the city stage. SE_PATCAR holds a looping sound at its place
// and bends its pitch with the approach of the first screen's camera (higher closing in, lower
// moving away). SE_KAZE: a box (SET parameters = half sizes, rotation y = heading) in which
// player 1 now and then hears a one-shot sound somewhere around him.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

void SePatcarCreate(Task* task);
void SePatcarExec(Task* task);
// The pitch for a camera distance that went from previous to current: closing in by 6.5 or more
// +16383, moving away by 6.5 or more -16383, at rest 0.
s16 SePatcarPitch(f32 previous, f32 current);
void SeKazeCreate(Task* task);
void SeKazeExec(Task* task);
