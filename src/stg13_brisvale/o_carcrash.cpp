// The knocked-away car (see o_carcrash.h).
#include "src/stg13_brisvale/o_carcrash.h"

#include <cmath>
#include <cstdint>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stg13_brisvale/o_car.h"
#include "src/stg13_brisvale/o_truck.h"
#include "src/task.h"

namespace {
// The car silhouette every knocked-away car draws into its shadow, from the data module.
DataExportCache g_silhouette;

// 16-bit angle units per degree: a full turn is 65536, so 65536 / 360 = 182.0444.
constexpr f32 kDeg = 182.0444f;

f32 R() {
    return (f32)GameRandom() / 32768.0f;
}

// Wraps an angle difference into -32768..32767, so it stands for the shorter way round: 40000
// becomes -25536.
s32 S16(s32 v) {
    return (s16)(u16)(u32)v;
}

// step(d, L, k): trunc(d k) beyond L, else -2, 0 or 2.
s32 Step(s32 d, s32 limit, f32 k) {
    // The limit is a threshold, not a clamp. The callers here pick limit * k = 2, so both branches
    // meet there: with limit 60 and k = 1/30, d = 600 gives 20, d = 50 gives 2 and d = 1 gives 0.
    if (d > limit || d < -limit) return kzFloatToInt((f32)d * k);
    if (d < -2) return -2;
    if (d > 2) return 2;
    return 0;
}

// work56 holds a borrowed CarKind pointer under a cast, not a TaskWork56; CarCrashStart stores it
// and CarCrashFree clears it.
const CarKind* KindOf(const Task* t) {
    return reinterpret_cast<const CarKind*>(t->work56);
}

KZS_VECTOR Apply(const KZS_MATRIX& m, const KZS_VECTOR& v, u8 vectorOnly) {
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, vectorOnly);
    return out;
}

const KZS_MESH_MODEL* DetailModel(const CarKind* k) {
    return k && k->detailObject ? static_cast<const KZS_MESH_MODEL*>(k->detailObject->model) : nullptr;
}

} // namespace

// Pushes the position out of the probed walls and turns the speed away from them at 70%. With a
// wall at x = 100 below the car, x = 99 and speed -2 become 100 and +1.4. fabs makes the new speed
// point outward whichever way the car was moving.
s32 CrashWallsApply(const LandAxesQuery& probe, KZS_VECTOR* position, KZS_VECTOR* velocity) {
    const LandRayResult* sides[4] = {&probe.xBelow, &probe.xAbove, &probe.zBelow, &probe.zAbove};
    s32 walls = 0;
    for (s32 s = 0; s < 4; s++) {
        const LandRayResult& r = *sides[s];
        // Sides without a hit, or whose flags hold 0x1000, do not stop the car.
        if (!r.hit || (r.flags & 0x1000)) continue;
        const bool onX = s < 2;
        const bool minus = (s % 2) == 0;
        const f32 n = onX ? r.normal.x : r.normal.z;
        f32& p = onX ? position->x : position->z;
        f32& v = onX ? velocity->x : velocity->z;
        if (minus && n > 0.9f && p < r.height) {
            p = r.height;
            v = 0.7f * std::fabs(v);
            walls++;
        } else if (!minus && n < -0.9f && p > r.height) {
            p = r.height;
            v = -0.7f * std::fabs(v);
            walls++;
        }
    }
    return walls;
}

// Turns the floor's z/x tilt into a heading and a tilt from upright, the y-then-x order that
// CrashGroundFrame applies, so that frame's y axis is the floor normal. A normal of (0, 0.8, 0.6)
// gives heading 0 and a tilt of about 36.9 degrees.
void CrashFloorAngles(const LandRayResult& floor, KZS_ANGLE* out) {
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateZ(&m, floor.angleZ);
    kzRotateX(&m, floor.angleX);
    const KZS_VECTOR u = Apply(m, {0.0f, 1.0f, 0.0f}, 1);
    const f32 h = std::sqrt(u.x * u.x + u.z * u.z);
    // On a nearly level floor the normal has no usable heading, so it is set to 0 rather than left
    // to jump with tiny differences.
    out[1] = h > 0.01f ? kzFloatToInt(std::atan2(u.x, u.z) * KZ_RADIANS_TO_ANGLE) : 0;
    out[0] = kzFloatToInt(std::atan2(h, u.y) * KZ_RADIANS_TO_ANGLE);
    out[2] = 0;
}

