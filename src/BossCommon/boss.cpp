// Boss helpers (see boss.h; minimal stand-in).
#include "src/BossCommon/boss.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"

void DirToAnglesBoss(const KZS_VECTOR* v, KZS_ANGLE* angles) {
    const f32 len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (len == 0.0f) return;
    angles[0] = kzAngleFromRadians(std::asin(-v->y / len));
    angles[1] = kzAngleFromRadians(std::atan2(v->x, v->z));
    angles[2] = 0;
}
