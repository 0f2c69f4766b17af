// Vector helpers of the garden creatures (see al_math.h).
#include "src/Pemu/al_math.h"

#include <cmath>

void VecScaleTo(KZS_VECTOR* out, const KZS_VECTOR* v, f32 length) {
    if (!out || !v) return;
    const KZS_VECTOR in = *v;
    const f32 d = std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z);
    // No length to scale to, or no direction: the vector is kept as it is.
    if (d == 0.0f || length == 0.0f) {
        *out = in;
        return;
    }
    const f32 k = length / d;
    *out = {in.x * k, in.y * k, in.z * k};
}

f32 VecDiffLength(const KZS_VECTOR* a, KZS_VECTOR* out, const KZS_VECTOR* b) {
    const KZS_VECTOR v = {b->x - a->x, b->y - a->y, b->z - a->z};
    if (out) *out = v;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

f32 AlSin16(s32 angle) {
    return std::sin(static_cast<f32>(angle) * (2.0f * 3.14159265f / 65536.0f));
}

f32 AlCos16(s32 angle) {
    return std::cos(static_cast<f32>(angle) * (2.0f * 3.14159265f / 65536.0f));
}
