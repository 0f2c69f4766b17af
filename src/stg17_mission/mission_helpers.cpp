// Shared object helpers of the Mission stage's folder (see mission_helpers.h).
#include "src/stg17_mission/mission_helpers.h"

#include <cmath>

#include "src/Kzutil/kztypes.h"
#include "src/set.h"

void ObjectDeleteOutOfRange(Task* task) {
    SetObjectCullFarSet(task);
}

namespace {
// The unit vector from a to b, or zero when they coincide.
KZS_VECTOR UnitFrom(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    KZS_VECTOR d = {b.x - a.x, b.y - a.y, b.z - a.z};
    const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len <= 0.0f) return {0.0f, 0.0f, 0.0f};
    return {d.x / len, d.y / len, d.z / len};
}
} // namespace

s32 PolylinePointAt(s32 i, s32 n, const KZS_VECTOR* points, KZS_VECTOR* out) {
    if (!out) return 1;
    if (!points || n <= 0) {
        *out = {0.0f, 0.0f, 0.0f};
        return 1;
    }
    if (i >= 0 && i < n) {
        *out = points[i];
        return 0;
    }
    if (i >= n) {
        const KZS_VECTOR u = UnitFrom(points[n >= 3 ? n - 3 : 0], points[n - 1]);
        const f32 k = (f32)(i - n + 1) * 100.0f;
        *out = {points[n - 1].x + u.x * k, points[n - 1].y + u.y * k, points[n - 1].z + u.z * k};
        return 1;
    }
    const KZS_VECTOR u = UnitFrom(points[n >= 3 ? 2 : n - 1], points[0]);
    const f32 k = (f32)(-i) * 100.0f;
    *out = {points[0].x + u.x * k, points[0].y + u.y * k, points[0].z + u.z * k};
    return 1;
}
