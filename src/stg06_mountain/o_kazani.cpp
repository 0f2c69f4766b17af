// The swarm of stage 6 and the swarm core stage 3 shares (see o_kazani.h).
#include "src/stg06_mountain/o_kazani.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/OBJECT/comobj.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/task.h"
#include "src/texture.h"

// dampY is the square of dampXZ, so vertical speed fades about twice as fast as horizontal speed.
// The pitch limit 5461 is 30 degrees, and a bank rate of 1 takes the whole clamped difference each
// frame.
const SwarmParams Stage6SwarmParams = {0.01f, 0.008f, 0.03f, 0.001f, 0.03f, 0.99f, 0.99f * 0.99f,
                                       5461,  1.0f,   3.0f,  3.0f,   3.0f};

namespace {
// Angle units per degree, 65536 / 360.
constexpr f32 kDeg = 182.04445f;
KZS_TEXTURE_NAME g_names[1] = {{"s6_kazani", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 1};
DataExportCache g_model; // the creature, from the data module
const KZS_VECTOR kPivot = {0.0f, 0.0f, 0.0f};

f32 R() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}
using kzvec::Len;
s32 Clamp(s32 v, s32 lim) {
    return v > lim ? lim : (v < -lim ? -lim : v);
}
// Shortest signed turn between two 16-bit angles. From 0xFF00 to 0x0100 the raw difference is
// -65024, which the mask and the cast turn into +512.
s32 Diff(s32 to, s32 from) {
    return (s16)(u16)((to - from) & 0xFFFF);
}
// The swarm's extents from its placement: a value that is not finite reads as 0, so that such a
// swarm holds its members in that axis at the centre instead of at no place.
KZS_VECTOR Extents(const TaskData1* d) {
    return {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
}
} // namespace

SwarmWork* SwarmWorkOf(const Task* task) {
    return task ? SlotAs<SwarmWork*>(task->work64) : nullptr;
}
// An empty slot falls back to the stage 6 constants, so callers can use the result without a null
// test.
const SwarmParams* SwarmParamsOf(const Task* task) {
    const auto* p = task ? SlotAs<const SwarmParams*>(task->work16) : nullptr;
    return p ? p : &Stage6SwarmParams;
}

// Picks a target relative to the swarm's centre, on the plane x = 0 or z = 0. With z = 0.5,
// quarter 1 and an x extent of 200 the target's x is 100 and its z is 0. Speed is added to, not
// set, so a member keeps what it had.
void SwarmRetarget(Task* task, SwarmMember* m) {
    const TaskData1* d = task->data1;
    const SwarmParams* p = SwarmParamsOf(task);
    const f32 y = (R() - 0.5f) * 2.0f, z = (R() - 0.5f) * 1.9f;
    const s32 quarter = kzFloatToInt(16.0f * R()) & 3;
    // (0, y, z) turned about Y by quarter turns.
    const f32 tx[4] = {0.0f, z, 0.0f, -z};
    const f32 tz[4] = {z, 0.0f, -z, 0.0f};
    const KZS_VECTOR e = Extents(d);
    m->target = {tx[quarter] * e.x, y * e.y, tz[quarter] * e.z};
    m->speed += p->retargetGain + p->retargetGainRandom * R();
    // The next forced change comes after 120 to about 1120 frames.
    m->retarget = 120 + kzFloatToInt(1000.0f * R());
}

// Adds a pull of length m->speed toward the target to the velocity, but turns its horizontal part
// at most 45 degrees away from the current heading, so members fly curves instead of reversing on
// the spot.
void SwarmSteer(SwarmMember* m) {
    KZS_VECTOR d = {m->target.x - m->pos.x, 0.0f, m->target.z - m->pos.z};
    // Below a horizontal speed of 0.01 the heading means little, so the pull goes straight at the
    // target and the bank fades by 3 percent.
    if (m->vel.x * m->vel.x + m->vel.z * m->vel.z > 0.0001f) {
        const s32 heading = kzAngleFromRadians(std::atan2(m->vel.x, m->vel.z));
        const s32 want = kzAngleFromRadians(std::atan2(d.x, d.z));
        // A target 90 degrees to the side (0x4000) is cut to 0x2000, which gives a bank of
        // -0x1000.
        const s32 diff = Clamp(Diff(want, heading), 0x2000);
        const f32 a = kzAngleToRadians(heading + diff);
        const f32 h = std::sqrt(d.x * d.x + d.z * d.z);
        d.x = h * std::sin(a);
        d.z = h * std::cos(a);
        m->ang[2] = -diff / 2;
    } else {
        m->ang[2] = (KZS_ANGLE)((f32)m->ang[2] * 0.97f);
    }
    d.y = m->target.y - m->pos.y;
    const f32 l = Len(d);
    // Guards the division when the member sits on its target.
    if (l > 0.0001f) {
        d.x *= m->speed / l;
        d.y *= m->speed / l;
        d.z *= m->speed / l;
    }
    // Done after the scaling, so climbing is weaker than sinking and a steep pull is shorter than
    // m->speed.
    d.y *= d.y > 0.0f ? 0.5f : 0.7f;
    m->vel.x += d.x;
    m->vel.y += d.y;
    m->vel.z += d.z;
}

// True means that there is nothing to retry, which includes a task taken by the distance cull;
// false means that memory ran out. Callers tell a finished swarm by task->exec being SwarmExec.
bool SwarmCreateWith(Task* task, const SwarmParams* params) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return true;
    auto* w = static_cast<SwarmWork*>(MEM_CALLOC(1, sizeof(SwarmWork)));
    if (!w) return false;
    // The low byte gives 1 to 256 members, so the array is not empty.
    const s32 n = (d->ang[0] & 0xFF) + 1;
    w->members = static_cast<SwarmMember*>(MEM_CALLOC((u32)n, sizeof(SwarmMember)));
    if (!w->members) {
        MEM_FREE(w);
        return false; // tried again next frame
    }
    w->count = n;
    SlotSet(task->work64, w);
    // Must be stored before the loop, because SwarmRetarget reads the constants back from this
    // slot.
    SlotSet(task->work16, params);
    const KZS_VECTOR e = Extents(d);
    for (s32 i = 0; i < n; i++) {
        SwarmMember& m = w->members[i];
        SwarmRetarget(task, &m);
        // Members start within 1.25 times the extents, a little wider than the targets reach.
        m.pos = {(R() - 0.5f) * 2.5f * e.x, (R() - 0.5f) * 2.5f * e.y, (R() - 0.5f) * 2.5f * e.z};
        m.vel = {(R() - 0.5f) * 2.0f * params->startVelocity, (R() - 0.5f) * 2.0f * params->startVelocity,
                 (R() - 0.5f) * 2.0f * params->startVelocity};
        m.flap = 20;
        m.speed += 0.1f * R();
    }
    task->exec = SwarmExec;
    task->dest = SwarmDestroy;
    d->timer = 0;
    return true;
}

