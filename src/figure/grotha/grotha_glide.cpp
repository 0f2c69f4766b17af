// Treasure-hunter module: the probes and steps of gliding, wall climbing and the rail hang: the
// glide's collision and its turn off walls, the wall test of a falling jump, the climber's wall
// test and climbing motion, and the shimmy cycle under a rail.
#include <cmath>

#include "src/c_colli.h"
#include "src/figure/figure_common.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/land.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_local.h"
#include "src/player_vec.h"

using namespace gro;
using namespace plv;

namespace {

constexpr u32 kDynamic = 0x2002;
constexpr u32 kNoCling = 0x8001080;

// The probe sphere of the glide and the jump: half the body height, ahead of the body centre.
void ProbeSet(LandSphereQuery* q, const TaskData1* d, const PlayerWork* pw) {
    q->radius = pw->phys.height * 0.5f;
    KZS_VECTOR c = d->pos;
    if (d->colli && d->colli->shapes) c = d->colli->shapes[0].centre;
    c.x += q->radius * kzCos(d->ang[1]);
    c.z += q->radius * kzSin(d->ang[1]);
    q->pos = c;
    q->move = {0.0f, 0.0f, 0.0f};
    q->up = {0.0f, 1.0f, 0.0f};
    q->angleX = d->ang[0];
    q->angleZ = d->ang[2];
    LandPolyGather(q);
}

// The sphere test against one entry, its contacts in LandContacts.
bool Hits(const NearEntry& e, LandSphereQuery* q) {
    q->contactCount = 0;
    return q->radius > 0.0f && LandSphereHit(e.object, q, 0) && q->contactCount > 0;
}

s32 Contacts(const LandSphereQuery* q) {
    return q->contactCount < LAND_CONTACT_MAX ? (s32)q->contactCount : (s32)LAND_CONTACT_MAX;
}

// The push that takes the probe sphere out of a surface it touches: across the surface toward
// the side the sphere's centre is on, by the depth the sphere reaches into it (a face met from
// behind pushes back, not through), taken from the normal so that a level floor gives no sideways
// push at all. The probe does not move, so the motion across the surface is nothing and tells no
// direction.
KZS_VECTOR ContactPush(const LandSphereQuery* q, const LandContact& c) {
    const f32 depth = q->radius - fabsf(c.startHeight);
    return Mul(c.normal, c.startHeight < 0.0f ? -depth : depth);
}

// The push of the whole hit: the mean of its contacts' pushes.
KZS_VECTOR HitPush(const LandSphereQuery* q) {
    KZS_VECTOR sum = {0.0f, 0.0f, 0.0f};
    const s32 n = Contacts(q);
    for (s32 k = 0; k < n; k++)
        sum = Add(sum, ContactPush(q, LandContacts[k]));
    return n > 0 ? Mul(sum, 1.0f / (f32)n) : sum;
}

} // namespace

s32 GrothaGlideCollide(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    const ColliInfo* ci = d->colli;
    if (ci && (ci->flags & COLLI_PUSHED) && ci->lastOther && ci->lastOther->kind > 3) {
        d->status &= (u16) ~(0x100 | 0x400);
        d->action = PLACT_FALL;
        pw->motion.request = 15;
        gw->actTimer = 0;
        return 1;
    }
    LandSphereQuery* q = pw->contactQuery;
    if (!q) return 0;
    ProbeSet(q, d, pw);
    for (s32 i = 0; i < LandNearCount; i++) {
        const NearEntry& e = LandNearList[i];
        if ((e.flags & kDynamic) && Hits(e, q)) return 3;
    }
    bool wall = false;
    for (s32 i = 0; i < LandNearCount; i++) {
        const NearEntry& e = LandNearList[i];
        if ((e.flags & kDynamic) || !Hits(e, q)) continue;
        if (e.flags & kNoCling) {
            const KZS_VECTOR push = HitPush(q);
            GrothaGlideDeflect(d, w, gw, &push);
            return 1;
        }
        for (s32 k = 0; k < Contacts(q); k++) {
            const LandContact& c = LandContacts[k];
            const f32 ny = c.orientedNormal.y;
            if (ny <= -0.71f) break;
            if (ny >= 0.71f) {
                const KZS_VECTOR push = ContactPush(q, c);
                GrothaGlideDeflect(d, w, gw, &push);
                PlayerColliStep(d, w, pw);
                return 1;
            }
            wall = true;
        }
    }
    if (!wall) return 0;
    return PlayerColliStep(d, w, pw) ? 2 : 1;
}

