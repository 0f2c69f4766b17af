// Ground and air acceleration (see player_accel.h).
#include "src/player_accel.h"

#include <algorithm>
#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/land.h"
#include "src/path.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_steer.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

// Gravity (g along the gravity direction) plus the push velocity, in the local frame.
KZS_VECTOR LocalGravity(const TaskData1* data1, const TaskWork64* work64, f32 g, bool withPush) {
    const KZS_VECTOR& d = GravityDir;
    KZS_VECTOR v = {d.x * g, d.y * g, d.z * g};
    if (withPush) {
        const PlayerWork64* mv = reinterpret_cast<const PlayerWork64*>(work64);
        v.x += mv->push.x;
        v.y += mv->push.y;
        v.z += mv->push.z;
    }
    VecWorldToLocal(&v, data1);
    return v;
}

bool Within(f32 v, f32 r) {
    return v >= -r && v <= r;
}

// The normal turn of the ground routines. The byte after the common head is the treasure
// hunter's mode flag (1: the quick turn) and a walker's lock-on byte (set: the heading is set at
// once).
void NormalTurn(TaskData1* data1, PlayerWork* pw, KZS_ANGLE target) {
    if (pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER) {
        if (PlayerModeFlag(pw))
            data1->ang[1] = target;
        else
            PlayerTurnToAngle(data1, pw, target);
    } else if (PlayerModeFlag(pw) == 1)
        PlayerTurnQuick(target, data1, pw);
    else
        PlayerTurnToAngle(data1, pw, target);
}

// Stick acceleration by the forward speed bands of the ground routines.
f32 BandAccel(const PlayerWork* pw, f32 vx, f32 m, f32 S) {
    const PlayerPhysics& p = pw->phys;
    if (vx >= p.speedCap) return S < 0.0f ? p.runAccel * m : p.runAccel * 0.4f * m;
    if (vx < p.walkSpeed) {
        if (m > 0.6f) return p.runAccel * m;
        if (vx < 0.4f * p.walkSpeed) return p.runAccel * fmaxf(m, 0.5f);
        return 0.0f;
    }
    if (vx < p.jogSpeed) return p.runAccel * m;
    if (vx < p.runSpeed) return m > 0.9f ? p.runAccel * m : p.runAccel * 0.3f * m;
    return p.runAccel * m;
}

// Sideways friction of the ground routines.
f32 SideFriction(PlayerWork* pw, f32 ay, f32 az) {
    const PlayerPhysics& p = pw->phys;
    const f32 vz = pw->spd.z;
    if (vz != 0.0f) {
        const f32 c = ay < 0.0f ? ay * p.frictionZ * pw->grip : 0.0f;
        if (pw->surfaceFlags & 0x4) return FloatApproach(az, 0.0f, c);
        az += vz > 0.0f ? -c : c;
        if ((vz + az > 0.0f) != (vz > 0.0f)) {
            az = 0.0f;
            pw->spd.z = 0.0f;
        }
        return az;
    }
    return Within(az, fabsf(ay * p.frictionStop * pw->grip)) ? 0.0f : az;
}

} // namespace

u8 PlayerModeFlag(const PlayerWork* pw) {
    return reinterpret_cast<const u8*>(pw)[sizeof(PlayerWork)];
}

