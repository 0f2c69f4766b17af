// Player local frame and local speed (see player_local.h).
#include "src/player_local.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/land.h"
#include "src/player.h"
#include "src/player_steer.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {

// Turns vectors between world space and a player's own frame, and from that derives the player's
// speed along its own axes. The conversions all end in the two angle versions, which turn the
// vector in place, with the tilt taken from the body angles or from a surface's up vector.
// PlayerSpeedToLocal reads the world velocity, leaves it unchanged, and stores local speed and
// slope.
KZS_MATRIX Identity() {
    KZS_MATRIX m = {};
    m.m[0] = m.m[5] = m.m[10] = 1.0f;
    return m;
}

// Rotations post-multiply, as on the library's matrix stack; zero angles are skipped.
void Apply(KZS_MATRIX& m, KZS_VECTOR* v) {
    KZS_VECTOR out;
    kzCalcVector(v, &out, &m);
    *v = out;
}

} // namespace

void VecWorldToLocalAngles(KZS_VECTOR* v, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az) {
    if (!v) return;
    KZS_MATRIX m = Identity();
    kzRotateY(&m, ay);
    kzRotateX(&m, -ax);
    kzRotateZ(&m, -az);
    Apply(m, v);
}

// Undoing VecWorldToLocalAngles takes both the reverse order and the opposite signs; change one
// method and the other must follow.
void VecLocalToWorldAngles(KZS_VECTOR* v, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az) {
    if (!v) return;
    KZS_MATRIX m = Identity();
    kzRotateZ(&m, az);
    kzRotateX(&m, ax);
    kzRotateY(&m, -ay);
    Apply(m, v);
}

void VecWorldToLocal(KZS_VECTOR* v, const TaskData1* data1) {
    VecWorldToLocalAngles(v, data1->ang[0], data1->ang[1], data1->ang[2]);
}

void VecLocalToWorld(KZS_VECTOR* v, const TaskData1* data1) {
    VecLocalToWorldAngles(v, data1->ang[0], data1->ang[1], data1->ang[2]);
}

void VecWorldToLocalUp(const KZS_VECTOR* up, KZS_ANGLE heading, KZS_VECTOR* v) {
    KZS_ANGLE ax = 0, az = 0;
    VecToAnglesXZ(&ax, &az, up->x, up->y, up->z);
    VecWorldToLocalAngles(v, ax, heading, az);
}

void VecLocalToWorldUp(const KZS_VECTOR* up, KZS_ANGLE heading, KZS_VECTOR* v) {
    KZS_ANGLE ax = 0, az = 0;
    VecToAnglesXZ(&ax, &az, up->x, up->y, up->z);
    VecLocalToWorldAngles(v, ax, heading, az);
}

void PlayerSpeedToLocal(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    PlayerWork64* mv = PlayerMove(work64);
    KZS_VECTOR v = mv->velocity;
    const bool ground = (data1->status & (PLST_GROUND | PLST_GROUND2)) != 0;
    if (ground && (pw->surfaceFlags & 0x100))
        VecWorldToLocalUp(&pw->up, data1->ang[1], &v);
    else
        VecWorldToLocal(&v, data1);
    if (ground) {
        v.y = 0.0f;
        // Previous surface flags in 0xC keep even the smallest speeds; otherwise, with runAccel
        // 0.05, a z speed up to 0.045 is dropped.
        if (!(pw->surfaceFlagsPrev & 0xC)) {
            if (fabsf(v.x) < 0.01f) v.x = 0.0f;
            if (fabsf(v.z) <= 0.9f * pw->phys.runAccel) v.z = 0.0f;
        }
    } else {
        if (fabsf(v.x) <= 0.001f) v.x = 0.0f;
        if (fabsf(v.z) <= 0.001f) v.z = 0.0f;
    }
    pw->spd = v;
    for (int i = 0; i < 3; i++) {
        data1->ang[i] &= 0xFFFF;
        mv->target[i] &= 0xFFFF;
    }
    const KZS_VECTOR& g = GravityDir;
    // With unit vectors this is 1 on a level floor, 0 at a wall and -1 under a ceiling.
    pw->slope = ground ? -(pw->up.x * g.x + pw->up.y * g.y + pw->up.z * g.z) : 1.0f;
    if (StageNumber == 90) {
        const f32 grav = pw->phys.gravity;
        f32 t = 0.1f * grav;
        const f32 s = pw->slope;
        // The root is the slope's sine: with s 0.8 and grav 0.08 the product is 0.048, and an x
        // speed up to that is stopped, since t becomes 0.0768.
        if (sqrtf(fmaxf(0.0f, 1.0f - s * s)) * grav >= fabsf(pw->spd.x) && s > 0.77f) t = 1.2f * grav * s;
        if (fabsf(pw->spd.x) < t) pw->spd.x = 0.0f;
    }
    // Comes last because the stage 90 test needs the real slope.
    if (pw->surfaceFlags & 0x100) pw->slope = 1.0f;
}
