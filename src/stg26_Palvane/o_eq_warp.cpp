// The warp zones (see o_eq_warp.h).
#include "src/stg26_Palvane/o_eq_warp.h"

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/stagelight.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/task.h"

namespace {
const ColliShape kShape = {0, COLLI_FORM_CYLINDER, 0x70, 0x0C, 0x2000, {0.0f, -10.0f, 0.0f}, 15.0f, 10.0f, 0.0f, 0, {0, 0, 0}};

bool AnyBody() {
    return true;
}

void LightsBack() {
    StageLightPlayer[0] = StageLightPlayerDefault;
    StageLightPlayer[1] = StageLightPlayerDefault;
}
} // namespace

namespace stg26 {
void WarpColiCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->exec = WarpColiExec;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
    d->timer = (s16)(d->ang[2] & 0xFFFF);
    d->ang[2] = 0;
    ColliAttach(task, &kShape, 1, 4);
    task->spare = 0;
}

void WarpColiExec(Task* task) {
    WarpSequenceStep(task, AnyBody, LightsBack, false);
}
} // namespace stg26
