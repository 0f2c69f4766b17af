// Vector helpers of the garden creatures that the bosses use too.
//
// Minimal stand-in: only the scaling routine the bosses call; the creatures' own vector
// helpers come with them.
#pragma once
#include "src/Kzutil/kztypes.h"

// out := v scaled to the length; a zero vector is copied unchanged. out may be v.
void VecScaleTo(KZS_VECTOR* out, const KZS_VECTOR* v, f32 length);
