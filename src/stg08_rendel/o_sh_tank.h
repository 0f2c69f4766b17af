// The gas tanks of the vault hall ("TANK"; GasTank*, beside stage 11's own tank): struck by a
// player's attack a tank wobbles, smokes from one side and blinks its warning lamp; the second
// strike bursts it for 20 points, for good. Two strikes within 5 frames count once. The strike
// count survives the cull in the SET status.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    TANK_BURST_STRIKES = 2,
    TANK_POINTS = 20,
    TANK_COOLDOWN = 5,     // a strike counts only after more frames than this since the last
    TANK_COOLDOWN_MAX = 120,
};

struct GasTankWork {
    KZS_VECTOR vel;    // wobble velocity
    KZS_VECTOR offset; // wobble offset
};
static_assert(sizeof(GasTankWork) == 24);

void GasTankCreate(Task* task);
void GasTankExec(Task* task);
void GasTankDisplay(Task* task);
void GasTankDestruct(Task* task);
GasTankWork* GasTankWorkOf(const Task* task);
// True when the object's collision record was touched this frame by a hit that counts as a
// player's attack (the tank's and the breakable pieces' strike test).
bool Stg08StruckByAttack(Task* task);
// Smoke point i: T(position) . RotY(y + i x 0x8000) . (15, 21.5 i, 0).
KZS_VECTOR GasTankSmokePoint(const Task* task, s32 i);
