// Small vector helpers of the player collision code.
#pragma once
#include "src/Kzutil/kzvec.h"
#include "src/land.h"

namespace plv {

using kzvec::Add;
using kzvec::Cross;
using kzvec::Dot;
using kzvec::Len;
using kzvec::Sub;
using kzvec::Unit;
using kzvec::Zero;
inline KZS_VECTOR Mul(const KZS_VECTOR& a, f32 k) {
    return kzvec::Scale(a, k);
}
inline f32 DotG(KZS_VECTOR a) {
    return Dot(a, GravityDir);
}
// Direction of the line where the plane (p, n) meets the plane (q, k); zero when parallel.
inline KZS_VECTOR PlanesLine(KZS_VECTOR n, KZS_VECTOR k) {
    return Unit(Cross(n, k));
}

} // namespace plv
