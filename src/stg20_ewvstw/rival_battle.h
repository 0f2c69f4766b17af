// The exec of the rival battle stages (19, 20 and 29): on its first play frame it pushes the boss
// point camera on screen 0 with the exec task's data1 position as the point, and from then on
// keeps that point above player 2 (10 up on stage 19, 18 on the walker stages).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

void RivalBattleExec(Task* task);
// The battle's boss-point camera of screen 0 aimed at a point (distance and height 50, aim 0.5,
// target height 20, adjust 10).
void RivalBattlePointPush(const KZS_VECTOR* point);
// The height of the camera point above player 2 on the running stage.
f32 RivalBattlePointHeight();