// One free-flight frame: gravity first, so the move uses the new speed, then the walls, then the
// spin. The walls come from the caller's last probe, which can be several frames old.
void CrashFly(TaskData1* d, KZS_VECTOR* velocity, const KZS_ANGLE* spin, const LandAxesQuery& probe) {
    velocity->y -= 0.1f;
    d->pos.x += velocity->x;
    d->pos.y += velocity->y;
    d->pos.z += velocity->z;
    CrashWallsApply(probe, &d->pos, velocity);
    for (s32 k = 0; k < 3; k++)
        d->ang[k] += spin[k];
}

// The frame maps ground space to the world and the inverse maps back. In ground space y is the
// height above the floor plane, even on a slope.
void CrashGroundFrame(const KZS_VECTOR& point, const KZS_ANGLE* angles, KZS_MATRIX* frame, KZS_MATRIX* inverse) {
    *frame = kzUnitMatrix;
    kzTranslate(frame, point.x, point.y, point.z);
    kzRotateY(frame, angles[1]);
    kzRotateX(frame, angles[0]);
    kzInvertMatrix(frame, inverse);
}

// Undoes the ground's rotation (x, then y, both negated) before applying the body's y, x, z. It
// has no translation, so it suits directions and not positions.
KZS_MATRIX CrashBodyInGround(const KZS_ANGLE* groundAngles, const KZS_ANGLE* bodyAngles) {
    KZS_MATRIX rel = kzUnitMatrix;
    kzRotateX(&rel, -groundAngles[0]);
    kzRotateY(&rel, -groundAngles[1]);
    kzRotateY(&rel, bodyAngles[1]);
    kzRotateX(&rel, bodyAngles[0]);
    kzRotateZ(&rel, bodyAngles[2]);
    return rel;
}

CarCrashWork* CarCrashWorkOf(const Task* task) {
    return task ? reinterpret_cast<CarCrashWork*>(task->work64) : nullptr;
}

Task* CarCrashStart(const CarKind* kind, const KZS_VECTOR* position, const KZS_ANGLE* angles, const KZS_VECTOR* launch,
                    const KZS_VECTOR* groundPoint, const KZS_ANGLE* groundAngles, s8 hitKind, s32 truckLife) {
    if (!kind || !position || !angles || !launch || !groundPoint || !groundAngles) return nullptr;
    Task* task = TaskSpawn(TASK_DATA1, 3, CarCrashExec, "ObjectCarCrashExec");
    if (!task) return nullptr;
    auto* w = static_cast<CarCrashWork*>(MEM_CALLOC(1, sizeof(CarCrashWork)));
    if (!w) {
        // No work record exists yet and no destructor is set, so the task only has to release
        // itself when it next runs.
        task->exec = TaskRelease;
        return nullptr;
    }
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    TaskData1* d = task->data1;
    d->action = (u8)hitKind;
    // A car knocked away during a time stop keeps moving through it; CarCrashExec clears this once
    // the stop ends, so a later stop freezes the car.
    w->timeStopOwn = TimeStopMask;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, position->x, position->y, position->z);
    kzRotateY(&m, angles[1]);
    kzRotateX(&m, angles[0]);
    kzRotateZ(&m, angles[2]);
    const KZS_MESH_MODEL* detail = DetailModel(kind);
    const KZS_VECTOR centre = detail ? KZS_VECTOR{detail->center[0], detail->center[1], detail->center[2]}
                                     : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    // From here on the position is the model's centre, not the car's origin, so the body tumbles
    // about its middle. The display code subtracts the same centre again.
    d->pos = Apply(m, centre, 0);
    for (s32 k = 0; k < 3; k++) {
        d->ang[k] = angles[k];
        w->groundAngles[k] = groundAngles[k];
    }
    w->velocity = *launch;
    w->groundPoint = *groundPoint;
    task->disp = CarCrashDisplay;
    task->dispExtra = CarCrashDisplayShade;
    task->dest = CarCrashFree;
    RenderTexCreate(0, nullptr, &w->shadow, 32);
    task->work56 = reinterpret_cast<TaskWork56*>(const_cast<CarKind*>(kind));
    // Needs the work record's velocity and ground angles, which are filled in above.
    CarSpinSetup(task, hitKind, kind->flags);
    ColliAttach(task, kind->shapes, kind->shapeCount, (truckLife != 0 || (kind->flags & CAR_KIND_LIST4)) ? 4 : 5);
    CarShapesUpdate(task, 1, kind);
    // index is both the fade length in frames and the mark of the car's sort: 15 with a truck
    // life, 55 otherwise. Later code tests for 55, so changing the length means changing those
    // tests too.
    if (truckLife != 0) {
        task->userWord = (u32)truckLife;
        d->index = 15;
    } else {
        task->userWord = 500;
        d->index = 55;
    }
    CarCrashGroundProbe(task);
    return task;
}

