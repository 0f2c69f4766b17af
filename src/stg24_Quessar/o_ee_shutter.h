// The shutter (SHUTTER, SHUTTER_FAR; also placed by the dark base): a two-leaf door with three
// lamps that opens when its condition holds (an enemy group gone, a dynamite group gone, or a
// player in front of it) and, in the proximity mode only, closes again once the player has left.
// Angle x low byte: the group; angle z & 3: the mode (1 enemies, 2 dynamite, 3 proximity; 0 never
// opens here). States: 0 closed, 1 unlocking (16 frames), 2 lamps (20), 3 sliding open (67),
// 4 open, 5 closing (86), 6 locking (21). The dark base's shutter (src/stg27_Nimbrel/o_lc_shutter.h) runs the
// same door with its own style: mode 0 opens on its switch (the switch number in angle x), the
// open door sounds 0x6 again, and a proximity door is seen through while it lies nearer to the
// camera than the camera's target point.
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

// What a stage's shutter does its own way.
struct EeShutterStyle {
    u8 switchMode; // mode 0 opens while its switch is on
    u8 openSe;     // the sound of the fully open door
    u8 byTarget;   // see-through measured against the camera's target, not the screen's player
    u8 glowLamps;  // the lamps add their light (additive blending) instead of covering
};
extern const EeShutterStyle EeShutterStyle24;
extern const EeShutterStyle EeShutterStyle27;

void EeShutterSetup(Task* task, TaskRoutine exec, TaskRoutine draw);
void EeShutterStep(Task* task, const EeShutterStyle* style);
void EeShutterDrawStyled(Task* task, const EeShutterStyle* style);

void EeShutterCreate(Task* task);
void EeShutterExec(Task* task);
void EeShutterDraw(Task* task);
void EeShutterFree(Task* task);
EeShutterWork* EeShutterWorkOf(const Task* task);

