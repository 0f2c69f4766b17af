// The static roadside props of stage 6: a model with fixed collision shapes and nothing else.
// RCROSS and KUSA turn by all three SET rotations, the others by the heading only; KUSA has no
// collision. They run the common simple-object exec (distance cull, then the collision list).
#pragma once

struct Task;

void RailCrossCreate(Task* task); // "RCROSS"
void TimCreate(Task* task);       // "TIM", "TIMF"
void GrassCreate(Task* task);     // "KUSA"
void ScarecrowCreate(Task* task); // "KAKASI"
void FenceCreate(Task* task);     // "FENCE"
void DeadTreeCreate(Task* task);  // "WOODEAD"

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* SceneryTextureLists[];
