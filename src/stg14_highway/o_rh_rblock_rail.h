// "RBR": a road block that carries a grind rail. The block is solid (one box); the rail is a
// copy of the stage's rail template placed at the block (turned by its rotation y), kept in the
// task's last word, and ridden through a child controller task. A block whose rail cannot be
// allocated keeps its collision but has no rail.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct PathData;

void RailBlockCreate(Task* task);
void RailBlockFree(Task* task);
// The block's node tree drawn late where it stands.
void RailBlockDraw(Task* task);
// The block's rail: the template moved to P and turned by a; null when either allocation fails.
PathData* RailBlockPathBuild(const KZS_VECTOR* p, KZS_ANGLE a);
PathData* RailBlockPathOf(const Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg14RailBlockTextureLists[];
