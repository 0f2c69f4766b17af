// Rocket missiles of the prison stage ("RMISSILE", "MISSILE"): a missile in its silo rises once a
// closed last shutter of its link key waits, shows a spinning trigger gadget, and when the gadget
// is shot turns to its target point, flies there and hands its blast point to every last shutter
// of its key. It fires once and stays spent, also after culling and respawn.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    RMISSILE_ARMING = 2,
    RMISSILE_WAITING = 3,
    RMISSILE_RISING = 4,
    RMISSILE_ARMED = 5,
    RMISSILE_AIMING = 6,
    RMISSILE_SPENT = 7,
    RMISSILE_FLIGHT = 8,
    RMISSILE_BLAST = 9,
    RMISSILE_HANGING = 0x8000, // in rotation z after the create: the silo hangs upside down
    SE_RMISSILE_RISE = 4101,
    SE_RMISSILE_ENGINE = 4121,
};

// The missile's record (in its 64-byte record slot).
struct MissileWork {
    s32 roll, yaw, pitch; // 16-bit angle units
    KZS_VECTOR pos;       // the missile body (the silo stays at the common record's position)
    f32 thrust;           // ignition ramp 0 to 1
    s32 spin;             // angle of the trigger gadget
};
static_assert(sizeof(MissileWork) == 32);
static_assert(offsetof(MissileWork, pos) == 12);

void RnMissileCreate(Task* task);
void RnMissileExec(Task* task);
void RnMissileDisplay(Task* task);
void RnMissileDestroy(Task* task);
void RnMissileBodyInit(Task* task);
void RnMissileBodyExec(Task* task);
MissileWork* MissileWorkOf(const Task* task);
