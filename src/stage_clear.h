// Stage clear, end poses and the choice of the next stage.
// Minimal stand-in until the results logic is built: the next state only.
#pragma once
#include "src/gametypes.h"

// Chooses what follows the end of play: state 8 (next stage), or 14 in two-player play.
void NextStageChoose();
// A player (3: nobody, a draw) has cleared the stage: play and the clock stop, a two-player win
// is counted, a boss-attack battle records its time (and the course's last one starts the total
// screen), then the result display starts.
void StageClearByPlayer(s32 player);
