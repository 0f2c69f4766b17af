// Thrust flames: the exhaust flames of rockets and jet-driven objects; two of the three kinds
// know the floor under them and spread along it.
#pragma once
#include "src/particlecore.h"

extern ParticleKind ThrustKind, ThrustKindSized, ThrustKindFloor;

Particle* ThrustSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale);
Particle* ThrustSpawnSized(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale, f32 floor);
Particle* ThrustSpawnFloor(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale, f32 floor);
s32 ThrustMoveFloor(ParticleKind* kind, Particle* p);
s32 ThrustMoveFloorFade(ParticleKind* kind, Particle* p);
