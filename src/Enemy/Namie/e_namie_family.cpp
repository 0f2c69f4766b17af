// Robot-family helpers shared by the flying and walking robots, and the homing steer of the
// homing orbs.
#include <cmath>

#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The centre of the nearest player's first collision shape (its position without one); false
// when there is no player.
bool NearestPlayerCentre(const KZS_VECTOR* from, KZS_VECTOR* out) {
    const s32 p = NearestPlayer(from);
    const TaskData1* pd = PlayerData1Tbl[p];
    if (!pd) return false;
    *out = pd->pos;
    // The player's position already stands as the target here, so a player without collision
    // shapes can still be aimed at.
    if (pd->colli && pd->colli->shapes && pd->colli->shapeCount > 0)
        ColliShapeWorldCenter(pd, &pd->colli->shapes[0], out);
    return true;
}

// Pitch and yaw toward the target from the point; false when they coincide.
bool AimAngles(const KZS_VECTOR& from, const KZS_VECTOR& to, KZS_ANGLE* pitch, KZS_ANGLE* yaw) {
    const f32 dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written this way round so that a distance that is not a number is refused along with zero.
    if (!(d > 0.0f)) return false;
    f32 s = dy / d;
    // Rounding can push the ratio just past 1, and asin would then return no number.
    s = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
    *pitch = kzAngleFromRadians(std::asin(s));
    *yaw = kzAngleFromRadians(std::atan2(from.z - to.z, to.x - from.x));
    return true;
}

const KZS_VECTOR kMuzzles[3] = {{2.0f, -13.9f, 0.0f}, {2.0f, 7.0f, 12.1f}, {2.0f, 7.0f, -12.1f}};
} // namespace

void EnemyLocalToWorld(const TaskData1* data1, KZS_VECTOR* point) {
    if (!data1 || !point) return;
    const KZS_VECTOR v = EnemyTurnY(*point, data1->ang[1]);
    *point = {data1->pos.x + v.x, data1->pos.y + v.y, data1->pos.z + v.z};
}

void EnemyLocalVectorToWorld(KZS_VECTOR* vector, const TaskData1* data1) {
    if (!data1 || !vector) return;
    *vector = EnemyTurnY(*vector, data1->ang[1]);
}

// Each frame beyond the leash rolls the timer again, so the countdown starts once the robot is
// back inside. A timer of 90 clears the bit on the 91st frame there.
void EnemyReturnHomeCheck(TaskData1* data1, EnemyWork* work) {
    if (TimeStopMask || !data1 || !work) return;
    const f32 dx = data1->pos.x - work->home.x, dy = data1->pos.y - work->home.y,
              dz = data1->pos.z - work->home.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > EnemyLeashRadius(work->leash)) {
        data1->status |= NAMIE_RETURNING;
        work->timer = (s16)((EffectRandom() * 2.0f + 1.5f) * 60.0f);
    } else if (work->timer-- <= 0) {
        data1->status &= (u16)~NAMIE_RETURNING;
        // Stops the counter at 0; it would otherwise go on falling below.
        work->timer = 0;
    }
}

void EnemyAimAtPlayer(const KZS_VECTOR* muzzle, const TaskData1* data1, KZS_VECTOR* vector) {
    if (!muzzle || !data1 || !vector) return;
    // These defaults hold when there is no player: the vector goes out level along the heading.
    KZS_ANGLE pitch = 0, yaw = data1->ang[1];
    KZS_VECTOR target;
    // A target within the distance floor of the muzzle counts as on it: level, along the heading.
    if (NearestPlayerCentre(muzzle, &target) &&
        (kzDistance(&target, muzzle) == 0.0f || !AimAngles(*muzzle, target, &pitch, &yaw))) {
        pitch = 0;
        yaw = data1->ang[1];
    }
    if (pitch > 6144) pitch = 6144;
    if (pitch < -6144) pitch = -6144;
    // The heading limit applies to either side: a player 5000 off is aimed at just 2048 off, about
    // 11 degrees, so a beam can miss a player beside the robot.
    const s32 off = AngleDiff(yaw, data1->ang[1]);
    if (off > 2048) yaw = data1->ang[1] + 2048;
    if (off < -2048) yaw = data1->ang[1] - 2048;
    *vector = EnemyTurnY(EnemyTurnZ(*vector, pitch), yaw);
}

