// The kart task "cartExecuter": creation on the grid, input from the delayed pad ring, throttle,
// brake and coast, the drift, spinning out, the CPU driver along the course path, gravity, the
// ground query over the course parts, fall-out and respawn.
#include "src/Cart/ModeMain/cartCar.h"

#include "port/render_glue.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera_colli.h"
#include "src/Cart/ModeMain/cartResult.h"
#include "src/Cart/ModeMain/cart_draw.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Cart/ModeMain/cart_objects.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/adx.h"
#include "src/vibration.h"

// Each kart is one task whose step runs in cartExecuter: it snapshots the task data into prev,
// copies the kind's row into the shared KartParams and runs the function of the current mode. The
// driving functions only propose a move in d->pos. Ground then resolves that move against the
// course and rebuilds vel as the resolved position minus the previous one, so vel is a result that
// the next step reads. SpeedLoss, Fall and the story and goal rules judge the outcome. KartParams
// belongs to the kart being stepped, while the steer, move and yaw rings are kept per pad.
const f32 KartParamTable[15][10] = {
    {0.07f, -0.07f, -0.05f, 10.0f, 0.4f, 1.0f, 1.05f, 7.0f, 1.8f, 15.0f},
    {0.07f, -0.08f, -0.06f, 12.0f, 0.2f, 1.0f, 1.05f, 7.0f, 1.8f, 15.0f},
    {0.06f, -0.05f, -0.02f, 14.0f, 0.25f, 1.5f, 1.05f, 7.0f, 1.0f, 16.0f},
    {0.07f, -0.07f, -0.03f, 13.0f, 0.3f, 1.0f, 1.05f, 7.0f, 1.8f, 16.0f},
    {0.12f, -0.08f, -0.04f, 12.0f, 0.2f, 1.0f, 1.05f, 7.0f, 1.5f, 15.5f},
    {0.055f, -0.08f, -0.05f, 13.5f, 0.4f, 1.0f, 1.05f, 7.0f, 1.8f, 16.0f},
    {0.06f, -0.05f, -0.02f, 14.0f, 0.25f, 1.5f, 1.05f, 7.0f, 1.0f, 16.0f},
    {0.12f, -0.08f, -0.04f, 12.0f, 0.2f, 1.0f, 1.05f, 7.0f, 1.5f, 15.5f},
    {0.07f, -0.07f, -0.03f, 12.0f, 0.3f, 1.0f, 1.05f, 7.0f, 1.5f, 15.0f},
    {0.07f, -0.02f, -0.01f, 16.0f, 0.25f, 1.7f, 1.05f, 8.0f, 0.5f, 16.0f},
    {0.15f, -0.03f, -0.02f, 13.0f, 0.25f, 1.2f, 1.05f, 7.0f, 1.5f, 16.0f},
    {0.07f, -0.03f, -0.02f, 14.0f, 0.15f, 1.2f, 1.05f, 7.0f, 1.5f, 16.0f},
    {0.055f, -0.08f, -0.05f, 15.5f, 0.7f, 1.0f, 1.05f, 7.0f, 1.8f, 16.0f},
    {0.03f, -0.03f, -0.02f, 20.0f, 0.25f, 1.2f, 1.05f, 7.0f, 1.5f, 20.0f},
    {0.085f, -0.08f, -0.05f, 15.5f, 0.3f, 3.0f, 1.05f, 7.0f, 1.8f, 16.0f},
};
// Working copy of one table row, overwritten at the start of every kart's step. Boost scales
// fields in it, and the change lasts one step because of that copy.
KartParamRow KartParams = {};
f32 KartAiSpeedScale = 0.8f;
f32 KartAiRankFactor = 0.3f;
f32 KartAiBehindBonus = 0.1f;
// Ring of halved stick values per pad. The index names the slot to be written next, so the newest
// sample sits at index - 1; the move and yaw trails follow the same rule.
s32 KartSteerHistory[2][60] = {};
s32 KartSteerIndex[2] = {};
KZS_VECTOR KartMoveTrail[2][KART_MOVE_TRAIL] = {};
s32 KartMoveTrailIndex[2] = {};
s32 KartYawTrail[2][KART_YAW_TRAIL] = {};
s32 KartYawTrailIndex[2] = {};

