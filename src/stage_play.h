// Stage load, start and the play frame.
#pragma once
#include "src/gametypes.h"

extern s32 LogicSteps;     // logic steps of the current frame: 1, or 2 in every fifth frame of video mode 2
extern s32 LogicStepIndex; // index of the step being run; 0 between frames