namespace {

// The turn of the wall-and-ceiling routine: the heading toward the way the stick asks for,
// seen through the screen camera, held by speed while it stays on the forward axis' side of
// the camera's way; at dash speed the whole turn, with a sideways push.
void SurfaceTurn(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, KZS_ANGLE h, f32* a, f32* az) {
    PlayerWork64* mv = PlayerMove(work64);
    const PlayerPhysics& p = pw->phys;
    const f32 vx = pw->spd.x;
    if (vx == 0.0f && AngleDistance(h, data1->ang[1]) > 0x1000) {
        *a = 0.0f;
        mv->target[1] = h;
    } else {
        KZS_VECTOR cam, d, f;
        s32 w = 0;
        if (PlayerCameraStickDir(pw, &cam, &d) && PlayerForwardOnFloor(data1, pw, &f) &&
            PlayerTurnOnFloor(data1, pw, d, &w)) {
            // w, the signed angle from d to the forward axis counted right-handed about up, is
            // the heading's turn from the forward axis to d: added to the heading it faces d.
            const KZS_VECTOR fc = {f.y * cam.z - f.z * cam.y, f.z * cam.x - f.x * cam.z,
                                   f.x * cam.y - f.y * cam.x};
            const KZS_VECTOR dc = {d.y * cam.z - d.z * cam.y, d.z * cam.x - d.x * cam.z,
                                   d.x * cam.y - d.y * cam.x};
            if (fc.x * dc.x + fc.y * dc.y + fc.z * dc.z >= 0.0f) {
                if (vx > p.dashSpeed) {
                    *az += kzSin(w);
                } else {
                    //! The limits apply while forward and stick lie on one side of the
                    //! camera's way; across it the whole turn is kept (the heading then turns
                    //! by at most 8192 a frame).
                    const s32 lim = vx > p.runSpeed    ? 256
                                    : vx > p.jogSpeed  ? 512
                                    : vx > p.walkSpeed ? 1024
                                                       : 2048;
                    w = std::clamp(w, -lim, lim);
                }
            }
        }
        mv->target[1] = (KZS_ANGLE)((data1->ang[1] + w) & 0xFFFF);
    }
    // Downhill pull while moving and not climbing straight against gravity.
    const KZS_VECTOR& g = GravityDir;
    const KZS_VECTOR v = mv->velocity;
    const f32 len = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > p.walkSpeed && (v.x * g.x + v.y * g.y + v.z * g.z) / len >= -0.86f) {
        KZS_VECTOR gl = g;
        VecWorldToLocal(&gl, data1);
        const KZS_ANGLE want = data1->ang[1] + kzAngleFromRadians(atan2f(gl.z, fabsf(gl.x)));
        mv->target[1] = AngleApproach(mv->target[1], want, (s32)(fabsf(gl.z) * 512.0f));
    }
    PlayerTurnLimited(data1, pw, mv->target[1]);
}

// A wall touched at the last collision step turns the stick heading by the angle between the
// wall and the forward axis about up, onto the wall's way on the forward axis' side: running
// into a wall at a slant steers along it. A forward axis straight into the wall has neither way
// nearer, and one along or away from the wall is not running into it: the stick stays.
KZS_ANGLE WallSteer(const TaskData1* data1, const PlayerWork* pw, KZS_ANGLE h) {
    const KZS_VECTOR& n = pw->wallNormal;
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return h;
    s32 in = 0; // the turn from the forward axis to the way into the wall
    if (!PlayerTurnOnFloor(data1, pw, {-n.x, -n.y, -n.z}, &in) || in == 0 || in <= -0x4000 || in >= 0x4000)
        return h;
    return (KZS_ANGLE)((h + in + (in > 0 ? -0x4000 : 0x4000)) & 0xFFFF);
}

