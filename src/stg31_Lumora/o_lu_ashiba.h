// Stage 31's platform ASHIBA: by the integer part of its scale x (taken & 3) it shuttles along
// its local X axis (0, 1), stands still (2) or drops away 61 frames after player 1 steps on it
// (3). The platform is a child task with its own collision node on the dynamic list.
//   scale y: speed value (|v| = |y| + 0.1; zero or below goes toward -X); scale z: travel L.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 { ASHIBA_SHUTTLE = 0, ASHIBA_STATIC = 2, ASHIBA_DROP = 3 };

// The mode of a scale x.
s32 AshibaMode(f32 scaleX);
// The shuttle's offset along the local X axis at a frame of the game clock.
f32 AshibaShuttleOffset(f32 speedValue, f32 travel, s32 frame);

void Stg31AshibaCreate(Task* task);
void Stg31AshibaInit(Task* task);
void Stg31AshibaExec(Task* task);
void Stg31AshibaDraw(Task* task);
void Stg31AshibaFree(Task* task);

// The object's named texture lists (null-ended), for the stage's object-archive binding.
extern struct KZS_TEXTURE_LIST* Stg31AshibaTextureLists[];
