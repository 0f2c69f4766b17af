// Ring sparkles: the small sparkles of rings and of a collected ring's burst.
#pragma once
#include "src/particlecore.h"

extern ParticleKind RingSparkleKind, RingBurstSparkleKind;

Particle* RingSparkleSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* RingBurstSparkleSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale);
