// Stage 38's current routines that stage 18's currents and stage 34 share: a random point in an
// upright column (the upstream's particle seeding), the side current's push strength and its
// containment test (the STREAM object's).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// A random point in an upright cylinder: distance rand x radius x 0.8, a random 16-bit angle,
// height rand x height (the draws in the order distance, angle, height).
void StreamPointInCylinder(KZS_VECTOR* out, f32 height, f32 radius);
// The push of a side current (position, heading rotation y, radius scale x, length scale y) on
// player 1: ((cos(frame x 1024) + 1) x 0.125 + 0.75) x (1.5 - d / L) x 0.3, d the horizontal
// distance from the current's origin. A current of no length pushes nothing.
f32 StreamPushStrength(const Task* current);
// 1 when player 1 lies within the current's radius of its height, its offset projected on the
// current's direction (length L along (-sin a, 0, -cos a)) lies strictly between 0 and L squared,
// and its squared distance from the axis is below r squared.
s32 PlayerInStream(const Task* current);
