// The laser barriers of the vault hall ("LAZER"): a beam between two emitters 20 x (p1 + 1)
// apart that sweeps along its own z (amplitude p2, speed p3 degrees per frame), hums near the
// players, sparks where it is touched and hurts through a collision child that exists only while
// a player is within 50 of the beam. Neighbouring lasers blink in opposite parity.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    LASER_SPARK_FRAMES = 38, // countdown set on every touched frame
    LASER_SPARK_MIN = 5,     // sparks fly while the countdown is above this
};

struct LaserWork {
    KZS_MATRIX matrix; // the laser's full matrix
    KZS_VECTOR localA, localB; // emitters in the laser frame
    KZS_VECTOR worldA, worldB; // emitters in world space
    KZS_VECTOR spark;          // where the last touch sparked
    KZS_VECTOR centre;         // beam centre in world space
};
static_assert(sizeof(LaserWork) == 120);

extern s32 LaserCount; // lasers created since start

void LaserGeometry(Task* task);
void LaserCreate(Task* task);
void LaserExec(Task* task);
void LaserDisplay(Task* task);
void LaserBeamDisplay(Task* task);
void LaserDestruct(Task* task);
LaserWork* LaserWorkOf(const Task* task);
f32 LaserSweepOffset(const Task* task);
