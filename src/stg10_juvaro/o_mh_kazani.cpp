// The seagull flock (see o_mh_kazani.h).
#include "src/stg10_juvaro/o_mh_kazani.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// Flies a flock of birds around a box, each one steered towards a random target of its own.
// Creation allocates the flock record and its array of birds, and gives each bird a target, a
// place and a velocity. Every frame a bird's speed, which is really the strength of its pull, is
// boosted or decays; GullSteer turns it into velocity, and the bird moves and eases its angles
// towards its flight. A bird that comes near its target or runs out of time gets a new one.
// Positions and targets are relative to the flock's placement, which the display and the cry
// apply.
constexpr f32 kTopVelocity = 2.5f;
constexpr f32 kTurnMin = 0.001f;
constexpr s32 kAngleStep = 1456;  // 8 degrees a frame
constexpr s32 kPitchLimit = 10922; // 60 degrees

// The bird (a mesh tree), its flap motion of 9 frames and its texture list, from the data module.
enum : s32 { N_BIRD, N_FLAP, N_LIST, N_COUNT };
const char* const kNames[N_COUNT] = {"meshobject_stg10_gull", "motion_stg10_gull_flap", "texlist_stg10_gull"};
DataExportTable<N_COUNT> g_gull = {kNames, "seagull flock"};

// Scales the generator's value by 1/32768, so 16384 gives 0.5.
f32 R() {
    return (f32)GameRandom() / 32768.0f;
}

using kzvec::Len;

// Headings pass x first and z second, so angle 0 points along +z, in step with the kzSin and kzCos
// pair in GullSteer.
KZS_ANGLE Atan2(f32 y, f32 x) {
    return kzAngleFromRadians(std::atan2(y, x));
}

// Brings an angle difference into -32768 to 32767, the short way round: 0xC000 becomes -16384.
s32 Wrap(s32 a) {
    return (s16)(a & 0xFFFF);
}

// Goes the short way across the wrap: from 32512 to -32512 the difference is 512, giving 33024.
// The result may leave the signed 16-bit range, which the next Wrap of a difference absorbs.
s32 Toward(s32 cur, s32 want) {
    const s32 d = Wrap(want - cur);
    return cur + (d > kAngleStep ? kAngleStep : d < -kAngleStep ? -kAngleStep : d);
}

// The half sizes of the flock's box from its placement (a value that is not finite reads as 0:
// such a box holds every bird at its centre).
KZS_VECTOR HalfSizes(const TaskData1* d) {
    return {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
}

// The destroy routine marks a started flock; for any other task the record is not touched.
GullFlockWork* WorkOf(const Task* task) {
    return task && task->dest == GullFlockDestroy ? reinterpret_cast<GullFlockWork*>(task->work64) : nullptr;
}
} // namespace

void GullRetarget(Task* task, GullBird* b) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !b) return;
    KZS_VECTOR v = {0.0f, (R() - 0.5f) * 2.0f, (R() - 0.5f) * 1.9f};
    KZS_MATRIX m = kzUnitMatrix;
    // The product is a whole number of quarter turns, so a target lies on one of the two upright
    // planes through the box's centre. With half sizes 200, 50, 100, a point (0, 0.5, 0.8) turned
    // by one quarter ends at x 160 or -160, y 25, z 0.
    kzRotateY(&m, (KZS_ANGLE)((s32)(16.0f * R()) * 16384));
    kzCalcPoint(&m, &v, &v, 1);
    const KZS_VECTOR half = HalfSizes(d);
    b->target = {v.x * half.x, v.y * half.y, v.z * half.z};
    // Added to the present speed and not assigned, so a new target also gives a small push; a
    // fresh bird starts from 0.
    b->speed += 0.003f + 0.003f * R();
    b->retarget = 120 + (s32)(1000.0f * R());
}