void GrothaGlideDeflect(TaskData1* d, TaskWork64* w, GrothaWork* gw, const KZS_VECTOR* push) {
    const s32 a = kzAngleFromRadians(atan2f(push->z, push->x));
    const s16 diff = (s16)(a - d->ang[1] + 0x8000);
    s32 facing;
    if (diff > 0x2000 || diff < -0x2000)
        facing = diff > 0 ? a + 0x4000 : a - 0x4000;
    else
        facing = a + diff;
    d->ang[1] = facing & 0xFFFF;
    Mv(w)->target[1] = d->ang[1];
    gw->tiltAngle = 0;
    KZS_VECTOR prev = d->pos;
    const s32 p = gw->head.pl;
    if (p >= 0 && p < PLAYER_MAX) prev = PlayerHistoryPos[p][PlayerHistoryIndex[p]];
    d->pos.x = 2.0f * d->pos.x - prev.x + push->x;
    d->pos.z = 2.0f * d->pos.z - prev.z + push->z;
}

s32 GrothaWallContact(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (d->colli && (d->colli->flags & COLLI_PUSHED)) return 1;
    LandSphereQuery* q = pw->contactQuery;
    if (!q) return 0;
    ProbeSet(q, d, pw);
    bool wall = false;
    for (s32 i = 0; i < LandNearCount; i++) {
        const NearEntry& e = LandNearList[i];
        if (!Hits(e, q)) continue;
        if (e.flags & kDynamic) return 3;
        if (e.flags & kNoCling) return 1;
        for (s32 k = 0; k < Contacts(q); k++) {
            const f32 ny = LandContacts[k].orientedNormal.y;
            if (ny <= -0.71f || ny >= 0.71f) return 1;
            wall = true;
        }
    }
    if (!wall) return 0;
    return PlayerColliStep(d, w, pw) ? 2 : 1;
}

s32 GrothaClimbContact(GrothaWork* gw, TaskData1* d) {
    PlayerWork* pw = &gw->head;
    LandSphereQuery* q = pw->contactQuery;
    if (!q) return 0;
    KZS_VECTOR c = FigureBodyPoint(d, pw->phys.centerHeight);
    q->radius = pw->phys.height;
    q->move = {0.0f, 0.0f, 0.0f};
    for (s32 ix = -1; ix <= 1; ix++)
        for (s32 iz = -1; iz <= 1; iz++) {
            q->pos = {c.x + 1.5f * (f32)ix, c.y, c.z + 1.5f * (f32)iz};
            LandPolyGather(q);
            for (s32 i = 0; i < LandNearCount; i++) {
                const NearEntry& e = LandNearList[i];
                if ((e.flags & kDynamic) || !Hits(e, q)) continue;
                if (Contacts(q) > 1) return 1;
                if (LandContacts[0].orientedNormal.y < 0.86f) return 1;
            }
        }
    return 0;
}

void GrothaClimbMotion(GrothaWork* gw, TaskData1* d) {
    PlayerWork* pw = &gw->head;
    const s16 cur = pw->motion.cur;
    if (cur == 98 || cur == 104 || cur == 106) return;
    if (!(d->status & PLST_GROUND)) {
        pw->motion.request = 103;
    } else if (pw->spd.x == 0.0f && pw->spd.z == 0.0f) {
        pw->motion.request = 103;
    } else if (fabsf(pw->spd.z) < fabsf(pw->spd.x)) {
        pw->motion.request = 100;
    } else if (pw->spd.z > 0.0f) {
        pw->motion.request = 102;
        pw->motionRate = pw->spd.z;
    } else {
        pw->motion.request = 101;
        pw->motionRate = -pw->spd.z;
    }
}

void GrothaRailHang(TaskData1* d, GrothaWork* gw, s32 moved) {
    PlayerWork* pw = &gw->head;
    KZS_VECTOR down = {0.0f, pw->phys.height, 0.0f};
    VecLocalToWorld(&down, d);
    d->pos = Sub(d->pos, down);
    f32& f = pw->motion.frame;
    const f32 old = f;
    bool rest;
    if (moved || pw->spd.x == 0.0f) {
        if (pw->spd.x > 0.0f) {
            f += 2.0f;
            if (old >= 0.0f && old < 16.0f) {
                if (f != 16.0f) return;
            } else {
                if (f >= 32.0f) f = 0.0f;
                if (f != 30.0f) return;
            }
        } else if (pw->spd.x < 0.0f) {
            f -= 2.0f;
            if (old > 16.0f && old <= 32.0f) {
                if (f != 16.0f) return;
            } else {
                if (f < 0.0f) f = 30.0f;
                if (f != 30.0f) return;
            }
        } else {
            return;
        }
        rest = true;
    } else {
        rest = f == 16.0f || f == 30.0f;
        if (!rest) return;
    }
    if (FreeToWalk(d, pw)) return;
    d->action = 36;
    pw->spd.x = 0.0f;
}
