// Flash bursts: one animated flash particle at an impact point and, for 17 frames, spark strands
// thrown out from it, run by a "FlashManager" task.
#pragma once
#include "src/particlecore.h"
#include "src/task.h"

extern ParticleKind FlashKind;

// Each returns the burst task's common record, or null.
TaskData1* FlashStart(f32 x, f32 y, f32 z, f32 size, s32 sparksPerFrame, f32 extra);
TaskData1* FlashStartPlain(f32 x, f32 y, f32 z, f32 size, s32 sparksPerFrame);
TaskData1* FlashStartTriple(f32 x, f32 y, f32 z, f32 size);
Particle* FlashParticleSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 size, f32 extra);
void FlashManagerExec(Task* task);