namespace {
// Angle units per radian, with 65536 units to the full turn: a quarter turn is 0x4000 and one
// degree is about 182.
constexpr f32 kToAngle = 65536.0f / 6.2831853f;

// Horizontal length only, so falling or climbing does not count as driving speed.
f32 HLen(const KZS_VECTOR& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The vector turned by the kart's angles (rotate z, then x, then y).
KZS_VECTOR Turn(const s32 ang[3], const KZS_VECTOR& v) {
    KZS_MATRIX m{};
    m.m[0] = m.m[5] = m.m[10] = 1.0f;
    kzRotateZ(&m, ang[2]);
    kzRotateX(&m, ang[0]);
    kzRotateY(&m, ang[1]);
    KZS_VECTOR out;
    kzCalcVector(&v, &out, &m);
    return out;
}

// Heading 0 faces -z. A velocity of (0, 0, -5) has the angle -0x4000, and -0x4000 - (-0x4000)
// gives 0. When both horizontal parts are 0.5 or less the old heading stays, so a nearly still
// kart does not swing about.
void HeadingFromVel(TaskData1* d, const KartWork* w) {
    if (std::fabs(w->vel.x) > 0.5f || std::fabs(w->vel.z) > 0.5f) {
        const s32 a = -0x4000 - KartAngleOf(w->vel.z, w->vel.x);
        d->ang[1] = (s32)(u16)a;
    }
}

// Null for a kart without a pad; Input and StickX read that as nothing held and a centred stick.
const KZS_PAD* PadOf(const KartWork* w) {
    return w->pad >= 0 ? KartPadRead(w->pad) : nullptr;
}

void Input(KartWork* w) {
    const KZS_PAD* p = PadOf(w);
    const u32 held = p ? p->on : 0;
    w->throttle = (held & 0x4) != 0;
    w->brake = (held & 0x402) != 0;
    // After more than ten steps in the air the brake is ignored until a landing resets airTime.
    if (w->airTime > 10) w->brake = 0;
}

s32 StickX(const KartWork* w) {
    const KZS_PAD* p = PadOf(w);
    return p ? p->x1 : 0;
}

// Moves the position only. Ground turns the fall into vel.y, which comes back here on the next
// step, and that is how falling speed builds up. A kart rising along the ground is pulled with a
// quarter of the gravity.
void Gravity(TaskData1* d, KartWork* w) {
    if (w->vel.y > 0.0f && w->onGround)
        d->pos.y += w->vel.y - KartParams.gravity * 0.25f;
    else
        d->pos.y += w->vel.y - KartParams.gravity;
}

void AirPitch(KartWork* w, bool capped);
void BodyTilt(const TaskData1* d, KartWork* w);

// Normal driving: turn by the smoothed stick, then move along the heading by the old speed plus
// this step's acceleration. Only the length of vel is used, so sideways motion is folded into the
// heading at once; sliding needs the drift modes.
void Drive(TaskData1* d, KartWork* w) {
    f32 scale = 1.0f;
    // With two players the kart in second place accelerates and brakes at 1.2 times the strength
    // of the first.
    if (TwoPlayerMode) scale = 1.0f + 0.2f * (f32)(w->rank - 1);
    f32 steer = 0.0f;
    if (w->pad >= 0 && w->pad < 2)
        for (s32 i = 1; i <= 10; ++i)
            steer += (f32)KartSteerHistory[w->pad][(KartSteerIndex[w->pad] - i + 60) % 60];
    // Mean of the ten newest samples; this step's own is among them because cartExecuter stores it
    // before the mode runs. Adding 60 keeps the ring index from going negative: index 0 less 10
    // reads slot 50.
    steer *= 0.1f;
    w->yawOffset = 0;
    const f32 speed = HLen(w->vel);
    // A mean of 64 turns the kart by 64 * 0.007086614 * 182.04445, about 82 units or 0.45 degrees
    // a step. The u16 cast wraps the heading into 0 to 65535.
    d->ang[1] = (s32)(u16)(d->ang[1] + (s32)(steer * 0.007086614f * -182.04445f));
    f32 a;
    if (w->throttle) {
        // The counter is 10 while the throttle is released and falls while it is held, so it stays
        // above zero for the first nine steps of a press. That is the window in which a drift can
        // start.
        w->counter--;
        // Acceleration fades linearly with speed: full at rest, half at half of topSpeed, zero at
        // topSpeed and negative above it, which draws a kart that is too fast back down.
        a = KartParams.accel * scale * (KartParams.topSpeed - speed) / KartParams.topSpeed;
    } else {
        w->counter = 10;
        a = w->brake ? KartParams.brake * scale : KartParams.coast;
    }
    const KZS_VECTOR mv = Turn(d->ang, {0.0f, 0.0f, -(speed + a)});
    d->pos.x += mv.x;
    d->pos.z += mv.z;
    Gravity(d, w);
    AirPitch(w, true);
    BodyTilt(d, w);
    if (speed > KartParams.driftSpeed && w->counter > 0) {
        w->flags |= 1;
        const s32 half = StickX(w) / 2;
        // The halved stick must pass 20, so the raw value has to be at least 42 to either side.
        if (w->throttle && (half > 20 || half < -20)) {
            w->mode = 2;
            w->yawOffset = 0;
            // Only the sign is used later, to choose the side the body swings to during the entry
            // steps.
            w->driftDir = half;
            w->counter = 0;
        }
    }
}

// The slide of the drift modes: the travel in body axes, gripped across, turned back.
void Slide(TaskData1* d, KartWork* w) {
    // In a drift ang[1] is the direction of travel, and yawOffset is how far the body is turned
    // away from it.
    const s32 body = d->ang[1] + w->yawOffset;
    const s32 back[3] = {0, -body, 0};
    KZS_VECTOR s = Turn(back, {w->vel.x, 0.0f, w->vel.z});
    f32 len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    // Scaling the part along the body and then restoring the old length changes the direction but
    // not the speed. A factor above 1 bends the travel toward where the body points.
    s.z *= KartParams.slideGrip;
    // Off the throttle the slide loses one percent of its speed each step.
    if (!w->throttle) len *= 0.99f;
    const f32 n = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    //! A zero slide stays zero instead of being divided by its zero length.
    if (n > 0.0f) {
        s.x = s.x / n * len;
        s.z = s.z / n * len;
    } else {
        s = {0.0f, 0.0f, 0.0f};
    }
    // Kept for Drift, which judges from the sideways part whether the slide has died out.
    w->slide = s;
    const s32 fwd[3] = {0, body, 0};
    const KZS_VECTOR mv = Turn(fwd, s);
    d->pos.x += mv.x;
    d->pos.z += mv.z;
}

// Mode 2 swings the body out for five steps, and mode 3 then holds the slide under stick control
// until it fades.
void Drift(TaskData1* d, KartWork* w) {
    const bool entry = w->mode == 2;
    if (entry) {
        HeadingFromVel(d, w);
        // 364 units are two degrees, so the five entry steps turn the body about ten degrees from
        // the travel.
        w->yawOffset += w->driftDir < 0 ? 364 : -364;
        if (++w->counter >= 5) {
            w->mode = 3;
            w->counter = 0;
        }
    } else {
        const s32 before = d->ang[1];
        HeadingFromVel(d, w);
        // The heading has just moved to the new travel direction; giving the difference to
        // yawOffset leaves the body pointing where it did. The s16 cast handles the wrap: from
        // 0x0100 to 0xFF00 counts as 512, not -65024.
        w->yawOffset += (s32)(s16)(before - d->ang[1]);
        // A halved stick of 64 turns the body about 183 units, one degree, per step.
        w->yawOffset -= (s32)((f32)(StickX(w) / 2) * 0.015748031f * 182.04445f);
    }
    Slide(d, w);
    if (w->mode == 3) {
        const f32 v = std::sqrt(w->vel.x * w->vel.x + w->vel.y * w->vel.y + w->vel.z * w->vel.z);
        // Counts consecutive steps with little sideways motion, and one larger slide starts the
        // count again. Twenty in a row end the drift, as does a speed under half of driftSpeed.
        w->counter = std::fabs(w->slide.x) < 1.0f ? w->counter + 1 : 0;
        if (w->counter >= 20 || v == 0.0f || v < KartParams.driftSpeed * 0.5f) {
            w->mode = 0;
            // With the counter at zero a held throttle cannot start another drift; it has to be
            // released first, which refills the counter in Drive.
            w->counter = 0;
        }
    }
    w->flags |= 4;
    // The entry steps leave the air pitch; the drift eases it without the upper bound.
    if (!entry) AirPitch(w, false);
    Gravity(d, w);
}

// The turn rate starts at 1820 units a step and shrinks by 18, so it crosses zero on the 102nd
// step after about 1.4 turns of the body. Throttle and stick do not affect the motion meanwhile.
void Spin(TaskData1* d, KartWork* w) {
    w->flags |= 2;
    w->yawOffset += w->spin;
    const s32 before = w->spin;
    w->spin += w->spin > 0 ? -18 : 18;
    // The rate passes zero without landing on it (2 becomes -16), so the end is found by the
    // change of sign.
    if ((before > 0 && w->spin <= 0) || (before <= 0 && w->spin > 0)) {
        w->mode = 0;
        HeadingFromVel(d, w);
        w->yawOffset = 0;
    }
    const f32 speed = HLen(w->vel);
    // The kart keeps travelling along its heading while the body spins, losing two percent of its
    // speed per step.
    const KZS_VECTOR mv = Turn(d->ang, {0.0f, 0.0f, -0.98f * speed});
    d->pos.x += mv.x;
    d->pos.z += mv.z;
    Gravity(d, w);
}

// Steers toward one path point at a time. The CPU keeps its own speed and heading in aiSpeed and
// aiHeading, so the horizontal part of vel is not read here and a push must change those fields
// instead.
void CpuDrive(TaskData1* d, KartWork* w) {
    if (KartPathCount <= 0) return;
    // The double modulo also brings negative indices into the path: -1 on a path of 10 points
    // becomes 9.
    w->aiTarget = ((w->aiTarget % KartPathCount) + KartPathCount) % KartPathCount;
    const f32* t = KartPath[w->aiTarget].lane[w->aiLane & 3];
    const s32 a = KartAngleOf(t[1] - d->pos.z, t[0] - d->pos.x);
    // Target speed: slot 1 on lap 0 at rank 2 with the default tuning gives (10 + 2 + 0.4 + 0.6 +
    // 0.1) * 0.8 = 10.48. Karts farther behind aim higher, while later laps and higher slots aim
    // lower.
    const f32 S = (10.0f + (f32)(5 - w->args.slot) * 0.5f + (f32)(2 - w->lap) * 0.2f +
                   (f32)w->rank * KartAiRankFactor + (w->rank > 1 ? 1.0f : 0.0f) * KartAiBehindBonus) *
                  KartAiSpeedScale;
    const s32 diff = (s32)(s16)(w->aiHeading - a);
    // Within two degrees of the point the kart speeds up, otherwise it brakes. The floor of 0.01
    // keeps it moving through a sharp turn.
    if (diff < 364 && diff > -364) {
        w->aiSpeed += KartParams.accel;
        if (w->aiSpeed > S) w->aiSpeed = S;
    } else {
        w->aiSpeed += KartParams.brake;
        if (w->aiSpeed < 0.01f) w->aiSpeed = 0.01f;
    }
    w->aiHeading = AngleApproach(w->aiHeading, a, 1092);
    const f32 h = (f32)w->aiHeading / kToAngle;
    d->pos.x += std::cos(h) * w->aiSpeed;
    d->pos.z += std::sin(h) * w->aiSpeed;
    d->pos.y += w->vel.y - KartParams.gravity;
    const f32 dx = t[0] - d->pos.x, dz = t[1] - d->pos.z;
    // The point counts as reached within 20 units (400 is the square), or when pathIndex already
    // stands at it.
    if (w->aiTarget == w->pathIndex || dx * dx + dz * dz < 400.0f) {
        w->aiPrev = w->aiTarget;
        w->aiPrevLane = w->aiLane;
        w->aiTarget = (w->aiTarget + 1) % KartPathCount;
        // Random values from 0 to 32767 map to 0 to 4: 6553 gives 0 and 6554 gives 1. So about one
        // arrival in five moves a lane up, one in five a lane down, and the outer lanes 0 and 3
        // hold.
        const s32 r = GameRandom() * 5 / 32768;
        if (r == 0) w->aiLane = w->aiLane < 3 ? w->aiLane + 1 : 3;
        if (r == 1) w->aiLane = w->aiLane > 0 ? w->aiLane - 1 : 0;
    }
    if (w->onGround) w->lastGround = d->pos;
    // aiHeading counts from the +x axis and ang[1] from -z with the opposite sense; this is the
    // same conversion as in HeadingFromVel.
    d->ang[1] = (s32)(u16)(-w->aiHeading - 0x4000);
}

// prev is stored as plain bytes, so the snapshot is copied out before a field is read.
KZS_VECTOR PrevPos(const KartWork* w) {
    TaskData1 p;
    std::memcpy(&p, w->prev, sizeof p);
    return p.pos;
}

// Ground query over the course parts in the collision list, then the resolved move.
void Ground(Task* task, TaskData1* d, KartWork* w) {
    CameraColliRequest q{};
    q.from = PrevPos(w);
    q.to = d->pos;
    q.radius = 6.0f;
    // Every kart drives on the course parts near it: the working set is gathered around the kart.
    LandPolyCacheUpdateAt(d->pos);
    const s32 hits = CameraColliSweep(&q);
    // Any hit counts as ground at this point, walls included; the normal tells them apart below.
    w->onGround = hits > 0;
    d->pos = q.result;
    if (w->onGround) {
        // A landing after more than 30 steps in the air throws dust; a player's kart thumps.
        if (w->airTime > 30) {
            DustSpawn(&d->pos, &w->vel, 3.0f);
            if (w->args.isPlayer) {
                SeStart(26, task, 0, 0);
                if (w->pad >= 0) VibStart(w->pad, 20, 0, 4);
            }
        }
        w->airTime = 0;
    } else {
        w->airTime++;
    }
    // Whatever the collision took from the move is missing from vel as well. SpeedLoss relies on
    // this to notice a crash.
    const KZS_VECTOR prev = PrevPos(w);
    w->vel = {d->pos.x - prev.x, d->pos.y - prev.y, d->pos.z - prev.z};
    // A normal with less than 0.2 of height means a wall. The kart goes back to where the step
    // began and gets a push of 3 units along the normal.
    if (w->onGround && w->args.isPlayer && std::fabs(q.hit[0].normal.y) < 0.2f) {
        w->knock = {q.hit[0].normal.x * 3.0f, 0.0f, q.hit[0].normal.z * 3.0f};
        w->vel.y = 0.0f;
        d->pos = q.from;
        SeStart(18, task, 0, 0);
        if (w->pad >= 0) VibStart(w->pad, 30, 0, 4);
        // The voice and the mission's end are held back for 180 steps after a contact, so scraping
        // along a wall does not repeat them; the sound, vibration and push are not held back.
        if (w->wallVoiceWait == 0) {
            if (w->args.kind == 0 || w->args.kind == 1) VoiceStart(2, w->args.kind == 0 ? 1671 : 1291);
            // The mission without wall contact ends at the first wall.
            if (KartStoryRace && Mission == 3 && w->mode != KART_MODE_STOP) {
                w->mode = KART_MODE_STOP;
                KartTimeOverStart();
            }
            w->wallVoiceWait = 180;
        }
    }
    // Only floors tilt the kart, eased by about a degree per step so that joints between polygons
    // do not jerk it.
    if (w->onGround && q.hit[0].normal.y >= 0.2f) {
        s32 tx = 0, tz = 0;
        NormalToTilt(q.hit[0].normal, &tx, &tz);
        d->ang[0] = (s32)(s16)AngleApproach(d->ang[0], tx, 182);
        d->ang[2] = (s32)(s16)AngleApproach(d->ang[2], tz, 182);
    }
    // The push fades by a tenth each step, so 3 units add up to about 30 while the kart stays
    // grounded. It is added after vel is taken and is already in the next snapshot, so it never
    // enters vel.
    if (w->onGround && w->args.isPlayer) {
        d->pos.x += w->knock.x;
        d->pos.z += w->knock.z;
        w->knock.x *= 0.9f;
        w->knock.z *= 0.9f;
    }
    if (w->args.isPlayer && w->pad >= 0 && w->pad < 2) {
        KartMoveTrail[w->pad][KartMoveTrailIndex[w->pad]] = w->vel;
        KartMoveTrailIndex[w->pad] = (KartMoveTrailIndex[w->pad] + 1) % KART_MOVE_TRAIL;
    }
    const f32 v = std::sqrt(w->vel.x * w->vel.x + w->vel.y * w->vel.y + w->vel.z * w->vel.z);
    // The wheels turn 20 degrees per unit travelled, wrapped to one full turn.
    w->wheelSpin = (s32)(u16)(w->wheelSpin + kzFloatToInt(v * 20.0f * 182.04445f));
}

// The body's lean from the kart's acceleration: the last step's move against the average of the
// 30 before it, in the kart's own axes.
void BodyTilt(const TaskData1* d, KartWork* w) {
    if (w->pad < 0 || w->pad > 1) return;
    const s32 p = w->pad;
    KZS_VECTOR avg = {0.0f, 0.0f, 0.0f};
    // The samples start at i = 1, the newest, so the last move is itself part of the average.
    // Ground adds its sample after Drive, which makes the newest one the previous step's.
    for (s32 i = 1; i <= 30; ++i) {
        const KZS_VECTOR& e = KartMoveTrail[p][(KartMoveTrailIndex[p] - i + KART_MOVE_TRAIL) % KART_MOVE_TRAIL];
        avg = {avg.x + e.x / 30.0f, avg.y + e.y / 30.0f, avg.z + e.z / 30.0f};
    }
    const KZS_VECTOR& last = KartMoveTrail[p][(KartMoveTrailIndex[p] - 1 + KART_MOVE_TRAIL) % KART_MOVE_TRAIL];
    const s32 back[3] = {-d->ang[0], -d->ang[1], -d->ang[2]};
    KZS_MATRIX m{};
    m.m[0] = m.m[5] = m.m[10] = 1.0f;
    // The reverse of Turn: the angles are negated and applied in the opposite order, y then x then
    // z. With another order a tilted kart would not get back to its own axes.
    kzRotateY(&m, back[1]);
    kzRotateX(&m, back[0]);
    kzRotateZ(&m, back[2]);
    const KZS_VECTOR delta = {last.x - avg.x, last.y - avg.y, last.z - avg.z};
    KZS_VECTOR l;
    kzCalcVector(&delta, &l, &m);
    // A sideways change beyond 2.5 replaces the pitch with a fixed 640 units either way; below
    // that the pitch follows the forward change, 0.5 giving -128.
    w->bodyPitch = l.x < -2.5f ? 640 : l.x > 2.5f ? -640 : kzFloatToInt(l.z * -256.0f);
    w->bodyRoll = kzFloatToInt(l.x * -512.0f);
}

// In the air the pitch grows by half a degree a step, and the capped form stops at 0x2000, 45
// degrees, on the 91st step from level. On the ground it eases back to zero.
void AirPitch(KartWork* w, bool capped) {
    if (w->onGround) {
        w->airPitch = AngleApproach(w->airPitch, 0, 364);
        w->airPitch = (s32)(s16)w->airPitch;
    } else {
        w->airPitch += 91;
        if (capped && w->airPitch > 0x2000) w->airPitch = 0x2000;
    }
}

// Engine, brake and drift sounds of a player kart; the ids come with the kart kind's row of the
// data module's "exParam" (none without it).
DataExportCache g_exParam = {};

s32 ExParam(const KartWork* w, s32 word) {
    return KartExParam(w, word);
}

void EngineSounds(Task* task, TaskData1* d, KartWork* w) {
    if (!w->args.isPlayer) return;
    // The sounds' owners: the kart's own address plus the sound's word.
    u8* base = reinterpret_cast<u8*>(task);
    // Offsets inside the task serve as distinct owner keys, so each sound can be kept or stopped
    // without touching the others.
    void* engine = base + 1;
    void* brake = base + 2;
    void* squeal = base + 16;
    const s32 mode = w->mode;
    if (mode == KART_MODE_CAUGHT || mode == KART_MODE_DROP) {
        const s32 id = ExParam(w, 0);
        if (id >= 0) SeLoopAt(id, engine, &d->pos, -20);
        return;
    }
    if (mode < 0 || mode > 3) return;
    const s32 echo = KartEchoUpdate(task);
    // On a change of echo the new value is stored and this step's sounds are skipped; they resume
    // on the next step.
    if (echo != w->tunnel) {
        w->tunnel = echo;
        return;
    }
    const f32 speed = HLen(w->vel);
    if (w->throttle) {
        const s32 id = ExParam(w, 0);
        if (id >= 0) SeKeepOwned(id, engine, &d->pos, 1, -20, 2);
        SeStopOwner(squeal);
    } else if (w->brake && speed > 3.0f) {
        const s32 id = ExParam(w, 1);
        if (id >= 0) SeKeepOwned(id, brake, &d->pos, 1, -20, 2);
        SeStopOwner(engine);
    } else {
        SeStopOwner(brake);
        SeStopOwner(engine);
    }
    // The pitch follows the whole part of the speed, 256 per unit: speed 12 gives 3072.
    SeSetPitch(engine, -1, (s16)((kzFloatToInt(speed) & 0xFFFF) * 256));
    if (mode >= 1) SeKeepOwned(16, squeal, &d->pos, 1, -20, 2);
}


// Losing more than 2.5 of horizontal speed in one step is treated as a crash and starts the spin.
// It must run after Ground, which rebuilds vel from the resolved move.
void SpeedLoss(Task* task, KartWork* w, f32 before) {
    if (HLen(w->vel) < before - 2.5f) {
        w->mode = 4;
        // The spin goes the way the body was already turned, at first about ten degrees a step.
        w->spin = w->yawOffset > 0 ? 1820 : -1820;
        SeStart(15, task, 0, 0);
        if (w->args.kind == 0 || w->args.kind == 1) VoiceStart(2, w->args.kind == 0 ? 1693 : 1321);
    }
}

// Remembers the last grounded position and handles a kart below the course floor. A story race
// sets the stage end code; elsewhere the kart is put back five path points, above the height of
// its last ground.
void Fall(TaskData1* d, KartWork* w) {
    if (w->onGround) w->lastGround = d->pos;
    if (d->pos.y >= KartCourseFloor) return;
    if (KartStoryRace) {
        if (Lives[0] < 1) {
            w->mode = KART_MODE_STOP;
            StageEndCode = 8;
            return;
        }
        StageEndCode = 4;
        d->pos = PrevPos(w);
        return;
    }
    w->respawnTime = 181;
    const s32 c = KartPathCount;
    if (c <= 0) return;
    //! The point five back is taken modulo the path length (one addition is not enough on short
    //! paths).
    if (!w->args.isPlayer) {
        // With aiPrev at 2 on a path of 10 points, five back is -3, which becomes 7; the new
        // target is then point 8.
        const s32 at = (((w->aiPrev - 5) % c) + c) % c;
        const f32* l = KartPath[at].lane[w->aiPrevLane & 3];
        d->pos = {l[0], w->lastGround.y + 170.0f, l[1]};
        w->aiTarget = (((w->aiPrev - 4) % c) + c) % c;
        w->aiPrev = at;
    } else {
        w->pathIndex -= 5;
        if (w->pathIndex < 0) {
            // Going back over the start of the path also takes back the lap: index 3 on a path of
            // 40 becomes 38 and lap drops by one.
            w->pathIndex = ((w->pathIndex % c) + c) % c;
            w->lap--;
            w->lapBack = 2;
        }
        const f32* l = KartPath[w->pathIndex].lane[1];
        d->pos = {l[0], w->lastGround.y + 150.0f, l[1]};
        w->airPitch = w->tilt2 = w->tilt3 = 0;
        w->respawnTime = 0;
    }
    TaskData1 p;
    std::memcpy(&p, w->prev, sizeof p);
    // The snapshot moves along with the kart, so code reading prev before the next step does not
    // take the respawn distance for travel.
    p.pos = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    std::memcpy(w->prev, &p, sizeof p);
    // One percent of the horizontal speed remains, so the kart drops almost straight down onto the
    // path.
    w->vel.x /= 100.0f;
    w->vel.z /= 100.0f;
    w->vel.y = 0.0f;
    w->yawOffset = 0;
    d->action = 0;
}

// Boost of a player kart: 20 rings make it ready, the live pad's press of 0x200 starts it.
void Boost(Task* task, KartWork* w) {
    if (!w->args.isPlayer || w->pad < 0 || w->pad > 1) return;
    if (w->boostRings >= 20) {
        KartBoostReady[w->pad] = 1;
        w->boostRings = 0;
    }
    if (w->boostTime > 0) {
        w->boostTime--;
        // Runs after the row was copied and before Drive reads it, so the scaling is applied
        // afresh on each of the 120 boosted steps and does not pile up.
        KartParams.accel *= 1.5f;
        KartParams.topSpeed *= 1.5f;
        const KZS_VECTOR at = {task->data1->pos.x, task->data1->pos.y - 8.0f, task->data1->pos.z};
        PowderSpawn(&w->vel, 5, &at, w->pad);
    } else if (KartBoostReady[w->pad] && (PlayerPad[w->pad].press & 0x200)) {
        w->boostTime = 120;
        KartBoostReady[w->pad] = 0;
        const f32 v = std::sqrt(w->vel.x * w->vel.x + w->vel.y * w->vel.y + w->vel.z * w->vel.z);
        // The kick sets the speed to 20 in the current direction; a kart at rest has no direction
        // and gets none.
        if (v > 0.0f) w->vel = {w->vel.x / v * 20.0f, w->vel.y / v * 20.0f, w->vel.z / v * 20.0f};
        KartKindSound(task, 1);
        VibStartRamp(w->pad, 4, 50, 120);
    }
}

// The story course's end conditions: the ring mission, the clock, and the end of the path,
// where the kart is set back and the chased vehicle appears.
void StoryRules(Task* task, TaskData1* d, KartWork* w) {
    if (!KartStoryRace) return;
    if (Mission == 1 && Rings[0] >= 100 && !KartGoalReached) {
        w->mode = KART_MODE_STOP;
        KartGoalReached = 1;
    }
    if (KartTimeLeft <= 0) {
        // The mode check lets the time-over sequence start once, although the clock stays at zero
        // on later steps.
        if (w->mode != KART_MODE_STOP) {
            w->mode = KART_MODE_STOP;
            KartTimeOverStart();
        }
        return;
    }
    const s32 c = KartPathCount;
    // Only the last stretch matters: on a path of 200 points the rest runs from index 181 on.
    if (c <= 0 || w->pathIndex <= c - 20) return;
    if (Mission == 1) {
        const f32 speed = HLen(w->vel);
        d->pos = {30.0f, 6.0f, -50.0f};
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        TaskData1 p;
        std::memcpy(&p, w->prev, sizeof p);
        p.pos = d->pos;
        std::memcpy(w->prev, &p, sizeof p);
        // The ring mission restarts the course without losing pace; Drive takes only the length of
        // this vector.
        w->vel = {0.0f, 0.0f, speed};
        w->pathIndex = 0;
        return;
    }
    // Index c - 25 lies below the limit tested above, so the set-back does not fire again until
    // the kart has driven on.
    w->pathIndex = c - 25;
    d->pos.x -= 3200.0f;
    if (!w->limo) KartLimousineCreate(task);
}

// Turns a finished player's kart into a CPU kart. Clearing isPlayer also keeps cartExecuter from
// calling this again on later steps, while KartGoalReached stays set.
void HandOver(TaskData1* d, KartWork* w) {
    const s32 c = KartPathCount > 0 ? KartPathCount : 1;
    w->mode = KART_MODE_CPU;
    w->aiLane = w->aiPrevLane = 1;
    // The last line passed can lie below zero (a story path shorter than its set-back): the
    // points are taken within the path as everywhere else the line is read.
    w->aiTarget = (((w->pathIndex + 2) % c) + c) % c;
    w->aiPrev = (((w->pathIndex + 1) % c) + c) % c;
    const f32 v = std::sqrt(w->vel.x * w->vel.x + w->vel.y * w->vel.y + w->vel.z * w->vel.z);
    // A standing kart starts with a speed of 0.1 instead of zero.
    w->aiSpeed = v > 0.0f ? v : 0.1f;
    w->yawOffset = 0;
    w->args.isPlayer = 0;
    // The pad stays: the other player's screen still marks this kart, and what it still hits
    // counts for its player.
    if (KartPathCount > 0) {
        const f32* t = KartPath[w->aiTarget].lane[1];
        w->aiHeading = KartAngleOf(t[1] - d->pos.z, t[0] - d->pos.x);
    }
}
} // namespace

s32 KartSoundIds[15][2] = {{8, 9},  {6, 7},   {0, 1}, {4, 5}, {8, 9},  {10, 11}, {2, 3},  {6, 7},
                           {0, 1},  {4, 5},   {-1, -1}, {10, 11}, {2, 3}, {-1, -1}, {0, 0}};

s32 KartKindSound(Task* task, s32 index) {
    const KartWork* w = KartWorkOf(task);
    if (!w || !w->args.isPlayer || w->args.kind < 0 || w->args.kind >= 8 || index < 0 || index > 1) return 0;
    // Kinds flagged in KartExKinds use the rows six further down: kind 3 then reads row 9. An
    // entry of -1 is silent, yet the function still returns 1.
    const s32 id = KartSoundIds[w->args.kind + (KartExKinds[w->args.kind] ? 6 : 0)][index];
    if (id != -1) SeStart(id, task, 0, 0);
    return 1;
}

void KartInvincibleStart(KartWork* w) {
    if (!w) return;
    w->invincible = 1;
    // Counted down once per step by cartExecuter, which clears the flag at zero; another start
    // sets the full time again.
    w->invincibleTime = 1260;
    JingleStart("invncibl.adx");
    KartMutekiCreate(w->args.slot);
}

// A player kart takes the push as its velocity and leaves a drift or spin. A CPU kart gets it as
// aiSpeed and aiHeading, because CpuDrive reads those.
void KartPanelPush(Task* task, const KZS_VECTOR& push) {
    KartWork* w = KartWorkOf(task);
    if (!w || !task->data1) return;
    if (w->args.isPlayer) {
        w->mode = 0;
        w->yawOffset = 0;
        w->vel = push;
        HeadingFromVel(task->data1, w);
    } else {
        const f32 len = std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z);
        w->aiSpeed = len;
        if (len > 0.0f)
            w->aiHeading = AngleApproach(w->aiHeading, KartAngleOf(push.z, push.x), 0x4000);
    }
}