// The ground routine; `surface` for wall-and-ceiling surfaces, where gravity presses along the
// floor normal, there is no slope shaping, walker rule or tenfold slide, and the stick turns
// the heading through the screen camera.
void GroundAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, bool surface) {
    PlayerWork64* mv = PlayerMove(work64);
    const PlayerPhysics& p = pw->phys;
    const f32 g = p.gravity;
    KZS_VECTOR G;
    if (surface) {
        G = {mv->push.x - g * pw->up.x, mv->push.y - g * pw->up.y, mv->push.z - g * pw->up.z};
        VecWorldToLocal(&G, data1);
    } else {
        G = LocalGravity(data1, work64, g, true);
    }
    f32 ax = G.x, ay = G.y, az = G.z;
    KZS_ANGLE h = 0;
    f32 m = 0.0f;
    const bool input = PlayerGetStick(data1, pw, &h, &m) != 0;
    const f32 S = pw->slope;
    const f32 vx = pw->spd.x;

    if (!surface) {
        KZS_VECTOR upLocal = pw->up;
        VecWorldToLocal(&upLocal, data1);
        const bool fastDown = vx > 1.16f;
        if (S < 0.1f && fabsf(upLocal.z) > 0.6f && fastDown) {
            ax = 0.0f;
            ay = -g;
            az = 0.0f;
        } else if (S < -0.4f && fastDown) {
            ay -= 5.0f * g;
        } else if (S < -0.3f && fastDown) {
            ay -= 0.8f * g;
        } else if (S < -0.1f && fastDown) {
            ay -= 0.4f * g;
        } else if (S < 0.5f && vx > -p.jogSpeed && vx < p.jogSpeed) {
            ax *= 4.225f;
            az *= 4.225f;
        } else if (S < 0.7f && vx > -p.jogSpeed && vx < p.jogSpeed) {
            az *= 2.0f;
        } else if (S < 0.87f && vx > -p.jogSpeed && vx < p.walkSpeed) {
            az *= 1.4f;
        }
    }

    if (input && vx > p.speedCap && S > 0.96f)
        ax += (vx - p.speedCap) * p.dragX * 1.7f;
    else if (!input && vx > p.jogSpeed)
        ax += vx * p.dragX;
    else if (vx > p.speedCap)
        ax += (vx - p.speedCap) * p.dragX;
    else if (vx < 0.0f)
        ax += vx * p.dragX;
    ay += p.dragY * pw->spd.y;
    az += p.dragZ * pw->spd.z;

    f32 a = 0.0f;
    f32 pathExtra = 0.0f;
    if (input && (data1->status & PLST_PATH)) {
        PlayerPathSteer(data1, work64, pw);
        a = BandAccel(pw, vx, m, S);
        pw->stickAccel = a;
        pathExtra = -0.8f;
    } else if (input && surface) {
        a = BandAccel(pw, vx, m, S);
        SurfaceTurn(data1, work64, pw, h, &a, &az);
        pw->stickAccel = a;
    } else if (input) {
        if (S < 0.94f && (pw->surfaceFlags & 0x80000)) PlayerSlopeRunSteer(data1, work64, pw);
        a = BandAccel(pw, vx, m, S);
        h = WallSteer(data1, pw, h);
        const s32 t = AngleDistance(h, data1->ang[1]);
        if (vx != 0.0f || t < 4097) {
            if (vx >= (p.walkSpeed + p.jogSpeed) * 0.5f && t > 4096) {
                a = p.slowDown;
                NormalTurn(data1, pw, h);
            } else if ((vx >= p.walkSpeed && t < 4096) ||
                       (vx >= p.dashSpeed && (pw->surfaceFlags & 0x80000))) {
                data1->ang[1] = h;
            } else if (vx >= p.walkSpeed && vx <= p.runSpeed && t > 8192) {
                a *= 0.8f;
                NormalTurn(data1, pw, h);
            } else {
                NormalTurn(data1, pw, h);
            }
        } else {
            a = 0.0f;
            NormalTurn(data1, pw, h);
        }
        pw->stickAccel = a;
        mv->target[1] = h;
    } else {
        if (S < 0.71f)
            PlayerDownhillSteer(data1, work64, pw);
        else if (vx > 0.0f)
            a = p.slowDown;
        else if (vx < 0.0f)
            a = -p.slowDown;
        pw->stickAccel = 0.0f;
    }

    const f32 L = ay * p.frictionStop * pw->grip;
    if (!surface && !input && S < 0.71f && vx > -p.walkSpeed && vx < p.walkSpeed) {
        ax *= 10.0f;
        az *= 10.0f;
    } else if (vx != 0.0f && a >= 0.0f) {
        if (vx < 0.0f && Within(ax, 0.051f)) {
            ax += a;
            if (ax < 0.0f) ax = 0.0f;
        } else if (L > 0.0f && a > L) {
            pw->wheelSpin = ax + a - L;
            ax = L;
        } else if (!input && vx <= p.walkSpeed && Within(ax, 0.051f)) {
            ax = 0.0f;
        } else {
            ax += a;
        }
    } else if (vx != 0.0f && (pw->surfaceFlags & 0x4)) {
        const f32 F = ay * p.frictionX * pw->grip;
        if (ay < 0.0f && F > 0.0f && F < -a) {
            const f32 sum = ax + a;
            if (sum < -F) {
                pw->wheelSpin = sum - F;
                ax = -F;
            } else if (sum > F) {
                pw->wheelSpin = sum - F;
                ax = F;
            } else {
                ax = sum;
            }
        } else if (!input && vx <= p.walkSpeed && Within(ax, 0.051f)) {
            ax = 0.0f;
        } else {
            ax += a;
        }
    } else if (vx > 0.0f) {
        const f32 sum = ax + a;
        ax = (ax > 0.0f && sum < 0.0f) || (ax < 0.0f && sum > 0.0f) ? 0.0f : sum;
    } else if (vx < 0.0f) {
        if (!input && vx >= -p.walkSpeed && Within(ax, 0.051f)) {
            ax = 0.0f;
        } else {
            ax = a + L;
            if (ax >= 0.0f) ax = 0.0f;
        }
    } else {
        ax += a;
        if (!input && (Within(ax, fabsf(L)) || Within(ax, 0.051f))) ax = 0.0f;
    }

    az = SideFriction(pw, ay, az);
    pw->accel = {ax, ay + pathExtra, az};
}

} // namespace

void PlayerGroundAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    if (pw->surfaceFlags & 0x100000) {
        PlayerSurfaceAccel(data1, work64, pw);
        return;
    }
    if (pw->surfaceFlags & 0x100) {
        PlayerDynFloorAccel(data1, work64, pw);
        return;
    }
    GroundAccel(data1, work64, pw, false);
}

void PlayerSurfaceAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    GroundAccel(data1, work64, pw, true);
}

void PlayerDynFloorAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    PlayerWork64* mv = PlayerMove(work64);
    const PlayerPhysics& p = pw->phys;
    KZS_VECTOR G = LocalGravity(data1, work64, p.gravity, true);
    f32 ax = G.x, ay = G.y, az = G.z;
    KZS_ANGLE h = 0;
    f32 m = 0.0f;
    const bool input = PlayerGetStick(data1, pw, &h, &m) != 0;
    const f32 vx = pw->spd.x;
    if (!input && vx > p.jogSpeed)
        ax += vx * p.dragX;
    else if (vx > p.runSpeed)
        ax += (vx - p.runSpeed) * p.dragX;
    else if (vx < 0.0f)
        ax += vx * p.dragX;
    ay += p.dragY * pw->spd.y;
    az += p.dragZ * pw->spd.z;
    f32 a;
    if (input) {
        a = vx >= p.jogSpeed ? p.runAccel * 0.4f * m : p.runAccel * m;
        const s32 t = AngleDistance(h, data1->ang[1]);
        if (vx >= p.walkSpeed && vx <= p.runSpeed && t > 8192) a *= 0.8f;
        NormalTurn(data1, pw, h);
        pw->stickAccel = a;
        mv->target[1] = h;
    } else {
        a = vx > 0.0f ? p.slowDown : (vx < 0.0f ? -p.slowDown : 0.0f);
        pw->stickAccel = 0.0f;
    }
    const f32 L = ay * p.frictionStop * pw->grip;
    if (vx != 0.0f && a < 0.0f) {
        f32 sum = ax + a;
        if (vx < 0.0f) sum += L;
        if ((sum > 0.0f) != (vx > 0.0f)) sum = 0.0f;
        ax = sum;
    } else if (vx != 0.0f) {
        if (L > 0.0f && a > L) {
            pw->wheelSpin = ax + a - L;
            ax = L;
        } else {
            ax += a;
        }
    } else {
        ax += a;
        if (Within(ax, fabsf(L))) ax = 0.0f;
    }
    if (pw->spd.z != 0.0f)
        az = -0.5f * pw->spd.z;
    else if (Within(az, fabsf(L)))
        az = 0.0f;
    pw->accel = {ax, ay, az};
}

static void AirAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, bool gravity, bool doubling) {
    PlayerWork64* mv = PlayerMove(work64);
    const PlayerPhysics& p = pw->phys;
    KZS_VECTOR G = LocalGravity(data1, work64, gravity ? p.gravity : 0.0f, true);
    f32 ax = G.x + p.airDragX * pw->spd.x;
    const f32 ay = G.y + p.dragY * pw->spd.y;
    const f32 az = G.z + p.dragZ * pw->spd.z;
    KZS_ANGLE h = 0;
    f32 m = 0.0f;
    f32 a = 0.0f;
    if (PlayerGetStick(data1, pw, &h, &m)) {
        const s32 t = AngleDistance(h, data1->ang[1]);
        if (pw->spd.x > p.jogSpeed && t > 0x6000) {
            a = p.airBrake * m;
        } else {
            mv->target[1] = h;
            if (t <= 4096) {
                a = p.airAccel * m;
                if (doubling && mv->velocity.y < 0.0f) a *= 2.0f;
            }
        }
        PlayerTurnToAngle(data1, pw, mv->target[1]);
    } else {
        mv->target[1] = data1->ang[1];
    }
    pw->accel = {ax + a, ay, az};
}

void PlayerAirAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    AirAccel(data1, work64, pw, true, true);
}

void PlayerStickAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    AirAccel(data1, work64, pw, false, false);
}

// Drag of all three axes and, on the ground, friction against the floor pressure; with the
// brake the speed is also braked and the body turned toward the target heading.
static void DragAccel(PlayerWork* pw, TaskData1* data1, TaskWork64* work64, bool brake) {
    if (data1->status & PLST_NO_INPUT) return;
    const PlayerPhysics& p = pw->phys;
    KZS_VECTOR G = LocalGravity(data1, work64, p.gravity, true);
    const KZS_VECTOR v = pw->spd;
    f32 ax = G.x + p.dragX * v.x;
    const f32 ay = G.y + p.dragY * v.y;
    f32 az = G.z + p.dragZ * v.z;
    const f32 b = brake ? p.brake * pw->grip : 0.0f;
    if (data1->status & (PLST_GROUND | PLST_GROUND2)) {
        const f32 stop = fabsf(ay * p.frictionStop * pw->grip);
        // One axis: the brake opposes the speed, friction moves the sum toward 0 without
        // crossing it, and the result never takes more than the speed itself.
        auto axis = [&](f32 acc, f32 speed, f32 friction) {
            if (speed == 0.0f) return Within(acc, stop) ? 0.0f : acc;
            f32 sum = acc + (speed > 0.0f ? b : -b);
            if (ay < 0.0f) sum = FloatApproach(sum, 0.0f, ay * friction * pw->grip);
            if (speed > 0.0f && sum < -speed) sum = -speed;
            if (speed < 0.0f && sum > -speed) sum = -speed;
            return sum;
        };
        ax = axis(ax, v.x, p.frictionX);
        az = axis(az, v.z, p.frictionZ);
    }
    if (brake) PlayerTurnToAngle(data1, pw, PlayerMove(work64)->target[1]);
    pw->accel = {ax, ay, az};
}

