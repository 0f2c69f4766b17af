// Stage 5's breakable drum (DRMCN, broken by a player's attack) and shed (PPSHED, broken by any
// hit). Either also breaks without contact when a linked object announces the link key (rotation
// z & 31). A break throws dust, pushes player 1 back, scatters the model's pieces and retires the
// object for the rest of the stage play.
#pragma once
#include "src/gametypes.h"

struct Task;

void DrumCreate(Task* task);
void DrumExec(Task* task);
void DrumDisplay(Task* task);
void ShedCreate(Task* task);
void ShedExec(Task* task);
void ShedDisplay(Task* task);
// The destructor the drums of stages 5, 6 and 7 share: releases the object's link slot.
void DrumDestroy(Task* task);

enum : s32 { DRUM_POINTS = 20, DRUM_DUST = 17 };
