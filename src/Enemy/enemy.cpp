// Enemy base (minimal stand-in): the work record with its defaults, the per-kind counters, the
// land-contact steps, the "dmyEnemy" countdown and the shared enemy destructor.
#include "src/Enemy/enemy.h"

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/utility.h"

namespace {
const char kEnemyFile[] = "enemy";

f32 RandomFraction() {
    return (f32)GameRandom() / 32768.0f;
}
} // namespace

u8 EnemyKindCount[256];
s32 (*EnemyHitHook)(const KZS_VECTOR* point) = nullptr;

void EnemyKindCountClear() {
    for (u8& count : EnemyKindCount)
        count = 0;
}

EnemyWork* EnemyWorkOf(const Task* task) {
    if (!task) return nullptr;
    return SlotAs<EnemyWork*>(task->work64);
}

EnemyWork* EnemyWorkNew(Task* task) {
    if (!task) return nullptr;
    EnemyWork* work = static_cast<EnemyWork*>(MemCallocG(1, sizeof(EnemyWork), kEnemyFile, 0));
    if (!work) {
        TaskRetire(task);
        return nullptr;
    }
    work->holder = 255;
    work->radarKind = 255;
    work->flags = ENEMY_FALLING;
    work->float84 = 3.0f;
    if (task->data1) work->home = task->data1->pos;
    work->floorNormal = {0.0f, 1.0f, 0.0f};
    work->probeOffset = {0.0f, 5.0f, 0.0f};
    work->ceilingHeight = 10.0f;
    work->wallRadius = 15.0f;
    work->floorOffset = -1.0f;
    work->cliffDepth = 50.0f;
    work->wallBounce = 0.7f;
    work->floorBounce = 0.9f;
    work->floorFriction = 0.8f;
    work->float228 = 0.1f;
    work->wallTurn = 1024;
    work->turnStep = 256;
    work->viewHalfAngle = 14563;
    work->farRangeSq = 22500.0f;
    work->nearRangeSq = 1225.0f;
    // A 64-byte record made with the task is replaced (and freed) rather than leaked.
    if (task->work64) MemFreeG(task->work64, kEnemyFile, 0);
    SlotSet(task->work64, work);
    return work;
}

void EnemyLandProbe(EnemyWork* work, TaskData1* data1) {
    if (!work || !data1) return;
    KZS_VECTOR offset = work->probeOffset;
    VectorRotateByObject(&offset, data1);
    work->probe.pos = {data1->pos.x + offset.x, data1->pos.y + offset.y, data1->pos.z + offset.z};
    if (work->flags & ENEMY_PROBE_WATER) {
        if (LandGetNearestSides2(&work->probe))
            work->flags |= ENEMY_PROBE_WATER_HIT;
        else
            work->flags &= ~ENEMY_PROBE_WATER_HIT;
    } else {
        LandGetNearestSides(&work->probe);
    }
}

void EnemyCeilingCheck(EnemyWork* work, TaskData1* data1) {
    if (!work || !data1) return;
    work->flags &= ~ENEMY_CEILING;
    const LandRayResult& ceiling = work->probe.yAbove;
    const f32 top = work->probe.pos.y + work->ceilingHeight;
    if (ceiling.hit && ceiling.height < top) {
        work->vel.y = 0.0f;
        data1->pos.y -= 0.3f * (top - ceiling.height);
        work->flags |= ENEMY_CEILING;
    }
}

