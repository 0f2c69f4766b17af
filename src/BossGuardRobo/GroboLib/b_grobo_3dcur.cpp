// The floating 3D cursor a mech boss lays on player 1 before an energy-gun shot: a spinning ring
// that chases where player 1 stood one frame earlier, a little slower than a run; while it
// touches player 1 the player is lit red, and a fire request while touching hurts and throws him.
#include <cmath>

#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

// Creates, moves, draws and retires the cursor task. Grobo3DCursorCreate makes it a child of the
// boss and keeps its state in the work16 record, from which Exec moves it and CursorDisplay draws
// it. It is steered through that record and the status bits: hiding stops only the drawing, a lock
// stops the chase, and a fire request counts for a single run of Exec. StageLightPlayer[0] is
// shared state that Exec rewrites on each run outside time stop.
Task* Grobo3DCursorLive = nullptr;

namespace {
const char* const kFile = "b_grobo_3dcur";

// A sphere of radius 12: attack 0, defence 3.
const ColliShape kShape = {0, COLLI_FORM_SPHERE, 0, 0xAC, 0, {0.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// Exec no longer runs to put the value back, so a cursor retired while touching player 1 would
// otherwise leave it at 4.
void CursorDestroy(Task*) {
    StageLightPlayer[0] = 0;
}

// The model with its motion at the animation frame (still without the motion).
void DrawAnimated(KZS_OBJECT* model, const KZS_MOTION* motion, f32 frame) {
    if (motion)
        kzDrawMotion(motion, model, frame);
    else
        kzDrawObject(model);
}

void CursorDisplay(Task* task) {
    static DataExportCache ringCache, ringMotionCache, markCache, markMotionCache;
    const TaskData1* d = task->data1;
    const Grobo3DCursorWork* w = Grobo3DCursorWorkOf(task);
    if (!d || !w || (d->status & GROBO_3DCUR_HIDDEN)) return;
    auto* ring = static_cast<KZS_OBJECT*>(DataExportOnce(&ringCache, "object_grobo_3dcur", "Grobo3DCursor"));
    auto* ringMotion =
        static_cast<const KZS_MOTION*>(DataExportOnce(&ringMotionCache, "motion_grobo_3dcur", "Grobo3DCursor"));
    auto* mark = static_cast<KZS_OBJECT*>(DataExportOnce(&markCache, "object_grobo_3dcur_mark", "Grobo3DCursor"));
    auto* markMotion =
        static_cast<const KZS_MOTION*>(DataExportOnce(&markMotionCache, "motion_grobo_3dcur_mark", "Grobo3DCursor"));
    // Without the effects archive (its load said so) nothing is drawn, under no other list.
    if ((!ring && !mark) || !TexListSetIfLoaded(&GroboEff2Tex)) return;
    GroboEffectBegin(0);
    const RenderWordsKept kept = RenderWordsAdd(0x800, 0x800);
    if (ring && kzPushMatrix()) {
        // The pivot stays at height 7 or above. The later shift of -13 is turned and scaled with
        // the ring, so the model swings around the pivot.
        kzTranslateOpt(nullptr, d->pos.x, d->pos.y > 7.0f ? d->pos.y : 7.0f, d->pos.z);
        kzRotateYOpt(0x800, nullptr);
        kzRotateXOpt(0x2000, nullptr);
        kzRotateZOpt(-0x3200, nullptr);
        kzRotateYOpt((KZS_ANGLE)w->angles[1], nullptr);
        kzRotateXOpt((KZS_ANGLE)w->angles[0], nullptr);
        kzRotateZOpt((KZS_ANGLE)w->angles[2], nullptr);
        kzScale(d->scale.x, d->scale.y, d->scale.z);
        kzTranslateOpt(nullptr, 0.0f, -13.0f, 0.0f);
        DrawAnimated(ring, ringMotion, w->animFrame);
        kzPopMatrix();
    }
    if (mark && kzPushMatrix()) {
        kzTranslateOpt(nullptr, d->pos.x, 0.05f, d->pos.z);
        DrawAnimated(mark, markMotion, w->animFrame);
        kzPopMatrix();
    }
    RenderWordsRestore(kept);
    GroboEffectEnd();
}

// Steps toward the target's place as stored by the last call. Beyond 80 units the step is 97% of
// maxStep, nearer it is all of it, and within maxStep the cursor lands on the point. With maxStep
// 2, a distance of 100 gives a step of 1.94 and a distance of 50 a step of 2.
void Chase(TaskData1* d, Grobo3DCursorWork* w) {
    KZS_VECTOR v = {w->previous.x - d->pos.x, w->previous.y - d->pos.y, w->previous.z - d->pos.z};
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > w->maxStep) {
        const f32 k = (len > 80.0f ? 0.97f * w->maxStep : w->maxStep) / len;
        v = {v.x * k, v.y * k, v.z * k};
    }
    d->pos = {d->pos.x + v.x, d->pos.y + v.y, d->pos.z + v.z};
    // Stored after the move, which is what makes the chase lag by a frame; without a target the
    // old point stays.
    if (w->target) w->previous = *w->target;
}
} // namespace

Grobo3DCursorWork* Grobo3DCursorWorkOf(const Task* cursor) {
    return cursor ? SlotAs<Grobo3DCursorWork*>(cursor->work16) : nullptr;
}

Task* Grobo3DCursorCreate(Task* boss, const KZS_VECTOR* target, f32 maxStep) {
    if (!boss) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, Grobo3DCursorExec, boss);
    if (!t) return nullptr;
    auto* w = static_cast<Grobo3DCursorWork*>(MemCallocG(1, sizeof(Grobo3DCursorWork), kFile, 123));
    if (!t->data1 || !w) {
        // The record is not in the task's slot yet, so retiring the task would not free it.
        if (w) MemFreeG(w, kFile, 123);
        TaskRetire(t);
        return nullptr;
    }
    SlotSet(t->work16, w); // freed with the task
    w->target = target;
    w->maxStep = maxStep;
    w->animSpeed = 0.05f;
    TaskData1* d = t->data1;
    if (target) d->pos = *target;
    w->previous = d->pos;
    d->scale = {1.0f, 1.0f, 1.0f};
    ColliAttach(t, &kShape, 1, 4);
    if (d->colli) d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    t->disp = CursorDisplay;
    t->dest = CursorDestroy;
    return t;
}

