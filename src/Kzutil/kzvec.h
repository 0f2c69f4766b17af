// Small vector helpers on KZS_VECTOR values: values in, values out. Shared by every file that
// would otherwise write its own dot, cross, length and unit vector.
#pragma once
#include <cmath>

#include "src/Kzutil/kztypes.h"

namespace kzvec {

inline KZS_VECTOR Add(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline KZS_VECTOR Sub(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline KZS_VECTOR Scale(const KZS_VECTOR& a, f32 k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline f32 Dot(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline KZS_VECTOR Cross(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline f32 Len(const KZS_VECTOR& a) {
    return sqrtf(Dot(a, a));
}
inline bool Zero(const KZS_VECTOR& a) {
    return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}
// v / |v|; the zero vector stays zero.
inline KZS_VECTOR Unit(const KZS_VECTOR& v) {
    const f32 l = Len(v);
    return l > 0.0f ? Scale(v, 1.0f / l) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}
// a + (b - a) t.
inline KZS_VECTOR Lerp(const KZS_VECTOR& a, const KZS_VECTOR& b, f32 t) {
    return Add(a, Scale(Sub(b, a), t));
}

} // namespace kzvec
