// Spark and dust particles: kinds, move routines and spawners of the common effects.
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/common_textures.h"

#include <bit>
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/Kzutil/kztexture.h"
#include "src/land.h"
#include "src/random.h"

// Defines the particle kinds of the common effects, the routines that move them and the functions
// that spawn them alone, in rectangles or in rings. A spawner picks a kind and a jitter set, and
// EffectSpawn emits the particle and fills in its place, velocity, spin and start frame. The
// kind's move routine then steps that state through Update and returns 0 when the particle is
// finished. Velocity and spin travel between the two in the particle's user words. The burst
// functions work out positions and velocities and call a single spawner through a pointer.
// SparkHook, when set, is also called for sparks made through SparkWithHook.
void (*SparkHook)(const KZS_VECTOR* point, const void* state, f32 size, f32 extra) = nullptr;

namespace {
KZS_TEXTURE_NAME g_bombNames[12] = {{"bomb03", 0, nullptr}, {"bomb04", 0, nullptr}, {"bomb05", 0, nullptr},
                                    {"bomb06", 0, nullptr}, {"bomb07", 0, nullptr}, {"bomb08", 0, nullptr},
                                    {"bomb09", 0, nullptr}, {"bomb10", 0, nullptr}, {"bomb11", 0, nullptr},
                                    {"bomb12", 0, nullptr}, {"bomb13", 0, nullptr}, {"bomb14", 0, nullptr}};
KZS_TEXTURE_NAME g_dustNames[8] = {{"dust01", 0, nullptr}, {"dust02", 0, nullptr}, {"dust03", 0, nullptr},
                                   {"dust04", 0, nullptr}, {"dust05", 0, nullptr}, {"dust06", 0, nullptr},
                                   {"dust07", 0, nullptr}, {"dust08", 0, nullptr}};
KZS_TEXTURE_NAME g_clodNames[1] = {{"tsuchi_yama", 0, nullptr}};
KZS_TEXTURE_NAME g_flameNames[10] = {
    {"flame01", 0, nullptr}, {"flame02", 0, nullptr}, {"flame03", 0, nullptr}, {"flame04", 0, nullptr},
    {"flame05", 0, nullptr}, {"flame06", 0, nullptr}, {"flame07", 0, nullptr}, {"flame08", 0, nullptr},
    {"flame09", 0, nullptr}, {"flame10", 0, nullptr}};
KZS_TEXTURE_NAME g_waterNames[8] = {{"water01", 0, nullptr}, {"water02", 0, nullptr}, {"water03", 0, nullptr},
                                    {"water04", 0, nullptr}, {"water05", 0, nullptr}, {"water06", 0, nullptr},
                                    {"water07", 0, nullptr}, {"water08", 0, nullptr}};
KZS_TEXTURE_NAME g_kiranNames[4] = {
    {"kiran01", 0, nullptr}, {"kiran02", 0, nullptr}, {"kiran03", 0, nullptr}, {"kiran04", 0, nullptr}};
// The lengths are written by hand and must agree with the arrays above. The same number is passed
// again in the kinds below, so adding a picture means changing the array, the list and its kinds
// together.
KZS_TEXTURE_LIST g_bombList = {g_bombNames, 12};
KZS_TEXTURE_LIST g_dustList = {g_dustNames, 8};
KZS_TEXTURE_LIST g_clodList = {g_clodNames, 1};
KZS_TEXTURE_LIST g_flameList = {g_flameNames, 10};
KZS_TEXTURE_LIST g_waterList = {g_waterNames, 8};
KZS_TEXTURE_LIST g_kiranList = {g_kiranNames, 4};

const Particle kDustA = ParticleTemplate(0xFF706058u);
const Particle kDustB = ParticleTemplate(0xFF504840u);
const Particle kDustLight = ParticleTemplate(0xFFC0B0A8u);
const Particle kSmoke = ParticleTemplate(0xB0080810u);
const Particle kClod = ParticleTemplate(0xFF4C7F7Fu);
const Particle kDrop = ParticleTemplate(0xFFA090FFu);

// Reads the bits as a float without converting the number: 0x3F800000 gives 1.0, where a cast
// would give 1065353216.
f32 Word(u32 w) {
    return std::bit_cast<f32>(w);
}
} // namespace