// Returns -1 for a null kart, a kind or word out of range, or a missing table, and callers take a
// negative id as no sound.
s32 KartExParam(const KartWork* w, s32 word) {
    if (!w || w->args.kind < 0 || w->args.kind >= 15 || word < 0 || word >= KART_EXPARAM_WORDS) return -1;
    const s32 kind = w->args.kind;
    if (kind >= 2 && kind < KART_SPECIAL_ROWS && KartExKinds[kind]) {
        static DataExportCache special = {};
        const auto* ex = static_cast<const s32*>(DataExportOnce(&special, "exParamSpecial", "kart"));
        // The special table begins at kind 2, hence kind - 2. The address is tested against the
        // module's data before it is read.
        const s32* at = ex ? ex + (kind - 2) * KART_EXPARAM_WORDS + word : nullptr;
        return DataRecordWithin(at, sizeof *at, "kart's \"exParamSpecial\"") ? *at : -1;
    }
    const auto* table = static_cast<const s32*>(DataExportOnce(&g_exParam, "exParam", "kart"));
    const s32* at = table ? table + kind * KART_EXPARAM_WORDS + word : nullptr;
    return DataRecordWithin(at, sizeof *at, "kart's \"exParam\"") ? *at : -1;
}

// Takes its arguments in the order of atan2, second axis first. NaN is the one value unequal to
// itself, so a NaN result becomes 0 instead of an undefined integer conversion.
s32 KartAngleOf(f32 y, f32 x) {
    const f32 r = std::atan2(y, x);
    return r == r ? (s32)(r * kToAngle) : 0;
}

