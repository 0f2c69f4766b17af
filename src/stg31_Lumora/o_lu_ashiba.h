// Stage 31's platform ASHIBA: by the integer part of its scale x (taken & 3) it shuttles along
// its local X axis (0, 1), stands still (2) or drops away 61 frames after player 1 steps on it
// (3). The platform is a child task with its own collision node on the dynamic list.
//   scale y: speed value (|v| = |y| + 0.1; zero or below goes toward -X); scale z: travel L.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct KZS_OBJECT;
struct Task;
struct TaskData1;

enum : s32 { ASHIBA_SHUTTLE = 0, ASHIBA_STATIC = 2, ASHIBA_DROP = 3 };

// The mode of a scale x.
s32 AshibaMode(f32 scaleX);
// The shuttle's offset along the local X axis at a frame of the game clock.
f32 AshibaShuttleOffset(f32 speedValue, f32 travel, s32 frame);

// The stage's platforms' land node (ASHIBA and FALLASHIBA): a copy of the template (an empty node
// without one), unlinked and evaluated in full, at the placement turned by its y angle, unscaled.
void Stg31PlatformNodeSet(KZS_OBJECT* node, const KZS_OBJECT* tmpl, const TaskData1* d);
// The node's land radius (0 without a model).
f32 Stg31PlatformRadius(const KZS_OBJECT* node);
// Its dynamic-collision flags: 1 with the size class of the radius + 15.
u32 Stg31PlatformFlags(const KZS_OBJECT* node);
// The destructors' body: the node off the dynamic list and freed (allocation record file, line).
void Stg31PlatformFree(Task* task, const char* file, s32 line);

void Stg31AshibaCreate(Task* task);
void Stg31AshibaInit(Task* task);
void Stg31AshibaExec(Task* task);
void Stg31AshibaDraw(Task* task);
void Stg31AshibaFree(Task* task);

// The object's named texture lists (null-ended), for the stage's object-archive binding.
extern struct KZS_TEXTURE_LIST* Stg31AshibaTextureLists[];