void PlayerGroundDrag(PlayerWork* pw, TaskData1* data1, TaskWork64* work64) {
    DragAccel(pw, data1, work64, true);
}

void PlayerSlideAccel(TaskWork64* work64, TaskData1* data1, PlayerWork* pw) {
    //! The contact query's edge push is not added here (see PlayerSlopeAccel).
    DragAccel(pw, data1, work64, false);
}

void PlayerWallSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    if (data1->status & PLST_NO_INPUT) return;
    const s32 cls = PlayerStickVsWall(data1, pw);
    const s32 e = cls == 1 ? -1 : (cls == 4 ? 1 : 0);
    KZS_ANGLE wall = 0;
    if (PlayerWallHeading(data1, pw, &wall)) {
        data1->ang[1] = wall;
        PlayerMove(work64)->target[1] = wall;
    }
    const PlayerPhysics& p = pw->phys;
    const KZS_VECTOR G = LocalGravity(data1, work64, p.gravity, false);
    f32 m = 0.0f;
    PlayerGetStick(data1, pw, nullptr, &m);
    f32 ax = G.x + p.dragX * pw->spd.x + (e != 0 ? p.runAccel * m : p.slowDown);
    if (pw->spd.x == 0.0f && e == 0 && Within(ax, fabsf(p.frictionStop * G.y))) ax = 0.0f;
    const f32 size = fabsf(ax);
    if (e == 1)
        ax = size;
    else if (e == -1)
        ax = -size;
    else
        ax = pw->spd.x > 0.0f ? -size : size;
    pw->accel = {ax, G.y, G.z};
}

f32 PlayerSlopeAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    if (data1->status & PLST_NO_INPUT) return 0.0f;
    const PlayerPhysics& p = pw->phys;
    KZS_VECTOR G = LocalGravity(data1, work64, p.gravity, true);
    f32 ax = G.x, ay = G.y, az = G.z;
    if (pw->spd.x > p.jogSpeed && pw->slope < 0.0f) ay *= -8.0f;
    //! The contact query's edge push (its first vector after the angles, the edge push that
    //! PlayerEdgePush applies) is not added to ay and az on the ground: the land test fills it
    //! with the contact polygon's normal, so on any floor it would lighten the floor's pressure
    //! by (g / 1.4) / speedCap every step, and clearing it would hide the floor from the
    //! modules that read it before the next collision step.
    if (!(data1->status & PLST_FREE) || pw->slope > 0.98f)
        ax += p.dragX * pw->spd.x;
    else
        ax -= pw->spd.x * 0.0002f;
    ay += p.dragY * pw->spd.y;
    az += p.dragZ * pw->spd.z;
    pw->accel = {ax, ay, az};
    return ax;
}

void PlayerGravityAccel(TaskWork64* work64, TaskData1* data1, PlayerWork* pw) {
    if (data1->status & PLST_NO_INPUT) return;
    pw->accel = LocalGravity(data1, work64, pw->phys.gravity, true);
}

void PlayerRunAccel(TaskData1* data1, PlayerWork* pw) {
    const PlayerPhysics& p = pw->phys;
    KZS_VECTOR G = LocalGravity(data1, nullptr, p.gravity, false);
    f32 ax = G.x + p.dragX * pw->spd.x;
    f32 m = 0.0f;
    const bool input = PlayerGetStick(data1, pw, nullptr, &m) != 0;
    ax += input ? p.runAccel * m : p.slowDown;
    if (pw->spd.x == 0.0f && !input && Within(ax, fabsf(G.y * p.frictionStop))) ax = 0.0f;
    pw->accel = {ax, G.y, G.z};
}

void PlayerGlideAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    if (data1->status & PLST_NO_INPUT) return;
    PlayerWork64* mv = PlayerMove(work64);
    const PlayerPhysics& p = pw->phys;
    KZS_VECTOR G = LocalGravity(data1, work64, p.gravity * 0.05f, true);
    const f32 ax = G.x + 0.5f * p.dragX * pw->spd.x;
    const f32 ay = G.y + 0.5f * p.dragY * pw->spd.y;
    const f32 az = G.z + 0.5f * p.dragZ * pw->spd.z;
    KZS_ANGLE h = 0;
    f32 m = 0.0f;
    f32 a = 0.0f;
    if (PlayerGetStick(data1, pw, &h, &m)) {
        a = p.airAccel * m;
        mv->target[1] = h;
        PlayerTurnToAngle(data1, pw, h);
    } else {
        mv->target[1] = data1->ang[1];
    }
    pw->accel = {ax + a, ay, az};
}

void PlayerClingSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    (void)work64;
    const s32 p = pw->pl;
    if ((data1->status & PLST_NO_INPUT) || p < 0 || p >= 8 || PlayerStick[p].magnitude == 0.0f) return;
    if (!(data1->status & PLST_PATH) && pw->noCtrl > 0) return;
    f32 x = 0.0f, z = 0.0f;
    if (data1->kind == 3) {
        const KZS_ANGLE h = (KZS_ANGLE)(PlayerStick[p].angle & 0xFFFF);
        const f32 m = PlayerStick[p].magnitude;
        x = -0.8f * kzCos(h) * m;
        z = 0.8f * kzSin(h) * m;
    } else {
        const s32 ax = std::clamp<s32>(PlayerPad[p].x1, -64, 64);
        const s32 ay = std::clamp<s32>(PlayerPad[p].y1, -64, 64);
        x = -0.8f * (f32)ay / 64.0f;
        z = 0.8f * (f32)ax / 64.0f;
    }
    x = std::min(x, 1.0f);
    z = std::min(z, 1.0f);
    // On a surface that flips the sides (0x4000), seen from the side the player's screen camera
    // looks along, the sideways push is turned round so that the stick keeps its screen sense.
    const CameraView* view = PlayerScreenView(p);
    if ((pw->surfaceFlags & 0x4000) && view &&
        pw->up.x * view->dir.x + pw->up.y * view->dir.y + pw->up.z * view->dir.z > 0.0f)
        z = -z;
    if (pw->charId == 15) {
        x *= 1.2f;
        z *= 1.2f;
    } else if (pw->charId == 16) {
        x *= 0.7f;
        z *= 0.7f;
    }
    pw->accel = {x, 0.0f, z};
}

// ---- Boards (hero type) ----

namespace {

// Gravity straight down the world's y axis plus the push velocity, in the local frame.
KZS_VECTOR BoardGravity(const TaskData1* data1, const TaskWork64* work64, f32 g) {
    const PlayerWork64* mv = reinterpret_cast<const PlayerWork64*>(work64);
    KZS_VECTOR v = {mv->push.x, mv->push.y - g, mv->push.z};
    VecWorldToLocal(&v, data1);
    return v;
}

// The sideways stick value sin(c) from the raw stick axes (carving boards, path following).
f32 BoardStickSide(const PlayerWork* pw) {
    const s32 p = pw->pl;
    if (p < 0 || p >= 8) return 0.0f;
    const f32 c =
        (f32)(s16)(0xC000 - kzAngleFromRadians(atan2f((f32)PlayerPad[p].y1, -(f32)PlayerPad[p].x1)));
    return sinf(c * (6.2831855f / 65536.0f));
}

// Floor friction of the board's forward acceleration: toward 0 by the floor pressure.
f32 BoardForwardFriction(const PlayerWork* pw, f32 c, f32 ay) {
    const f32 e = ay < 0.0f ? fabsf(ay * pw->phys.frictionStop * pw->grip) : 0.0f;
    if (c > 0.0f) return c > e ? c - e : 0.0f;
    if (c < 0.0f) return c < -e ? c + e : 0.0f;
    return c;
}

f32 BoardSideFriction(const PlayerWork* pw, f32 az, f32 ay) {
    if (pw->spd.z != 0.0f)
        return FloatApproach(az, 0.0f,
                             fmaxf(0.0f, ay < 0.0f ? fabsf(ay * pw->phys.frictionZ * pw->grip) : 0.0f));
    return Within(az, fabsf(ay * pw->phys.frictionStop * pw->grip)) ? 0.0f : az;
}

void BoardDrag(const PlayerWork* pw, f32* ax, f32* az, bool overTop) {
    const PlayerPhysics& p = pw->phys;
    const KZS_VECTOR& v = pw->spd;
    if (overTop) {
        *ax += p.dragX * v.x;
        *az += 1.5f * p.dragX * v.z;
    } else if (v.x < 0.0f) {
        *ax += 1.5f * p.dragX * v.x;
        *az += 2.0f * p.dragX * v.z;
    }
}

} // namespace

void PlayerPathAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    const PlayerPhysics& p = pw->phys;
    PlayerWork64* mv = PlayerMove(work64);
    // Gravity presses along the player's own up, so the path holds it on walls and loops.
    KZS_VECTOR G = {mv->push.x - p.gravity * pw->up.x, mv->push.y - p.gravity * pw->up.y,
                    mv->push.z - p.gravity * pw->up.z};
    VecWorldToLocal(&G, data1);
    const KZS_VECTOR& v = pw->spd;
    f32 ax = G.x, ay = G.y + p.dragY * v.y, az = G.z + p.dragZ * v.z;
    if (v.x > 5.0f)
        ax += p.dragX * (v.x - 5.0f);
    else if (v.x < 0.0f)
        ax += p.dragX * v.x;
    const PathData* path = static_cast<const PathData*>(pw->path);
    PathPos at = {};
    f32 along = 0.0f;
    if (path) {
        PathNearest(path, &data1->pos, nullptr, &along);
        pw->pathDist = along;
    }
    at.dist = along;
    if (path && PathEval(path, &at)) {
        KZS_VECTOR forward = {1.0f, 0.0f, 0.0f};
        VecLocalToWorld(&forward, data1);
        // Measured about the floor the contact query stands the player on (its up before any).
        KZS_VECTOR normal = pw->contactQuery ? pw->contactQuery->orientedNormal : pw->up;
        if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) normal = pw->up;
        const KZS_ANGLE turn = VecAngleBetween(&normal, &forward, &at.dir);
        const KZS_ANGLE target = (KZS_ANGLE)((data1->ang[1] + turn) & 0xFFFF);
        mv->target[1] = target;
        PlayerTurnLimited(data1, pw, target);
    }
    f32 m = 0.0f;
    if (PlayerGetStick(data1, pw, nullptr, &m)) {
        // The stick steers sideways across the path.
        pw->stickAccel = BoardStickSide(pw) * m;
        az += pw->stickAccel;
    } else {
        pw->stickAccel = 0.0f;
    }
    pw->accel = {ax, ay, az};
}

void PlayerBoardAccel(TaskData1* data1, PlayerWork* pw, TaskWork64* work64, f32 topSpeed) {
    if (data1->status & PLST_NO_INPUT) return;
    const PlayerPhysics& p = pw->phys;
    PlayerWork64* mv = PlayerMove(work64);
    const KZS_VECTOR G = BoardGravity(data1, work64, p.gravity);
    const f32 vx = pw->spd.x;
    f32 ax = G.x, az = G.z;
    const f32 ay = G.y + p.dragY * pw->spd.y;
    BoardDrag(pw, &ax, &az, vx > topSpeed);
    f32 f = 0.0f;
    KZS_ANGLE h = 0;
    f32 m = 0.0f;
    if (PlayerGetStick(data1, pw, &h, &m)) {
        f32 mp = m;
        if (vx == 0.0f && AngleDistance(h, data1->ang[1]) > 0x1000) {
            mv->target[1] = h;
            PlayerTurnLimited(data1, pw, h);
            pw->stickAccel = 0.0f;
        } else {
            const f32 sc = BoardStickSide(pw);
            pw->stickAccel = sc * m;
            if (pw->motion.mode == 13) {
                const s32 n = PlayerMotionFrameCount(&pw->motion, pw->motion.cur);
                mp = 0.5f * m + (n > 0 ? 0.005f * (pw->motion.frame / (f32)n) : 0.0f);
            }
            const f32 side = sc * mp;
            const s32 r = std::clamp<s32>(512 - (s32)((vx - 11.5f) * 256.0f / 11.5f), 288, 640);
            const KZS_ANGLE b = (KZS_ANGLE)((data1->ang[1] + (s32)((f32)r * side)) & 0xFFFF);
            if (vx > 3.68f && side > 0.05f) ax += p.dragX * vx;
            mv->target[1] = b;
            data1->ang[1] =
                AngleApproach(data1->ang[1], b, (KZS_ANGLE)((AngleDistance(b, data1->ang[1]) >> 4) + 256));
        }
        const f32 a = vx < p.speedCap ? p.runAccel * mp : p.runAccel * 0.4f * mp;
        if (vx <= p.walkSpeed) f = a;
    } else {
        pw->stickAccel = 0.0f;
    }
    // Carving: sideways speed turns into forward speed.
    f32 H = sqrtf(pw->spd.x * pw->spd.x + pw->spd.z * pw->spd.z);
    if (pw->spd.x < 0.0f) H = -H;
    const f32 k = vx < 11.5f ? 0.6f : vx < 14.72f ? 0.6f + (vx - 11.5f) * 0.3f / 11.5f : 0.9f;
    pw->spd.x = k * pw->spd.x + (1.0f - k) * H;
    pw->spd.z = k * pw->spd.z;
    pw->accel = {BoardForwardFriction(pw, ax + f, ay), ay, BoardSideFriction(pw, az, ay)};
}

