// The torch lights (see o_eq_taimatsu.h).
#include "src/stg26_Palvane/o_eq_taimatsu.h"

#include "src/OBJECT/ef_objlight.h"
#include "src/stg25_Yorrik/o_dc_taimatsu.h"
#include "src/stg26_Palvane/o_eq_hide.h"
#include "src/task.h"

namespace {
const ObjLight kLights[3] = {{{0.3f, 0.1f, 1.0f}, 1.0f, 0.3f, {1.0f, 0.75f, 1.0f}},
                             {{0.3f, 0.1f, 1.0f}, 1.0f, 0.3f, {1.0f, 1.0f, 0.5f}},
                             {{0.3f, 0.1f, 1.0f}, 1.0f, 0.3f, {1.0f, 0.75f, 0.25f}}};

// A player hiding in a HIDELIGHT zone gets no light.
bool Hidden(s32 p) {
    return HideLightRecord.touched[p] || HideLightRecord.inside[p];
}
} // namespace

namespace stg26 {
void TaimatsuCreate(Task* task) {
    TorchLightCreate(task, TaimatsuExec);
}

void TaimatsuExec(Task* task) {
    TorchLightStep(task, kLights, Hidden);
}
} // namespace stg26
