// WEED: a plant that plays its sway animation once when player 1 runs through it. Parameter 1 is
// the size (s = p1 + 1), parameter 2 the animation speed (p2 + 1 frames a frame), parameter 3 the
// kind (mod 2: one of two plants; kind 1 has a touch zone twice as large); rotations x, y, z.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_MOTION;

namespace stg28 {
void WeedCreate(Task* task);
void WeedExec(Task* task);
void WeedDisplay(Task* task);
} // namespace stg28
// 1 when player 1 stands in the weed's touch zone: within 4 s horizontally and from 25 below its
// root to 2 s above it (both doubled for kind 1).
s32 WeedTouchTest(const Task* task);
// The sway motion of a kind (0 or 1).
KZS_MOTION* WeedMotion(s32 kind);