void PlayerBoardBrake(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    if (data1->status & PLST_NO_INPUT) return;
    const PlayerPhysics& p = pw->phys;
    PlayerWork64* mv = PlayerMove(work64);
    const KZS_VECTOR G = BoardGravity(data1, work64, p.gravity);
    f32 ax = G.x, az = G.z;
    const f32 ay = G.y + p.dragY * pw->spd.y;
    BoardDrag(pw, &ax, &az, pw->spd.x > 0.0f);
    // Downhill: the world's down in the player's frame.
    KZS_VECTOR down = {0.0f, -1.0f, 0.0f};
    VecWorldToLocal(&down, data1);
    KZS_ANGLE t = data1->ang[1];
    if (fabsf(down.y) >= kzCos(0x400))
        t = (KZS_ANGLE)((t + kzAngleFromRadians(atan2f(down.z, down.x))) & 0xFFFF);
    KZS_VECTOR world = pw->spd;
    VecLocalToWorld(&world, data1);
    if (pw->spd.x > p.walkSpeed) {
        mv->target[1] = kzAngleFromRadians(atan2f(mv->velocity.z, mv->velocity.x)) & 0xFFFF;
        data1->ang[1] = AngleApproach(data1->ang[1], mv->target[1], 512);
        KZS_VECTOR keep = world;
        VecWorldToLocal(&keep, data1);
        pw->spd = keep;
    } else {
        data1->ang[1] = AngleApproach(data1->ang[1], mv->target[1], 512);
    }
    mv->target[1] = t;
    data1->ang[1] = AngleApproach(data1->ang[1], t, 1024);
    KZS_VECTOR o = world;
    VecWorldToLocal(&o, data1);
    pw->spd = {0.8f * pw->spd.x + 0.2f * o.x, 0.8f * pw->spd.y + 0.2f * o.y, 0.8f * pw->spd.z + 0.2f * o.z};
    const f32 u = pw->spd.x;
    const f32 w = u > 2.2f ? -0.03f * u : u > 0.5f ? -0.015f * u : 0.0f;
    if (w < 0.0f)
        ax = fminf(ax + w, 0.0f);
    else
        ax = BoardForwardFriction(pw, ax, ay);
    pw->accel = {ax, ay, BoardSideFriction(pw, az, ay)};
}

void PlayerBoardAirAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    if (data1->status & PLST_NO_INPUT) return;
    const PlayerPhysics& p = pw->phys;
    PlayerWork64* mv = PlayerMove(work64);
    const KZS_VECTOR G = BoardGravity(data1, work64, p.gravity);
    const f32 ax = G.x + p.airDragX * pw->spd.x;
    const f32 ay = G.y + p.dragY * pw->spd.y;
    const f32 az = G.z + p.dragZ * pw->spd.z;
    KZS_ANGLE h = 0;
    f32 m = 0.0f, a = 0.0f;
    if (PlayerGetStick(data1, pw, &h, &m)) {
        if (pw->spd.x > p.jogSpeed && AngleDistance(h, data1->ang[1]) > 0x6000) {
            a = p.airBrake * m;
        } else {
            mv->target[1] = h;
            a = p.airAccel * m;
        }
        PlayerTurnQuick(mv->target[1], data1, pw);
    } else if (pw->spd.x > p.walkSpeed) {
        mv->target[1] = data1->ang[1];
    } else {
        // The board drifts down the slope found below.
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        VecLocalToWorldAngles(&up, pw->probe.floorAngleX, 0, pw->probe.floorAngleZ);
        if (sqrtf(up.x * up.x + up.z * up.z) > 0.01f) {
            const KZS_ANGLE toward = kzAngleFromRadians(atan2f(up.z, up.x)) & 0xFFFF;
            const KZS_ANGLE target = AngleApproach(data1->ang[1], toward, 512);
            mv->target[1] = target;
            PlayerTurnLimited(data1, pw, target);
        }
    }
    pw->accel = {ax + a, ay, az};
}

void PlayerBoardTrickAccel(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    const PlayerPhysics& p = pw->phys;
    const KZS_VECTOR G = BoardGravity(data1, work64, p.gravity + 0.05f);
    PlayerMove(work64)->target[1] = data1->ang[1];
    pw->accel = {G.x, G.y + p.dragY * pw->spd.y, G.z + p.dragZ * pw->spd.z};
}
