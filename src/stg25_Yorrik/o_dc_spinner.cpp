// SPINNER, SHAFT and FAN (see o_dc_spinner.h).
#include "src/stg25_Yorrik/o_dc_spinner.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/random.h"
#include "src/task.h"
#include "src/utility.h"

namespace stg25 {
namespace {
// The spinner, shaft and fan models and motions are stage data still to come: empty models draw
// nothing.
KZS_CHUNK_MODEL g_spinner = {};
KZS_CHUNK_MODEL g_shaft = {};
KZS_CHUNK_MODEL g_fan = {};

void Step(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    f32& frame = d->scale.z;
    frame += d->scale.y + 1.0f;
    if (frame >= (f32)SPINNER_FRAMES) {
        frame -= (f32)SPINNER_FRAMES;
        if (frame >= (f32)SPINNER_FRAMES) frame = 0.0f;
    }
}

void Draw(Task* task, KZS_CHUNK_MODEL* model, KZS_ANGLE spinZ) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (spinZ) kzRotateZ(kzMatrixStack.current, spinZ);
    const f32 s = d->scale.x + 1.0f;
    kzScale(s, s, s);
    kzDrawModel(model);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void Start(Task* task, TaskRoutine exec, TaskRoutine disp) {
    if (ComObjCull(task)) return;
    task->exec = exec;
    task->disp = disp;
}
} // namespace

void SpinnerCreate(Task* task) {
    Start(task, SpinnerExec, SpinnerDisplay);
    if (task->exec == SpinnerExec) task->data1->scale.z = 0.0f;
}

void SpinnerExec(Task* task) {
    Step(task);
}

void SpinnerDisplay(Task* task) {
    Draw(task, &g_spinner, 0);
}

void ShaftCreate(Task* task) {
    Start(task, ShaftExec, ShaftDisplay);
    if (task->exec == ShaftExec) task->data1->scale.z = 0.0f;
}

void ShaftExec(Task* task) {
    Step(task);
}

void ShaftDisplay(Task* task) {
    Draw(task, &g_shaft, 0);
}

void FanCreate(Task* task) {
    Start(task, FanExec, FanDisplay);
    if (task->exec == FanExec) task->spare = (u32)(GameRandom() & 0xFFFF);
}

void FanExec(Task* task) {
    if (ComObjCull(task)) return;
    task->spare = (u32)(s32)((s32)task->spare + task->data1->ang[2]);
}

void FanDisplay(Task* task) {
    Draw(task, &g_fan, (KZS_ANGLE)(s32)task->spare);
}
} // namespace stg25