// Gives other files access to the dust list, whose own name is private to this one. It is the same
// object, not a copy.
KZS_TEXTURE_LIST& DustTexList = g_dustList;

// After the picture count come the frames advanced per update, the drag, the rise and the growth
// in size. Twelve pictures at 0.3 per update last about 40 updates.
ParticleKind SparkKind = ParticleKindMake(1, &g_bombList, 12, 0.3f, 0.93f, 0.0f, 0.1f, SparkMove);
ParticleKind SparkKindB =
    ParticleKindMake(0x101, &g_bombList, 12, 0.2f, 0.93f, 0.0f, 0.1f, ParticleMoveBasic);
ParticleKind SparkKindC = ParticleKindMake(0x101, &g_bombList, 12, 0.7f, 0.9f, 0.0f, 1.0f, ParticleMoveBasic);
ParticleKind DustKind = ParticleKindMake(1, &g_dustList, 8, 0.11f, 0.93f, 0.0065f, 0.05f, ParticleMoveFade);
ParticleKind DustKindA =
    ParticleKindMake(2, &g_dustList, 8, 0.15f, 0.965f, 0.0002f, 0.08f, ParticleMoveFade, &kDustA);
ParticleKind DustKindB =
    ParticleKindMake(2, &g_dustList, 8, 0.06f, 0.98f, -0.001f, 0.05f, ParticleMoveFade, &kDustB);
ParticleKind DustKindD =
    ParticleKindMake(1, &g_dustList, 8, 0.2f, 0.92f, 0.0065f, 0.05f, ParticleMoveSwayHold);
ParticleKind DustKindE =
    ParticleKindMake(0x101, &g_dustList, 8, 0.2f, 0.92f, 0.0065f, 0.05f, ParticleMoveHold);
ParticleKind DustKindGravity =
    ParticleKindMake(0x101, &g_dustList, 8, 0.2f, 0.92f, 0.0065f, 0.05f, ParticleMoveGravity);
ParticleKind DustKindLight =
    ParticleKindMake(2, &g_dustList, 8, 0.2f, 0.999f, 0.0f, 0.075f, ParticleMoveFade, &kDustLight);
ParticleKind DustKindF =
    ParticleKindMake(2, &g_dustList, 8, 0.11f, 0.98f, 0.0065f, 0.03f, ParticleMoveFade, &kSmoke);
ParticleKind BlackSmokeKind =
    ParticleKindMake(2, &g_dustList, 8, 0.06f, 0.98f, -0.001f, 0.05f, ParticleMoveSwayHold, &kSmoke);
// A single picture at 1/60 per update makes the clod last about 60 updates, so the speed acts
// purely as a lifetime here.
ParticleKind DirtClodKind =
    ParticleKindMake(2, &g_clodList, 1, 1.0f / 60.0f, 0.98f, -0.12f, -0.001f, ParticleMoveHold, &kClod);
ParticleKind LineFlameKind =
    ParticleKindMake(1, &g_flameList, 10, 0.5f, 0.96f, 0.04f, 0.22f, ParticleMoveBasic);
ParticleKind SplashDropKind =
    ParticleKindMake(2, &g_waterList, 8, 0.16f, 0.96f, -0.025f, -0.04f, ParticleMoveBasic);
ParticleKind GlitterKind =
    ParticleKindMake(1, &g_kiranList, 4, 0.07f, 0.98f, -0.01f, 0.005f, ParticleMoveSine);
ParticleKind DropKind =
    ParticleKindMake(2, &g_waterList, 8, 0.2f, 0.96f, -0.01f, 0.0f, ParticleMoveBasic, &kDrop);