void SwarmCreate(Task* task) {
    if (SwarmCreateWith(task, &Stage6SwarmParams)) {
        if (task->exec == SwarmExec) task->disp = SwarmDisplay;
    }
}

// Each member goes through wing burst, damping, steering, movement, speed cap, retargeting and
// angle easing, in that order. A time stop skips the whole step.
void SwarmExec(Task* task) {
    if (SetObjectCullFarSet(task) || TimeStopMask != 0) return;
    SwarmWork* w = SwarmWorkOf(task);
    const SwarmParams* p = SwarmParamsOf(task);
    if (!w) return;
    for (s32 i = 0; i < w->count; i++) {
        SwarmMember& m = w->members[i];
        // Kept because SwarmSteer overwrites ang[2] with the wanted bank; the easing at the end
        // starts from these values.
        const KZS_ANGLE was[3] = {m.ang[0], m.ang[1], m.ang[2]};
        const KZS_VECTOR to = {m.target.x - m.pos.x, m.target.y - m.pos.y, m.target.z - m.pos.z};
        const KZS_VECTOR next = {to.x - m.vel.x, to.y - m.vel.y, to.z - m.vel.z};
        // Distance gained on the target by the present velocity: 100 away and moving 1 straight at
        // it gives 100 - 99 = 1, while moving off gives a negative value.
        const f32 approach = Len(to) - Len(next);
        if (m.flap != 0) {
            m.flap--;
            m.speed += p->flapGain;
        }
        // A member that hardly closes in has a one in ten chance a frame of a new burst. Only the
        // frame that starts a burst skips the damping.
        if (approach < p->burstApproach && R() < 0.1f && m.flap == 0) {
            m.flap = 6 + kzFloatToInt(12.0f * R());
        } else {
            m.vel.x *= p->dampXZ;
            m.vel.z *= p->dampXZ;
            m.vel.y *= p->dampY;
        }
        SwarmSteer(&m);
        // Gains from bursts and new targets fade by 5 percent a frame, to about half in 14 frames.
        m.speed *= 0.95f;
        m.pos.x += m.vel.x;
        m.pos.y += m.vel.y;
        m.pos.z += m.vel.z;
        const f32 v = Len(m.vel);
        // The cap comes after the move, so it bounds the velocity carried into the next frame.
        if (v > (f32)SWARM_MAX_SPEED) {
            m.vel.x *= (f32)SWARM_MAX_SPEED / v;
            m.vel.y *= (f32)SWARM_MAX_SPEED / v;
            m.vel.z *= (f32)SWARM_MAX_SPEED / v;
        }
        const KZS_VECTOR left = {m.target.x - m.pos.x, m.target.y - m.pos.y, m.target.z - m.pos.z};
        // The countdown runs only while the member is farther than 70, as the first test
        // short-circuits it; both ways reload it.
        if (Len(left) < 70.0f || m.retarget-- < 1) {
            SwarmRetarget(task, &m);
            m.flap = kzFloatToInt(10.0f * R());
        }
        // A member that is almost still keeps its old pitch and heading.
        KZS_ANGLE pitch = was[0], heading = was[1];
        if (Len(m.vel) > 0.001f) {
            const f32 h = std::sqrt(m.vel.x * m.vel.x + m.vel.z * m.vel.z);
            pitch = Clamp(kzAngleFromRadians(std::atan2(m.vel.y, h)), p->pitchLimit);
            heading = kzAngleFromRadians(std::atan2(m.vel.x, m.vel.z));
        }
        // Each angle closes part of its clamped difference. Pitch moves at most 0.3 * 1456, about
        // 436 units or 2.4 degrees a frame, and heading at most about 327 units.
        m.ang[0] = (KZS_ANGLE)(was[0] + (s32)(0.3f * (f32)Clamp(Diff(pitch, was[0]), 1456)));
        m.ang[1] = (KZS_ANGLE)((u16)(was[1] + (s32)(0.3f * (f32)Clamp(Diff(heading, was[1]), 1092))));
        m.ang[2] = (KZS_ANGLE)(was[2] + (s32)(p->bankRate * (f32)Clamp(Diff(m.ang[2], was[2]), 1456)));
    }
}