// Picks whole and half turns and spreads them over the expected flight time, so the car comes down
// near the chosen pose.
void CarSpinSetup(Task* task, s16 hitKind, u32 kindFlags) {
    CarCrashWork* w = CarCrashWorkOf(task);
    if (!w) return;
    KZS_MATRIX r = kzUnitMatrix;
    kzRotateX(&r, -w->groundAngles[0]);
    kzRotateY(&r, -w->groundAngles[1]);
    const KZS_VECTOR v = Apply(r, w->velocity, 1);
    const KZS_VECTOR g = Apply(r, {0.0f, -0.1f, 0.0f}, 1);
    // Flight time back to the floor plane: with a rise of 1 and gravity -0.1 along the normal, 1 /
    // 0.05 = 20 frames. A downward launch gives a negative value, which the next line raises to 1,
    // so n can divide.
    s32 n = g.y != 0.0f ? kzFloatToInt(-v.y / (0.5f * g.y)) : 1;
    if (n < 1) n = 1;
    s32 a, b, c;
    if (kindFlags & CAR_KIND_LARGE) {
        a = 0;
        b = 0;
        c = 1;
    } else {
        a = kzFloatToInt(3.0f * R());
        b = kzFloatToInt(2.5f * R());
        c = kzFloatToInt(2.0f * R());
        // a and c count half turns about x and z, b full turns about y. An odd a + c leaves the
        // car upside down, so an even sum gets one more half turn: a = 1, c = 1 becomes 2, 1 or 1,
        // 2.
        if ((a + c) % 2 == 0) {
            if (a != 0) {
                if (R() < 0.5f)
                    a += 1;
                else
                    c += 1;
            } else {
                a = 1;
            }
        }
    }
    const f32 r5 = R();
    // A light hit gives just half a roll to a random side: with n = 20, 32768 / 20 = 1638 units a
    // frame.
    if (hitKind <= 0) {
        w->spin[0] = 0;
        w->spin[1] = 0;
        w->spin[2] = (r5 < 0.5f ? 0x8000 : -0x8000) / n;
        return;
    }
    if (r5 < 0.5f) a = -a;
    if (R() < 0.5f) c = -c;
    // A random part of up to about 15 degrees and a fixed 1024 units are taken off the turn. For a
    // = 1, n = 20 and a zero draw this is (32768 - 1024) / 20 = 1587 a frame.
    w->spin[0] = (a * 0x8000 - kzFloatToInt(R() * 15.0f * kDeg) - 1024) / n;
    w->spin[1] = (b * 0x10000 - kzFloatToInt(R() * 10.0f * kDeg)) / n;
    w->spin[2] = (c * 0x8000 - kzFloatToInt(R() * 15.0f * kDeg) - 1024) / n;
}

