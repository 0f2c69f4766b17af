// Spark and dust particles: the particle kinds of the common effects (sparks, dust, smoke, soil,
// and the kinds that line sparks, splashes and glitter share), their move routines, the single
// spawners and the rings and rectangles built on them.
#pragma once
#include <bit>

#include "src/particlecore.h"

// A kind's five user words: frame count, speed, drag, rise, growth. A particle's five user
// words: sway angle, velocity x, y, z, spin; its phase is depthOffset.
struct ParticleMotion {
    u32 frameCount;
    f32 speed, drag, rise, growth;
};
ParticleMotion ParticleMotionOf(const ParticleKind* kind);

// A kind record of the common effects (start time 0).
constexpr ParticleKind ParticleKindMake(u32 flags, KZS_TEXTURE_LIST* list, u32 frames, f32 speed, f32 drag,
                                        f32 rise, f32 growth, ParticleUpdateFn move,
                                        const Particle* templ = nullptr) {
    return ParticleKind{flags,
                        list,
                        0,
                        {frames, std::bit_cast<u32>(speed), std::bit_cast<u32>(drag),
                         std::bit_cast<u32>(rise), std::bit_cast<u32>(growth)},
                        move,
                        0.0f,
                        templ,
                        0,
                        nullptr,
                        nullptr};
}
// A particle template of the default image in another colour.
constexpr Particle ParticleTemplate(u32 colour) {
    return Particle{0, 1.0f, {0, 0, 0}, colour, 0.0f, {0x4000, 0, 0, 0, 0}, nullptr, 0, 0.0f, nullptr};
}

// The random parts of a spawned particle.
struct EffectJitter {
    f32 angle;   // roll within +- this many degrees
    f32 spin;    // spin within +- this many degrees a frame
    f32 phase;   // phase random in 0 to this (0: the phase given)
    bool time;   // start time + 0 to 1
    f32 timeMax; // > 0: start time := 0 to this instead
};
// One particle of a kind at a position with a velocity (null: none) and a size; null when the
// particle core has none to give.
Particle* EffectSpawn(ParticleKind* kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale,
                      const EffectJitter& jitter, f32 phase);
KZS_VECTOR ParticleVelocity(const Particle* p);
void ParticleVelocitySet(Particle* p, const KZS_VECTOR* v);
void ParticleSpinSet(Particle* p, KZS_ANGLE spin);

// Installed by a stage to react to sparks and flash bursts: (point, the emitter's velocity or
// state record, size, 0.0). Null: none.
extern void (*SparkHook)(const KZS_VECTOR* point, const void* state, f32 size, f32 extra);

// The kinds.
extern ParticleKind SparkKind, SparkKindB, SparkKindC;
// The common dust textures "dust01" to "dust08" (the dust particles' list).
extern KZS_TEXTURE_LIST& DustTexList;
extern ParticleKind DustKind, DustKindA, DustKindB, DustKindD, DustKindE, DustKindGravity, DustKindLight,
    DustKindF;
extern ParticleKind BlackSmokeKind, DirtClodKind;
extern ParticleKind LineFlameKind, SplashDropKind, GlitterKind;
// The drop particle: tears and sleep bubbles, a pale blue drop that rises a little and falls.
extern ParticleKind DropKind;

// Move routines (1 alive, 0 ended).
s32 ParticleMoveBasic(ParticleKind* kind, Particle* p);
s32 SparkMove(ParticleKind* kind, Particle* p);
s32 ParticleMoveSwayHold(ParticleKind* kind, Particle* p);
s32 ParticleMoveFade(ParticleKind* kind, Particle* p);
s32 ParticleMoveSine(ParticleKind* kind, Particle* p);
s32 ParticleMoveHold(ParticleKind* kind, Particle* p);
s32 ParticleMoveGravity(ParticleKind* kind, Particle* p);

// Single spawners: the particle, or null when the particle core has none to give.
Particle* SparkSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* SparkSpawnB(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale, f32 phase);
Particle* SparkSpawnC(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale, f32 phase);
Particle* GlitterSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* DustSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* DustSpawnA(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale);
Particle* DustSpawnB(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale);
Particle* DustSpawnD(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* DustSpawnE(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale, f32 phase);
Particle* DustSpawnGravity(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale, f32 phase);
Particle* DustSpawnLight(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale);
Particle* DustSpawnF(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale);
// One dust particle of kind H: the light dust (DustKindLight), given position first.
Particle* DustSpawnH(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
// One green poison puff at the point with the velocity and size. The puff's own particle kind
// and its second value are not known here: a plain dust particle tinted green, the second value
// unused.
Particle* PoisonPuffSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 size, f32 second);
// The cut-scene kinds 4, 7, 10, 14 (one spark) and 15: shared looks turned at random.
Particle* ParticleSpawnKind4(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* ParticleSpawnKind7(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* ParticleSpawnKind10(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* ParticleSpawnKind14(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* ParticleSpawnKind15(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* BlackSmokeSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
Particle* DirtClodSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
// One drop particle (random roll and spin).
Particle* DropParticleSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale);
// The fizzle of a spent plasma shot. Its own particle kind is not known here: the slow-fading
// spark (SparkSpawnC) stands for it.
Particle* ShotFizzleSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);

// Compound spawners; each returns the number of particles made.
s32 DustRectBurst(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 a, f32 b, f32 scale, f32 density,
                  f32 speed);
s32 DustRectBurstA(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 a, f32 b, f32 scale, f32 density,
                   f32 speed);
s32 DustRectBurstD(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 a, f32 b, f32 scale, f32 density,
                   f32 speed);
s32 DustSpawnRandom(const KZS_VECTOR* position, f32 scale, f32 distance, f32 speed);
s32 DustSpawnDRandom(const KZS_VECTOR* position, f32 scale, f32 distance, f32 speed);
// A puff of count dust particles at a point, each moving off in a random direction at the speed.
s32 DustPuffRandom(const KZS_VECTOR* position, f32 scale, f32 speed, s32 count);
s32 DustRingSix(const KZS_VECTOR* position, f32 radius, f32 speed);
s32 DustRingD(const KZS_VECTOR* position, f32 radius, f32 speed, s32 n);
s32 DustRingJitterA(s32 n, f32 radius, f32 speed, const KZS_VECTOR* position, const KZS_VECTOR* baseVelocity);
s32 DustRingJitterB(s32 n, f32 radius, f32 speed, const KZS_VECTOR* position, const KZS_VECTOR* baseVelocity);
s32 BlackSmokeRing(s32 n, f32 radius, f32 speed, const KZS_VECTOR* position, const KZS_VECTOR* baseVelocity);
s32 DustRingF(const KZS_VECTOR* position, const KZS_VECTOR* baseVelocity, f32 radius, f32 speed, s32 n);

// Random fraction r = rand / 32768 of the game's generator.
f32 EffectRandom();
// trunc(value x 182.04445): degrees to an angle.
KZS_ANGLE EffectDegrees(f32 degrees);
