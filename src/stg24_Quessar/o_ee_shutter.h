// The shutter (SHUTTER, SHUTTER_FAR; also placed by the dark base): a two-leaf door with three
// lamps that opens when its condition holds (an enemy group gone, a dynamite group gone, or a
// player in front of it) and, in the proximity mode only, closes again once the player has left.
// Angle x low byte: the group; angle z & 3: the mode (1 enemies, 2 dynamite, 3 proximity; 0 never
// opens here). States: 0 closed, 1 unlocking (16 frames), 2 lamps (20), 3 sliding open (67),
// 4 open, 5 closing (86), 6 locking (21).
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u8 {
    SHUTTER_CLOSED = 0,
    SHUTTER_UNLOCKING = 1,
    SHUTTER_LAMPS = 2,
    SHUTTER_SLIDING = 3,
    SHUTTER_OPEN = 4,
    SHUTTER_CLOSING = 5,
    SHUTTER_LOCKING = 6,
};

// The shutter record (in the 64-byte-record slot).
struct EeShutterWork {
    f32 lampA, lampB;
    f32 slide;     // 0 closed .. 1 open
    f32 lampSlide; // 0..1
    f32 bolt[3];
    f32 boltSpeed[3];
};
static_assert(sizeof(EeShutterWork) == 40);

void EeShutterCreate(Task* task);
void EeShutterExec(Task* task);
void EeShutterDraw(Task* task);
void EeShutterFree(Task* task);
EeShutterWork* EeShutterWorkOf(const Task* task);