void EnemyFloorCheck(EnemyWork* work, TaskData1* data1) {
    if (!work || !data1) return;
    const LandRayResult& floor = work->probe.yBelow;
    const f32 feet = work->probe.pos.y + work->floorOffset;
    const bool cliff = !floor.hit || floor.height < feet - work->cliffDepth;
    if ((work->flags & ENEMY_CLIFF_GUARD) && !(work->flags & ENEMY_FALLING) && cliff) {
        data1->pos = work->lastPos;
        data1->pos.x -= 0.4f * work->vel.x;
        data1->pos.z -= 0.4f * work->vel.z;
        work->vel = {0.0f, 0.0f, 0.0f};
        work->flags |= ENEMY_FALLING | ENEMY_ON_FLOOR;
    } else {
        work->flags &= ~ENEMY_ON_FLOOR;
        if (floor.hit && feet < floor.height) {
            work->vel.y = -work->floorBounce * work->vel.y;
            work->vel.x *= work->floorFriction;
            work->vel.z *= work->floorFriction;
            data1->pos.y += 0.3f * (floor.height - feet);
            if (work->flags & ENEMY_FLOOR_TILT) {
                data1->ang[0] = AngleApproach(data1->ang[0], floor.angleX, 128);
                data1->ang[2] = AngleApproach(data1->ang[2], floor.angleZ, 128);
            }
            work->floorNormal = floor.normal;
            work->flags = (u16)((work->flags & ~ENEMY_FALLING) | ENEMY_ON_FLOOR);
            return;
        }
    }
    work->floorNormal = {0.0f, 1.0f, 0.0f};
}

void EnemyWallCheck(EnemyWork* work, TaskData1* data1) {
    if (!work || !data1) return;
    work->flags &= ~ENEMY_WALL;
    struct Side {
        const LandRayResult* slot;
        s32 axis; // 0 x, 2 z
        f32 sign; // direction of the side along the axis
    };
    const Side sides[4] = {{&work->probe.xBelow, 0, -1.0f},
                           {&work->probe.xAbove, 0, 1.0f},
                           {&work->probe.zBelow, 2, -1.0f},
                           {&work->probe.zAbove, 2, 1.0f}};
    for (const Side& side : sides) {
        const LandRayResult& s = *side.slot;
        const f32 along = side.axis == 0 ? s.normal.x : s.normal.z;
        if (!s.hit || along * side.sign >= -0.5f) continue;
        KZS_PLANE plane;
        plane.point = work->probe.pos;
        if (side.axis == 0)
            plane.point.x = s.height;
        else
            plane.point.z = s.height;
        plane.normal = s.normal;
        KZS_VECTOR foot;
        const f32 depth = work->wallRadius - kzPlaneDistance(&plane, &foot, &work->probe.pos);
        if (depth <= 0.0f) continue;
        data1->pos.x += 0.35f * depth * s.normal.x;
        data1->pos.z += 0.35f * depth * s.normal.z;
        work->flags |= ENEMY_WALL;
        KZS_VECTOR& v = work->vel;
        if (v.x * s.normal.x + v.y * s.normal.y + v.z * s.normal.z >= 0.0f) continue;
        KZS_VECTOR n = s.normal;
        if (kzUnitVector(&n) == 0.0f) n = {1.0f, 0.0f, 0.0f};
        const f32 k = -2.0f * work->wallBounce * (v.x * n.x + v.y * n.y + v.z * n.z);
        v.x += k * n.x;
        v.y += k * n.y;
        v.z += k * n.z;
        if (n.z * v.x - n.x * v.z > 0.0f)
            data1->ang[1] -= work->wallTurn;
        else
            data1->ang[1] += work->wallTurn;
    }
}

void DmyEnemyExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->timer != 0) {
        d->timer--;
        return;
    }
    d->timer = (s16)(RandomFraction() * 8.0f + 6.0f);
    if ((s8)d->index <= 0) {
        TaskRetire(task);
        return;
    }
    d->index--;
}

void EnemyTaskDestructor(Task* task) {
    EnemyWork* work = EnemyWorkOf(task);
    if (work) {
        // No lock-on marker exists yet; the link is only dropped.
        work->lockOn = nullptr;
        if (work->flags & ENEMY_COUNTED) {
            EnemyKindCount[work->radarKind]--;
            work->flags &= ~ENEMY_COUNTED;
        }
    }
    if (task && task->data1) SeStopOwner(task->data1);
}
