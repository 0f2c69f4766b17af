// Tilted spring ("3SPRING"): a spring placed at any tilt; a player who touches it is pulled onto
// its axis and launched along it, once per contact.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

// The spring's record (in its 64-byte slot).
struct ThreeSpringWork {
    f32 plateVel;    // plate velocity
    f32 plateOffset; // plate offset along the axis
    u8 counter[2];   // re-trigger count per player: set to 10 by every contact
    u8 pad[2];
};

enum : s32 { THREE_SPRING_REARM = 10 };

// Creation routine of the spring.
void ThreeSpringCreate(Task* task);
ThreeSpringWork* ThreeSpringWorkOf(const Task* task);
// Puts player i on the spring's axis and launches it along the axis.
void ThreeSpringLaunch(Task* task, s32 player);