// A fraction from 0 to just below 1 for random values of 0 to 32767.
f32 EffectRandom() {
    return (f32)GameRandom() / 32768.0f;
}

// A full turn is 65536 units, so 90 degrees gives about 16384.
KZS_ANGLE EffectDegrees(f32 degrees) {
    return kzFloatToInt(degrees * 182.04445f);
}

// The first user word is a plain integer and the other four hold float bits. The move routines
// read them anew on each call, so a changed kind also affects particles already in flight.
ParticleMotion ParticleMotionOf(const ParticleKind* kind) {
    return {kind->user[0], Word(kind->user[1]), Word(kind->user[2]), Word(kind->user[3]),
            Word(kind->user[4])};
}

// The particle's user words are shared out: 0 holds the angle set by the sway, 1 to 3 the velocity
// as float bits, and 4 the spin. A new move routine has to keep to this layout.
KZS_VECTOR ParticleVelocity(const Particle* p) {
    return {Word(p->user[1]), Word(p->user[2]), Word(p->user[3])};
}

void ParticleVelocitySet(Particle* p, const KZS_VECTOR* v) {
    p->user[1] = std::bit_cast<u32>(v->x);
    p->user[2] = std::bit_cast<u32>(v->y);
    p->user[3] = std::bit_cast<u32>(v->z);
}

// A negative spin survives the unsigned word because Update casts it back to s32: -100 is stored
// as 0xFFFFFF9C and read as -100.
void ParticleSpinSet(Particle* p, KZS_ANGLE spin) {
    p->user[4] = (u32)spin;
}

// ---------------------------------------------------------------------------------------------
// Move routines

namespace {
// The common update; gravity: the y rise acts against the gravity direction instead.
void Update(const ParticleMotion& m, Particle* p, bool gravity) {
    p->angle += (s32)p->user[4];
    p->size += m.growth;
    KZS_VECTOR v = ParticleVelocity(p);
    // The position moves by the old velocity before drag applies, so the first update covers the
    // full spawn velocity.
    p->pos.x += v.x;
    p->pos.y += v.y;
    p->pos.z += v.z;
    if (gravity) {
        v.x = v.x * m.drag + m.rise * GravityDir.x;
        v.y = v.y * m.drag + m.rise * GravityDir.y;
        v.z = v.z * m.drag + m.rise * GravityDir.z;
    } else {
        v.x *= m.drag;
        v.z *= m.drag;
        // Drag and rise settle at a steady speed of rise / (1 - drag): for DustKind that is 0.0065
        // / 0.07, about 0.093 per update.
        v.y = v.y * m.drag + m.rise;
    }
    ParticleVelocitySet(p, &v);
    p->frame += m.speed;
}

// The sway of +-8 degrees over 120 frames.
void Sway(Particle* p) {
    // depthOffset is the phase of a triangle wave with a period of 32. Phase 0 gives -8 degrees, 8
    // gives 0, 16 gives +8 and 24 gives 0 again, all around 0x4000. Only the whole part counts, so
    // the angle moves in steps of one degree. The phase is expected to start at 0 or above, as a
    // negative remainder would leave this range.
    const s32 k = (s32)p->depthOffset % 32;
    const s32 t = k < 16 ? k : 32 - k;
    p->user[0] = (u32)(0x4000 - kzFloatToInt((f32)(t - 8) * -182.04445f));
    // 32 / 120, which makes one cycle last 120 updates.
    p->depthOffset += 0.26666668f;
}

// Compares whole frames: with 12 pictures 11.9 still runs and 12.0 has ended.
bool Ended(const ParticleMotion& m, const Particle* p) {
    return (s32)p->frame >= (s32)m.frameCount;
}

// Set in a particle's flags once its fade has begun.
const u32 kFading = 0x2;

// At the end the animation holds its last frame; from then on the alpha halves each frame until
// it is gone.
s32 FadeOut(const ParticleMotion& m, Particle* p) {
    // The flag is needed because the frame is set back below: with 12 pictures it returns to 11,
    // the next update makes it 11.3, and without the flag the fade would stop there.
    if (!Ended(m, p) && !(p->flags & kFading)) return 1;
    p->flags |= kFading;
    p->frame = (f32)m.frameCount - 1.0f;
    // Shifting by 25 instead of 24 takes the alpha already halved. From 255 it goes 127, 63, 31,
    // 15, 7, 3, 1 and 0, so the eighth call returns 0. The lower 24 bits keep the colour.
    const u32 alpha = (p->colour >> 25) & 0x7f;
    p->colour = (p->colour & 0x00FFFFFFu) | (alpha << 24);
    return alpha != 0;
}
} // namespace

