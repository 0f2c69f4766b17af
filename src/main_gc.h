// Game start-up, the frame step and the game-mode machine.
#pragma once
#include "src/gametypes.h"

// Runs one displayed frame. Non-zero when the program is to end.
s32 FrameRun();
// The game's start-up, called once by the port start-up after the port services exist.
void GameModeInit();
void GameStartup();
// Frees the game's global buffers and objects at exit (first step of the port shutdown).
void GameShutdown();

extern s32 InGameDebug; // debug switch from the port's StageSelectConfig.ini (0 when absent)
