/*
 * Advances one shared state with each unhooked draw, so the same seed repeats the same sequence of
 * values.
 */
#include "src/random.h"

u32 GameRandomState = GAME_RANDOM_RESEED;
s32 (*GameRandomHook)() = nullptr;

s32 GameRandom() {
    if (GameRandomHook) return GameRandomHook();
    GameRandomState = GameRandomState * 214013u + 2531011u;
    return static_cast<s32>((GameRandomState >> 16) & 0x7FFF);
}

void GameRandomSeed(u32 seed) {
    GameRandomState = seed;
}
