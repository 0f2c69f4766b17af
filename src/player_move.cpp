// Speed integration (see player_move.h).
#include "src/player_move.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_accel.h"
#include "src/player_contact.h"
#include "src/stage_loop.h"
#include "src/utility.h"
#include "src/player_local.h"
#include "src/player_steer.h"
#include "src/task.h"

namespace {

// Limits v to -limit..limit; limit must not be negative, or the two bounds cross.
f32 Clamp(f32 v, f32 limit) {
    return v > limit ? limit : (v < -limit ? -limit : v);
}

// The world velocity from spd: on a dynamic floor through the frame of up and the heading
// (except in action 6 while the velocity does not rise), else through the player's angles;
// then the clamp.
void ToWorld(TaskData1* data1, PlayerWork* pw, TaskWork64* work64, bool plainFrame = false) {
    PlayerWork64* mv = PlayerMove(work64);
    // The turn works on a copy, so spd stays in the player's own frame at its full size and only
    // the world velocity is clamped.
    KZS_VECTOR v = pw->spd;
    // velocity.y is still the value of the previous step here, because the new one is stored only
    // below.
    if (!plainFrame && (pw->surfaceFlags & 0x100) && !(data1->action == 6 && mv->velocity.y <= 0.0f))
        VecLocalToWorldUp(&pw->up, data1->ang[1], &v);
    else
        VecLocalToWorld(&v, data1);
    mv->velocity = v;
    PlayerVelocityClamp(&mv->velocity, pw, data1);
}

// The stop rule of the straight and push moves: 0 on a sign change against the old value.
f32 StopOnFlip(f32 old, f32 now) {
    // An old value of exactly 0 lets now through, so a player at rest can start in either
    // direction.
    if ((old > 0.0f && now < 0.0f) || (old < 0.0f && now > 0.0f)) return 0.0f;
    return now;
}

} // namespace

// Each axis is limited by itself, so a diagonal velocity may stay longer than maxSpeed: with
// maxSpeed 3, (4, 0, 4) becomes (3, 0, 3). The fall limit also caps a rising velocity.
void PlayerVelocityClamp(KZS_VECTOR* velocity, const PlayerWork* pw, const TaskData1*) {
    velocity->x = Clamp(velocity->x, pw->phys.maxSpeed);
    velocity->z = Clamp(velocity->z, pw->phys.maxSpeed);
    velocity->y = Clamp(velocity->y, pw->phys.maxFallSpeed);
}

void PlayerSpeedClear(PlayerWork* pw, KZS_VECTOR* vector) {
    if (pw) pw->spd = {0.0f, 0.0f, 0.0f};
    if (vector) *vector = {0.0f, 0.0f, 0.0f};
}

namespace {

// The main integration; plainFrame turns the speed with the player's angles even on a dynamic
// floor (the path riders' variant).
void Integrate(TaskData1* data1, PlayerWork* pw, TaskWork64* work64, bool plainFrame) {
    const PlayerPhysics& p = pw->phys;
    const bool input = PlayerStickInUse(data1, pw);
    const f32 slow = 0.87f * p.walkSpeed;
    const f32 x = pw->spd.x;
    f32 nx = x + pw->accel.x;
    if (x > 0.0f) {
        // The forward speed stops at 0 when it would change sign, or, without the stick and with
        // slope above 0.7, when it ends below 0.87 x walkSpeed. With walkSpeed 1, 0.9 slowed by
        // 0.05 gives 0.85 and therefore 0. A speed of exactly 0 takes neither branch, so starting
        // is not blocked.
        if (nx < 0.0f || (!input && nx < slow && pw->slope > 0.7f)) nx = 0.0f;
    } else if (x < 0.0f) {
        if (nx > 0.0f || (!input && nx > -slow && pw->slope > 0.7f)) nx = 0.0f;
    }
    pw->spd.y += pw->accel.y;
    const f32 z = pw->spd.z;
    f32 nz = z + pw->accel.z;
    if (z > 0.0f) {
        // The sideways speed has another rule: it stops when it drops from the threshold or above
        // to below it, or when it is under the threshold and nothing accelerated it. A small speed
        // that is still changing passes, even through a change of sign.
        if ((z < slow && nz == z) || (z >= slow && nz < slow)) nz = 0.0f;
    } else if (z < 0.0f) {
        if ((z > -slow && nz == z) || (z <= -slow && nz > -slow)) nz = 0.0f;
    }
    const u32 above = pw->probe.upperFlags;
    // The brake applies only while the upper surface lies more than 20 above the player's
    // position. Bit 0x2000 is tested first and wins when both bits are set. With walkSpeed 1 and
    // jogSpeed 3 the thresholds on the forward speed are 0.8 and 2. The brake is added, so it
    // slows the player only as a negative value.
    if (data1->pos.y + 20.0f < pw->probe.upperHeight) {
        if (above & 0x2000) {
            if (nx >= 0.8f * p.walkSpeed) nx += p.brake;
        } else if (above & 0x2) {
            if (nx >= (p.walkSpeed + p.jogSpeed) * 0.5f) nx += p.brake;
        }
    }
    // Both speeds must be stored before ToWorld, which reads them from the record.
    pw->spd.x = nx;
    pw->spd.z = nz;
    ToWorld(data1, pw, work64, plainFrame);
    // This small stop acts on the world velocity alone; spd keeps its remainder and goes into the
    // next step.
    if (!input) {
        KZS_VECTOR& v = PlayerMove(work64)->velocity;
        if (v.x >= -0.02f && v.x <= 0.02f) v.x = 0.0f;
        if (v.y >= -0.02f && v.y <= 0.02f) v.y = 0.0f;
        if (v.z >= -0.02f && v.z <= 0.02f) v.z = 0.0f;
    }
}

} // namespace

