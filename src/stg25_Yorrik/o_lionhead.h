// MINIMAL STAND-IN until stage 25 (the tomb hunt) is built: the exec of the liftable objects that
// may free a small animal (stage 25's lion heads, stage 5's pumpkin). Only what the pumpkin needs:
// the cull test, facing away from the holder, the first-lift animal and the physics step.
#pragma once
#include "src/gametypes.h"

struct Task;

// Liftable-animal exec: common record byte 3 = chance (high four bits, 0.1 each plus 0.05) and
// animal kind (low four bits, taken mod 3); the SET status user byte marks the first lift.
void LionHeadExec(Task* task);
// The name the stages use for it.
inline void HoldableAnimalExec(Task* task) {
    LionHeadExec(task);
}
