// Globals of other parts of the game that the sound code reads, declared here until their own
// files define them (the definitions in sound_standins.cpp give way to those).
#pragma once
#include "src/gametypes.h"

// Set while one of the port's own screens runs over the game: the stage loop sets it around the
// leaderboard, control-map and how-to-play pages it opens from the pause menu. Minimal stand-in
// definition (weak) until the port's screens define the switch.
extern s32 PortScreenFlag;
