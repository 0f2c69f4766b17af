// Spark burst: a spray of short glowing streaks, each a small task that flies, falls under
// gravity and is drawn as one queued point of the shared 3D line batch.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// A spark's record (in the task's 16-byte record slot).
struct EnemySpark {
    s16 life; // frames left
    u16 pad;
    u32 colour; // ARGB
    KZS_VECTOR pos;
    KZS_VECTOR vel;
};
static_assert(sizeof(EnemySpark) == 32);
static_assert(offsetof(EnemySpark, pos) == 8);

// count sparks (none for 0 or less) from the point; with a velocity they follow it and live
// 12-18 frames, without one they spread and live 42-48.
void SparkBurst(s32 count, const KZS_VECTOR* point, const KZS_VECTOR* velocity);
void SparkBurstExec(Task* task);
void SparkBurstDisp(Task* task);
