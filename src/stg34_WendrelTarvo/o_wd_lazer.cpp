// Stage 34's laser fence (see o_wd_lazer.h).
#include "src/stg34_WendrelTarvo/o_wd_lazer.h"

#include "src/stg22_Fennick/o_cg_lazer.h"

// The hazard: a sphere of radius 2 that pushes nothing and strikes the player kinds.
const LaserStyle LaserStyle34 = {{0, COLLI_FORM_SPHERE, 0x70, 0xE3, 0x400, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
                                 125};

namespace stg34 {
void LazerCreate(Task* task) {
    LaserSetup(task, &LaserStyle34, LazerExec);
}

void LazerExec(Task* task) {
    LaserStep(task, &LaserStyle34);
}
} // namespace stg34