void CarCrashGroundProbe(Task* task) {
    CarCrashWork* w = CarCrashWorkOf(task);
    TaskData1* d = task->data1;
    if (!w || !d) return;
    // After a probe that found a floor, the next one looks a frame's travel ahead; the first one,
    // on the zeroed record, looks at the car's own place.
    const bool had = w->probe.yBelow.hit != 0;
    const f32 x = had ? d->pos.x + w->velocity.x : d->pos.x;
    const f32 z = had ? d->pos.z + w->velocity.z : d->pos.z;
    w->probe = LandAxesQuery{};
    // Starts 15 above the centre so that a floor the body has already sunk into is still found
    // below.
    w->probe.pos = {x, d->pos.y + 15.0f, z};
    LandGetNearestSides(&w->probe);
    // Over a gap the last ground point and angles stay in use, while the walls already come from
    // the new probe.
    if (!w->probe.yBelow.hit) return;
    w->groundPoint = {d->pos.x, w->probe.yBelow.height, d->pos.z};
    CrashFloorAngles(w->probe.yBelow, w->groundAngles);
}

void CrashDustPuff(const KZS_VECTOR& sv, const KZS_VECTOR& centre) {
    const KZS_VECTOR at = {centre.x + (R() - 0.5f) * 11.0f, centre.y + (R() - 0.5f) * 11.0f,
                           centre.z + (R() - 0.5f) * 11.0f};
    DustSpawnE(&sv, &at, 10.0f, 10.0f);
}

// Counts the life down and starts the fade at 1 when it runs out. At 0 it does nothing, so the
// fade is started once.
void CrashLifeTick(Task* task) {
    if (task->userWord == 0) return;
    task->userWord--;
    if (task->userWord == 0 && task->data1->timer == 0) task->data1->timer = 1;
}

