// Enemy bullet: set-up, flight with its ghosts, the burst, and the displays.
#include "src/Enemy/Bullet/e_bullet.h"

#include <cmath>

#include "src/Enemy/Spark/e_spark.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
KZS_TEXTURE_NAME g_texNames[1] = {{"ENEMY5", 0, nullptr}};
// The bullet's and its ghosts' models from the data module by name.
enum : s32 { kBulletModel = 0, kGhostModel = 1 };
const char* const kModelNames[2] = {"object_enemy_bullet", "object_enemy_bullet_ghost"};
DataExportTable<2> g_models = {kModelNames, "enemy bullet"};
bool g_ghostRunPushed = false; // the first ghost of the run pushed the matrix
u8 g_ghostRunFog = 1;          // the fog as the first ghost of the run found it

const ColliShape kBulletShape = {
    12, COLLI_FORM_SPHERE, 0x70, 0xe2, 0x808400, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// Turns flight into the burst: scale.x restarts as the size of the burst ball, and the shape is
// disabled so that the burst no longer collides. Exec can call this twice in one frame, for a hit
// and then for land; the second call only writes the same values again.
void BurstStart(Task* task, TaskData1* d) {
    d->scale.x = 5.0f;
    d->scale.y = 0.0f;
    d->action = BULLET_BURSTING;
    d->timer = 0;
    ColliShapeDisable(task, 0);
}

// The ghost is made a child of the bullet because its display finds the start and end of the run
// through the parent's child list. It copies the place and angles once and then stays where it was
// made.
void GhostMake(Task* task, const TaskData1* d, const EnemyWork* w) {
    Task* g = TaskSpawnChild(TASK_DATA1, EnemyBulletGhostExec, task);
    if (!g) return;
    if (!g->data1) {
        TaskRelease(g);
        return;
    }
    g->data1->pos = d->pos;
    for (s32 i = 0; i < 3; i++)
        g->data1->ang[i] = d->ang[i];
    // Here scale.x is a material offset, not a size. Speed 1 gives 0.3 - 1 = -0.7; speed 5 would
    // give 0.5 and is capped at -0.5, so faster bullets leave clearer ghosts up to that cap.
    const f32 fade = EnemyVecLength(&w->vel) * 0.3f - 1.0f;
    g->data1->scale.x = fade < -0.5f ? fade : -0.5f;
    g->disp2 = EnemyBulletGhostDisp;
}
} // namespace

KZS_TEXTURE_LIST BulletTexList = {g_texNames, 1};
Task* BulletTexHolder = nullptr;

void BulletTexturesLoad() {
    EnemyTexLoad(&BulletTexHolder, "E_BULTEX", &BulletTexList);
}

void EnemyBulletCreate(Task* parent, u8 landFlag, const KZS_VECTOR* muzzle, const KZS_VECTOR* velocity) {
    if (!muzzle || !velocity) return;
    Task* task = EnemyShotTask(parent, EnemyBulletExec, "EnemyBulletExecutor");
    if (!task) return;
    TaskData1* d = task->data1;
    // The land flag travels in index; Exec runs the land test only when it is non-zero.
    d->index = landFlag;
    d->pos = *muzzle;
    EnemyWork* w = EnemyShotSetup(task, &kBulletShape, EnemyVecLength(velocity) + 2.0f, velocity);
    if (!w) return;
    d->scale.x = d->scale.y = 1.0f;
    task->dest = EnemyTaskDestructor;
    task->disp2 = EnemyBulletDisp;

    BulletTexturesLoad();
    const KZS_VECTOR dust = {0.2f * velocity->x, 0.2f * velocity->y, 0.2f * velocity->z};
    DustSpawn(muzzle, &dust, 2.0f);
    const KZS_VECTOR flash = {0.1f * velocity->x, 0.1f * velocity->y, 0.1f * velocity->z};
    SparkBurst(8, muzzle, &flash);
    SeStartAt(0x4000, muzzle, nullptr, 0, 127);
}

void EnemyBulletExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w) return;
    // A bullet whose parent is gone ends here without a burst.
    if (EnemyParentGone(task)) {
        task->disp2 = nullptr;
        ColliShapeDisable(task, 0);
        TaskRetire(task);
        return;
    }
    // Time stop holds back movement, spin, ghosts, the burst and the timer, while hits and land
    // are still tested.
    const bool stop = TimeStopMask != 0;
    if (d->action == BULLET_FLYING) {
        // Contacts do not burst the bullet until the timer has passed 20, and that count stands
        // still during a time stop.
        if (d->timer > 20 && (d->status & 0xd)) BurstStart(task, d);
        if (!stop) EnemyShotMove(d, w);
        if (d->index) { // land is tested also on the frame a hit started the burst
            EnemyLandSteps(w, d);
            if (w->flags & (ENEMY_CEILING | ENEMY_ON_FLOOR | ENEMY_WALL)) {
                const KZS_VECTOR v = {0.1f * w->vel.x, 0.1f * w->vel.y, 0.1f * w->vel.z};
                SparkBurst(16, &d->pos, &v);
                BurstStart(task, d);
            }
        }
        // An eighth of a turn would be 0x2000, so this rolls the bullet about 28 degrees a frame.
        if (!stop) d->ang[2] += 0x1400;
        // Asked again because the hit or land test above may have started the burst in this same
        // frame; such a bullet must neither leave another ghost nor enlist for collision.
        if (d->action == BULLET_FLYING) {
            if (!stop && (GameFrameCount & 1) == 0) GhostMake(task, d, w);
            ColliEnlist(task);
        } else {
            //! The burst is not drawn: the bullet stops drawing the moment it bursts.
            task->disp2 = nullptr;
        }
    } else if (d->action == BULLET_BURSTING) {
        if (!stop && EnemyBurstStep(d, 25.0f, 1.0f, nullptr)) {
            d->action = BULLET_DONE;
            d->timer = 0;
        }
        if (d->action != BULLET_BURSTING) TaskRetire(task);
    }
    if (!stop) d->timer++;
}

void EnemyBulletDisp(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == BULLET_FLYING) {
        // The push comes last in the condition, so leaving here never leaves a matrix on the
        // stack.
        if (!EnemyTexReady(&BulletTexList) || !kzPushMatrix()) return;
        kzSetTextureList(&BulletTexList);
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateByAngles(d->ang, 1); // y, x, z
        kzDrawModel(g_models.RootModel(kBulletModel));
        kzPopMatrix();
    } else {
        const f32 s[3] = {d->scale.x, d->scale.x, d->scale.x};
        const KZS_ANGLE none[3] = {0, 0, 0};
        DrawObjectTransformed(&d->pos, none, s, EnemyEffectBall());
    }
}

void EnemyBulletGhostExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    if (!d || TimeStopMask) return;
    // Ten steps of 0.04 are taken before the ghost retires: one made at -0.5 ends at -0.9, one
    // made at -0.7 passes -1.0 on the eighth step and is no longer drawn.
    if (d->timer > 9) {
        TaskRetire(task);
        return;
    }
    d->timer++;
    d->scale.x -= 0.04f;
}

void EnemyBulletGhostDisp(Task* task) {
    TaskData1* d = task->data1;
    Task* parent = task->parent;
    if (!d || !parent) return;
    // The bullet's ghosts are drawn as one run: the first pushes and binds, the last restores.
    const bool first = parent->child == task;
    // The test relies on the child list being a ring, where the last ghost's next is the first. A
    // lone ghost is both first and last.
    const bool last = task->next == parent->child;
    if (first) {
        g_ghostRunFog = KzFogEnable;
        g_ghostRunPushed = kzPushMatrix() != 0;
        kzSetTextureList(&BulletTexList);
    }
    // A faded ghost skips only its drawing, since it may still be the one that has to open or
    // close the run.
    if (d->scale.x > -1.0f && kzMatrixStack.current && EnemyTexReady(&BulletTexList)) {
        // One push serves the whole run, so each ghost puts the matrix back from its own copy
        // before the next one is placed.
        const KZS_MATRIX saved = *kzMatrixStack.current;
        ConstMaterialSet(d->scale.x, 0.0f, 0.0f, 0.0f);
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateByAngles(d->ang, 1); // y, x, z
        kzDrawModel(g_models.RootModel(kGhostModel));
        *kzMatrixStack.current = saved;
    }
    if (last) {
        // Popped only if the first ghost's push succeeded, which keeps the stack balanced.
        if (g_ghostRunPushed) kzPopMatrix();
        g_ghostRunPushed = false;
        KzFogEnable = g_ghostRunFog;
        kzUpdateFog();
        ConstMaterialSet(0.0f, 0.0f, 0.0f, 0.0f);
    }
}