// Returns 0 as soon as the pictures run out, without a fade and without setting the frame back.
s32 ParticleMoveBasic(ParticleKind* kind, Particle* p) {
    const ParticleMotion m = ParticleMotionOf(kind);
    Update(m, p, false);
    return !Ended(m, p);
}

s32 SparkMove(ParticleKind* kind, Particle* p) {
    const ParticleMotion m = ParticleMotionOf(kind);
    Update(m, p, false);
    Sway(p);
    return !Ended(m, p);
}

// Sways like SparkMove, but sets the frame back to the last picture before returning 0, so the
// particle is not left with a frame past the end of its list: 8.1 of 8 becomes 7.
s32 ParticleMoveSwayHold(ParticleKind* kind, Particle* p) {
    const ParticleMotion m = ParticleMotionOf(kind);
    Update(m, p, false);
    Sway(p);
    if (!Ended(m, p)) return 1;
    p->frame = (f32)m.frameCount - 1.0f;
    return 0;
}

// The particle outlives its animation by the length of the fade, so its lifetime also depends on
// the alpha it starts with.
s32 ParticleMoveFade(ParticleKind* kind, Particle* p) {
    const ParticleMotion m = ParticleMotionOf(kind);
    Update(m, p, false);
    Sway(p);
    return FadeOut(m, p);
}

s32 ParticleMoveSine(ParticleKind* kind, Particle* p) {
    const ParticleMotion m = ParticleMotionOf(kind);
    Update(m, p, false);
    // Here depthOffset is an angle rather than the 0 to 32 count used by Sway, so a phase meant
    // for one does not suit the other. The result swings 10 degrees to either side of 0x4000.
    p->user[0] = (u32)(0x4000 + kzFloatToInt(kzSin(kzFloatToInt(p->depthOffset)) * 10.0f * 182.04445f));
    // About 3 degrees per update, so a full swing takes about 120 updates.
    p->depthOffset += 546.0f;
    return FadeOut(m, p);
}

// Leaves user[0] and depthOffset as they were at the spawn, since there is no sway.
s32 ParticleMoveHold(ParticleKind* kind, Particle* p) {
    const ParticleMotion m = ParticleMotionOf(kind);
    Update(m, p, false);
    if (!Ended(m, p)) return 1;
    p->frame = (f32)m.frameCount - 1.0f;
    return 0;
}