s32 Grobo3DCursorHide(Task* cursor) {
    Grobo3DCursorWork* w = Grobo3DCursorWorkOf(cursor);
    // Only a lock value of 1 refuses the hiding, while Exec treats any nonzero value as locked.
    if (!w || !cursor->data1 || w->locked == 1) return 0;
    cursor->data1->status |= GROBO_3DCUR_HIDDEN;
    return 1;
}

// Clears the caller's slot and the shared pointer together, so neither is left on a retired task;
// an empty slot still clears the shared one.
void Grobo3DCursorRetire(Task** slot) {
    if (!slot) return;
    if (*slot) TaskRetire(*slot);
    *slot = nullptr;
    Grobo3DCursorLive = nullptr;
}

void Grobo3DCursorExec(Task* task) {
    TaskData1* d = task->data1;
    Grobo3DCursorWork* w = Grobo3DCursorWorkOf(task);
    if (!d || !w || TimeStopMask) return;
    if (!w->locked) {
        Chase(d, w);
        w->animFrame += w->animSpeed;
        // The count is compared before it is raised, so the speed grows on every 61st unlocked
        // run: 0.05, then 0.06.
        if (w->frames++ == 60) {
            w->animSpeed += 0.01f;
            w->frames = 0;
        }
    } else {
        // The loop of 3 frames now takes 5 runs instead of the 60 it needs at 0.05, and the ramp
        // starts over for the next chase.
        w->animFrame += 0.6f;
        w->frames = 0;
        w->animSpeed = 0.05f;
    }
    if (w->animFrame >= 3.0f) w->animFrame -= 3.0f;
    w->spin[0] += 0x2000;
    w->spin[1] += 0x800;
    w->spin[2] -= 0x3200;
    // A random value of 0.5 makes the factor 0.75 and the three steps -432, 24 and 1212.
    w->angles[0] += (s32)((0.5f + 0.5f * GroboRandom()) * -576.0f);
    w->angles[1] += (s32)((0.5f + 0.5f * GroboRandom()) * 32.0f);
    w->angles[2] += (s32)((0.5f + 0.5f * GroboRandom()) * 1616.0f);
    StageLightSetForPlayer(0);
    Task* touched = nullptr;
    for (Task* o = ColliHitByPlayerTask(task); o; o = ColliHitByPlayerTask(task))
        if (o == PlayerTaskTbl[0]) touched = o;
    if (touched && PlayerData1Tbl[0]) {
        StageLightPlayer[0] = 4;
        if (d->status & GROBO_3DCUR_FIRE) {
            TaskData1* p = PlayerData1Tbl[0];
            p->status |= PLST_HIT;
            const KZS_VECTOR back = {-1.0f, 1.0f, 0.0f};
            const KZS_ANGLE ang[3] = {0, p->ang[1] + 0x8000, 0};
            PlayerLaunchLocal(0, &back, ang, 60);
        }
    } else {
        StageLightPlayer[0] = 0;
    }
    // Dropped whether or not it hit, so a missed shot cannot strike at a later touch. Time stop
    // returns before this line, so a request made then waits.
    d->status &= (u16)~GROBO_3DCUR_FIRE;
    ColliEnlist(task);
}