void PlayerMoveIntegrate(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    Integrate(data1, pw, work64, false);
}

void PlayerMoveIntegrateB(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    //! The riders stop with the main thresholds (0.87 x walkSpeed on the local speed, 0.02 on
    //! each world component without the stick): no thresholds of their own are known.
    Integrate(data1, pw, work64, true);
}

void PlayerMoveStraight(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    const f32 x = pw->spd.x;
    f32 nx = StopOnFlip(x, x + pw->accel.x);
    // The stop below 0.1 needs an old speed of at least 0.1: 0.15 slowed by 0.08 becomes 0, while
    // a start from rest at 0.05 is kept and can build up.
    if ((x >= 0.1f || x <= -0.1f) && nx < 0.1f && nx > -0.1f) nx = 0.0f;
    // The vertical and sideways speeds are dropped in every step, so accel.y and accel.z have no
    // effect in this move.
    pw->spd = {nx, 0.0f, 0.0f};
    ToWorld(data1, pw, work64);
}

void PlayerClingMove(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    // The acceleration is taken as the speed itself: nothing builds up between steps, and a zero
    // acceleration stops the player at once.
    pw->spd = pw->accel;
    ToWorld(data1, pw, work64);
}

void PlayerGlideMove(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    pw->spd.x += pw->accel.x;
    pw->spd.y += pw->accel.y;
    pw->spd.z += pw->accel.z;
    // Below 1.5 the glide gains a further 0.15 per step, and a backward speed is replaced
    // outright: 1.4 becomes 1.55 and -0.4 becomes 0.15. With the cap on the next line the forward
    // speed leaves here between 0.15 and 3.5.
    if (pw->spd.x < 1.5f) pw->spd.x = pw->spd.x < 0.0f ? 0.15f : pw->spd.x + 0.15f;
    if (pw->spd.x > 3.5f) pw->spd.x = 3.5f;
    ToWorld(data1, pw, work64);
}

void PlayerPushMove(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    PlayerWork64* mv = PlayerMove(work64);
    const s32 response = PlayerHoldCheck(pw, data1);
    // The pushed object is the one whose answer let the player push: the held one, else the one
    // in front (`contact`). The last object the collision recorded may be another one, whose
    // record is no motion record.
    Task* obj = (data1->status & PLST_HOLDING) ? pw->held : pw->contact;
    TaskWork64* objMove = obj ? obj->work64 : nullptr;
    // Without the push answer the player stands still and the object's own push is left untouched.
    if (!(response & PLRESP_PUSH)) {
        pw->spd = {0.0f, 0.0f, 0.0f};
        mv->velocity = {0.0f, 0.0f, 0.0f};
        return;
    }
    // The same stop as in PlayerMoveStraight, shared by the forward and sideways speeds.
    auto stop = [](f32 old, f32 now) {
        now = StopOnFlip(old, now);
        if (fabsf(old) >= 0.1f && fabsf(now) < 0.1f) now = 0.0f;
        return now;
    };
    // Two stages replace the character's push speed with a fixed 0.1. Only the forward speed is
    // held to this limit.
    const f32 limit = (StageNumber == 16 || StageNumber == 41) ? 0.1f : pw->phys.pushSpeed;
    f32 x = stop(pw->spd.x, pw->spd.x + pw->accel.x);
    x = x > limit ? limit : (x < -limit ? -limit : x);
    pw->spd.x = x;
    pw->spd.y += pw->accel.y;
    pw->spd.z = stop(pw->spd.z, pw->spd.z + pw->accel.z);
    KZS_VECTOR v = pw->spd;
    VecLocalToWorld(&v, data1);
    mv->velocity = v;
    // The object receives the player's horizontal velocity as it was before the clamp, so the two
    // move together as long as the clamp changes nothing. Without an object record the player
    // still moves.
    if (objMove) PlayerMove(objMove)->push = {v.x, 0.0f, v.z};
    PlayerVelocityClamp(&mv->velocity, pw, data1);
}

