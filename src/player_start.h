// Player start positions and check points: where the players stand when a stage starts or
// restarts, and the per-player check-point record a restart returns to.
// Minimal stand-in until the start tables and check points are built: players are created at
// the origin with heading 0; check points are only cleared.
#pragma once
#include "src/gametypes.h"

// Creates player 1's character task (and player 2's in two-player play) and puts it at its start.
void PlayersCreate();
// Puts the existing players back at their start; restores rings and score unless RestartKeep.
void PlayersRestart();
// Clears the player's check-point record.
void CheckpointClear(s32 player);
// Sets StageNumber.
void StageNumberSet(s16 stage);
