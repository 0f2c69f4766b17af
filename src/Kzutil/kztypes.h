// Basic records of the graphics library shared by all game code.
#pragma once
#include "src/gametypes.h"

// A 16-bit angle kept in a 32-bit word: only the low 16 bits count, 65536 units a turn.
typedef s32 KZS_ANGLE;

struct KZS_VECTOR {
    f32 x, y, z;
};
static_assert(sizeof(KZS_VECTOR) == 12);
