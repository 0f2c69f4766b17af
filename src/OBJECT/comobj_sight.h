// Objects seen only through the sight move (SightMask): the test of the screen being drawn.
#pragma once
#include "src/Kzutil/kztypes.h"

// 1 when the screen being drawn belongs to a player whose sight move is on: the objects seen only
// through the sight draw on such screens alone.
s32 SightShownHere();
