// Thrust flames: the three flame kinds and their floor-hugging motion. The floor height of a
// flame rides in its phase word (these kinds draw without a depth offset).
#include "src/OBJECT/ef_thrust.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/ef_spark.h"

namespace {
// Spawns thrust flames and moves two of the three kinds so that they spread over a floor. The
// spawners share Spawn and differ in the ParticleKind they pass, which names the routine that
// moves the flame from then on. ThrustMoveFloor and ThrustMoveFloorFade both run FloorStep with
// their own zone height and slowing factors. The floor given at spawn has to arrive in
// p->depthOffset, because FloorStep reads it back from there on each call.
KZS_TEXTURE_NAME g_thrustNames[8] = {{"roketthrust01", 0, nullptr}, {"roketthrust02", 0, nullptr},
                                     {"roketthrust03", 0, nullptr}, {"roketthrust04", 0, nullptr},
                                     {"roketthrust05", 0, nullptr}, {"roketthrust06", 0, nullptr},
                                     {"roketthrust07", 0, nullptr}, {"roketthrust08", 0, nullptr}};
KZS_TEXTURE_LIST g_thrustList = {g_thrustNames, 8};

Particle* Spawn(ParticleKind* kind, const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale,
                f32 floor) {
    Particle* p = EffectSpawn(kind, position, velocity, scale, {10.0f, 0.5f, 0.0f, true, 0.0f}, floor);
    // A draw of 0.5 gives exactly 0x4000, a quarter turn; other draws tilt it by up to 5 degrees
    // either way.
    if (p) p->user[0] = (u32)(0x4000 - EffectDegrees(EffectRandom() * 10.0f - 5.0f));
    return p;
}

using kzvec::Len;
KZS_VECTOR Scaled(const KZS_VECTOR& v, f32 length) {
    const f32 l = Len(v);
    // Written this way round, the test catches a length that is no number as well as 0, so nothing
    // is divided by either.
    if (!(l > 0.0f)) return v;
    return {v.x * length / l, v.y * length / l, v.z * length / l};
}

// The common step, then the floor: slowed in a zone above it, put on it and slid along it.
s32 FloorStep(ParticleKind* kind, Particle* p, f32 zone, f32 slow, f32 keep) {
    const ParticleMotion m = ParticleMotionOf(kind);
    p->angle += (s32)p->user[4];
    p->size += m.growth;
    KZS_VECTOR v = ParticleVelocity(p);
    p->pos = {p->pos.x + v.x, p->pos.y + v.y, p->pos.z + v.z};
    v = {v.x * m.drag, v.y * m.drag + m.rise, v.z * m.drag};
    p->frame += m.speed;
    const f32 floor = p->depthOffset;
    if (v.y < 0.0f && p->pos.y >= floor && p->pos.y <= floor + zone) {
        // Falling speed is traded for sideways speed. With slow 0.94 and keep 0.99, (3, -4, 0) of
        // length 5 becomes (3, -3.76, 0), then is stretched to length 4.95: about (3.09, -3.87,
        // 0).
        const f32 len = Len(v);
        v.y *= slow;
        v = Scaled(v, len * keep);
    }
    if (p->pos.y < floor) {
        // The length is taken before v.y is cleared, so the whole speed carries on along the
        // floor. A flame that came straight down has no heading left and gets a random one.
        f32 len = Len(v);
        v.y = 0.0f;
        if (Len(v) < 0.001f) {
            v.x = (EffectRandom() * 2.0f - 1.0f) * 0.05f;
            v.z = (EffectRandom() * 2.0f - 1.0f) * 0.05f;
        }
        v = Scaled(v, len);
        p->pos.y = floor;
    }
    ParticleVelocitySet(p, &v);
    return (s32)p->frame < (s32)m.frameCount;
}
} // namespace

ParticleKind ThrustKind = ParticleKindMake(1, &g_thrustList, 8, 0.5f, 0.93f, 0.007f, 0.07f, ParticleMoveHold);
ParticleKind ThrustKindSized =
    ParticleKindMake(1, &g_thrustList, 8, 0.6f, 0.95f, 0.008f, 0.07f, ThrustMoveFloor);
ParticleKind ThrustKindFloor =
    ParticleKindMake(1, &g_thrustList, 8, 0.35f, 0.86f, 0.3f, 0.2f, ThrustMoveFloorFade);

Particle* ThrustSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale) {
    return Spawn(&ThrustKind, velocity, position, scale, 0.0f);
}
Particle* ThrustSpawnSized(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale, f32 floor) {
    return Spawn(&ThrustKindSized, velocity, position, scale, floor);
}
Particle* ThrustSpawnFloor(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale, f32 floor) {
    return Spawn(&ThrustKindFloor, velocity, position, scale, floor);
}

s32 ThrustMoveFloor(ParticleKind* kind, Particle* p) {
    return FloorStep(kind, p, 10.0f, 0.94f, 0.99f);
}

s32 ThrustMoveFloorFade(ParticleKind* kind, Particle* p) {
    const s32 alive = FloorStep(kind, p, 50.0f, 0.93f, 0.995f);
    // The factor is about 0.938 and the cast rounds down, so alpha falls on every step: 255, 239,
    // 224 and so on. At 3 or less the flame ends, even with texture frames left.
    const u32 alpha = (u32)((f32)(p->colour >> 24) * (239.19f / 255.0f));
    p->colour = (p->colour & 0x00FFFFFFu) | (alpha << 24);
    return alive && alpha > 3;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonThrustTextureLists[] = {&g_thrustList, nullptr};