void CarCrashExec(Task* task) {
    TaskData1* d = task->data1;
    CarCrashWork* w = CarCrashWorkOf(task);
    const CarKind* kind = KindOf(task);
    if (!d || !w || !kind) {
        task->exec = TaskRelease;
        return;
    }
    if (TimeStopMask == 0) w->timeStopOwn = 0;
    // Frozen cars skip movement, ageing and fading but still update their shapes and stay enlisted
    // for collision.
    const bool frozen = TimeStopMask != 0 && w->timeStopOwn == 0;
    if (!frozen) {
        // Smoke.
        const f32 speed = std::sqrt(w->velocity.x * w->velocity.x + w->velocity.y * w->velocity.y +
                                    w->velocity.z * w->velocity.z);
        if (speed > 0.39f) {
            const KZS_VECTOR sv = {w->velocity.x * 0.7f, w->velocity.y * 0.7f, w->velocity.z * 0.7f};
            if (w->velocity.y > 0.0f) {
                // The random number is drawn before the index test, so cars of both sorts advance
                // the shared generator. Swapping the two conditions would change later random
                // results.
                if (R() < 0.03f && d->index == 55) {
                    GameRandom();
                    GameRandom();
                    GameRandom();
                    DustSpawnE(&sv, &d->pos, 15.0f, 10.0f);
                }
            } else if (R() < 0.1f && d->index == 55) {
                CrashDustPuff(sv, d->pos);
            }
        }
        CrashLifeTick(task);
        // Cars with index 55 probe the ground every 4 frames, the others every 8, or every 32 once
        // unseen for more than 3. The sum below keeps moving in both phases: the life counts down
        // first, then the timer counts up.
        const u32 mask = d->index == 55 ? 3u : (w->unseen <= 3 ? 7u : 31u);
        if ((((u32)(u16)d->timer + task->userWord) & mask) == 0) CarCrashGroundProbe(task);
        // Flight.
        CrashFly(d, &w->velocity, w->spin, w->probe);
        // The ground frame.
        KZS_MATRIX g, gi;
        CrashGroundFrame(w->groundPoint, w->groundAngles, &g, &gi);
        KZS_VECTOR p = Apply(gi, d->pos, 0);
        KZS_VECTOR v = Apply(gi, w->velocity, 1);
        const KZS_MATRIX rel = CrashBodyInGround(w->groundAngles, d->ang);
        const KZS_VECTOR c = Apply(rel, {kind->pushHalfWidth, 0.0f, kind->pushHalfLength}, 1);
        // Half the body's vertical extent over the floor: the turned corner offset's height plus
        // the half height. For a car level with the floor c.y is 0 and just the half height
        // remains.
        const f32 depthD = std::fabs(c.y) + kind->pushHalfHeight;
        const bool down = c.y < 0.0f;
        const s32 hitKind = d->action;
        // Looks 15 frames ahead at the present spin and tells whether the angle will then be more
        // than a quarter turn from the ground's. An offset of 0x8000 becomes 0xC000 and counts as
        // flipped; 0 becomes 0x4000 and does not.
        auto flippedOf = [&](s32 spin, s32 angle, s32 ground) {
            return (u16)(u32)(15 * spin + angle - ground + 0x4000) > 0x8000;
        };
        if (p.y < depthD) {
            // The first touch after more than 5 frames cuts the remaining life to 25 frames, so a
            // landed car soon begins to fade.
            if (d->timer == 0 && w->age > 5 && task->userWord > 25) task->userWord = 25;
            p.y = depthD;
            const f32 s = std::fabs(v.y);
            if (s > 0.2f) {
                s32 q = kzFloatToInt(2.0f * (s - 0.2f) - 20.0f);
                if (q > 5) q = 5;
                SeStartAt(5, &d->pos, task, 0, (s8)(d->index == 55 ? q + 30 : q + 20));
            }
            // A low-lying car loses most of its speed. Otherwise it bounces at 60%, with a least
            // rebound that keeps it hopping: for a strong hit an impact of 1 gives 0.6, raised to
            // 0.8.
            if (down && depthD <= 20.0f) {
                const f32 k = hitKind <= 1 ? 0.1f : 0.4f;
                v = {k * v.x, k * s, k * v.z};
            } else {
                v.y = 0.6f * s;
                if (hitKind >= 1 && v.y < 0.8f) v.y = 0.8f;
                if (hitKind == 0 && v.y < 0.3f) v.y = 0.3f;
                if (hitKind >= 1) {
                    for (s32 k = 0; k < 3; k++)
                        w->spin[k] = S16(kzFloatToInt((f32)w->spin[k] * 0.1f));
                    const bool flipped = flippedOf(w->spin[0], d->ang[0], w->groundAngles[0]);
                    // After the spin is cut to a tenth, x is steered to level or overturned,
                    // whichever is predicted, and z to the opposite case, so the two together
                    // bring the car onto its roof.
                    w->spin[0] -= Step(S16(d->ang[0] - w->groundAngles[0] - (flipped ? 0x8000 : 0)), 60, 1.0f / 30.0f) +
                                  kzFloatToInt((R() - 0.5f) * 1.5f * kDeg);
                    w->spin[1] -= Step(S16(d->ang[1] - w->groundAngles[1]), 60, 1.0f / 30.0f) +
                                  kzFloatToInt((R() - 0.5f) * 0.1f * kDeg);
                    if (w->spin[2] < 1535 && w->spin[2] > -1535)
                        w->spin[2] -= Step(S16(d->ang[2] - (flipped ? 0 : 0x8000)), 60, 1.0f / 30.0f) +
                                      kzFloatToInt((R() - 0.5f) * 1.5f * kDeg);
                }
            }
        }
        d->pos = Apply(g, p, 0);
        w->velocity = Apply(g, v, 1);
        // Light hits also settle at any height once the fade has begun; strong hits need to be
        // within 8 of the contact height and hardly rising.
        const bool settle = down && (hitKind >= 1 ? (p.y < depthD + 8.0f && v.y <= 0.2f)
                                                  : (d->timer != 0 || (p.y < depthD + 1.0f && v.y <= 0.2f)));
        if (settle) {
            for (s32 k = 0; k < 3; k++)
                w->spin[k] = S16(kzFloatToInt((f32)w->spin[k] * 0.96f));
            const bool flipped = flippedOf(w->spin[0], d->ang[0], w->groundAngles[0]);
            // Corrects the spin and not the angle, so with the 0.96 damping the car rocks to rest
            // like a spring. The heading below is turned directly.
            w->spin[0] -= Step(S16(d->ang[0] - w->groundAngles[0] - (flipped ? 0x8000 : 0)), 160, 0.0125f);
            d->ang[1] -= Step(S16(d->ang[1] - w->groundAngles[1]), 40, 0.05f);
            const bool flippedZ = (u16)(u32)(15 * w->spin[2] + d->ang[2] + 0x4000) > 0x8000;
            w->spin[2] -= Step(S16(d->ang[2] - (flippedZ ? 0x8000 : 0)), 160, 0.0125f);
        }
        // The truck pushes the car out of its body in the first frames.
        const KZS_MATRIX *body = nullptr, *bodyInv = nullptr;
        KZS_VECTOR truckVel;
        // unseen returns to 0 whenever the car is drawn, so this test applies at any age while the
        // car stays in view.
        if (w->unseen < 3 && TruckContactGet(&body, &bodyInv, &truckVel) && body && bodyInv) {
            KZS_VECTOR l = Apply(*bodyInv, d->pos, 0);
            if (std::fabs(l.x) < 250.0f && std::fabs(l.y) < 45.0f && std::fabs(l.z) < 210.0f) {
                // Leaves through the nearer of the top and the +z end: y = 40, z = 100 goes to y =
                // 45, while y = 10, z = 200 goes to z = 210. Below the middle it is the +z end in
                // every case.
                if (45.0f - std::fabs(l.y) > 210.0f - std::fabs(l.z) || l.y < 0.0f)
                    l.z = 210.0f;
                else
                    l.y = 45.0f;
                const KZS_VECTOR back = Apply(*body, l, 0);
                d->pos.x = back.x;
                d->pos.z = back.z;
                // The height is taken only when it lifts the car, so the truck cannot press it
                // into the road.
                if (back.y > d->pos.y) d->pos.y = back.y;
                if (R() < 0.03f) {
                    w->spin[1] = -w->spin[1];
                    w->spin[2] = -w->spin[2];
                } else if (std::fabs(kzSin(d->ang[0])) < 0.8f) {
                    const s32 turn = kzFloatToInt(3.0f * kzCos(d->ang[0]) * kDeg);
                    w->spin[0] += kzSin(d->ang[0]) > 0.0f ? turn : -turn;
                }
            }
        }
    }
    // End of frame.
    if (w->unseen < 20) {
        CarShapesUpdate(task, 1, kind);
        if (d->timer != 0) {
            if (!frozen) d->timer++;
            // The timer starts at 1 and also steps in that first frame, so index 55 retires the
            // car in the 55th frame of its fade. It returns before the car is enlisted again.
            if (d->timer > d->index) {
                SetObjectRetireOrRelease(task);
                if (!frozen) w->age++;
                return;
            }
        }
        ColliEnlist(task);
    } else if (!frozen) {
        SetObjectRetireOrRelease(task);
    }
    if (!frozen) w->age++;
}

