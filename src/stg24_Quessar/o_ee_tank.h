// The fuel tank (TANK) of the engine stage: a solid tank with four valves to shoot. Each broken
// valve makes the upper part bounce and leaks black smoke; a damaged tank pulses red; the fourth
// valve bursts it into pieces for 20 points, and it never comes back. Broken valves are kept in
// the SET status across culling. Also the controller-pulse task "TaVibExec" (TaVibStart) that the
// tank, the capsule bombs and the power core use.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    TANK_VALVES = 4,
    TANK_POINTS = 20,
};

// The upper part's spring (in the 64-byte-record slot).
struct TankSpring {
    KZS_VECTOR velocity;
    KZS_VECTOR offset;
};
static_assert(sizeof(TankSpring) == 24);

void Stg24TankCreate(Task* task);
void Stg24TankExec(Task* task);
void Stg24TankDraw(Task* task);
void Stg24TankFree(Task* task);
void TankValveSetup(Task* task);
void TankValveExec(Task* task);
TankSpring* TankSpringOf(const Task* tank);
// Valve i's world position (and its direction turned the same way, when asked).
void TankValvePos(const Task* tank, s32 i, KZS_VECTOR* position, KZS_VECTOR* direction);

// A "TaVibExec" task (level 3): count pulses of the given strength and duration, one every period
// frames, for player 0. The task, or null.
Task* TaVibStart(s32 strength, s32 count, s32 period, s32 duration);
void TaVibExec(Task* task);
