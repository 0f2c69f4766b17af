// Props of the prison compound (see o_pi_props.h).
#include "src/stg09_pibboprison/o_pi_props.h"

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
const ColliShape kRollShape = [] {
    ColliShape s{};
    s.form = COLLI_FORM_SEGMENT;
    s.pushMask = 0x77;
    s.a = 100.0f;
    s.b = 20.0f;
    s.angle[1] = 0x4000;
    return s;
}();
ColliShape FenceBox(f32 cy, f32 b, f32 c) {
    ColliShape s{};
    s.form = COLLI_FORM_BOX;
    s.pushMask = 0x77;
    s.centre = {0.0f, cy, 0.0f};
    s.a = 0.5f;
    s.b = b;
    s.c = c;
    return s;
}
ColliShape FenceBar(f32 cy, f32 r) {
    ColliShape s{};
    s.form = COLLI_FORM_SEGMENT;
    s.pushMask = 0x77;
    s.centre = {0.0f, cy, 0.0f};
    s.a = r;
    s.b = 60.0f;
    s.angle[1] = 0x4000;
    return s;
}
const ColliShape kFenceShort[1] = {FenceBox(7.5f, 7.5f, 30.0f)};
const ColliShape kFenceLong[3] = {FenceBox(20.0f, 20.0f, 60.0f), FenceBar(42.0f, 3.0f),
                                  FenceBar(50.0f, 6.0f)};
} // namespace

void FenceSetup(Task* task, s32 longFence) {
    task->exec = SetObjExecCullEnlist;
    task->disp = FenceDisplay;
    task->dest = FenceSlotsClear;
    if (longFence)
        ColliAttach(task, kFenceLong, 3, 4);
    else
        ColliAttach(task, kFenceShort, 1, 4);
}

void FenceSCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    FenceSetup(task, 0);
}

void FenceLCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    FenceSetup(task, 1);
}

// The model and texture list are stage data; without them nothing is drawn.
void FenceDisplay(Task*) {}

void FenceSlotsClear(Task* task) {
    task->work64 = nullptr;
    task->work56 = nullptr;
}

void SetObjExecCullEnlist(Task* task) {
    ObjCullEnlistExec(task);
}

void RollCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    task->exec = RollExec;
    task->disp = RollDisplay;
    task->dest = NullRoutine;
    ColliAttach(task, &kRollShape, 1, 4);
}

void RollExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    d->timer = (s16)(d->timer + SetParamInt(SetParamFloat(d->scale.x) * 65536.0f / 360.0f));
    ColliEnlist(task);
    if (d->colli && d->colli->shapeCount) d->colli->shapes[0].angle[2] = d->ang[1];
    SeKeepOwned(SE_PI_ROLL, d, &d->pos, 1, 0, 20);
}

// Frame and roller are stage model data; without them nothing is drawn.
void RollDisplay(Task*) {}

void SeEmitterCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    task->exec = SeEmitterExec;
    task->disp2 = NullRoutine;
    task->dest = NullRoutine;
}

void SeEmitterExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    SeKeepOwned((d->ang[0] & 1) ? SE_PI_EMITTER_B : SE_PI_EMITTER_A, d, &d->pos, 1, 0, 10);
}
