// Stage 38's shared current routines (see stg38_currents.h).
#include "src/stg38_WendrelGrotha/stg38_currents.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/task.h"

namespace {
// Seeds random points in an upright column and measures player 1 against a current's record, once
// for push strength and once for containment. The two measurements do not call each other, so a
// caller that wants the push limited to the stream must test both.
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}
} // namespace

void StreamPointInCylinder(KZS_VECTOR* out, f32 height, f32 radius) {
    const f32 dist = Rand() * radius * 0.8f;
    const KZS_ANGLE a = (KZS_ANGLE)(s32)(Rand() * 65536.0f);
    const f32 y = Rand() * height;
    *out = {kzSin(a) * dist, y, kzCos(a) * dist};
}

f32 StreamPushStrength(const Task* current) {
    const TaskData1* d = current ? current->data1 : nullptr;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!d || !p || d->scale.y == 0.0f) return 0.0f;
    const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
    const f32 dist = std::sqrt(dx * dx + dz * dz);
    // The cosine repeats every 64 frames and swings the first factor between 0.75 and 1. At the
    // crest the push is 0.45 at the origin and 0.15 at distance L; past 1.5 L it turns negative.
    return ((kzCos((KZS_ANGLE)((GameFrameCount * 1024) & 0xFFFF)) + 1.0f) * 0.125f + 0.75f) * (1.5f - dist / d->scale.y) * 0.3f;
}

s32 PlayerInStream(const Task* current) {
    const TaskData1* d = current ? current->data1 : nullptr;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!d || !p) return 0;
    const f32 r = d->scale.x, len = d->scale.y;
    if (std::fabs(p->pos.y - d->pos.y) > r) return 0;
    const KZS_VECTOR dir = {-kzSin(d->ang[1]) * len, 0.0f, -kzCos(d->ang[1]) * len};
    const KZS_VECTOR off = {p->pos.x - d->pos.x, p->pos.y - d->pos.y, p->pos.z - d->pos.z};
    const f32 along = off.x * dir.x + off.z * dir.z;
    const f32 l2 = len * len;
    // A current of no length has l2 equal to 0 and leaves here, before the division below.
    if (!(along > 0.0f && along < l2)) return 0;
    const f32 t = along / l2;
    // The axis runs level: the height off it counts toward the distance too.
    const f32 ax = off.x - dir.x * t, az = off.z - dir.z * t;
    return ax * ax + off.y * off.y + az * az < r * r ? 1 : 0;
}
