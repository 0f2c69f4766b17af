// E PATHGHOST: a ghost with the small ghost's wobbling body that waits unseen until a player
// nears its trigger point, then drifts along one of the path fliers' paths, bobbing and banking,
// and at the end drifts on or hovers facing the players; it fades away when destroyed.
#include <cmath>

#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/path.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/task.h"

namespace {
const char kFile[] = "e_pathghost";

const ColliShape kShape = {0, COLLI_FORM_SPHERE, 0x77, 0x21, 0x400, {0.0f, 5.0f, 0.0f}, 4.0f, 0.0f, 0.0f,
                           0, {0, 0, 0}};
const GhostDeformSet kBody = {0, 0.9f, 0x3000, 3020};

// Drift speed: |fraction of parameter 3| x 10 units a frame.
constexpr EnemyOwnerField<&EnemyWork::float156> DriftSpeed{};

PathCtrlWork* PathWorkOf(const Task* task) {
    return SlotAs<PathCtrlWork*>(task->work16);
}

// A hit takes effect within the same frame: the action set here makes the end of the exec skip the
// timer and the collision entry. A hit during a time stop still destroys and scores, but leaves no
// ball.
void Damage(Task* task, TaskData1* d, EnemyWork* w) {
    if (!EnemyCheckHit(d, w)) return;
    if (!TimeStopMask && (w->flags & ENEMY_BALL)) {
        const KZS_VECTOR scale = {0.09f, 0.09f, 0.09f}, offset = {0.0f, -18.0f, 0.0f};
        EnemyBallCreate(w->holder, &GhostSmallPartSet()[0], &GhostTexList, &scale, &offset);
    }
    d->action = EPATH_DESTROYED;
    EnemyDestroyedScore(PlayerHitBySpin(task) ? 400 : 200);
    EnemyDefeat(d, w);
}
} // namespace

GhostPartsWork* PathGhostPartsOf(const Task* task) {
    return task ? SlotAs<GhostPartsWork*>(task->userWord) : nullptr;
}

void EPathGhostExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // A ghost in flight is exempt from distance culling, as is one whose work is not yet created;
    // waiting, hovering, straight-drifting and fading ghosts can be culled.
    if (d->action != EPATH_INIT && d->action != EPATH_FLY && SetObjectCullFarSet(task)) return;
    if (d->action == EPATH_INIT) {
        EPathGhostInit(d, task);
        return;
    }
    EnemyWork* w = EnemyWorkOf(task);
    if (!w) return;
    switch (d->action) {
    case EPATH_WAIT:
        // The return skips the hit check, timer, wobble and collision entry, so a waiting ghost
        // cannot be struck. On the trigger frame it takes its first path step at once.
        if (EPathTrigger(task, d, w)) EPathGhostMove(w, d, task);
        return;
    case EPATH_FLY:
    case EPATH_STRAIGHT:
        EPathGhostMove(w, d, task);
        Damage(task, d, w);
        break;
    case EPATH_HOVER:
        EPathHover(d, w);
        Damage(task, d, w);
        break;
    case EPATH_DESTROYED:
        if (!TimeStopMask) {
            f32& alpha = GhostAlpha(w);
            // From 0 the alpha takes about 50 running frames to reach -1, while the body stretches
            // from 1 to about 2.5 times its height. The next frame marks it gone and the one after
            // retires it through the default case.
            if (alpha > -1.0f) {
                alpha -= 0.02f;
                d->scale.y += 0.03f;
            } else {
                d->action = EPATH_GONE;
            }
        }
        break;
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    if (d->action != EPATH_DESTROYED && !TimeStopMask) d->timer++;
    // A time stop freezes the saved position and the wobble, yet the ghost is still entered for
    // collision below and can be hit.
    if (!TimeStopMask) {
        EnemyPositionSave(w, d);
        GhostPartsApply(PathGhostPartsOf(task), w->motion.req);
    }
    if (d->action != EPATH_DESTROYED) ColliEnlist(task);
}

void EPathGhostInit(TaskData1* d, Task* task) {
    GhostPartsWork* parts = GhostPartsNew(task);
    if (!parts) return;
    // Stored before the destructor is set, so that if a later step fails and the task retires, the
    // destructor can find and free the parts.
    SlotSet(task->userWord, parts);
    task->dest = EPathGhostDestructor;
    EnemyWork* w = EnemyWorkNew(task);
    if (!w) return;
    if (!EPathWorkNew(task, d, w, kFile, 2)) return;
    if (!ColliAttach(task, &kShape, 1, 3)) {
        TaskRetire(task);
        return;
    }
    GhostPartsBuild(parts, GhostSmallPartSet(), 3, kBody);
    // Truncation is toward zero, so 3.25 and -3.25 both leave 0.25 and give a speed of 2.5; a
    // whole number gives 0.
    DriftSpeed(w) = std::fabs(d->scale.z - std::trunc(d->scale.z)) * 10.0f;
    w->turnStep = 1024;
    GhostAlpha(w) = 0.0f;
    d->scale.x = d->scale.y = 1.0f;
    d->action = EPATH_WAIT;
    task->disp = EPathGhostDraw;
    GhostTexturesLoad();
}

void EPathGhostMove(EnemyWork* w, TaskData1* d, Task* task) {
    const EPathStepKind kind = {DriftSpeed(w), EPATH_FACE_FLIGHT, 1, 0, 0};
    EPathStep(d, w, PathWorkOf(task), &kind);
}

void EPathGhostDestructor(Task* task) {
    EnemyTaskDestructor(task);
    GhostPartsDelete(PathGhostPartsOf(task));
    // Cleared after the delete, which needs this word to find the parts; later lookups then get
    // null.
    task->userWord = 0;
}

void EPathGhostDraw(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || d->action == EPATH_INIT || d->action == EPATH_WAIT) return;
    // The lambda captures nothing because GhostDrawFaded takes a plain function pointer, so the
    // task data is fetched again from t.
    GhostDrawFaded(task, [](Task* t, KZS_MATRIX* m) {
        const TaskData1* d = t->data1;
        kzRotateZ(m, d->ang[2]);
        kzRotateX(m, d->ang[0]);
        kzRotateY(m, (KZS_ANGLE)(d->ang[1] + 0x4000));
        if (!EnemyTexReady(&GhostTexList)) return; // the path ghost never blinks
        kzSetTextureList(&GhostTexList);
        if (d->scale.y != 1.0f) kzScale(1.0f, d->scale.y, 1.0f);
        GhostPartsDraw(PathGhostPartsOf(t));
    });
}
