// Globals of other parts of the game that the sound code reads, declared here until their own
// files define them (the definitions in sound_standins.cpp give way to those).
#pragma once
#include "src/gametypes.h"

extern u8 StageCleared;    // 1 once the stage is cleared (stage frame loop)
extern s32 PortScreenFlag; // set while one of the port's own screens runs over the game
// 1 when the current stage has a story event (story sequence); 0 here.
s32 StoryStageListed();
