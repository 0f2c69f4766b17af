// WALL: a glowing barrier (also placed in stage 54). Parameter 1 picks the look (|p1| mod 2),
// parameter 3 the width (|p3| mod 2: factor 0.8 or 1.0625); rotation y the heading. Solid through
// its land node (live while a player is within 113.4) and a box; it turns see-through while it
// stands between the camera and the player, and its glow blinks on the 60-frame cycle.
#pragma once
#include "src/gametypes.h"

struct Task;

void Stage28WallCreate(Task* task);
void Stage28WallExec(Task* task);
void Stage28WallDisplay(Task* task);
// The width factor W of the wall.
f32 WallWidth(const Task* task);
// 1 when the current screen's camera-to-player segment crosses the wall's face (10 before its
// centre) within W x 50 + 5 of its middle and between -10 and 60 in height.
s32 WallLineOfSight(const Task* task);
