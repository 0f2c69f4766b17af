// The air of the vault hall: the updrafts ("WIND": a fixed box |x| < 165, |z| < 90, y < 20 in its
// own frame; "WIND2": the box of half sizes p1, p2, p3) that lift players and go on pushing for 9
// frames after they leave (stage 3 has updrafts of its own under the plain names, hence the
// prefix), and the spinning fan ("FUN") with its hum. Also the two helpers of the stage's placed
// objects: the cull test and a point in an object's turned frame.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

enum : s32 {
    WIND_PUSH_FRAMES = 9,
};

// The cull of the stage's objects: SetObjectCullFar with the SET clip distance (168100 without a
// SET status); 1 when culled.
s32 StageObjectCulled(Task* task);
// RotY(-rotation y) applied to (point - position).
KZS_VECTOR StageLocalPoint(const TaskData1* d, const KZS_VECTOR* point);

s32 Stg08WindInside(const TaskData1* d, const KZS_VECTOR* point);
void Stg08WindCreate(Task* task);
void Stg08Wind2Create(Task* task);
void Stg08WindExec(Task* task);

void FanCreate(Task* task);
void FanExec(Task* task);
void FanDisplay(Task* task);
