// The growing damage sphere of an explosion ("DmgColExec"): a level-3 task whose sphere grows by
// 1.5 a frame from the blast point and frees itself once its radius passes 80. The capsule bombs
// of the dark base and of the engine stage make it when they blow up.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 { DMGCOL_MAX_RADIUS = 80 };

// The task at the point, or null.
Task* DmgColCreate(const KZS_VECTOR* position);
// Its exec: radius (data1 scale x) += 1.5; above 80 the task goes, else the sphere takes the
// radius and is enlisted.
void DmgColGrowExec(Task* task);
