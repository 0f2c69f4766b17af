// One frame of a free-flying bit (a spark, a piece, a speck of powder): it moves by its
// velocity, then gravity pulls the velocity along the gravity direction.
#pragma once
#include "src/land.h"

inline void FallStep(KZS_VECTOR* pos, KZS_VECTOR* vel, f32 pull) {
    pos->x += vel->x;
    pos->y += vel->y;
    pos->z += vel->z;
    vel->x += pull * GravityDir.x;
    vel->y += pull * GravityDir.y;
    vel->z += pull * GravityDir.z;
}
