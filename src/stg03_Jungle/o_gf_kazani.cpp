// The dragonfly swarm of stage 3 (see o_gf_kazani.h).
#include "src/stg03_Jungle/o_gf_kazani.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/play_counters.h"
#include "src/stg03_Jungle/o_gf_dragonf.h"
#include "src/stg06_mountain/o_kazani.h"
#include "src/task.h"

const SwarmParams Stage3SwarmParams = {0.5f,  0.01f, 0.1f, 0.005f, 0.1f, 0.98f, 0.98f * 0.99f,
                                       3640, 0.3f,  12.0f, 12.0f, 15.0f};

namespace {
constexpr f32 kDeg = 182.04445f;
// The swarm's dragonflies turn about the dragonfly's pivot.
const KZS_VECTOR kPivot = {0.0f, 0.0f, 0.0f};
} // namespace

void DragonflySwarmCreate(Task* task) {
    if (SwarmCreateWith(task, &Stage3SwarmParams) && task->exec == SwarmExec) {
        task->disp = DragonflySwarmBodyDisplay;
        task->disp2 = DragonflySwarmWingDisplay;
    }
}

void DragonflySwarmBodyDisplay(Task* task) {
    const KZS_OBJECT* tree = DragonflyTree();
    SwarmDisplayWith(task, DragonflyTexList(), tree ? static_cast<KZS_MESH_MODEL*>(tree->model) : nullptr, kPivot);
}

void DragonflySwarmWingDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const SwarmWork* w = SwarmWorkOf(task);
    const SwarmParams* p = SwarmParamsOf(task);
    if (!d || !w || !kzPushMatrix()) return;
    KZS_MATRIX* base = kzMatrixStack.current;
    kzTranslate(base, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(base, d->ang[1]);
    for (s32 i = 0; i < w->count; i++) {
        const SwarmMember& m = w->members[i];
        KZS_VECTOR view;
        kzCalcPoint(base, &view, &m.pos, 0);
        if (view.z > 25.0f || !kzPushMatrix()) continue;
        const KZS_ANGLE ph = (KZS_ANGLE)((55 * i + GameFrameCount) & 0xFFFF);
        KZS_MATRIX* mm = kzMatrixStack.current;
        kzTranslate(mm, m.pos.x, m.pos.y, m.pos.z);
        kzTranslate(mm, kPivot.x, kPivot.y + kzSin(256 * ph + 0x4000) * p->bob, kPivot.z);
        kzRotateY(mm, m.ang[1]);
        kzRotateX(mm, (KZS_ANGLE)(kzSin(256 * ph) * p->pitchWobble * kDeg) - m.ang[0] - 512);
        kzRotateZ(mm, m.ang[2] + (KZS_ANGLE)(kzSin(224 * ph) * p->rollWobble * kDeg));
        kzTranslate(mm, -kPivot.x, -kPivot.y, -kPivot.z);
        DragonflyWingsDraw((KZS_ANGLE)(20.0f * kDeg * kzSin((KZS_ANGLE)(ph * 0x2E00))));
        kzPopMatrix();
    }
    kzPopMatrix();
}
