// The race entrance's objects: the lamp wall, the elevator that lifts the race entrants and the
// gate that opens onto the race and starts it. The entrance menus start the elevator.
#pragma once
#include "src/gametypes.h"

struct Task;

struct EntranceGateWork {
    s32 state;     // 0 closed, 1 opening, 2 open
    f32 openFrame; // of the opening motion
    s32 frames;    // frames since it stood open
    u32 spare[11];
};
static_assert(sizeof(EntranceGateWork) == 56);

struct EntranceElevatorWork {
    s32 state;       // 0 waiting, 1 rising, 2 shaking, 3 up, 4 gate opened
    s32 timer;
    f32 width;       // of the platform
    f32 offset;      // height offset of the platform, below 0 until it has risen
    f32 liftFrame;   // how far the doors have parted, up to 24
    u32 spare[9];
};
static_assert(sizeof(EntranceElevatorWork) == 56);

enum : s32 {
    ENTRANCE_GATE_WAIT_FRAMES = 600, // after the elevator stops shaking
    ENTRANCE_GATE_RACE_FRAMES = 240, // after the gate stands open
};
constexpr f32 ENTRANCE_GATE_OPEN_FRAME = 7.0f;
constexpr f32 ENTRANCE_LIFT_START = -6.0f; // the platform's starting height offset

extern Task* EntranceGate;
extern Task* EntranceElevator;
extern Task* EntranceLampManager;
extern s32 EntranceLampTexId; // 16-31, the lamp wall's animated texture

Task* EntranceLampCreate(f32 x, f32 y, f32 z);
Task* EntranceGateCreate();
Task* EntranceElevatorCreate();
// The elevator's platform as dynamic land (null without an elevator).
struct KZS_OBJECT;
KZS_OBJECT* EntranceLiftFloor();
// The elevator starts rising (nothing without an elevator).
void EntranceElevatorStart();
// The race starts: the live garden stored and the race area requested.
void RaceStartNow();