namespace {

// How a rider is put on its path: on the point with the point's angles (plain), the same with
// the angles taken before the heading is measured in the up plane (level), or hanging below the
// point, drawn toward it, with the point's frame upside down (hang).
enum class PathRide { Plain, Level, Hang };

// Sets pitch and roll from an up direction and leaves the heading in ang[1] alone; the mask keeps
// both within one turn of 0x10000.
void PathAnglesFromUp(TaskData1* data1, const KZS_VECTOR& up) {
    KZS_ANGLE ax = 0, az = 0;
    VecToAnglesXZ(&ax, &az, up.x, up.y, up.z);
    data1->ang[0] = ax & 0xFFFF;
    data1->ang[2] = az & 0xFFFF;
}

// A zero vector gives zero instead of a division by zero; PathRideStep takes that result as "no
// direction".
KZS_VECTOR Unit3(const KZS_VECTOR& v) {
    const f32 l = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? KZS_VECTOR{v.x / l, v.y / l, v.z / l} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

// Removes the part of v along n, which must have length 1: (1, 1, 0) against (0, 1, 0) gives (1,
// 0, 0).
KZS_VECTOR OntoPlane(const KZS_VECTOR& v, const KZS_VECTOR& n) {
    const f32 d = v.x * n.x + v.y * n.y + v.z * n.z;
    return {v.x - d * n.x, v.y - d * n.y, v.z - d * n.z};
}

void PathRideStep(PlayerWork* pw, TaskData1* data1, TaskWork64* work64, PathRide ride) {
    PlayerWork64* mv = PlayerMove(work64);
    // The bits are cleared first, so both early returns below leave the player off the path and
    // off the ground; only a completed step sets them again.
    data1->status &= (u16) ~(PLST_GROUND | PLST_GROUND2 | PLST_PATH);
    const PathData* path = static_cast<const PathData*>(pw->path);
    PathPos pp{};
    pp.dist = pw->pathDist;
    // The first evaluation, at the old distance, is needed to learn which way the path runs where
    // the player stands.
    if (!path || !PathEval(path, &pp)) {
        data1->pos = {data1->pos.x + mv->velocity.x, data1->pos.y + mv->velocity.y,
                      data1->pos.z + mv->velocity.z};
        return;
    }
    KZS_VECTOR fwd = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&fwd, data1);
    // A player facing against the path runs down it: facing (-1, 0, 0) on a path going (1, 0, 0),
    // a forward speed of 2 lowers pathDist by 2.
    const bool backward = fwd.x * pp.dir.x + fwd.y * pp.dir.y + fwd.z * pp.dir.z < 0.0f;
    pw->pathDist += backward ? -pw->spd.x : pw->spd.x;
    pp.dist = pw->pathDist;
    // If the new distance cannot be evaluated, the player goes on with its world velocity and
    // pathDist keeps the advanced value.
    if (!PathEval(path, &pp)) {
        data1->pos = {data1->pos.x + mv->velocity.x, data1->pos.y + mv->velocity.y,
                      data1->pos.z + mv->velocity.z};
        return;
    }
    // This must come before up is built below, so that the heading is measured in the plane of the
    // path point. The other two rides still use the angles of the previous step there.
    if (ride == PathRide::Level) PathAnglesFromUp(data1, pp.up);
    KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    VecLocalToWorld(&up, data1);
    const KZS_VECTOR dir =
        Unit3(OntoPlane(backward ? KZS_VECTOR{-pp.dir.x, -pp.dir.y, -pp.dir.z} : pp.dir, up));
    // A path running straight along the player's up has no direction in that plane, and the
    // heading then stays as it is.
    if (dir.x != 0.0f || dir.y != 0.0f || dir.z != 0.0f) {
        // The reference is where heading 0 points under the present pitch and roll; the angle from
        // it to dir is the new heading.
        KZS_VECTOR zero = {1.0f, 0.0f, 0.0f};
        VecLocalToWorldAngles(&zero, data1->ang[0], 0, data1->ang[2]);
        if (ride == PathRide::Level) zero = Unit3(OntoPlane(zero, up));
        KZS_ANGLE b = VecAngleBetween(&up, &zero, &dir);
        // An angle more than a quarter turn from the previous target is turned by half, which
        // keeps the rider from flipping round. With target 0x1000, a measured 0x9000 becomes
        // 0x11000 and after the mask 0x1000.
        if (AngleDistance(b, mv->target[1]) > 0x4000) b += 0x8000;
        mv->target[1] = b & 0xFFFF;
        data1->ang[1] = AngleApproach(data1->ang[1], mv->target[1], 2048);
    }
    if (ride == PathRide::Hang) {
        PathAnglesFromUp(data1, {-pp.up.x, -pp.up.y, -pp.up.z});
        KZS_VECTOR to = {pp.pos.x - data1->pos.x, pp.pos.y - data1->pos.y, pp.pos.z - data1->pos.z};
        const f32 l = sqrtf(to.x * to.x + to.y * to.y + to.z * to.z);
        // At speed 2 the body moves at most 2.6 toward the point, so one 5.2 away is reached
        // halfway; at speed 0 it is not drawn at all. Since l must exceed a limit of 0 or more,
        // the division never meets a zero length.
        const f32 limit = 1.3f * fabsf(pw->spd.x);
        if (l > limit) to = {to.x * limit / l, to.y * limit / l, to.z * limit / l};
        data1->pos = {data1->pos.x + to.x, data1->pos.y + to.y, data1->pos.z + to.z};
    } else {
        if (ride == PathRide::Plain) PathAnglesFromUp(data1, pp.up);
        data1->pos = pp.pos;
    }
    data1->status |= PLST_PATH | PLST_GROUND;
}

} // namespace

