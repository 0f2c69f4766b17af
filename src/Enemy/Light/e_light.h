// Enemy glows: short-lived camera-facing halos of five sizes and fade rates (muzzle flashes,
// eyes, engine lights), gathered each frame into one queue and drawn by one batch task.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum { ENEMY_LIGHT_QUEUE_MAX = 512 };

// One queued glow: alpha x 255 in the top byte, kind in the low byte; the point.
struct EnemyLightEntry {
    u32 word;
    KZS_VECTOR pos;
};
static_assert(sizeof(EnemyLightEntry) == 16);

extern EnemyLightEntry EnemyLightQueue[ENEMY_LIGHT_QUEUE_MAX];
extern s32 EnemyLightCount;
// The batch task "EnemyLightPtclDrawExec"; null when none.
extern Task* EnemyLightBatchTask;
extern KZS_TEXTURE_LIST EnemyLightTexList;
extern Task* EnemyLightTexHolder;

// A glow of kind 0-4 at the point (a child of parent when given).
Task* EnemyLightCreate(Task* parent, const KZS_VECTOR* point, s32 kind);
// Queues a glow for the batch: 1, or 0 when the queue is full or the batch task cannot be made.
s32 EnemyLightQueueAdd(const KZS_VECTOR* point, u32 word);
void EnemyLightExec(Task* task);
void EnemyLightDisp(Task* task);
void EnemyLightBatchDraw(Task* task);
// Loads the glow textures with their holder unless it exists.
void LightTexturesLoad();
