// Vector helpers of the garden creatures (the karate fighters) that the bosses use too.
#pragma once
#include "src/Kzutil/kztypes.h"

// out := v scaled to the length; a zero vector, or a length of 0, copies v unchanged. out may be v.
void VecScaleTo(KZS_VECTOR* out, const KZS_VECTOR* v, f32 length);
// The difference b - a (written to out when out is given) and its length.
f32 VecDiffLength(const KZS_VECTOR* a, KZS_VECTOR* out, const KZS_VECTOR* b);
// The sine and the cosine of an angle in 65536ths of a turn.
f32 AlSin16(s32 angle);
f32 AlCos16(s32 angle);