// Adds this frame's pull to the velocity and returns the bank the bird should lean to, which the
// caller eases in.
s32 GullSteer(GullBird* b) {
    KZS_VECTOR dd = {b->target.x - b->pos.x, b->target.y - b->pos.y, b->target.z - b->pos.z};
    s32 bank = b->bank;
    const f32 h2 = b->velocity.x * b->velocity.x + b->velocity.z * b->velocity.z;
    if (h2 > 0.0001f) {
        const s32 heading = Atan2(b->velocity.x, b->velocity.z);
        const s32 f = Wrap(Atan2(dd.x, dd.z) - heading);
        // A target too far to the side is replaced by a direction at the turn limit. Its
        // horizontal distance is kept, so the climb or descent stays in proportion and the bird
        // flies a curve instead of reversing.
        if (f > GULL_TURN_LIMIT || f < -GULL_TURN_LIMIT) {
            const f32 hl = std::sqrt(dd.x * dd.x + dd.z * dd.z);
            const s32 to = heading + (f > 0 ? GULL_TURN_LIMIT : -GULL_TURN_LIMIT);
            dd.x = kzSin(to) * hl;
            dd.z = kzCos(to) * hl;
        }
        bank = -f;
        bank = bank > GULL_TURN_LIMIT ? GULL_TURN_LIMIT : bank < -GULL_TURN_LIMIT ? -GULL_TURN_LIMIT : bank;
    } else {
        // With hardly any horizontal motion there is no usable heading, so the lean fades by 3
        // percent.
        bank = (s32)((f32)b->bank * 0.97f);
    }
    const f32 l = Len(dd);
    if (l > 0.0001f) {
        // Gives the pull the length of `speed`: (0, 30, 40) at speed 0.1 becomes (0, 0.06, 0.08),
        // and the climb is then halved to 0.03.
        dd = {dd.x * b->speed / l, dd.y * b->speed / l, dd.z * b->speed / l};
        dd.y *= dd.y > 0.0f ? 0.5f : 0.7f;
        b->velocity = {b->velocity.x + dd.x, b->velocity.y + dd.y, b->velocity.z + dd.z};
    }
    return bank;
}

void GullFlockCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    auto* w = static_cast<GullFlockWork*>(MEM_CALLOC(1, sizeof(GullFlockWork)));
    if (!w) {
        GameLogWarn("KAMOME: no memory for the flock; no birds");
        task->exec = NullRoutine;
        return;
    }
    // The low byte holds the count less one: 0 gives one bird, 255 gives 256.
    w->count = (d->ang[0] & 0xFF) + 1;
    w->birds = static_cast<GullBird*>(MEM_CALLOC((u32)w->count, sizeof(GullBird)));
    if (!w->birds) {
        GameLogWarn("KAMOME: no memory for %d birds; no birds", (int)w->count);
        // The record is not yet attached to the task, so it has to be freed here.
        MEM_FREE(w);
        task->exec = NullRoutine;
        return;
    }
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    const KZS_VECTOR half = HalfSizes(d);
    const f32 p1 = half.x, p2 = half.y, p3 = half.z;
    for (s32 i = 0; i < w->count; i++) {
        GullBird& b = w->birds[i];
        GullRetarget(task, &b);
        // Birds start within 1.25 half sizes of the centre, so some begin outside the box and fly
        // in.
        b.pos.x = (R() - 0.5f) * 2.5f * p1;
        b.pos.y = (R() - 0.5f) * 2.5f * p2;
        b.pos.z = (R() - 0.5f) * 2.5f * p3;
        b.velocity.x = (R() - 0.5f) * 0.4f;
        b.velocity.y = (R() - 0.5f) * 0.4f;
        b.velocity.z = (R() - 0.5f) * 0.4f;
        b.boost = 20;
        b.speed += 0.1f * R();
    }
    StageObjectStart(task, GullFlockExec, GullFlockDisplay, GullFlockDestroy);
    d->timer = 0;
}

void GullFlockExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    GullFlockWork* w = WorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    // A cry about every 33 frames on average, from a random point of the box and not from a bird.
    if (R() < 0.03f) {
        const KZS_VECTOR half = HalfSizes(d);
        KZS_VECTOR v = {(R() - 0.5f) * 2.0f * half.x, (R() - 0.5f) * 2.0f * half.y, (R() - 0.5f) * 2.0f * half.z};
        KZS_MATRIX m = kzUnitMatrix;
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(&m, d->ang[1]);
        KZS_VECTOR at;
        kzCalcPoint(&m, &at, &v, 0);
        SeStartAt(12, &at, nullptr, 0, 0);
    }
    for (s32 i = 0; i < w->count; i++) {
        GullBird& b = w->birds[i];
        f32 step = 5.0f * b.speed;
        // A slow bird past frame 1 still creeps on, so the wings finish their stroke instead of
        // stopping halfway.
        if (step < 0.01f && b.flap > 1.0f) step = 0.01f;
        b.flap += step;
        while (b.flap > (f32)GULL_FLAP_FRAMES) b.flap -= (f32)GULL_FLAP_FRAMES;
        const KZS_VECTOR next = {b.pos.x + b.velocity.x, b.pos.y + b.velocity.y, b.pos.z + b.velocity.z};
        const KZS_VECTOR toNow = {b.target.x - b.pos.x, b.target.y - b.pos.y, b.target.z - b.pos.z};
        const KZS_VECTOR toNext = {b.target.x - next.x, b.target.y - next.y, b.target.z - next.z};
        // How much nearer the current velocity would bring the bird in one frame; gaining less
        // than 0.2 gives a one in ten chance of a new boost of 6 to 17 frames.
        const f32 approach = Len(toNow) - Len(toNext);
        if (b.boost > 0) {
            b.boost--;
            b.speed += 0.007f;
        }
        if (approach < 0.2f && R() < 0.1f && b.boost <= 0)
            b.boost = 6 + (s32)(12.0f * R());
        else
            b.velocity = {b.velocity.x * 0.993f, b.velocity.y * 0.993f, b.velocity.z * 0.993f};
        b.velocity.y -= 0.001f;
        const s32 wantBank = GullSteer(&b);
        // The decay comes after steering has used the speed. Against the 0.007 of a boost it
        // levels off near 0.193.
        b.speed *= 0.965f;
        b.pos = {b.pos.x + b.velocity.x, b.pos.y + b.velocity.y, b.pos.z + b.velocity.z};
        const f32 v = Len(b.velocity);
        // Limits the velocity after the move, so the cap takes effect from the next frame; the
        // direction is kept.
        if (v > kTopVelocity) b.velocity = {b.velocity.x * kTopVelocity / v, b.velocity.y * kTopVelocity / v, b.velocity.z * kTopVelocity / v};
        const KZS_VECTOR gap = {b.target.x - b.pos.x, b.target.y - b.pos.y, b.target.z - b.pos.z};
        // The countdown runs while the target is 70 units or more away; either way GullRetarget
        // sets it anew.
        if (Len(gap) < 70.0f || --b.retarget <= 0) {
            GullRetarget(task, &b);
            b.boost = (s32)(10.0f * R());
        }
        // A nearly still bird keeps its pitch and yaw, since a tiny velocity gives no steady
        // direction.
        s32 wantPitch = b.pitch, wantYaw = b.yaw;
        if (Len(b.velocity) > kTurnMin) {
            const f32 hs = std::sqrt(b.velocity.x * b.velocity.x + b.velocity.z * b.velocity.z);
            wantPitch = Atan2(b.velocity.y, hs);
            wantPitch = wantPitch > kPitchLimit ? kPitchLimit : wantPitch < -kPitchLimit ? -kPitchLimit : wantPitch;
            wantYaw = Atan2(b.velocity.x, b.velocity.z);
        }
        b.pitch = Toward(b.pitch, wantPitch);
        b.yaw = Toward(b.yaw, wantYaw);
        b.bank = Toward(b.bank, wantBank);
    }
}

void GullFlockDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const GullFlockWork* w = WorkOf(task);
    if (!d || !w || !g_gull.SetList(N_LIST) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    KZS_OBJECT* bird = g_gull.Object(N_BIRD);
    const auto* flap = g_gull.As<KZS_MOTION>(N_FLAP);
    for (s32 i = 0; bird && flap && i < w->count; i++) {
        const GullBird& b = w->birds[i];
        KZS_VECTOR view;
        kzCalcPoint(kzMatrixStack.current, &view, &b.pos, 0);
        // Tested before the push, so a skipped bird leaves nothing to pop.
        if (view.z > 25.0f) continue;
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, b.pos.x, b.pos.y, b.pos.z);
        kzRotateY(kzMatrixStack.current, b.yaw);
        // The model is tilted by a fixed 512 units, about 2.8 degrees, beyond the flight pitch; at
        // -512 the sum is zero and the turn is skipped.
        if (b.pitch != -512) kzRotateX(kzMatrixStack.current, -b.pitch - 512);
        kzRotateZ(kzMatrixStack.current, b.bank);
        kzDrawMeshMotion(flap, bird, b.flap);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void GullFlockDestroy(Task* task) {
    GullFlockWork* w = reinterpret_cast<GullFlockWork*>(task->work64);
    if (w) {
        // The array goes first, because its pointer is held in the record freed next.
        if (w->birds) MEM_FREE(w->birds);
        MEM_FREE(w);
    }
    task->work64 = nullptr;
}
