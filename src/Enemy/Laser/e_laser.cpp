// Enemy laser: set-up, the charge, growth, flight and break, and the display.
#include "src/Enemy/Laser/e_laser.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// Each call of EnemyLaserExec advances a beam through the states in action: charging, growing,
// flying, breaking, then retirement. LaserMake builds the task for both public creators, and
// EnemyLaserAim can still turn a beam that is charging. The scale fields double as state: x is the
// charge from 0.02 to 1, z the current length, and BreakStart reloads x and y for the burst.
// EnemyLaserDisp reads the same fields to draw either the glow or the beam. A time stop holds
// charge, growth, movement and burst, while the collision is still enlisted.
KZS_TEXTURE_NAME g_texNames[1] = {{"ENEMY5", 0, nullptr}};
// The charge glow's and the beam's models from the data module by name.
enum : s32 { kChargeModel = 0, kBeamModel = 1 };
const char* const kModelNames[2] = {"object_enemy_laser_charge", "object_enemy_laser_beam"};
DataExportTable<2> g_models = {kModelNames, "enemy laser"};

const ColliShape kLaserShape = {
    12, COLLI_FORM_CAPSULE, 0x70, 0xee, 0x808600, {0.0f, 0.0f, 0.0f}, 0.25f, 0.5f, 0.0f, 0, {0, 0, 0}};

// The full beam length lives in the owner float after leash.
constexpr EnemyOwnerField<&EnemyWork::float156> FullLength{};

// Null inputs are refused before a task exists. Callers get null on failure and then play no
// sound.
Task* LaserMake(Task* parent, const KZS_VECTOR* muzzle, f32 size, const KZS_VECTOR* velocity) {
    if (!muzzle || !velocity) return nullptr;
    Task* task = EnemyShotTask(parent, EnemyLaserExec, "EnemyLaserExecutor");
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    d->pos = *muzzle;
    EnemyWork* w = EnemyShotSetup(task, &kLaserShape, size, velocity);
    if (!w) return nullptr;
    // A size of 10 gives a full length of 5, the limit at which growing ends.
    FullLength(w) = size * 0.5f;
    d->scale.z = 0.0f;
    d->action = LASER_CHARGING;
    // The charge gains 0.02 per frame from here, so it takes about 49 unstopped frames to reach 1.
    d->scale.x = 0.02f;
    task->dest = EnemyTaskDestructor;
    task->disp2 = EnemyLaserDisp;
    LaserTexturesLoad();
    return task;
}

// Loads the start values that EnemyBurstStep works on and disables shape 0, so the breaking beam
// no longer collides although the task lives on.
void BreakStart(Task* task, TaskData1* d) {
    d->scale.x = 5.0f;
    d->action = LASER_BREAKING;
    d->scale.y = 0.0f;
    d->timer = 0;
    ColliShapeDisable(task, 0);
}
} // namespace

KZS_TEXTURE_LIST LaserTexList = {g_texNames, 1};
Task* LaserTexHolder = nullptr;

void LaserTexturesLoad() {
    EnemyTexLoad(&LaserTexHolder, "E_LASTEX", &LaserTexList);
}

Task* EnemyLaserCreate(Task* parent, const KZS_VECTOR* muzzle, f32 size, const KZS_VECTOR* velocity) {
    Task* task = LaserMake(parent, muzzle, size, velocity);
    if (task) SeStartAt(0x4001, muzzle, nullptr, 0, 0);
    return task;
}

Task* EnemyLaserFire(Task* parent, const KZS_VECTOR* muzzle, f32 size, const KZS_VECTOR* velocity) {
    Task* task = LaserMake(parent, muzzle, size, velocity);
    if (!task) return nullptr;
    // LaserMake leaves the laser charging; overwriting the action skips the glow and the charging
    // bit on the firer.
    task->data1->action = LASER_GROWING;
    task->data1->scale.x = 1.0f;
    SeStartAt(0x4002, muzzle, nullptr, 0, 0);
    return task;
}

// Children form a ring, so the walk ends when it is back at the first child. Other children are
// told apart by their exec routine.
void EnemyLaserAim(Task* parent, const KZS_VECTOR* muzzle, const KZS_VECTOR* velocity) {
    if (!parent || !parent->child) return;
    Task* t = parent->child;
    do {
        // A beam that has begun to grow no longer matches, so its course is fixed from then on.
        if (t->exec == EnemyLaserExec && t->data1 && t->data1->action == LASER_CHARGING) {
            if (muzzle) t->data1->pos = *muzzle;
            if (velocity) {
                if (EnemyWork* w = EnemyWorkOf(t)) w->vel = *velocity;
                // Velocity moves the beam but the angles draw it and turn its capsule, so the
                // facing has to follow each new velocity.
                EnemyShotFace(t->data1, velocity);
            }
            return;
        }
        t = t->next;
    } while (t != parent->child);
}

void EnemyLaserExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w) return;
    const bool stop = TimeStopMask != 0;
    switch (d->action) {
    case LASER_CHARGING:
        if (d->scale.x >= 1.0f) {
            d->scale.x = 1.0f;
            d->action = LASER_GROWING;
            SeStartAt(0x4002, &d->pos, nullptr, 0, 0);
        } else if (!stop) {
            d->scale.x += 0.02f;
        }
        // Set even during a time stop and on the frame the charge completes. The value equals
        // KYOKO_LASER_REAIM in the robot's status bits.
        if (task->parent && task->parent->data1) task->parent->data1->status |= LASER_FIRER_CHARGING;
        break;
    case LASER_GROWING:
        if (d->scale.z < FullLength(w)) {
            if (!stop) {
                // Position and length both advance by half the speed. With speed 2 and full length
                // 5, the beam gains 1 per frame, reaches 5 after five frames and flies from the
                // sixth.
                d->pos.x += 0.5f * w->vel.x;
                d->pos.y += 0.5f * w->vel.y;
                d->pos.z += 0.5f * w->vel.z;
                d->scale.z += 0.5f * EnemyVecLength(&w->vel);
            }
        } else {
            d->action = LASER_FLYING;
            // Cuts off overshoot: at speed 4 the length runs 2, 4, 6 and is set back to 5.
            d->scale.z = FullLength(w);
        }
        if (d->colli && d->colli->shapes) {
            // The capsule follows the drawn length, and the radius is recalculated after the
            // change so it fits the new shape.
            d->colli->shapes[0].b = d->scale.z;
            ColliCalcRadius(task);
        }
        break;
    case LASER_FLYING:
        // The timer also counts charging and growing, so a charged laser is past 20 when it takes
        // off, while one from EnemyLaserFire can ignore early hits. The land test below has no
        // such delay.
        if (d->timer > 20 && ((d->status & 0xd) || (d->colli && (d->colli->flags & COLLI_HIT)))) {
            BreakStart(task, d);
        } else {
            if (!stop) EnemyShotMove(d, w);
            EnemyLandSteps(w, d);
            if (w->flags & (ENEMY_CEILING | ENEMY_ON_FLOOR | ENEMY_WALL)) BreakStart(task, d);
            if (!stop) d->ang[2] += 0x1400;
        }
        if (d->action != LASER_FLYING) task->disp2 = nullptr;
        break;
    case LASER_BREAKING:
        // When the burst reports its end, the action becomes LASER_DONE and control falls through
        // to retire the task in the same frame.
        if (!stop && EnemyBurstStep(d, 25.0f, 1.0f, nullptr)) d->action = LASER_DONE;
        if (d->action == LASER_BREAKING) break;
        [[fallthrough]]; // the state is over
    default:
        TaskRetire(task);
        return;
    }
    if (d->colli && d->colli->shapes) {
        // Refreshed every frame, because EnemyLaserAim may have turned the beam since the last
        // one.
        d->colli->shapes[0].angle[1] = d->ang[0] + 0x4000;
        d->colli->shapes[0].angle[2] = d->ang[1];
    }
    ColliEnlist(task);
    if (!stop) d->timer++;
}

void EnemyLaserDisp(Task* task) {
    TaskData1* d = task->data1;
    // The push comes last in the test, so an early return never leaves a matrix on the stack.
    if (!d || d->action > LASER_FLYING || !EnemyTexReady(&LaserTexList) || !kzPushMatrix()) return;
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    KzFogEnable = 0;
    kzUpdateFog();
    kzSetTextureList(&LaserTexList);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    if (d->action == LASER_CHARGING) {
        // The glow shrinks as the charge rises: scale 14.1 at 0.02, 4 at 0.25 and 2 at 1. The test
        // for zero avoids a division by zero.
        const f32 s = d->scale.x > 0.0f ? 2.0f / std::sqrt(d->scale.x) : 2.0f;
        const KZS_VECTOR charge = {s, s, 5.0f};
        DrawModelScaled(&charge, g_models.RootModel(kChargeModel));
    } else {
        kzRotateX(m, d->ang[0]);
        // A length of 5 draws the beam model at its own size.
        const KZS_VECTOR beam = {1.0f, 1.0f, d->scale.z * 0.2f};
        DrawModelScaled(&beam, g_models.RootModel(kBeamModel));
    }
    kzPopMatrix();
    KzFogEnable = fog;
    kzUpdateFog();
}
