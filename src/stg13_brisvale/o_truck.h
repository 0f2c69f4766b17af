// The chasing truck of the city stage. MINIMAL STAND-IN: the truck itself is not built yet; its
// object-list row ("TRUCK") deletes itself when out of range and no truck task is ever made, so
// TruckTask stays null. Only what the traffic cars and the knocked-away cars read of a running
// truck is declared here, answering "no truck".
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MATRIX;

// The running truck, or null.
extern Task* TruckTask;

// What a car needs of the truck to be rammed by it: the truck's body matrix and its inverse (the
// body frame: x across, y up, z ahead) and its velocity in the world. 0 while no truck with its
// contact child runs (then nothing is written).
s32 TruckContactGet(const KZS_MATRIX** body, const KZS_MATRIX** bodyInverse, KZS_VECTOR* velocity);
