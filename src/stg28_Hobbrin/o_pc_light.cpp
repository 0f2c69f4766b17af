// The flickering point light (see o_pc_light.h).
#include "src/stg28_Hobbrin/o_pc_light.h"

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// The three records differ only in the last triple, the colour; the other values are the same.
const StageLightRecord kPresets[3] = {
    {{0.3f, 0.1f, 1.0f}, 100.0f, 0.3f, {1.0f, 0.75f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 100.0f, 0.3f, {1.0f, 1.0f, 0.5f}},
    {{0.3f, 0.1f, 1.0f}, 100.0f, 0.3f, {1.0f, 0.85f, 0.25f}},
};

f32 Range(const TaskData1* d) {
    return SetParamFloat(d->scale.x);
}

s32 Cull(Task* task) {
    const f32 r = Range(task->data1);
    // The cull takes a squared distance: a range of 50 passes 2500.
    return SetObjectCullFar(task, r * r);
}
} // namespace

const StageLightRecord* Stage28LightPreset(s32 preset) {
    // C++ remainders keep the sign, so negative presets are flipped after the division: -4 % 3 is
    // -1, which selects record 1.
    return &kPresets[(preset < 0 ? -(preset % 3) : preset % 3)];
}

namespace stg28 {
void LightCreate(Task* task) {
    if (!task || !task->data1 || Cull(task)) return;
    StageObjectStart(task, LightExec, NullRoutine);
}

// Adds the light anew each frame, once for each value of p. If no light is returned, the flicker
// is skipped.
void LightExec(Task* task) {
    if (Cull(task)) return;
    const TaskData1* d = task->data1;
    const StageLightRecord* preset = Stage28LightPreset(SetParamMod(d->scale.z, 3));
    for (s32 p = 0; p < 2; p++)
        if (ObjLight* light = ObjLightAdd(p, &d->pos, preset, Range(d))) ObjLightFlicker(light);
}
} // namespace stg28