void SwarmDisplay(Task* task) {
    SwarmDisplayWith(task, &g_tex, static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg06_kazani", "KAZANI")),
                     kPivot);
}

void SwarmDisplayWith(Task* task, KZS_TEXTURE_LIST* tex, KZS_MESH_MODEL* model, const KZS_VECTOR& pivot) {
    SwarmDisplayEach(
        task, tex, pivot,
        [](const void* ctx, KZS_ANGLE) {
            if (ctx) LateDrawModel(static_cast<KZS_MESH_MODEL*>(const_cast<void*>(ctx)));
        },
        model);
}

// Places the swarm's frame once, then pushes a matrix for each visible member, so one member's
// turns do not reach the next.
void SwarmDisplayEach(Task* task, KZS_TEXTURE_LIST* tex, const KZS_VECTOR& pivot,
                      void (*draw)(const void* ctx, KZS_ANGLE phase), const void* ctx) {
    const TaskData1* d = task->data1;
    const SwarmWork* w = SwarmWorkOf(task);
    const SwarmParams* p = SwarmParamsOf(task);
    if (!d || !w || !TexListSetIfLoaded(tex) || !kzPushMatrix()) return;
    KZS_MATRIX* base = kzMatrixStack.current;
    kzTranslate(base, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(base, d->ang[1]);
    for (s32 i = 0; i < w->count; i++) {
        const SwarmMember& m = w->members[i];
        KZS_VECTOR view;
        kzCalcPoint(base, &view, &m.pos, 0);
        // The push is tried only for members in view, so continue leaves no extra matrix on the
        // stack.
        if (view.z > 25.0f || !kzPushMatrix()) continue; // behind the camera
        // The 55 * i offset keeps members out of step. Pitch wobble and bob repeat every 256
        // frames and roll about every 293.
        const KZS_ANGLE ph = (KZS_ANGLE)((55 * i + GameFrameCount) & 0xFFFF);
        KZS_MATRIX* mm = kzMatrixStack.current;
        kzTranslate(mm, m.pos.x, m.pos.y, m.pos.z);
        // Moves to the pivot, and the opposite move after the turns makes them act about it. The
        // quarter turn of 0x4000 puts the bob ahead of the pitch wobble.
        kzTranslate(mm, pivot.x, pivot.y + kzSin(256 * ph + 0x4000) * p->bob, pivot.z);
        kzRotateY(mm, m.ang[1]);
        kzRotateX(mm, (KZS_ANGLE)(kzSin(256 * ph) * p->pitchWobble * kDeg) - m.ang[0] - 512);
        kzRotateZ(mm, m.ang[2] + (KZS_ANGLE)(kzSin(224 * ph) * p->rollWobble * kDeg));
        kzTranslate(mm, -pivot.x, -pivot.y, -pivot.z);
        draw(ctx, ph);
        kzPopMatrix();
    }
    kzPopMatrix();
}

// The members go first, since their pointer lives in the work block. The constants in work16 are
// only pointed at, so that slot is cleared without a free.
void SwarmDestroy(Task* task) {
    SwarmWork* w = SwarmWorkOf(task);
    if (w) {
        if (w->members) MEM_FREE(w->members);
        MEM_FREE(w);
    }
    task->work64 = nullptr;
    task->work16 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* KazaniTextureLists[] = {&g_tex, nullptr};