// A level floor, normal (0, 1, 0), gives zero for both angles; a normal with equal y and z parts
// gives an x tilt of 0x2000, 45 degrees.
void NormalToTilt(const KZS_VECTOR& n, s32* x, s32* z) {
    *x = (s32)(s16)KartAngleOf(n.z, n.y);
    *z = (s32)(s16)KartAngleOf(-n.x, n.y);
}

void KartHitByObstacle(Task* task, const KZS_VECTOR& obstacle) {
    KartWork* w = KartWorkOf(task);
    if (!w || !task->data1) return;
    SeStart(18, task, 0, 0);
    // The push is a tenth of the distance from the obstacle, so a kart 20 units away is moved 2
    // units at first; Ground applies and fades it.
    w->knock = {(task->data1->pos.x - obstacle.x) * 0.1f, 0.0f, (task->data1->pos.z - obstacle.z) * 0.1f};
    w->vel = {w->vel.x * 0.8f, w->vel.y * 0.8f, w->vel.z * 0.8f};
    if (w->pad >= 0) VibStart(w->pad, 30, 0, 5);
    // The mission without a single touch ends at the first one.
    if (Mission == 2 && (w->args.kind == 0 || w->args.kind == 1)) StageEndCode = Lives[0] < 1 ? 8 : 4;
}

