// The chasing truck of the city stage. MINIMAL STAND-IN: the truck itself is not built yet; its
// object-list row ("TRUCK") deletes itself when out of range and no truck task is ever made, so
// TruckTask stays null. Declared here: the part of the truck's work record that its road
// placement reads and writes (the road helpers place it with it), and what the traffic cars and
// the knocked-away cars read of a running truck, answering "no truck".
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

#include "src/Kzutil/kzmath.h"

struct Task;
struct RoadPath;

// The truck's road placement (kept in its TaskWork64 slot).
struct TruckWork {
    s32 segment;
    f32 fraction;
    KZS_MATRIX body;        // body frame: translate(position) . rotate Y, X . translate(0, 0, -100)
    KZS_MATRIX bodyInverse;
    KZS_VECTOR pathOffset;  // road points map by translate(offset) . rotate Y(yaw) . translate(-centre)
    KZS_ANGLE pathYaw;
    KZS_VECTOR pathCentre;
    const RoadPath* path;
    KZS_VECTOR prevPos;
    f32 lateralFront, lateralRear; // sideways offsets of the cab and the trailer from the road
};
TruckWork* TruckWorkOf(const Task* task);
// Puts the truck at its road place (distance 0): position, cab angles (heading plus the road's
// yaw); the previous position := the position and TaskData1 byte 3 := 10.
void TruckPlaceOnPath(Task* task);
// Rebuilds the body matrix from the TaskData1 position, heading and pitch, and its inverse.
void TruckMatrixUpdate(Task* task);

// The running truck, or null.
extern Task* TruckTask;

// What a car needs of the truck to be rammed by it: the truck's body matrix and its inverse (the
// body frame: x across, y up, z ahead) and its velocity in the world. 0 while no truck with its
// contact child runs (then nothing is written).
s32 TruckContactGet(const KZS_MATRIX** body, const KZS_MATRIX** bodyInverse, KZS_VECTOR* velocity);