// Differs from ParticleMoveHold only in letting GravityDir steer the rise.
s32 ParticleMoveGravity(ParticleKind* kind, Particle* p) {
    const ParticleMotion m = ParticleMotionOf(kind);
    Update(m, p, true);
    if (!Ended(m, p)) return 1;
    p->frame = (f32)m.frameCount - 1.0f;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Single spawners

Particle* EffectSpawn(ParticleKind* kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale,
                      const EffectJitter& j, f32 phase) {
    // A null result means no particle was emitted, and callers pass it on. A null position keeps
    // the place the particle was emitted with, while a null velocity means standing still.
    Particle* p = ParticleEmit(kind);
    if (!p) return nullptr;
    if (position) p->pos = *position;
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    ParticleVelocitySet(p, velocity ? velocity : &zero);
    p->size = scale;
    // Spreads evenly to both sides: with a jitter of 40 a random 0 gives -40 degrees and 0.5 gives
    // 0. The spin below works the same way, in degrees per update.
    p->angle = EffectDegrees(EffectRandom() * 2.0f * j.angle - j.angle);
    ParticleSpinSet(p, EffectDegrees(EffectRandom() * 2.0f * j.spin - j.spin));
    // A phase jitter above 0 wins over the phase argument, so callers who want to choose the phase
    // must use a jitter set with 0 here.
    p->depthOffset = j.phase > 0.0f ? EffectRandom() * j.phase : phase;
    // timeMax replaces the start frame and takes precedence; the time flag only adds up to one
    // frame to the emitted value. Either keeps particles spawned together from changing pictures
    // in step.
    if (j.timeMax > 0.0f)
        p->frame = EffectRandom() * j.timeMax;
    else if (j.time)
        p->frame += EffectRandom();
    return p;
}

namespace {
typedef EffectJitter Jitter;
Particle* Spawn(ParticleKind* kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale,
                const Jitter& j, f32 phase) {
    return EffectSpawn(kind, position, velocity, scale, j, phase);
}

// Roll within 40 degrees, spin within 0.9 degrees per update, phase from 0 to 16 and a start up to
// one frame late.
const Jitter kSpark = {40.0f, 0.9f, 16.0f, true, 0.0f};
// The phase jitter is 0, so the phase given to SparkSpawnB or SparkSpawnC is used.
const Jitter kSparkPhase = {40.0f, 0.05f, 0.0f, true, 0.0f};
const Jitter kDust = {10.0f, 0.5f, 16.0f, true, 0.0f};
const Jitter kDustPhase = {10.0f, 0.5f, 0.0f, true, 0.0f};
const Jitter kGlitter = {10.0f, 0.5f, 0.0f, false, 0.0f};
// The start frame of up to 0.2 takes up to 12 of the clod's 60 updates, so clods thrown together
// do not vanish together.
const Jitter kClodJitter = {180.0f, 0.4f, 0.0f, false, 0.2f};

Particle* SparkWithHook(ParticleKind* kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale,
                        const Jitter& j, f32 phase) {
    Particle* p = Spawn(kind, position, velocity, scale, j, phase);
    // Called even when no particle was emitted, and with the caller's own pointers, so a hook must
    // not take a spark for granted. The velocity is passed as its state argument.
    if (SparkHook) SparkHook(position, velocity, scale, 0.0f);
    return p;
}
} // namespace

Particle* SparkSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return SparkWithHook(&SparkKind, position, velocity, scale, kSpark, 0.0f);
}
// SparkKindB moves with ParticleMoveBasic, which does not touch depthOffset, so the phase stays in
// the particle as given.
Particle* SparkSpawnB(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale, f32 phase) {
    return SparkWithHook(&SparkKindB, position, velocity, scale, kSparkPhase, phase);
}
Particle* SparkSpawnC(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale, f32 phase) {
    return SparkWithHook(&SparkKindC, position, velocity, scale, kSparkPhase, phase);
}
// Goes through SparkSpawnC, so SparkHook sees these too.
Particle* ShotFizzleSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return SparkSpawnC(position, velocity, scale, 0.0f);
}
Particle* GlitterSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return Spawn(&GlitterKind, position, velocity, scale, kGlitter, 0.0f);
}
Particle* DustSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return Spawn(&DustKind, position, velocity, scale, kDust, 0.0f);
}
Particle* PoisonPuffSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 size, f32 second) {
    (void)second;
    Particle* p = Spawn(&DustKind, position, velocity, size, kDust, 0.0f);
    // Recolours this one particle and leaves DustKind alone, so ordinary dust is unaffected. The
    // fade changes only the alpha, so the puff stays green to the end.
    if (p) p->colour = 0xFF40C040u;
    return p;
}
// Velocity comes first here, as in the B, E, F, gravity, light and drop spawners, while the others
// take the position first. Both are the same pointer type, so the compiler does not notice a swap.
Particle* DustSpawnA(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale) {
    return Spawn(&DustKindA, position, velocity, scale, kDust, 0.0f);
}
Particle* DustSpawnB(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale) {
    return Spawn(&DustKindB, position, velocity, scale, kDust, 0.0f);
}
Particle* DustSpawnD(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return Spawn(&DustKindD, position, velocity, scale, kDust, 0.0f);
}
Particle* DustSpawnE(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale, f32 phase) {
    return Spawn(&DustKindE, position, velocity, scale, kDustPhase, phase);
}
Particle* DustSpawnGravity(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale, f32 phase) {
    return Spawn(&DustKindGravity, position, velocity, scale, kDustPhase, phase);
}
Particle* DustSpawnLight(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale) {
    return Spawn(&DustKindLight, position, velocity, scale, kDust, 0.0f);
}
Particle* DustSpawnH(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return DustSpawnLight(velocity, position, scale);
}
// The cut-scene particle kinds of the effect records: random roll and spin on the shared looks.
namespace {
// A roll anywhere in the full circle and a spin of up to 6 degrees per update either way.
const Jitter kTurning = {180.0f, 6.0f, 0.0f, false, 0.0f};
} // namespace
Particle* ParticleSpawnKind4(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return Spawn(&GlitterKind, position, velocity, scale, kTurning, 0.0f);
}
Particle* ParticleSpawnKind7(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return Spawn(&DustKindLight, position, velocity, scale, kTurning, 0.0f);
}
// Uses SparkKindB directly, so unlike SparkSpawnB it does not call SparkHook; ParticleSpawnKind14
// does, through SparkSpawn.
Particle* ParticleSpawnKind10(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return Spawn(&SparkKindB, position, velocity, scale, kTurning, 0.0f);
}
Particle* ParticleSpawnKind14(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return SparkSpawn(position, velocity, scale);
}
Particle* ParticleSpawnKind15(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return Spawn(&DustKindE, position, velocity, scale, kTurning, 0.0f);
}
Particle* DustSpawnF(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale) {
    return Spawn(&DustKindF, position, velocity, scale, kDust, 0.0f);
}
Particle* BlackSmokeSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return Spawn(&BlackSmokeKind, position, velocity, scale, kDust, 0.0f);
}
Particle* DirtClodSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return Spawn(&DirtClodKind, position, velocity, scale, kClodJitter, 0.0f);
}
Particle* DropParticleSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale) {
    return Spawn(&DropKind, position, velocity, scale, kTurning, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Compound spawners

namespace {
typedef Particle* (*PosVelSpawner)(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);

// The burst functions call position first, so this and the next two adapters swap the arguments of
// the velocity-first spawners.
Particle* DustASpawner(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return DustSpawnA(velocity, position, scale);
}
Particle* DustBSpawner(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return DustSpawnB(velocity, position, scale);
}
Particle* DustFSpawner(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return DustSpawnF(velocity, position, scale);
}

// Lines the outline of a flat rectangle, 2a by 2b, with particles that fly away from its centre,
// and returns how many were made. With a = 20, b = 10 and density 2 the step is 5, which gives 8
// pairs along x and 4 along z, 24 attempts in all.
s32 RectBurst(PosVelSpawner spawn, const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 a, f32 b,
              f32 scale, f32 density, f32 speed) {
    // The density test also refuses NaN and keeps the step below from dividing by zero.
    if (!position || !angles || !(density > 0.0f)) return 0;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, position->x, position->y, position->z);
    if (angles[2]) kzRotateZ(&m, angles[2]);
    if (angles[1]) kzRotateY(&m, angles[1]);
    if (angles[0]) kzRotateX(&m, angles[0]);
    const f32 step = 10.0f / density;
    s32 made = 0;
    auto one = [&](const KZS_VECTOR& local) {
        KZS_VECTOR at, dir;
        // The same local point is used twice: as a place, turned and moved to the centre, and as a
        // direction, turned only.
        kzCalcPoint(&m, &at, &local, 0);
        kzCalcPoint(&m, &dir, &local, 1);
        const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        // A point on the centre itself, possible when a or b is 0, has no direction and gets no
        // velocity.
        const f32 k = len > 0.0f ? speed / len : 0.0f;
        const KZS_VECTOR v = {dir.x * k, dir.y * k, dir.z * k};
        if (spawn(&at, &v, scale)) made++;
    };
    const s32 nx = kzFloatToInt(2.0f * a / step);
    // The cap bounds the work when a high density makes the step tiny.
    for (s32 i = 0; i < nx && i < 4096; i++) {
        const f32 x = step * (f32)i - a;
        one({x, 0.0f, b});
        one({x, 0.0f, -b});
    }
    const s32 nz = kzFloatToInt(2.0f * b / step);
    for (s32 i = 0; i < nz && i < 4096; i++) {
        const f32 z = step * (f32)i - b;
        one({a, 0.0f, z});
        one({-a, 0.0f, z});
    }
    return made;
}

// Spawns one particle in a random direction. Offset and velocity are both turned from the local y
// axis by the same matrix, so with positive values the particle starts at the given distance and
// keeps flying straight outwards.
s32 RandomOne(PosVelSpawner spawn, const KZS_VECTOR* position, f32 scale, f32 distance, f32 speed) {
    if (!position) return 0;
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, kzFloatToInt(EffectRandom() * 720.0f * 182.04445f));
    kzRotateX(&m, EffectDegrees(EffectRandom() * 240.0f - 120.0f));
    const KZS_VECTOR off = {0.0f, distance, 0.0f}, vel = {0.0f, speed, 0.0f};
    KZS_VECTOR at, v;
    kzCalcPoint(&m, &at, &off, 1);
    kzCalcPoint(&m, &v, &vel, 1);
    // The matrix holds rotation only, so the centre is added here.
    at = {position->x + at.x, position->y + at.y, position->z + at.z};
    return spawn(&at, &v, scale) ? 1 : 0;
}

// One particle of a ring: at position + Ry(angle)(0, 0, radius), velocity base + Ry(angle)(0, vy, vz).
bool RingOne(PosVelSpawner spawn, const KZS_VECTOR* position, const KZS_VECTOR* base, KZS_ANGLE angle,
             f32 radius, f32 vy, f32 vz, f32 scale) {
    const f32 s = kzSin(angle), c = kzCos(angle);
    // Angle 0 lies on +z and a quarter turn, 16384, on +x.
    const KZS_VECTOR at = {position->x + s * radius, position->y, position->z + c * radius};
    KZS_VECTOR v = {s * vz, vy, c * vz};
    if (base) v = {v.x + base->x, v.y + base->y, v.z + base->z};
    return spawn(&at, &v, scale) != nullptr;
}

s32 Ring(PosVelSpawner spawn, const KZS_VECTOR* position, const KZS_VECTOR* base, s32 n, f32 radius, f32 vy,
         f32 vz, f32 scale, bool jitter, bool randomStart) {
    if (!position || n <= 0) return 0;
    // Whole units only: 6 particles are 10922 apart, and the 4 units left over widen the last gap.
    // The check on n above keeps this from dividing by zero.
    const s32 step = 65536 / n;
    const KZS_ANGLE start = randomStart ? kzFloatToInt(EffectRandom() * 65536.0f) : 0;
    s32 made = 0;
    for (s32 i = 0; i < n; i++) {
        KZS_ANGLE a = start + i * step;
        // At most half a step forward, so particles keep their order around the ring: with 6 of
        // them up to 5461 units.
        if (jitter) a += kzFloatToInt(EffectRandom() * (f32)step * 0.5f);
        if (RingOne(spawn, position, base, a, radius, vy, vz, scale)) made++;
    }
    return made;
}
} // namespace

