// E PATHVENDRA: the floating liquid creature on one of the path fliers' paths. It waits unseen
// until a player nears its trigger point, drifts along the path bobbing and banking, fires two
// eye lasers every 40 frames inside its attack stretch, and at the end drifts on or hovers,
// facing the players and firing. Its body throws back a player who touches it.
#include <cmath>
#include <initializer_list>

#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/path.h"
#include "src/set.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
const char kFile[] = "e_pathvendra";

const ColliShape kShapes[2] = {
    {0, COLLI_FORM_SPHERE, 0x77, 0x21, 0x80400, {-2.0f, 25.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0x2D, 0x400, {-5.0f, 13.0f, 0.0f}, 13.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

KZS_MOTION g_floatMotion = {nullptr, 40, 0, 0};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[1] = {"motion_enemy_pathvendra_float"};
DataExportTable<1> g_motionKeys = {kMotionKeysNames, "E PATHVENDRA"};
const EnemyMotionEntry kMotions[1] = {{&g_floatMotion, EMOT_LOOP, 0, 0, 0, 1.0f, 0.2f}};

// Drift speed: |fraction of parameter 3| x 10 units a frame.
constexpr EnemyOwnerField<&EnemyWork::float156> DriftSpeed{};

PathCtrlWork* PathWorkOf(const Task* task) {
    return SlotAs<PathCtrlWork*>(task->work16);
}

// The reload counter counts down; at 0 or less both eyes fire and it starts again at 40.
void Reload(Task* task, TaskData1* d, EnemyWork* w) {
    s16& reload = EPathReload(w);
    reload--;
    if (reload > 0) return;
    EPathVendraFire(d, w, task);
    reload = 40;
}

void Surface(EnemyWork* w) {
    w->timer = (s16)(w->timer >= 12 ? 0 : w->timer + 1);
}
} // namespace

void EPathVendraExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    const u8 a = d->action;
    if (a != EPATH_INIT && a != EPATH_FLY && a != EPATH_DESTROYED && SetObjectCullFarSet(task)) return;
    if (a == EPATH_INIT) {
        EPathVendraInit(d, task);
        return;
    }
    EnemyWork* w = EnemyWorkOf(task);
    if (!w) return;
    switch (a) {
    case EPATH_WAIT:
        if (EPathTrigger(task, d, w)) EPathVendraMove(w, PathWorkOf(task), d);
        return;
    case EPATH_FLY:
    case EPATH_STRAIGHT:
        EPathVendraMove(w, PathWorkOf(task), d);
        EPathVendraDamage(w, d, task);
        if (d->action != EPATH_DESTROYED && !TimeStopMask) {
            d->timer++;
            const f32 flown = EPathFlown(w);
            if (w->accel.x <= flown && flown <= w->accel.y) Reload(task, d, w);
        }
        break;
    case EPATH_HOVER:
        EPathHover(d, w);
        EPathVendraDamage(w, d, task);
        if (d->action != EPATH_DESTROYED) {
            if (!TimeStopMask) d->timer++;
            Reload(task, d, w);
        }
        break;
    default:
        EPathRetire(task, d);
        return;
    }
    EnemyFrameEnd(task, d, w, d->action != EPATH_DESTROYED);
    if (!TimeStopMask) Surface(w);
}

void EPathVendraInit(TaskData1* d, Task* task) {
    task->dest = EnemyTaskDestructor;
    EnemyWork* w = EnemyWorkNew(task);
    if (!w) return;
    d->index = (u8)(d->ang[0] & 0xf); // laser speed 0-15
    if (!EPathWorkNew(task, d, w, kFile, 1)) return;
    if (!ColliAttach(task, kShapes, 2, 3)) {
        TaskRetire(task);
        return;
    }
    DriftSpeed(w) = std::fabs(d->scale.z - std::trunc(d->scale.z)) * 10.0f;
    w->turnStep = 1024;
    w->byte71 = 32; // laser size
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(&g_floatMotion, &g_motionKeys);
    w->motion.object = VendraModel(VFORM_FLOATING);
    w->motion.req = 0;
    EnemyMotionStep(&w->motion);
    d->action = EPATH_WAIT;
    task->disp = EPathVendraDraw;
    EnemyTexLoad(&VendraTexHolder, "E_VENDRATEX", &VendraTexList);
    LaserTexturesLoad();
}

void EPathVendraMove(EnemyWork* w, PathCtrlWork* pw, TaskData1* d) {
    const EPathStepKind kind = {DriftSpeed(w), EPATH_FACE_PLAYER, 1, 0, 0};
    EPathStep(d, w, pw, &kind);
}

void EPathVendraFire(TaskData1* d, EnemyWork* w, Task* task) {
    for (const f32 z : {1.5f, -1.5f}) {
        KZS_VECTOR eye = {4.0f, 24.0f, z};
        EnemyLocalToWorldFull(d, &eye);
        KZS_VECTOR v = {(f32)d->index, 0.0f, 0.0f};
        EnemyAimAtPlayer(&eye, d, &v);
        EnemyLaserFire(task, &eye, (f32)w->byte71, &v);
    }
}

void EPathVendraDamage(EnemyWork* w, TaskData1* d, Task* task) {
    if (EnemyCheckHit(d, w)) {
        const bool ball = !TimeStopMask && (w->flags & ENEMY_BALL);
        d->action = EPATH_DESTROYED;
        VendraDefeat(task, d, w, ball ? VendraModel(VFORM_FLOATING) : nullptr);
    }
    VendraThrowBack(task, d); // even when not damaged
}

void EPathVendraDraw(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || d->action == EPATH_INIT || d->action == EPATH_WAIT) return;
    StageLightSet(9);
    if (EnemyTexReady(&VendraTexList) && kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateZ(m, d->ang[2]);
        kzRotateX(m, d->ang[0]);
        const KZS_ANGLE turn = (KZS_ANGLE)(d->ang[1] + 0x8000);
        if (turn) kzRotateY(m, turn);
        kzSetTextureList(&VendraTexList);
        // The body's surface texture frame follows the surface counter (the work's timer).
        if (KZS_OBJECT* body = w->motion.object; body && body->model)
            ModelTextureNumberSet(static_cast<KZS_CHUNK_MODEL*>(body->model), w->timer / 2 + 4);
        EnemyMotionDraw(&w->motion);
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}
