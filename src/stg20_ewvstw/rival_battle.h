// The exec of the rival battle stages (19, 20 and 29): on its first play frame it pushes the boss
// point camera on screen 0 with the exec task's data1 position as the point, and from then on
// keeps that point above player 2 (10 up on stage 19, 18 on the walker stages).
#pragma once
#include "src/gametypes.h"

struct Task;

void RivalBattleExec(Task* task);
// The height of the camera point above player 2 on the running stage.
f32 RivalBattlePointHeight();