void PlayerPathMove(PlayerWork* pw, TaskData1* data1, TaskWork64* work64) {
    PathRideStep(pw, data1, work64, PathRide::Plain);
}

void PlayerPathMoveB(PlayerWork* pw, TaskData1* data1, TaskWork64* work64) {
    PathRideStep(pw, data1, work64, PathRide::Level);
}

void PlayerPathMoveC(PlayerWork* pw, TaskData1* data1, TaskWork64* work64) {
    PathRideStep(pw, data1, work64, PathRide::Hang);
}

s32 PlayerJumpAssist(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    if (!pw->targets || pw->targetCount <= 0) return 0;
    PlayerWork64* mv = PlayerMove(work64);
    const PlayerPhysics& p = pw->phys;
    const s32 count = pw->targetCount < PLAYER_TARGET_MAX ? pw->targetCount : s32(PLAYER_TARGET_MAX);
    PlayerLandingTarget* choice = nullptr;
    for (s32 i = 0; i < count; i++) {
        PlayerLandingTarget& t = pw->targets[i];
        // A target higher than the player is no landing place.
        if (t.pos.y > data1->pos.y) continue;
        const f32 dx = t.pos.x - data1->pos.x, dz = t.pos.z - data1->pos.z;
        const KZS_ANGLE C = kzFloatToInt(atan2f(dz, dx) * KZ_RADIANS_TO_ANGLE) & 0xFFFF;
        const s32 D = AngleDiff(C, data1->ang[1]);
        const f32 hd = sqrtf(dx * dx + dz * dz);
        // A target more than 6144 (33.75 degrees) off the heading stays in the choice only while
        // the player is within its radius. It can still win by priority, and the check after the
        // loop then gives up the whole assist.
        if ((D < -6144 || D > 6144) && hd > t.radius) continue;
        // The higher priority wins; between equal ones the later in the list replaces the earlier.
        if (choice && choice->priority > t.priority) continue;
        t.angleDiff = D;
        t.heading = C;
        choice = &t;
    }
    if (!choice || choice->angleDiff < -6144 || choice->angleDiff > 6144 || choice->priority < 0.0f) return 0;
    // The stick's target heading, learnt from the ground steering with everything put back.
    const KZS_ANGLE heading = data1->ang[1], target = mv->target[1];
    const KZS_VECTOR spd = pw->spd;
    PlayerGroundSteer(data1, work64, pw);
    const KZS_ANGLE stickTarget = mv->target[1];
    data1->ang[1] = heading;
    mv->target[1] = target;
    pw->spd = spd;
    // The assist works only while the stick points within 6144 of the target's heading.
    if (AngleDistance(stickTarget, choice->heading) > 6144) return 0;
    const f32 dx = choice->pos.x - data1->pos.x, dz = choice->pos.z - data1->pos.z;
    const f32 H = sqrtf(dx * dx + dz * dz);
    choice->distance = H;
    // The fall is played forward on copies of the velocity, for at most 120 frames, until the
    // player is level with the target. n is then the number of frames left, and (ox, oz) the
    // ground covered.
    f32 vy = mv->velocity.y, vx = mv->velocity.x, vz = mv->velocity.z;
    f32 height = data1->pos.y - choice->pos.y, ox = 0.0f, oz = 0.0f;
    for (s32 n = 1; n <= 120; n++) {
        vy += vy * p.dragY - p.gravity;
        if (vy < -p.maxFallSpeed) vy = -p.maxFallSpeed;
        height += vy;
        vx += vx * p.airDragX;
        vz += vz * p.dragZ;
        ox += vx;
        oz += vz;
        if (height > 0.0f) continue;
        const f32 rx = dx - ox, rz = dz - oz;
        const f32 d = sqrtf(rx * rx + rz * rz);
        const f32 R = choice->radius;
        f32 goal;
        if (d > H) {
            goal = H - 0.75f * R;
        } else if (d >= H - 0.75f * R) {
            if (!(mv->velocity.x * mv->velocity.x + mv->velocity.z * mv->velocity.z > p.jogSpeed)) return 0;
            goal = H - R;
        } else {
            goal = H - 0.5f * R;
        }
        const f32 c = (goal - d) / (f32)n;
        // The correction is spread over the n predicted frames, and each axis is limited to
        // runAccel. It is added to push, so an existing push is kept.
        auto limit = [&](f32 v) { return v > p.runAccel ? p.runAccel : (v < -p.runAccel ? -p.runAccel : v); };
        mv->push.x += limit(c * kzCos(choice->heading));
        mv->push.z += limit(c * kzSin(choice->heading));
        if (choice->angleDiff >= -4095 && choice->angleDiff <= 4095)
            data1->ang[1] = AngleApproach(data1->ang[1], choice->heading, 256);
        PlayerSlopeAccel(data1, work64, pw);
        return 1;
    }
    return 0;
}

