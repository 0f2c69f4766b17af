// Two invisible triggers of the city stage. ADXCHG, the music switch: a player reaching its
// sphere (SET parameter 1 = radius) changes the running theme to the chase theme once per life,
// and on its way out leaves the right theme selected for a restart (nothing in stage 52).
// GUIDANCE: a box (half sizes 2 x the low bytes of rotation x, y, z; heading rotation y) that
// turns a board rider who does not steer toward a point (SET parameters 1 and 3 = x and z offset)
// and gives him a little speed while he faces it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// Switch states (TaskData1 action).
enum : u8 {
    MUSICSW_NEW = 0,
    MUSICSW_CHASE = 1,
    MUSICSW_RESTART = 2,
    MUSICSW_RELOAD = 3,
    MUSICSW_PLAY = 4,
};

void MusicSwitchCreate(Task* task);
void MusicSwitchExec(Task* task);
void MusicSwitchFree(Task* task);
void GuidanceCreate(Task* task);
void GuidanceExec(Task* task);
