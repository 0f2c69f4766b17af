// The homing shot of the unmanned gun (see o_cc_drr.h).
#include "src/stg34_WendrelTarvo/o_cc_drr.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/stage_object_start.h"
#include "src/stg24_Quessar/o_ee_drr.h"
#include "src/task.h"

namespace {
// A homing shot that lives as one task with a small record of its own, an enemy record, a
// collision sphere and a trail. Each exec steers first, then ages the shot, then ends it on age,
// on a request or on contact, and last checks the gun's range, which can push the age forward.
// Ending means swapping the exec routine for TaskRelease, so the task goes at its next turn. The
// display takes its blinking and flicker from the age and the size of the glow from the homing
// strength.
constexpr s16 kLife = 1200;    // frames before the shot gives up
// Leaves about 180 frames of life; the flicker begins after age 1080, so some 60 frames after the
// jump.
constexpr s16 kOutOfRange = 1020; // the age it jumps to when player 1 leaves the range

const ColliShape kShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0x800000, {0, 0, 0}, 2.0f, 0, 0, 0, {0, 0, 0}};
const TrailStyle kTrail = {0x0A, 2.2f, 1.6f, 0x80E080FFu, 0x08FF9080u};

// The core, the four models of the glow shell and the two blinking texture lists.
enum : s32 { R_CORE, R_SHELL0, R_TEX_A = R_SHELL0 + 4, R_TEX_B, R_COUNT };
// The order must follow the enum: core 0, shells 1 to 4, lists 5 and 6.
const char* const kNames[R_COUNT] = {"mesh_stg34_drr_shot",        "mesh_stg34_drr_shot_shell0",
                                     "mesh_stg34_drr_shot_shell1", "mesh_stg34_drr_shot_shell2",
                                     "mesh_stg34_drr_shot_shell3", "texlist_stg34_drr_a",
                                     "texlist_stg34_drr_b"};
DataExportTable<R_COUNT> g_exports = {kNames, "homing shot"};

TrailRec*& TrailOf(Task* shot) {
    // Returns a reference into the task's slot, so the same helper serves for reading, storing and
    // clearing the trail.
    return reinterpret_cast<TrailRec*&>(shot->work56);
}

void Scale(KZS_VECTOR* v, f32 k) {
    v->x *= k;
    v->y *= k;
    v->z *= k;
}

void DrawMesh(s32 n) {
    if (KZS_MESH_MODEL* m = g_exports.Mesh(n)) kzDrawMeshModel(m);
}
} // namespace

DrrShotRecord* DrrShotRecordOf(const Task* shot) {
    return shot ? reinterpret_cast<DrrShotRecord*>(shot->work16) : nullptr;
}

Task* DrrShotCreate(const KZS_VECTOR* centre, const KZS_VECTOR* start, const KZS_VECTOR* velocity, f32 range) {
    if (!centre || !start || !velocity) return nullptr;
    Task* t = TaskNewLinked(3, DrrShotExec, "DrrTamaExec");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    auto* rec = t->data1 ? static_cast<DrrShotRecord*>(MemCallocG(1, sizeof(DrrShotRecord), "o_cc_drr", 96)) : nullptr;
    // Both failures end here, before the shot's own routines are installed, so the bare task is
    // released directly.
    if (!rec) {
        TaskRelease(t);
        return nullptr;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(rec);
    TaskData1* d = t->data1;
    d->pos = *start;
    // The scale field carries the velocity for the whole life of the shot, and the display never
    // uses it as a size.
    d->scale = *velocity;
    StageObjectStart(t, DrrShotExec, DrrShotDisplay, DrrShotFree);
    if (!EnemyWorkNew(t)) return nullptr; // the task retired itself
    ColliAttach(t, &kShape, 1, 2);
    // May be null; the display and the free routine both test for it, and the shot flies on
    // without a trail.
    TrailOf(t) = TrailBufAlloc(nullptr, 12);
    *rec = {0.0f, *centre, range};
    return t;
}

void DrrShotExec(Task* task) {
    TaskData1* d = task->data1;
    DrrShotRecord* r = DrrShotRecordOf(task);
    if (!d || !r) return;
    // Runs before the end tests, so the shot is steered on its last frame too. The strength is
    // passed by address because it builds up from 0 over the flight.
    DrrShotSteer(d, &r->strength, 182.044f);

    const s16 age = d->timer;
    d->timer = (s16)(age + 1);
    // A non-zero index is a posted request to end. This path slows the shot and returns, so it
    // makes no sparks and is not enlisted for collision again.
    if (age > kLife || d->index != 0) {
        Scale(&d->scale, 0.3f);
        task->exec = TaskRelease;
        return;
    }
    if ((d->colli && (d->colli->flags & COLLI_HIT)) || (d->status & 0x4)) {
        // Cut to a twentieth before the sparks are spawned, because they are given this velocity.
        Scale(&d->scale, 0.05f);
        SparkSpawn(&d->pos, &d->scale, 3.0f);
        task->exec = TaskRelease;
    } else {
        // Only a shot that goes on is enlisted, so one that has burst cannot hit a second time.
        ColliEnlist(task);
    }
    // Comes after the age was raised, so a jump to 1020 is what the next exec reads.
    DrrShotRangeStep(d, &r->centre, r->range, kOutOfRange);
}

void DrrShotDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const DrrShotRecord* r = DrrShotRecordOf(task);
    if (!d || !r || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (TrailRec* trail = TrailOf(task)) {
        // The matrix already stands at the shot, so its own place is the origin.
        const KZS_VECTOR here = {0, 0, 0};
        TrailDraw(&kTrail, &here, trail);
    }
    // It flickers in its last 120 frames; without its list it is not drawn.
    if (g_exports.SetList(d->timer % 50 > 30 ? R_TEX_A : R_TEX_B) && (d->timer <= 1080 || !(d->timer & 2))) {
        DrawMesh(R_CORE);
        // Only the shell grows, as the core is drawn before the scaling: a tenth of its size at
        // strength 0, 1.1 times at full strength.
        const f32 s = r->strength + 0.1f;
        kzScale(s, s, s);
        for (s32 k = 0; k < 4; k++) DrawMesh(R_SHELL0 + k);
    }
    kzPopMatrix();
}

void DrrShotFree(Task* task) {
    if (TrailRec* trail = TrailOf(task)) TrailBufFree(nullptr, trail);
    // Emptied before EnemyTaskDestructor runs, so the freed buffer cannot be found through the
    // slot.
    TrailOf(task) = nullptr;
    EnemyTaskDestructor(task);
    if (void* rec = task->work16) MemFreeG(rec, "o_cc_drr", 160);
    task->work16 = nullptr;
}
