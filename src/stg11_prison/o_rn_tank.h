// The tank ("TANK") with its two lock-on valves, which smokes and flashes red once hit and
// explodes when both are shot, and the security camera ("CAM") whose head follows a nearby
// walker and flies off when its target is shot.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    TANK_TARGETS = 2,
    TANK_PIECES = 6, // records of the pieces list it bursts into
    SE_TANK_HIT = 4113,
    SE_TANK_BURST = 4130,
    CAM_TURN_MAX = 128, // pan step a frame
    CAM_WATCH_RANGE = 300,
};

// The tank's record (in its 64-byte record slot).
struct TankWork {
    KZS_VECTOR vel;
    KZS_VECTOR off; // wobble of the tank's top
};
static_assert(sizeof(TankWork) == 24);
static_assert(offsetof(TankWork, off) == 12);

void TankCreate(Task* task);
void TankExec(Task* task);
void TankDisplay(Task* task);
void TankDestroy(Task* task);
void TankTargetExec(Task* task);
TankWork* TankWorkOf(const Task* task);
// The world point of tank target i.
KZS_VECTOR TankTargetPoint(const Task* tank, s32 i);

void CamCreate(Task* task);
void CamExec(Task* task);
void CamDisplay(Task* task);
void CamDestroy(Task* task);
// The head target's exec (stage 9's camera uses it too): a hit sets bit (byte 3) of the parent's
// index byte.
void CamHeadTargetExec(Task* task);
