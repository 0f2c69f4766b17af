// Stage 29, the second walker battle: player 1's walker against the walker of the other kind in
// a round arena. Player 2 (a gauge player) is driven by the "ControlTWalker" controller; the stage
// exec is the rival battle's, keeping the boss camera point 18 above player 2.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;

extern SetObjList Stage29Objects;
extern void* Stage29SetBlock;

void Stage29Prolog();
void Stage29Init();
void Stage29Free();
// "BgExec"'s display: the sky and two spinning pieces that follow the camera.
void Stage29BgDisp(Task* task);
