// Particle core and effect land.
// Minimal stand-in: the view-sphere tests and the late-list storage that the late draw list
// needs, until the particle core and the effect land are built here.
#pragma once
#include "src/Kzutil/kztypes.h"

// 1 when the sphere (point under the current matrix, radius) lies outside the view volume,
// else 0; the point's view z goes to depth when it is not null.
s32 SphereOutsideView(const KZS_VECTOR* point, f32 radius, f32* depth);
// The same for the origin of the current matrix.
s32 SphereOutsideViewHere(f32* depth, f32 radius);
// Makes the late draw list's entries, order array and scratch (capacity < 1: nothing).
void LateListCreate(s32 capacity);
void LateListRelease();
