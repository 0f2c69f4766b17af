// The vector helpers the camera files use, by the names they use them under, and the placement
// outside an axis that two camera modes share.
#pragma once
#include <cmath>

#include "src/Kzutil/kzvec.h"

namespace camvec {

using kzvec::Add;
using kzvec::Dot;
using kzvec::Len;
using kzvec::Lerp;
using kzvec::Scale;
using kzvec::Sub;
using kzvec::Unit;

// A camera outside the axis point (cx, cz): dist beyond the player horizontally and height above,
// looking at the player, with the target raised toward the camera's height as the camera leaves
// the distance ring. On the axis itself the target stays unraised instead of dividing by zero.
inline void OutsideAxis(const KZS_VECTOR& p, f32 cx, f32 cz, f32 dist, f32 height, KZS_VECTOR* pos,
                        KZS_VECTOR* target) {
    const KZS_VECTOR h = Unit({p.x - cx, 0.0f, p.z - cz});
    *target = p;
    *pos = {p.x + dist * h.x, p.y + height, p.z + dist * h.z};
    const f32 lx = pos->x - cx, lz = pos->z - cz;
    const f32 L = sqrtf(lx * lx + lz * lz);
    if (L > 0.0f) target->y += (L - dist) * height / L;
}

} // namespace camvec
