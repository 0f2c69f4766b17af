// Small vector helpers shared by the camera files: values in, values out.
#pragma once
#include <cmath>

#include "src/Kzutil/kztypes.h"

namespace camvec {

inline KZS_VECTOR Sub(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline KZS_VECTOR Add(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline KZS_VECTOR Scale(const KZS_VECTOR& a, f32 k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline f32 Dot(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline f32 Len(const KZS_VECTOR& a) {
    return sqrtf(Dot(a, a));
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

} // namespace camvec
