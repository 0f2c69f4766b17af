// The prison compound's moving structures: the elevator ("ELV", a car with a low rim and a tall
// gate), the bridge ("BRIDGE") that slides out to an elevator parked near its far end while
// player 1 is behind it, the lift ("MLIFT", the prison stage's lift without a shape) and the wall
// ("WALL") whose panel drops for good once no elevator rests near it.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct KZS_TEXTURE_LIST;
struct Task;

struct PiWallWork {
    f32 height; // panel raise: 50 up, 0 down
    f32 vel;
};
static_assert(sizeof(PiWallWork) == 8);

// Stage 9's elevators (a sixth is not listed).
extern Task* Stage09ElevatorTable[5];
// The texture lists of the elevator, bridge, lift and wall.
extern KZS_TEXTURE_LIST Stage09ElvTextures, Stage09BridgeTextures, Stage09LiftTextures, Stage09WallTextures;

void PiElvCreate(Task* task);
void PiElvExec(Task* task);
void PiElvDestroy(Task* task);
void PiBridgeCreate(Task* task);
void PiBridgeExec(Task* task);
void PiLiftCreate(Task* task);
void PiLiftExec(Task* task);
// The bridge's and the lift's destroy: land node out, record freed (no state kept).
void PiPlatformDestroy(Task* task);
void PiWallCreate(Task* task);
void PiWallExec(Task* task);
void PiWallDestroy(Task* task);
// The displays: this stage's own platform models through the prison platforms' draws; the wall's
// frame, then its panel raised by its height.
void PiElvDisplay(Task* task);
void PiBridgeDisplay(Task* task);
void PiLiftDisplay(Task* task);
void PiWallDisplay(Task* task);
