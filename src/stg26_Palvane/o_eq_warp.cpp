// The warp zones (see o_eq_warp.h).
#include "src/stg26_Palvane/o_eq_warp.h"

#include "src/c_colli.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/task.h"

namespace {
// Centred 10 below the zone's position. WarpZoneCreate gets its address, which stays valid because
// the shape is a constant of the whole program.
const ColliShape kShape = {0, COLLI_FORM_CYLINDER, 0x70, 0x0C, 0x2000, {0.0f, -10.0f, 0.0f}, 15.0f, 10.0f, 0.0f, 0, {0, 0, 0}};
} // namespace

namespace stg26 {
void WarpColiCreate(Task* task) {
    WarpZoneCreate(task, WarpColiExec, &kShape);
}

void WarpColiExec(Task* task) {
    WarpZoneStep(task, true);
}
} // namespace stg26
