// GLIND: a straight rail the player rides through the common rail controller, built for the
// gravity that holds when it spawns (its points carry the gravity angles and it is shifted
// against gravity). When gravity turns it deletes itself and the SET manager brings it back for
// the new gravity. SET: angle y = direction, angle x turns the end pieces, parameter 1 = length
// factor (the rail is 20 x (p1 + 1) long; below 0.0001 no path is built), parameter 2 enlarges
// the draw radius.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct PathData;

namespace stg22 {
void RailCreate(Task* task);
void RailExec(Task* task);
void RailDraw(Task* task);
void RailFree(Task* task);
} // namespace stg22

// A rail path of the template for the current gravity at P, turned by a, stretched by f; null
// when it cannot be allocated. Free with PathRecordFree.
PathData* RailPathBuild(const KZS_VECTOR* p, KZS_ANGLE a, f32 f);
// The gravity key: (GravityAngX << 16) | (GravityAngZ & 0xFFFF).
u32 RailGravityKey();
PathData* RailPathOf(const Task* task);