s32 PlayerRailMove(PlayerWork* pw, TaskData1* data1, const KZS_VECTOR* move) {
    // Cleared first, so a path that cannot be evaluated reports no movement.
    pw->stickAccel = 0.0f;
    const PathData* path = static_cast<const PathData*>(pw->path);
    PathPos pp{};
    pp.dist = pw->pathDist;
    if (!path || !PathEval(path, &pp)) {
        if (move) data1->pos = {data1->pos.x + move->x, data1->pos.y + move->y, data1->pos.z + move->z};
        return 0;
    }
    pw->pathDist += pw->spd.x;
    pw->stickAccel = 1.0f;
    // On a path of this form the player is held at distance 0 and never counts as moving.
    if ((path->form & 0x7FFF) == 1) {
        pw->pathDist = 0.0f;
        pw->stickAccel = 0.0f;
    } else if (pw->pathDist > path->length) {
        // The end is held 0.01 short of the length: at length 100, distance 99 plus speed 2 gives
        // 99.99. Exactly the length still counts as moving, whereas exactly 0 counts as the start
        // being reached.
        pw->pathDist = path->length - 0.01f;
        pw->stickAccel = 0.0f;
    } else if (pw->pathDist <= 0.0f) {
        pw->pathDist = 0.0f;
        pw->stickAccel = 0.0f;
    }
    pp.dist = pw->pathDist;
    // If this evaluation fails the player keeps its position, and the result is still 1.
    if (PathEval(path, &pp)) data1->pos = pp.pos;
    return 1;
}
