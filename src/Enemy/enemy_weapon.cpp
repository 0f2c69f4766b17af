// Shared steps of the enemies' shots.
#include "src/Enemy/enemy_weapon.h"

#include <cmath>

#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Capt/e_capt.h"
#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/task.h"

f32 EnemyVecLength(const KZS_VECTOR* v) {
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

void EnemyShotFace(TaskData1* data1, const KZS_VECTOR* v) {
    if (!data1 || !v) return;
    const f32 len = EnemyVecLength(v);
    if (!(len > 0.0f)) {
        data1->ang[0] = data1->ang[1] = 0;
        return;
    }
    f32 s = -v->y / len;
    if (s > 1.0f) s = 1.0f;
    if (s < -1.0f) s = -1.0f;
    data1->ang[0] = kzAngleFromRadians(std::asin(s));
    data1->ang[1] = kzAngleFromRadians(std::atan2(v->x, v->z));
}

void EnemyShotProbe(EnemyWork* work, f32 r) {
    EnemyProbeSet(work, {0.0f, 0.0f, 0.0f}, r, r, -r);
}

void EnemyShotFrameEnd(Task* task, TaskData1* data1, bool live) {
    if (!live) {
        TaskRetire(task);
        return;
    }
    ColliEnlist(task);
    if (!TimeStopMask) data1->timer++;
}

void EnemyLandSteps(EnemyWork* work, TaskData1* data1) {
    EnemyLandProbe(work, data1);
    EnemyCeilingCheck(work, data1);
    EnemyFloorCheck(work, data1);
    EnemyWallCheck(work, data1);
}

s32 EnemyParentGone(const Task* task) {
    return task && task->parent && task->parent->exec == TaskRelease ? 1 : 0;
}

Task* EnemyShotTask(Task* parent, TaskRoutine exec, const char* name) {
    Task* t = parent ? TaskSpawnChild(TASK_DATA1, exec, parent) : TaskNewLinked(3, exec, name);
    if (!t) return nullptr;
    if (!t->data1) t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    return t;
}

EnemyWork* EnemyShotSetup(Task* task, const ColliShape* shape, f32 radius, const KZS_VECTOR* velocity) {
    if (!ColliAttach(task, shape, 1, 3)) {
        TaskRelease(task);
        return nullptr;
    }
    TaskData1* d = task->data1;
    d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    d->colli->radius = radius;
    EnemyWork* w = EnemyWorkNew(task);
    if (!w) return nullptr;
    w->vel = *velocity;
    EnemyShotFace(d, velocity);
    EnemyShotProbe(w, 3.0f);
    return w;
}

void EnemyShotMove(TaskData1* data1, EnemyWork* work) {
    data1->pos.x += work->vel.x;
    data1->pos.y += work->vel.y;
    data1->pos.z += work->vel.z;
    work->accel = {0.0f, 0.0f, 0.0f};
}

bool EnemyBurstStep(TaskData1* data1, f32 limit, f32 step, ColliShape* grow) {
    bool over = false;
    if (data1->scale.x < limit) {
        data1->scale.x += step;
        if (grow) grow->a = data1->scale.x;
    } else {
        data1->scale.y -= 0.05f;
        over = data1->scale.y < -1.0f;
    }
    data1->ang[1] += 0x100;
    return over;
}

void EnemyGunFire(Task* task, TaskData1* data1, EnemyWork* work, KZS_VECTOR muzzle, EnemyGunShot shot,
                  u8 landFlag, EnemyGunAim aim) {
    EnemyLocalToWorld(data1, &muzzle);
    KZS_VECTOR v = {work->float148, 0.0f, 0.0f};
    aim(&muzzle, data1, &v);
    if (shot == ENEMY_GUN_LASER) {
        const s8 size = (s8)work->byte71;
        EnemyLaserCreate(task, &muzzle, size > 0 ? (f32)size : 0.0f, &v);
    } else if (shot == ENEMY_GUN_CAPTURE) {
        EnemyCaptureBulletCreate(task, &muzzle, &v);
    } else {
        EnemyBulletCreate(task, landFlag, &muzzle, &v);
    }
}
