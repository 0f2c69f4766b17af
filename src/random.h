// The game's one random generator: state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF.
#pragma once
#include "src/gametypes.h"

enum : u32 { GAME_RANDOM_RESEED = 0xDEAD0CAB }; // the seed set at every module exit

extern u32 GameRandomState;

// Next value, 0 to 32767.
s32 GameRandom();
void GameRandomSeed(u32 seed);

// Test seam: while set, GameRandom returns what the hook returns and leaves the state alone.
extern s32 (*GameRandomHook)();
