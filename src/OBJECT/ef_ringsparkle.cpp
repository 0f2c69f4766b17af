// Ring sparkles: two particle kinds on the sine sway of the common effects.
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"

namespace {
KZS_TEXTURE_NAME g_ringNames[8] = {{"ring01", 0, nullptr}, {"ring02", 0, nullptr}, {"ring03", 0, nullptr},
                                   {"ring04", 0, nullptr}, {"ring05", 0, nullptr}, {"ring06", 0, nullptr},
                                   {"ring07", 0, nullptr}, {"ring08", 0, nullptr}};
KZS_TEXTURE_LIST g_ringList = {g_ringNames, 8};
} // namespace

ParticleKind RingSparkleKind =
    ParticleKindMake(1, &g_ringList, 8, 0.09f, 0.98f, -0.01f, 0.001f, ParticleMoveSine);
ParticleKind RingBurstSparkleKind =
    ParticleKindMake(1, &g_ringList, 8, 0.4f, 0.97f, -0.0015f, 0.005f, ParticleMoveSine);

Particle* RingSparkleSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return EffectSpawn(&RingSparkleKind, position, velocity, scale, {7.5f, 0.5f, 0.0f, false, 0.5f}, 0.0f);
}

Particle* RingBurstSparkleSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale) {
    return EffectSpawn(&RingBurstSparkleKind, position, velocity, scale, {5.0f, 0.5f, 0.0f, false, 0.5f},
                       0.0f);
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonRingSparkleTextureLists[] = {&g_ringList, nullptr};