// The exec pointer identifies a kart task; for other tasks work16 may hold something else, so they
// give null.
KartWork* KartWorkOf(const Task* task) {
    if (!task || task->exec != cartExecuter || !task->work16) return nullptr;
    return SlotAs<KartWork*>(task->work16->word[0]);
}

void KartAiTuningSet() {
    // The defaults are restored first, so no value from an earlier course survives.
    KartAiSpeedScale = 0.8f;
    KartAiRankFactor = 0.3f;
    KartAiBehindBonus = 0.1f;
    if (KartCourseKind == 2) KartAiSpeedScale = 0.98f;
    if (KartCourseKind == 3) KartAiSpeedScale = 0.93f;
    if (KartCourseKind == 4) {
        KartAiSpeedScale = 0.9f;
        KartAiBehindBonus = 0.2f;
    }
}

void KartTrailsClear() {
    std::memset(KartSteerHistory, 0, sizeof KartSteerHistory);
    KartSteerIndex[0] = KartSteerIndex[1] = 0;
    std::memset(KartYawTrail, 0, sizeof KartYawTrail);
    std::memset(KartMoveTrail, 0, sizeof KartMoveTrail);
    KartMoveTrailIndex[0] = KartMoveTrailIndex[1] = 0;
    KartYawTrailIndex[0] = KartYawTrailIndex[1] = 0;
}

