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
    // The body is drawn later through the late list, so the wing pass makes the dragonfly's list
    // current itself; the wings' beat follows each member's phase.
    SwarmDisplayEach(
        task, DragonflyTexList(), kPivot,
        [](const void*, KZS_ANGLE ph) { DragonflyWingsDraw((KZS_ANGLE)(20.0f * kDeg * kzSin((KZS_ANGLE)(ph * 0x2E00)))); },
        nullptr);
}
