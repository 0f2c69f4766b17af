// The player-record counters the path controllers read: the frames of the current action (also
// called counterA), the path grace counter, and the height of the ground below (-1000000 or less
// when there is none; also called heightRef). The path requests themselves are the player
// core's (player_request.h).
// Minimal stand-in for the grace counter until the character modules' records carry it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/player_request.h"

s32 PlayerPathActionFrames(s32 player);
s16* PlayerPathGrace(s32 player);
f32 PlayerPathGroundHeight(s32 player);