void CarCrashDisplayWith(Task* task, const CarCrashLook& look) {
    TaskData1* d = task->data1;
    CarCrashWork* w = CarCrashWorkOf(task);
    const CarKind* kind = KindOf(task);
    if (!d || !w || !kind) return;
    const KZS_MESH_MODEL* flying = look.flying ? look.flying(kind) : nullptr;
    f32 depth = 0.0f;
    // Besides drawing, this keeps the unseen count that CarCrashExec reads for its probe rate, the
    // truck push and removal after 20, so skipping the display also changes the car's life.
    const s32 seen = ViewDepthGet(&d->pos, (flying ? flying->radius : 0.0f) + 30.0f, &depth);
    const bool drawn = d->index == 55 ? (seen && depth <= 1000.0f)
                                      : (seen && depth <= 700.0f && !(depth < 15.0f && d->timer != 0));
    if (!drawn) {
        w->unseen++;
        return;
    }
    w->unseen = 0;
    // The wreck draws only with its kind's own list holding its textures: nothing without it (its
    // shadow neither).
    if (!DataTextureListHolds(kind->detailTexlist, "car wreck") || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // Drawn before the rotations because the shadow callback gets the angles itself; a look with a
    // shadow callback must also supply shadowDraw.
    if (d->timer == 0 && look.shadow)
        if (KZS_CHUNK_MODEL* volume = look.shadow(kind, d->ang)) look.shadowDraw(volume);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
    kzRotateZ(m, d->ang[2]);
    kzSetTextureList(kind->detailTexlist);
    if (d->timer == 0) {
        if (flying) {
            kzTranslate(m, -flying->center[0], -flying->center[1], -flying->center[2]);
            LateDrawModel(const_cast<KZS_MESH_MODEL*>(flying));
        }
    } else {
        const f32 limit = (f32)d->index;
        // For index 55 and timer 11 this is 1 - 0.2 * 0.92 = 0.816, an alpha of 208. In the last
        // frame it is 0 and nothing is drawn.
        const f32 f = d->timer < d->index ? 1.0f - ((f32)d->timer / limit) * (d->index == 55 ? 0.92f : 0.9f) : 0.0f;
        const KZS_OBJECT* nearObj = kind->nearObject;
        const KZS_MESH_MODEL* nm = nearObj ? static_cast<const KZS_MESH_MODEL*>(nearObj->model) : nullptr;
        if (f > 0.05f && nm) {
            s32 a = kzFloatToInt(255.0f * f);
            a = a < 0 ? 0 : (a > 255 ? 255 : a);
            // The second byte falls only half as far as the others, to 128: an alpha of 208 gives
            // 232 there and 208 in the rest, which tints the fading car.
            const u32 colour = ((u32)a << 24) | ((u32)(a / 2 + 128) << 16) | ((u32)a << 8) | (u32)a;
            kzTranslate(m, -nm->center[0], -nm->center[1], -nm->center[2]);
            LateDrawModelParam(const_cast<KZS_MESH_MODEL*>(nm), colour);
            if (look.spinningChild && nearObj->child && nearObj->child->model && kzPushMatrix()) {
                const KZS_OBJECT* c = nearObj->child;
                kzTranslate(kzMatrixStack.current, c->pos[0], c->pos[1], c->pos[2]);
                // The angle comes from the global frame count, so such children turn in step: 240
                // units, about 1.3 degrees, per count.
                kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(GameFrameCount * 240));
                LateDrawModelParam(static_cast<KZS_MESH_MODEL*>(c->model), colour);
                kzPopMatrix();
            }
        }
    }
    kzPopMatrix();
}