// Counts only particles actually emitted, so the result can be lower than the outline asks for.
s32 DustRectBurst(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 a, f32 b, f32 scale, f32 density,
                  f32 speed) {
    return RectBurst(DustSpawn, position, angles, a, b, scale, density, speed);
}
s32 DustRectBurstA(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 a, f32 b, f32 scale, f32 density,
                   f32 speed) {
    return RectBurst(DustASpawner, position, angles, a, b, scale, density, speed);
}
s32 DustRectBurstD(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 a, f32 b, f32 scale, f32 density,
                   f32 speed) {
    return RectBurst(DustSpawnD, position, angles, a, b, scale, density, speed);
}
s32 DustSpawnRandom(const KZS_VECTOR* position, f32 scale, f32 distance, f32 speed) {
    return RandomOne(DustSpawn, position, scale, distance, speed);
}
s32 DustSpawnDRandom(const KZS_VECTOR* position, f32 scale, f32 distance, f32 speed) {
    return RandomOne(DustSpawnD, position, scale, distance, speed);
}
// At most 64 attempts; a count of 0 or less makes none. With a distance of 0 they all start at the
// position itself.
s32 DustPuffRandom(const KZS_VECTOR* position, f32 scale, f32 speed, s32 count) {
    s32 made = 0;
    for (s32 i = 0; i < count && i < 64; ++i)
        made += RandomOne(DustSpawn, position, scale, 0.0f, speed);
    return made;
}
// speed also serves as the particle scale: a speed of 2 gives 0.06 upwards, 0.4 outwards and a
// scale of 2. The other ring functions do the same.
s32 DustRingSix(const KZS_VECTOR* position, f32 radius, f32 speed) {
    return Ring(DustSpawn, position, nullptr, 6, radius, 0.03f * speed, 0.2f * speed, speed, false, true);
}
s32 DustRingD(const KZS_VECTOR* position, f32 radius, f32 speed, s32 n) {
    return Ring(DustSpawnD, position, nullptr, n, radius, 0.03f * speed, 0.2f * speed, speed, false, true);
}
// The base velocity, which may be null, is added to each particle, so the ring can drift along
// with whatever throws it.
s32 DustRingJitterA(s32 n, f32 radius, f32 speed, const KZS_VECTOR* position,
                    const KZS_VECTOR* baseVelocity) {
    return Ring(DustASpawner, position, baseVelocity, n, radius, 0.03f * speed, 0.07f * speed, speed, true,
                true);
}
s32 DustRingJitterB(s32 n, f32 radius, f32 speed, const KZS_VECTOR* position,
                    const KZS_VECTOR* baseVelocity) {
    return Ring(DustBSpawner, position, baseVelocity, n, radius, 0.03f * speed, 0.07f * speed, speed, true,
                true);
}
s32 BlackSmokeRing(s32 n, f32 radius, f32 speed, const KZS_VECTOR* position, const KZS_VECTOR* baseVelocity) {
    return Ring(BlackSmokeSpawn, position, baseVelocity, n, radius, 0.03f * speed, 0.07f * speed, speed, true,
                true);
}
// Has neither a random start nor jitter, so it looks the same each time: 4 particles lie at +z,
// +x, -z and -x.
s32 DustRingF(const KZS_VECTOR* position, const KZS_VECTOR* baseVelocity, f32 radius, f32 speed, s32 n) {
    return Ring(DustFSpawner, position, baseVelocity, n, radius, 0.03f * speed, 0.05f * speed, speed, false,
                false);
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonSparkTextureLists[] = {&g_bombList, &g_dustList, &g_clodList, &g_flameList, &g_waterList, &g_kiranList, nullptr};
