// Small vector helpers of the player collision code.
#pragma once
#include <cmath>

#include "src/Kzutil/kztypes.h"
#include "src/land.h"

namespace plv {

inline KZS_VECTOR Add(KZS_VECTOR a, KZS_VECTOR b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline KZS_VECTOR Sub(KZS_VECTOR a, KZS_VECTOR b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline KZS_VECTOR Mul(KZS_VECTOR a, f32 k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline f32 Dot(KZS_VECTOR a, KZS_VECTOR b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline KZS_VECTOR Cross(KZS_VECTOR a, KZS_VECTOR b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline f32 Len(KZS_VECTOR a) {
    return sqrtf(Dot(a, a));
}
inline bool Zero(KZS_VECTOR a) {
    return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}
// Unit vector (zero stays zero).
inline KZS_VECTOR Unit(KZS_VECTOR a) {
    const f32 l = Len(a);
    return l > 0.0f ? Mul(a, 1.0f / l) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}
inline f32 DotG(KZS_VECTOR a) {
    return Dot(a, GravityDir);
}
// Direction of the line where the plane (p, n) meets the plane (q, k); zero when parallel.
inline KZS_VECTOR PlanesLine(KZS_VECTOR n, KZS_VECTOR k) {
    return Unit(Cross(n, k));
}

} // namespace plv
