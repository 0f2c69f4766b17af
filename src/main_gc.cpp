// Game start-up, the frame step and the game-mode machine.
//! Placeholder bodies until the game-mode machine is built: a frame only ticks the deferred free.
#include "src/main_gc.h"

#include "engine/deferred_free.h"

s32 InGameDebug = 0;

s32 FrameRun() {
    DeferredFreeTick(0);
    return 0;
}

void GameModeInit() { GameStartup(); }
void GameStartup() {}
void GameShutdown() {}
