// Globals of other parts of the game that the sound code reads, declared here until their own
// files define them (the definitions in sound_standins.cpp give way to those).
#pragma once
#include "src/gametypes.h"

// Set while one of the port's own screens runs over the game. Minimal stand-in for the port's
// screen switch: it stays 0 until the port's screens keep it.
extern s32 PortScreenFlag;