s32 KartTrailYawLag(s32 p) {
    if (p < 0 || p > 1) return 0;
    // The index is the next slot to write, so this is the fifth-newest heading, four steps older
    // than the latest.
    return KartYawTrail[p][(KartYawTrailIndex[p] - 5 + KART_YAW_TRAIL) % KART_YAW_TRAIL];
}

u32 KartSpecialInfo[KART_SPECIAL_ROWS][KART_SPECIAL_WORDS];

// Overwrites the whole table, so it has to run before KartExModelsLoad, which patches single rows
// for the alternate karts.
void KartSpecialInfoLoad() {
    static DataExportCache cache = {};
    const auto* table = static_cast<const u32*>(DataExportOnce(&cache, "specialInfo", "kart"));
    // The rows are read whole or not at all: a table that runs past the module's data gives none.
    if (!table || !DataRecordWithin(table, sizeof KartSpecialInfo, "kart's \"specialInfo\"")) {
        std::memset(KartSpecialInfo, 0, sizeof KartSpecialInfo);
        return;
    }
    std::memcpy(KartSpecialInfo, table, sizeof KartSpecialInfo);
}

u8 KartExKinds[KART_SPECIAL_ROWS];

// Flagged kinds use the rows seven further down, kind 3 taking row 10; a kind outside the table
// falls back to row 2.
const f32* KartParamRowOf(s32 kind) {
    if (kind < 0 || kind >= 15) return KartParamTable[2];
    if (kind < KART_SPECIAL_ROWS && KartExKinds[kind]) return KartParamTable[kind + 7];
    return KartParamTable[kind];
}

