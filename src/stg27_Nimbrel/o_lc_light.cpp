// The light effects of the dark base (see o_lc_light.h).
#include "src/stg27_Nimbrel/o_lc_light.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/particlecore.h"
#include "src/set.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/task.h"

namespace {
void DrawNothing(Task*) {}
} // namespace

s32 FogColRamp(const Task* task) {
    return task ? SlotAs<s32>(task->userWord) : 1;
}

void FogColCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    s32 ramp = d->ang[0] & 0xFFF;
    if (ramp < 1) ramp = 1;
    SlotSet(task->userWord, ramp);
    d->timer = 0;
    task->exec = FogColExec;
    task->disp = DrawNothing;
    FogColExec(task);
}

void FogColExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    const CameraView* v = CameraViewPtr[0];
    const s32 ramp = FogColRamp(task) < 1 ? 1 : FogColRamp(task);
    if (v) {
        const f32 dx = v->pos.x - d->pos.x, dy = v->pos.y - d->pos.y, dz = v->pos.z - d->pos.z;
        // Turned back by the heading.
        const f32 c = kzCos(d->ang[1]), s = kzSin(d->ang[1]);
        const f32 x = c * dx - s * dz, z = s * dx + c * dz;
        if (std::fabs(x) < d->scale.x && std::fabs(z) < d->scale.z && std::fabs(dy) < d->scale.y) {
            if (d->timer < ramp) d->timer++;
        } else {
            d->timer = 0;
        }
    }
    stg27::FlashAccum += (f32)d->timer / (f32)ramp;
}

f32 SparkObjFrame(const Task* task) {
    return task ? SlotAs<f32>(task->userWord) : 0.0f;
}

void SparkObjCreate(Task* task) {
    if (!task->data1) return;
    SlotSet(task->userWord, 0.0f);
    task->exec = SparkObjExec;
    task->disp = SparkObjDisp;
    SparkObjExec(task);
}

void SparkObjExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    f32 frame = SparkObjFrame(task) + task->data1->scale.x;
    if (frame >= (f32)SPARK_FRAMES || frame < 0.0f) frame = 0.0f;
    SlotSet(task->userWord, frame);
}

// The spark texture list is stage data still to come: the sprite draws nothing until it exists.
void SparkObjDisp(Task*) {}

void RedLaserACreate(Task* task) {
    task->exec = RedLaserExec;
    task->disp = DrawNothing;
}

void RedLaserBCreate(Task* task) {
    task->exec = RedLaserExec;
    task->disp = DrawNothing;
}

void RedLaserExec(Task* task) {
    SetObjectCullFarSet(task);
}
