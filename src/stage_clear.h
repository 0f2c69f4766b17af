// Stage clear, end poses and the choice of the next stage.
// Minimal stand-in until the results logic is built: the next state only.
#pragma once
#include "src/gametypes.h"

// Chooses what follows the end of play: state 8 (next stage), or 14 in two-player play.
void NextStageChoose();
// A player has cleared the stage.
void StageClearByPlayer(s32 player);
