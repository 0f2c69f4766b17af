// EFFOBJ0, an invisible placed emitter of one of 18 particle effects; the snow, breath-puff and
// splash-droplet particles and the ring of splash droplets.
#pragma once
#include "src/particlecore.h"
#include "src/task.h"

extern ParticleKind SnowKindA, SnowKindB, SnowKindC, BreathPuffKind, SplashKindA, SplashKindB, SplashKindC;

Particle* SnowDriftSpawn(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size);
Particle* SnowSpawn(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size);
Particle* SnowTintSpawn(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size, f32 value);
Particle* BreathPuffSpawn(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size);
Particle* SplashSpawnA(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size);
Particle* SplashSpawnB(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size);
Particle* SplashSpawnC(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size);
// count droplets (at most 255) of splash C round the centre; returns the number made.
s32 SplashRing(const KZS_VECTOR* centre, const KZS_VECTOR* baseVelocity, f32 radius, f32 speed, s32 count);

enum : s32 { EFFOBJ_KIND_COUNT = 18 };
void EffObjCreate(Task* task); // "EFFOBJ0"
void EffObjExec(Task* task);
// One particle of an emitter kind (0-17); null for a kind outside the table or none made.
void EffObjEmit(s32 kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 size);

// White breath of the cold stages: one "WhiteBreathExec" per player puffs a small cloud from the
// player's mouth each time its motion loops after more than 180 frames (twice as often running).
Task* WhiteBreathCreate(s32 player);
void WhiteBreathExec(Task* task);
void WhiteBreathFree(Task* task);