// Renders the model into the car's own shadow texture in the pose used for display. Without a
// model the texture is still begun and ended, and the light entry is still added.
void CarCrashShadeWith(Task* task, KZS_MESH_MODEL* model) {
    TaskData1* d = task->data1;
    CarCrashWork* w = CarCrashWorkOf(task);
    if (!d || !w || !w->shadow.texture) return;
    RenderTexBegin(&w->shadow, 2.0f, 1.0f, 0.0f, &d->pos);
    if (model && kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, d->ang[1]);
        kzRotateX(m, d->ang[0]);
        kzRotateZ(m, d->ang[2]);
        kzTranslate(m, -model->center[0], -model->center[1], -model->center[2]);
        kzDrawMeshModel(model);
        kzPopMatrix();
    }
    RenderTexEnd();
    PointLightAdd(&d->pos, 2, 90.0f, &w->shadow.slot, (u32)(uintptr_t)&w->shadow, &w->shadow.texMatrix);
}

const CarKind* CarCrashKindOf(const Task* task) {
    return KindOf(task);
}

void CarCrashDisplay(Task* task) {
    // Flying, the detailed car; fading, the near object with its spinning child; no shadow volume.
    static const CarCrashLook kLook = {DetailModel, nullptr, nullptr, true};
    CarCrashDisplayWith(task, kLook);
}

void CarCrashDisplayShade(Task* task) {
    CarCrashShadeWith(task, static_cast<KZS_MESH_MODEL*>(
                                DataExportOnce(&g_silhouette, "mesh_stg13_car_silhouette", "knocked-away car")));
}

// The texture is released while the record that holds it still exists. The kind is borrowed, so
// its pointer is just cleared.
void CarCrashFree(Task* task) {
    if (CarCrashWork* w = CarCrashWorkOf(task)) {
        if (w->shadow.texture) RenderTexRelease(&w->shadow);
        MEM_FREE(w);
    }
    task->work64 = nullptr;
    task->work56 = nullptr;
}
