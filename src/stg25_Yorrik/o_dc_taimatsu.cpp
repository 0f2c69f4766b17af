// The torch light (see o_dc_taimatsu.h).
#include "src/OBJECT/comobj.h"
#include "src/stg25_Yorrik/o_dc_taimatsu.h"

#include "src/OBJECT/ef_objlight.h"
#include "src/set.h"
#include "src/task.h"

namespace {
const ObjLight kLights[3] = {{{0.3f, 0.1f, 1.0f}, 100.0f, 0.3f, {1.0f, 0.75f, 1.0f}},
                             {{0.3f, 0.1f, 1.0f}, 100.0f, 0.3f, {1.0f, 1.0f, 0.5f}},
                             {{0.3f, 0.1f, 1.0f}, 100.0f, 0.3f, {1.0f, 0.75f, 0.25f}}};

bool Cull(Task* task) {
    const f32 r = task->data1->scale.x;
    // A light of no range is gone at once (the shared cull reads a distance of 0 as "never").
    if (r * r == 0.0f) {
        task->exec = TaskRelease;
        return true;
    }
    return SetObjectCullFar(task, r * r) != 0;
}
} // namespace

void TorchLightCreate(Task* task, void (*exec)(Task*)) {
    // The range as a number, as stage 21's torch lights read theirs: one that is no number or
    // infinite is a light of no range, gone at once (it lit the players with a light of that range).
    SetParamScaleRead(task->data1, SET_X);
    if (Cull(task)) return;
    task->exec = exec;
}

void TorchLightStep(Task* task, const ObjLight* colours, bool (*dark)(s32 player)) {
    if (Cull(task)) return;
    const TaskData1* d = task->data1;
    const ObjLight* light = &colours[SetParamMod(d->scale.z, 3)];
    for (s32 p = 0; p < 2; p++) {
        if (dark && dark(p)) continue;
        if (ObjLight* added = ObjLightAdd(p, &d->pos, light, d->scale.x)) ObjLightFlicker(added);
    }
}

void TaimatsuCreate(Task* task) {
    TorchLightCreate(task, TaimatsuExec);
}

void TaimatsuExec(Task* task) {
    TorchLightStep(task, kLights, nullptr);
}