namespace {
// The texture lists KartExModelsLoad filled (null: none), released by KartExModelsRelease.
KZS_TEXTURE_LIST* g_exLists[2] = {};

DataExportCache g_exListCache[4] = {};

// Loads the archive into the data module's list of the name (null without the list).
KZS_TEXTURE_LIST* ExListLoad(const char* archive, const char* listName, DataExportCache* cache) {
    auto* list = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(cache, listName, "kart models"));
    if (list) TexArchiveLoad(archive, list);
    return list;
}
} // namespace

// Releases the earlier lists first, so it can be called again without leaking them; that also
// clears the KartExKinds flags before new ones are set.
void KartExModelsLoad() {
    KartExModelsRelease();
    if (KartCourseKind == 0) {
        g_exLists[0] = ExListLoad("pibboBig", "texlist_pibboBig", &g_exListCache[0]);
        return;
    }
    if (KartCourseKind == 1) {
        g_exLists[0] = ExListLoad("vireenBig", "texlist_vireenBig", &g_exListCache[1]);
        return;
    }
    g_exLists[0] = ExListLoad("cartData", "texlist_cartData_cartSpecial", &g_exListCache[2]);
    g_exLists[1] = ExListLoad("kartExModel", "texlist_kartExModel_cartSpecial", &g_exListCache[3]);
    static DataExportCache modelsCache = {};
    const auto* models = static_cast<const u32*>(DataExportOnce(&modelsCache, "exModels", "kart models"));
    static const s32 kExModelOfChar[8] = {0, 3, 1, 4, 2, 5, 1, 4};
    const s32 players = TwoPlayerMode ? 2 : 1;
    for (s32 p = 0; p < players; ++p) {
        const u8 choice = KartExChoice[p];
        // The top bit marks an alternate choice and the low seven bits hold the character: 0x83 is
        // character 3.
        if (!(choice & 0x80)) continue;
        const s32 c = choice & 0x7F;
        if (c > 7) {
            GameLogWarn("kart: alternate choice %d has no ex kart", c);
            continue;
        }
        const s32 k = KartKindOfChar[c];
        KartExKinds[k] = 1;
        u32* row = KartSpecialInfo[k];
        const u32 index = (u32)kExModelOfChar[c];
        const u32 model = models && index < ConvertCountWithin(models, 6, 4, "kart: exModels") ? models[index] : 0;
        // The near and far models are the same for these karts, and a zero model, from a missing
        // or short table, leaves KartCreate without one.
        row[1] = row[2] = model;
        row[3] = static_cast<u32>(reinterpret_cast<uintptr_t>(g_exLists[1]));
        row[6] = 0;
    }
}

void KartExModelsRelease() {
    std::memset(KartExKinds, 0, sizeof KartExKinds);
    for (KZS_TEXTURE_LIST*& list : g_exLists) {
        if (list) kzReleaseTextureList(list);
        list = nullptr;
    }
}

