// SHIP: a large ship of the scenery, posed every frame by its looping motion, with an engine
// sound that follows player 1's distance. Parameter 1 is the size (uniform scale p1 + 1),
// parameter 2 the motion speed ((p2 + 1) x 0.667 frames a frame, so -1 freezes it and below -1
// it runs backwards), parameter 3 the kind (|p3| mod 2: one of two ships); rotation y the
// heading. No collision.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_MOTION;

void Stage28ShipCreate(Task* task);
void Stage28ShipExec(Task* task);
void Stage28ShipDisplay(Task* task);
// The engine volume at distance d from player 1 (85 up to 1500, falling to -25 at 3500); false
// from 3500 on, where the sound is not refreshed.
bool ShipEngineVolume(f32 d, s32* volume);
// The motion of a kind (0 or 1).
KZS_MOTION* ShipMotion(s32 kind);
