// Stage 32's big glowing meteor ("METEOBIG"): players push it around with their attacks (it
// rolls under the movable-object physics), and it bursts into 20 pieces when something other
// than a player hits it or its physics reports a break. Set up only once no player stands within
// 180 of its place.
#pragma once
#include "src/gametypes.h"

struct Task;

namespace stg32 {
enum : s32 { METEOBIG_CLEAR = 180, METEOBIG_PIECES = 20 };
void MeteoBigCreate(Task* task);
void MeteoBigExec(Task* task);
void MeteoBigDisplay(Task* task);
void MeteoBigLightDisplay(Task* task);
void MeteoBigDestroy(Task* task);
} // namespace stg32