Task* KartCreate(const KartCreateArgs* args) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK16, 2, cartExecuter, "cartExecuter");
    if (!t) return nullptr;
    auto* w = static_cast<KartWork*>(MEM_CALLOC(1, sizeof(KartWork)));
    // dest is not set yet, so releasing the task would not free the kart's work; it is freed here
    // by hand.
    if (!t->data1 || !t->work16 || !w) {
        if (w) MEM_FREE(w);
        TaskRelease(t);
        return nullptr;
    }
    SlotSet(t->work16->word[0], w);
    t->dest = KartDestroy;
    t->disp = KartDraw;
    t->disp2 = NullRoutine;
    t->dispExtra = KartReflectDraw;
    w->args = *args;
    // The ground shadow's render target; without it the kart casts no shadow.
    PortTextureObj* tex = TextureCreate(128, 128, 2, 0);
    // The binding lives in the kart's own bytes; the assertion below stops the build if the two
    // sizes drift apart.
    auto* binding = reinterpret_cast<TextureBinding*>(w->reflect);
    static_assert(sizeof(TextureBinding) == sizeof w->reflect);
    *binding = {tex, 0, 0, 1, 1, 0, -1, 0};
    SlotSet(binding->reserved, tex);
    w->reflectTex = tex;
    TaskData1* d = t->data1;
    d->pos = args->pos;
    for (s32 i = 0; i < 3; ++i)
        d->ang[i] = args->ang[i];
    if (args->kind >= 0 && args->kind < KART_SPECIAL_ROWS) {
        const u32* row = KartSpecialInfo[args->kind];
        // The words are addresses of the data module's: a record elsewhere is not taken.
        auto within = [](u32 word, u32 size) -> void* {
            void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(word));
            return DataRecordWithin(p, size, "kart: specialInfo") ? p : nullptr;
        };
        w->modelNear = within(row[1], sizeof(KZS_OBJECT));
        w->modelFar = within(row[2], sizeof(KZS_OBJECT));
        w->texList = within(row[3], sizeof(KZS_TEXTURE_LIST));
        w->hasWheels = static_cast<s32>(row[6]);
    }
    w->mode = KART_MODE_DRIVE;
    w->player = args->slot;
    std::memcpy(w->prev, d, sizeof w->prev);
    // A player's slot is also its pad number; -1 keeps CPU karts out of the input, vibration and
    // trail code.
    w->pad = args->isPlayer ? args->slot : -1;
    w->rank = args->slot + 1;
    w->lastGround = d->pos;
    if (!args->isPlayer) {
        w->aiSpeed = 0.0f;
        w->aiTarget = args->slot + 1;
        w->aiPrev = args->slot;
        w->aiLane = w->aiPrevLane = 1;
        w->aiHeading = args->ang[1] - 0x4000;
        w->mode = KART_MODE_CPU;
    }
    PlayerData1Tbl[0] = d;
    static const ColliShape kShape = {0, 0, 0, 0, 0x400, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
    ColliAttach(t, &kShape, 1, 3);
    return t;
}

void KartDestroy(Task* task) {
    KartWork* w = KartWorkOf(task);
    // The texture is deleted while the work that holds its pointer still exists. The slot is then
    // cleared, so KartWorkOf gives null afterwards.
    if (w && w->reflectTex) TextureDelete(static_cast<PortTextureObj*>(w->reflectTex));
    if (w) MEM_FREE(w);
    if (task->work16) SlotSet(task->work16->word[0], (KartWork*)nullptr);
    PlayerData1Tbl[0] = nullptr;
    for (Task*& t : KartTasks)
        if (t == task) t = nullptr;
}

void cartExecuter(Task* task) {
    KartWork* w = KartWorkOf(task);
    TaskData1* d = task->data1;
    if (!w || !d) return;
    // Taken before anything moves: Ground sweeps from this position and measures vel against it.
    std::memcpy(w->prev, d, sizeof w->prev);
    w->flags = 0;
    const f32 before = HLen(w->vel);
    if (w->pad >= 0 && w->pad < 2) {
        const KZS_PAD* p = PadOf(w);
        KartSteerHistory[w->pad][KartSteerIndex[w->pad]] = (p ? p->x1 : 0) / 2;
        KartSteerIndex[w->pad] = (KartSteerIndex[w->pad] + 1) % 60;
    }
    std::memcpy(&KartParams, KartParamRowOf(w->args.kind), sizeof KartParams);
    // The drop-in overrides whatever mode the kart had. During the countdown the kart only settles
    // on the ground, and the early return skips driving, timers and collision listing.
    if (KartDropIn) {
        w->mode = KART_MODE_DROP;
    } else if (KartCountingDown) {
        Ground(task, d, w);
        Fall(d, w);
        return;
    }
    const f32 v = std::sqrt(w->vel.x * w->vel.x + w->vel.y * w->vel.y + w->vel.z * w->vel.z);
    if (v > KartParams.maxSpeed && v > 0.0f) {
        const f32 k = KartParams.maxSpeed / v;
        w->vel = {w->vel.x * k, w->vel.y * k, w->vel.z * k};
    }
    // The smaller of the speed at the start and the speed after the limit, so slowing down to
    // maxSpeed is not mistaken for a crash.
    const f32 clamped = HLen(w->vel) < before ? HLen(w->vel) : before;
    switch (w->mode) {
    case 0:
    case 2:
    case 3:
        // The order matters: Input sets the pedals, Boost adjusts the parameters, Drive or Drift
        // proposes the move, Ground settles it and SpeedLoss compares the result.
        Input(w);
        Boost(task, w);
        if (w->mode == 0)
            Drive(d, w);
        else
            Drift(d, w);
        EngineSounds(task, d, w);
        Ground(task, d, w);
        SpeedLoss(task, w, clamped);
        Fall(d, w);
        break;
    case 4:
        Input(w);
        Spin(d, w);
        Ground(task, d, w);
        Fall(d, w);
        break;
    case KART_MODE_CPU:
        CpuDrive(d, w);
        Ground(task, d, w);
        Fall(d, w);
        break;
    case KART_MODE_CAUGHT:
        d->pos.x += 7.0f;
        d->ang[0] = d->ang[2] = 0;
        d->ang[1] = -0x4000;
        w->yawOffset = 0;
        w->boostTime = 0;
        EngineSounds(task, d, w);
        Ground(task, d, w);
        break;
    case KART_MODE_DROP: {
        d->pos.y -= 10.0f;
        w->yawOffset = 0;
        w->boostTime = 0;
        // The test reads the count before raising it, so a drop counted from 0 ends on its 122nd
        // step.
        if (KartDropSteps++ > 120) {
            KartDropIn = 0;
            w->mode = 0;
        }
        EngineSounds(task, d, w);
        Ground(task, d, w);
        break;
    }
    default:
        break;
    }
    if (w->wallVoiceWait > 0) w->wallVoiceWait--;
    if (w->invincibleTime > 0 && --w->invincibleTime == 0) w->invincible = 0;
    if (w->args.isPlayer && w->pad >= 0 && w->pad < 2) {
        KartYawTrail[w->pad][KartYawTrailIndex[w->pad]] = d->ang[1];
        KartYawTrailIndex[w->pad] = (KartYawTrailIndex[w->pad] + 1) % KART_YAW_TRAIL;
    }
    if (KartStoryRace) StoryRules(task, d, w);
    // The goal takes precedence over being caught, since the second case is tested only when the
    // goal is not reached.
    if (KartGoalReached) {
        if (w->lap > 3) w->lap = 3;
        if (w->lapMax > 3) w->lapMax = 3;
        if (w->args.isPlayer) HandOver(d, w);
    } else if (KartLimoCaught) {
        w->mode = KART_MODE_CAUGHT;
    }
    ColliEnlist(task);
}
