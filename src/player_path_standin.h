// Path requests of the player core: putting a player on a path, the players riding a path and a
// player's velocity, as the path controllers and the stages call them.
// Minimal stand-in until the player core's request routines are built: each posts the request
// and writes the path fields of the player's record; the player does not ride by itself.
#pragma once
#include "src/Kzutil/kztypes.h"

struct PathData;

// Request 1 (also called PlayerPathRequest1): ride the path from its nearest point, forward
// speed raised to the minimum ride speed.
void PlayerPathStart(s32 player, PathData* path);
// Request 17 (also called PlayerPathRequest17): the same without the speed change.
void PlayerPathStartKeep(s32 player, PathData* path);
// Requests 31 and 32 (also called PlayerPathRequest31/32): ride from a given distance.
void PlayerPathStartAt(s32 player, PathData* path, f32 dist);
void PlayerPathStartAt2(s32 player, PathData* path, f32 dist);
// Bit 0x1 when player 0 rides the path, 0x2 for player 1.
s32 PlayersOnPath(const PathData* path);
// The player's world velocity, and its speed turned into the player's frame.
void PlayerSetVelocity(s32 player, f32 x, f32 y, f32 z);

// The player-record counters the path controllers read: the frames of the current action
// (also called counterA), the path grace counter, and the height of the ground below
// (-1000000 or less when there is none; also called heightRef).
s32 PlayerPathActionFrames(s32 player);
s16* PlayerPathGrace(s32 player);
f32 PlayerPathGroundHeight(s32 player);
