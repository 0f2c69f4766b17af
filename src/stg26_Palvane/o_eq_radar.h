// The robot radar ("FogRaderExec", one-player play only): a translucent pulse over the whole
// screen and a beep at the nearer robot; green while a robot is near (fast under 150, slow under
// 300), orange-red while one chases the player or the alarm runs. A pulse always finishes.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u32 { RADAR_NEAR = 0x10A020u, RADAR_CHASE = 0xA02010u };

extern u32 RadarTint;   // 0 when off
extern f32 RadarSpeed;  // pulse step per frame, 2 or 1

Task* FogRaderCreate();
void FogRaderExec(Task* task);
void FogRaderDisp(Task* task);
// The beep volume: 100, or 66 while player 1 hides.
s32 RadarBeepVolume();
// The colour of the pulse at level (0 to 60) for a tint.
u32 RadarColour(s32 level, u32 tint);