void EnemyRobotTurn(TaskData1* data1, EnemyWork* work) {
    if (TimeStopMask || !data1 || !work) return;
    // Going home wins over facing a player when both bits are set.
    if (data1->status & NAMIE_RETURNING) {
        EnemyTurnToHome(data1, work);
    } else if (data1->status & NAMIE_IN_RANGE) {
        const s32 p = NearestPlayer(&data1->pos);
        if ((p == 0 || p == 1) && PlayerData1Tbl[p]) EnemyTurnToPlayer(data1, p, work);
    }
}

void EnemyHoverMove(EnemyWork* work, TaskData1* data1) {
    if (TimeStopMask || !data1 || !work) return;
    // A leash under 10 pins the robot: it keeps its x and z and is held at the home height.
    if (std::fabs(work->leash) < 10.0f) {
        data1->pos.y = work->home.y;
        return;
    }
    f32 forward = work->vel.x + work->accel.x;
    // The lower bound keeps the robot creeping forward even under negative acceleration; the side
    // speed has no such limit.
    forward = forward < 0.1f ? 0.1f : forward > 0.4f ? 0.4f : forward;
    work->vel.x = forward;
    work->vel.z += work->accel.z;
    const f32 h = kzAngleToRadians(data1->ang[1]);
    const f32 side = work->vel.z;
    // Forward is (cos, -sin) in x and z: heading 0 flies along +x and a quarter turn along -z, the
    // same sense AimAngles uses for yaw.
    data1->pos.x += std::sin(h) * side + std::cos(h) * forward;
    data1->pos.z += std::cos(h) * side - std::sin(h) * forward;
    data1->pos.y = work->home.y;
    EnemyLeashSphere(work, data1, work->leash);
}

void EnemyLaserVolley(EnemyWork* work, Task* task, TaskData1* data1) {
    if (!work || !task || !data1) return;
    for (const KZS_VECTOR& m : kMuzzles) {
        KZS_VECTOR point = m;
        EnemyLocalToWorld(data1, &point);
        KZS_VECTOR dir = {work->float148, 0.0f, 0.0f};
        // Each muzzle aims from its own point, so the three beams converge on the player where the
        // angle limits allow.
        EnemyAimAtPlayer(&point, data1, &dir);
        // A negative size byte would give the beam a negative reach: taken as 0.
        const s8 size = (s8)work->byte71;
        EnemyLaserCreate(task, &point, size > 0 ? (f32)size : 0.0f, &dir);
    }
}

void EnemyHomingSteer(TaskData1* data1, EnemyWork* work) {
    if (!data1 || !work) return;
    KZS_VECTOR target;
    // Starting from the present angles makes the orb fly straight on when there is no player.
    KZS_ANGLE pitch = data1->ang[0], yaw = data1->ang[1];
    // Right on the target the heading is kept and the nose comes back level.
    if (NearestPlayerCentre(&data1->pos, &target) && !AimAngles(data1->pos, target, &pitch, &yaw)) pitch = 0;
    data1->ang[0] = AngleApproach(data1->ang[0], pitch, 1024);
    // The heading follows slowly: a quarter turn of 16384 takes 64 frames, so the orb swings wide
    // around a player who sidesteps.
    data1->ang[1] = AngleApproach(data1->ang[1], yaw, 256);
    work->vel = EnemyTurnY(EnemyTurnZ({2.4f, 0.0f, 0.0f}, data1->ang[0]), data1->ang[1]);
}

bool EnemyAimAnglesAtPlayer(const KZS_VECTOR* from, KZS_ANGLE* pitch, KZS_ANGLE* yaw) {
    KZS_VECTOR target;
    if (!from || !pitch || !yaw || !NearestPlayerCentre(from, &target)) return false;
    return AimAngles(*from, target, pitch, yaw);
}

KZS_VECTOR EnemyTurnPitchYaw(const KZS_VECTOR& vector, KZS_ANGLE pitch, KZS_ANGLE yaw) {
    // Pitch goes first, while the vector still lies in the local frame; after the yaw, a turn
    // about z would tilt it the wrong way.
    return EnemyTurnY(EnemyTurnZ(vector, pitch), yaw);
}
