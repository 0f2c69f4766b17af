// The prison stage's moving platforms: the elevator ("ELV") that rides between two points when
// the walker steps on it after it has stood free for 120 frames, the bridge ("BRIDGE") that
// slides 140 out to meet an elevator resting near its far end, and the lift ("MLIFT") that rises
// after 30 frames of standing and comes down after 90 free frames. Each is dynamic land and
// writes its movement of the frame into its carry records.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    PLATFORM_IDLE_FULL = 120,
    ELEVATOR_TABLE_SIZE = 5,
    BRIDGE_REACH = 140,
    SE_ELV_START = 2,
    SE_ELV_DOOR = 3,
    SE_BRIDGE_SLIDE = 4,
    SE_ELV_RIDE = 12,
    SE_ELV_ARRIVE = 13,
    SE_LIFT_MOVE = 4128,
    SE_LIFT_STOP = 4129,
};

struct ElvWork {
    KZS_OBJECT node; // registered as dynamic land
    KZS_VECTOR home;
    f32 doorA, doorB; // -9.5 lowered (open) to 0 raised (closed)
    f32 offset;       // height offset (shake and bounce)
    f32 bounceVel, bounce;
};
static_assert(offsetof(ElvWork, home) == 56);
static_assert(sizeof(ElvWork) == 88);

struct BridgeWork {
    KZS_OBJECT node;
    KZS_VECTOR farEnd;
    KZS_VECTOR home;
    f32 offset;
    f32 bounceVel, bounce;
};
static_assert(sizeof(BridgeWork) == 92);

struct LiftWork {
    KZS_OBJECT node;
    KZS_VECTOR farEnd;
    KZS_VECTOR home;
    f32 offset;
    f32 bounceVel, bounce;
    s32 rideCount;
};
static_assert(sizeof(LiftWork) == 96);

// The stage's elevators (a sixth finds no slot and is not listed).
extern Task* Stage11ElevatorTable[ELEVATOR_TABLE_SIZE];

void ElvCreate(Task* task);
void ElvExec(Task* task);
void ElvDestroy(Task* task);
void BridgeCreate(Task* task);
void BridgeExec(Task* task);
void BridgeDestroy(Task* task);
void LiftCreate(Task* task);
void LiftExec(Task* task);
void LiftDestroy(Task* task);
// Platforms draw stage models; without them nothing is drawn.
void PlatformDisplay(Task* task);
