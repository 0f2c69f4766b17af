// Stage 4's solid props' shared pieces (the kinds are described in o_fg_props.h).
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_OBJECT;
struct ComObjBlock;

// translate(position), then rotate Z, Y and X by the object's angles (zero angles skipped).
void FgPlacedMatrix(const TaskData1* d, KZS_MATRIX* m);
// A land slot filled from the block at the object's place and angles, registered as dynamic land
// with flags and the size class of classRadius, kept in the task's TaskWork64 slot (given back by
// stage 3's DynLandDestroy); null when no slot is left.
KZS_OBJECT* FgLandRegister(Task* task, const ComObjBlock& land, u32 flags, f32 classRadius);
