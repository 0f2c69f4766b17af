// The machinery's floating platforms (see o_wd_asiba.h).
#include "src/stg34_WendrelTarvo/o_wd_asiba.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The platform models and their texture lists are the data module's.
DataExportCache g_step, g_stepB, g_stepList, g_stepBList;
// The platforms' collision models are the data module's (reach 34.48 and 65.19).
DataExportCache g_stepLand, g_stepBLand;
const ColliShape kStepBox = {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {0.0f, -8.5f, 0.0f}, 20.0f, 7.5f, 20.0f, 0, {0, 0, 0}};

const KZS_OBJECT* StepLand(bool b) {
    return static_cast<const KZS_OBJECT*>(b ? DataExportOnce(&g_stepBLand, "object_stg34_cl_stepb", "stage 34 step")
                                            : DataExportOnce(&g_stepLand, "object_stg34_cl_step", "stage 34 step"));
}

// Builds either platform; an early return leaves exec and draw unset. The position given by the
// stage layout becomes the start of the travel, and the land node lives inside the work memory.
void Create(Task* task, bool b) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    auto* w = static_cast<StepWork*>(MemCallocG(1, sizeof(StepWork), "o_wd_asiba", b ? 290 : 262));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->exec = Stg34StepExec;
    task->disp = b ? Stg34StepBDraw : Stg34StepDraw;
    task->dest = StepDestroy;
    d->action = 0;
    w->start = d->pos;
    const f32 D = SetParamFloat(d->scale.x);
    // A distance below 0.1 makes both ends of the travel the same point.
    w->end = D < 0.1f ? w->start : StepAlongHeading(w->start, D, d->ang[2]);
    ComObjLandRegister(&w->node, StepLand(b), task, 0x8000001u, 15.0f);
    const s32 T = StepTravelType(d->ang[0]);
    // Lifts begin with the off-platform counter already above 30, so the first player to step on
    // starts them without a delay.
    if (T == 4 || T == 5) d->byte3 = 120;
    if (!b) {
        if (Task* c = ComObjColliChildCreate(task, &kStepBox, 1, 0)) {
            c->exec = StepColliExec;
            c->data1->pos = d->pos;
            c->data1->ang[0] = 0, c->data1->ang[1] = d->ang[1], c->data1->ang[2] = 0;
        }
    }
}

// The lifts (types 4 and 5); away is the off-platform counter.
void Lift(Task* task, StepWork* w, bool on) {
    TaskData1* d = task->data1;
    const bool up = StepTravelType(d->ang[0]) == 4;
    const f32 D = SetParamFloat(d->scale.x), step = StepLiftStep(d);
    const f32 farY = up ? w->start.y + D : w->start.y - D;
    const s32 away = d->byte3;
    // At rest, the counter still holds the frames before this one, because the exec updates it
    // after this call. A rider who stays on after arrival keeps it at 0 and must be off for 31
    // frames before the lift can start again.
    if (!(d->index & STEP_MOVING)) {
        if (!(d->index & STEP_AT_FAR)) {
            if (on && away > 30) d->index |= STEP_MOVING;
        } else if (away > 30) {
            // At the far end a player near the start calls the lift back. A byte of 3 gives (30 +
            // 10) * 2 = 80 for the sphere test.
            const f32 trigger = ((f32)(((u32)d->ang[0] >> 8) & 0xFF) * 10.0f + 10.0f) * 2.0f;
            if (on || PlayerInSphere(&w->start, trigger)) d->index |= STEP_MOVING;
        }
        return;
    }
    const bool out = !(d->index & STEP_AT_FAR);
    if (up && !TimeStopMask) SeKeepOwned(0x11, task, &d->pos, 1, 50, 30);
    // The upward lift adds the step going out and subtracts it coming back; the downward lift does
    // the reverse.
    d->pos.y += (up == out) ? step : -step;
    // The step may overshoot, so the height is set exactly to the end reached. Overwriting index
    // also drops the moving bit, which puts the lift back at rest.
    if (out ? (up ? d->pos.y > farY : d->pos.y < farY) : (up ? d->pos.y < w->start.y : d->pos.y > w->start.y)) {
        d->pos.y = out ? farY : w->start.y;
        d->index = out ? STEP_AT_FAR : 0;
        // Type 4 plays this at both ends of its travel.
        if (up) SeStartAt(0x12, &d->pos, nullptr, 0, 50);
    }
}
} // namespace

void Stg34StepCreate(Task* task) {
    Create(task, false);
}
void Stg34StepBCreate(Task* task) {
    Create(task, true);
}

void Stg34StepExec(Task* task) {
    TaskData1* d = task->data1;
    StepWork* w = StepWorkOf(task);
    if (SetObjectCullFarSet(task) || !w) return;
    if (!TimeStopMask) SeKeepOwned(0x0A, task->child, &d->pos, 1, 50, 120);
    const bool on = StepStanding(task);
    // Position and bob are saved before the travel code runs, as StepFinish takes the old values
    // along with the new ones.
    const KZS_VECTOR old = d->pos;
    const f32 oldBob = w->bob;
    const s32 T = StepTravelType(d->ang[0]);
    if (T >= 1 && T <= 3) StepTravelPath(task, w);
    if (T >= 4) Lift(task, w, on);
    if (on)
        d->byte3 = 0;
    else if (d->byte3 < 125)
        d->byte3++;
    StepFinish(task, w, old, oldBob);
}

void StepColliExec(Task* task) {
    TaskData1* d = task->data1;
    const Task* p = task->parent;
    const StepWork* w = StepWorkOf(p);
    if (!d || !p || !p->data1 || !w) return;
    // The parent's position does not include the bob, so it is added here, as in the drawing, to
    // keep the collider level with the visible model.
    d->pos = {p->data1->pos.x, p->data1->pos.y + w->bob, p->data1->pos.z};
    if (d->colli) ColliEnlist(task);
}

namespace {
// The platform draws only with its own texture list of the data module (without it, nothing).
void Draw(Task* task, KZS_CHUNK_MODEL* model, DataExportCache* list, const char* listName, bool effect) {
    const TaskData1* d = task->data1;
    const StepWork* w = StepWorkOf(task);
    if (!d || !w || !model) return;
    // The push comes last in the test, so a missing texture list returns with the matrix stack
    // balanced.
    if (!DataTextureListSetOnce(list, listName, "stage 34 step") || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + w->bob, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (effect) DrawCtrlSet(0x2400);
    kzDrawModel(model);
    if (effect) DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace

void Stg34StepDraw(Task* task) {
    Draw(task, DataChunkModelOnce(&g_step, "object_stg34_step", "stage 34 step"), &g_stepList, "texlist_stg34_step",
         false);
}

void Stg34StepBDraw(Task* task) {
    Draw(task, DataChunkModelOnce(&g_stepB, "object_stg34_stepb", "stage 34 step"), &g_stepBList,
         "texlist_stg34_stepb", true);
}

void StepDestroy(Task* task) {
    StepWork* w = StepWorkOf(task);
    if (!w) return;
    // The node is part of the work memory, so it has to leave the dynamic land before that memory
    // is freed.
    if (w->node.model) DynColliRemove(task, &w->node);
    MemFreeG(w, "o_wd_asiba", 330);
    task->work64 = nullptr;
}
