// GRAV_SW: the gravity sources of stage 44 (see o_ms_gravsw.h).
#include "src/stg44_Zintar/o_ms_gravsw.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_gravsource.h"
#include "src/gamelog.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// One owner key for the crackle of every source: at most one plays at a time.
u8 g_crackleKey;

f32 Radius(const TaskData1* d) {
    return SetParamFloat(d->scale.x);
}
f32 HalfLength(const TaskData1* d) {
    return SetParamFloat(d->scale.y);
}

// Written as a negated comparison, so a radius that is not a number is refused as well. The half
// length is tested for a cylinder alone; a sphere may leave scale y at 0.
bool Usable(const TaskData1* d) {
    if (!(Radius(d) > 0.0f)) return false;
    return GravSwKind(d->ang[0]) != GRAVSW_CYLINDER || HalfLength(d) > 0.0f;
}

using kzvec::Len;

// Into the source's frame: Rz(-angle Z) x Ry(-angle Y); back out: Ry(angle Y) x Rz(angle Z).
KZS_VECTOR ToLocal(const TaskData1* d, const KZS_VECTOR& v) {
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateZ(&m, -d->ang[2]);
    kzRotateY(&m, -d->ang[1]);
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, 1);
    return out;
}
KZS_VECTOR ToWorld(const TaskData1* d, const KZS_VECTOR& v) {
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, d->ang[1]);
    kzRotateZ(&m, d->ang[2]);
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, 1);
    return out;
}

// Sums unit vectors: overlapping sources add up and the sum is not normalised here. It divides by
// len, so callers must have ruled out 0.
void Add(GravityRecord* record, const KZS_VECTOR& v, f32 len) {
    record->flags |= 1u;
    record->direction.x += v.x / len;
    record->direction.y += v.y / len;
    record->direction.z += v.z / len;
}
} // namespace

s32 GravSwKind(KZS_ANGLE angX) {
    // The cast and mask keep the result in 0..2 for negative angles too: -1 gives 15, then 0; 5
    // gives 2; 0x10 wraps to 0.
    return (s32)(((u32)angX & 0xFu) % 3u);
}

void GravSwInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, GravSwExec, NullRoutine, GravSwFree);
    const TaskData1* d = task->data1;
    if (!Usable(d)) {
        GameLogWarn("GRAV_SW at (%.1f, %.1f, %.1f): radius %.2f, half length %.2f make no gravity source", d->pos.x,
                    d->pos.y, d->pos.z, (double)Radius(d), (double)HalfLength(d));
        return;
    }
    GravSourceAdd(task, GravSwPull);
}

void GravSwFree(Task* task) {
    GravSourceRemove(task);
}

void GravSwPull(Task* source, const KZS_VECTOR* point, GravityRecord* record) {
    if (!source || !source->data1 || !point || !record) return;
    const TaskData1* d = source->data1;
    if (!Usable(d)) return;
    const f32 reach = Radius(d) + 10.0f;
    KZS_VECTOR v = {d->pos.x - point->x, d->pos.y - point->y, d->pos.z - point->z};
    const s32 kind = GravSwKind(d->ang[0]);
    if (kind == GRAVSW_NORMAL) {
        // Assigns instead of adding, so pulls already summed are discarded, and the flag makes the
        // pulling kinds asked later skip the point.
        if (Len(v) < reach) {
            record->flags |= 1u;
            record->direction = {0.0f, -1.0f, 0.0f};
        }
        return;
    }
    if (record->flags & 1u) return; // a newer source already claimed the point
    if (kind == GRAVSW_SPHERE) {
        const f32 len = Len(v);
        // At the very centre there is no direction to pull in, so the point stays unclaimed.
        if (len < reach && len > 0.0f) Add(record, v, len);
        return;
    }
    KZS_VECTOR l = ToLocal(d, v);
    const f32 h = HalfLength(d);
    // Reduces l to the vector toward the nearest point of the axis segment. With h = 40, a local y
    // of 55 becomes 15, -55 becomes -15, and 30 becomes 0, a purely sideways pull.
    if (std::fabs(l.y) < h)
        l.y = 0.0f;
    else
        l.y = l.y > 0.0f ? l.y - h : l.y + h;
    const f32 len = Len(l);
    if (len < reach && len > 0.0f) Add(record, ToWorld(d, l), len);
}

void GravSwExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    const TaskData1* p1 = PlayerData1Tbl[0];
    if (!p1 || GravSwKind(d->ang[0]) != GRAVSW_CYLINDER || !Usable(d)) return;
    const f32 r = Radius(d), h = HalfLength(d);
    KZS_VECTOR q = ToLocal(d, {p1->pos.x - d->pos.x, p1->pos.y - d->pos.y, p1->pos.z - d->pos.z});
    const f32 side = q.x * q.x + q.z * q.z;
    // The hum uses the bare radius, without the extra 10 of the pull, and flat ends at h + r.
    if (std::fabs(q.y) > h + r || side > r * r) return;
    // On the axis itself the surface point is taken along the local x axis.
    if (side > 0.0f) {
        // Pushes the player's place out to the cylinder's surface, keeping its height: x 3, z 4
        // with r = 10 gives k = 2, so x 6, z 8.
        const f32 k = r / std::sqrt(side);
        q.x *= k;
        q.z *= k;
    } else {
        q.x = r;
    }
    KZS_VECTOR at = ToWorld(d, q);
    at = {at.x + d->pos.x, at.y + d->pos.y, at.z + d->pos.z};
    SeKeepOwned(GRAVSW_SE_HUM, task, &at, 1, 0, 30);
    // Random values up to 163 pass, about one exec in 200 over a 32768 range.
    if ((f32)GameRandom() / 32768.0f < 0.005f) {
        // The crackle keeps the hum's side of the cylinder but takes a random height: r = 20 and h
        // = 40 spread it over -50..50.
        const f32 span = r / 2.0f + h;
        KZS_VECTOR c = {q.x, ((f32)GameRandom() / 32768.0f * 2.0f - 1.0f) * span, q.z};
        c = ToWorld(d, c);
        c = {c.x + d->pos.x, c.y + d->pos.y, c.z + d->pos.z};
        SeKeepOwned(GRAVSW_SE_CRACKLE, &g_crackleKey, &c, 1, 0, 60);
    }
}
