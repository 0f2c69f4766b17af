// EFFOBJ0 and the snow, breath and splash particles.
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_lnspark.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_splash.h"
#include "src/OBJECT/ef_spspark.h"
#include "src/OBJECT/ef_thrust.h"
#include "src/OBJECT/ef_wphole.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"

namespace {
// A placed emitter that is neither culled nor stopped rolls a chance, builds a random velocity and
// size from its record and passes them to one switch, which spawns a particle defined here or
// calls a neighbouring effect. The spawners are thin: a particle kind holds what its particles
// share, and the caller gives place, velocity and size. The splash ring calls one of them in a
// loop. White breath runs apart from the emitter, as a task per player that borrows the footstep
// effects' slot table and player view but updates its record itself.
KZS_TEXTURE_NAME g_snowNames[8] = {{"snowp01", 0, nullptr}, {"snowp02", 0, nullptr}, {"snowp03", 0, nullptr},
                                   {"snowp04", 0, nullptr}, {"snowp05", 0, nullptr}, {"snowp06", 0, nullptr},
                                   {"snowp07", 0, nullptr}, {"snowp08", 0, nullptr}};
KZS_TEXTURE_NAME g_splashNames[8] = {{"splash_a01", 0, nullptr}, {"splash_a02", 0, nullptr},
                                     {"splash_a03", 0, nullptr}, {"splash_a04", 0, nullptr},
                                     {"splash_a05", 0, nullptr}, {"splash_a06", 0, nullptr},
                                     {"splash_a07", 0, nullptr}, {"splash_a08", 0, nullptr}};
KZS_TEXTURE_LIST g_snowList = {g_snowNames, 8};
KZS_TEXTURE_LIST g_splashList = {g_splashNames, 8};

const Particle kSnowTint = ParticleTemplate(0xFF80FF50u);
const Particle kBreath = ParticleTemplate(0xC0606060u);
const Particle kSplashB = ParticleTemplate(0xFFA090FFu);

// Lets a spawner recolour its result in one expression; a failed spawn passes through as null. It
// runs after EffectSpawn, so this colour replaces whatever the spawn had set.
Particle* Coloured(Particle* p, u32 colour) {
    if (p) p->colour = colour;
    return p;
}
} // namespace

ParticleKind SnowKindA = ParticleKindMake(1, &g_snowList, 8, 0.25f, 0.97f, 0.008f, 0.35f, ParticleMoveFade);
ParticleKind SnowKindB =
    ParticleKindMake(1, &g_snowList, 8, 0.2f, 0.96f, 0.0065f, 0.05f, ParticleMoveSwayHold);
ParticleKind SnowKindC =
    ParticleKindMake(1, &g_snowList, 8, 0.2f, 0.96f, 0.0065f, 0.05f, ParticleMoveHold, &kSnowTint);
ParticleKind BreathPuffKind =
    ParticleKindMake(2, &g_snowList, 8, 0.05f, 0.995f, 0.0005f, 0.015f, ParticleMoveFade, &kBreath);
ParticleKind SplashKindA =
    ParticleKindMake(2, &g_splashList, 8, 0.2f, 0.93f, -0.025f, -0.04f, ParticleMoveBasic);
ParticleKind SplashKindB =
    ParticleKindMake(2, &g_splashList, 8, 0.5f, 0.998f, -0.03f, 0.01f, ParticleMoveBasic, &kSplashB);
ParticleKind SplashKindC =
    ParticleKindMake(2, &g_splashList, 8, 0.25f, 0.99f, -0.015f, 0.02f, ParticleMoveBasic);

Particle* SnowDriftSpawn(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size) {
    return EffectSpawn(&SnowKindA, point, velocity, size, {40.0f, 0.5f, 16.0f, true, 0.0f}, 0.0f);
}
Particle* SnowSpawn(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size) {
    Particle* p = EffectSpawn(&SnowKindB, point, velocity, size, {40.0f, 0.0f, 16.0f, true, 0.0f}, 0.0f);
    // With a draw from 0 to 1 the spin lies between -0.6 and 0.7 degrees, so flakes turn either
    // way with a slight lean to the positive side.
    if (p) ParticleSpinSet(p, EffectDegrees(EffectRandom() * 1.3f - 0.6f));
    return p;
}
// Passes value on as the last argument of EffectSpawn, where the other spawners here give 0.
Particle* SnowTintSpawn(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size, f32 value) {
    return EffectSpawn(&SnowKindC, point, velocity, size, {40.0f, 0.1f, 0.0f, true, 0.0f}, value);
}
Particle* BreathPuffSpawn(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size) {
    return EffectSpawn(&BreathPuffKind, point, velocity, size, {40.0f, 0.5f, 16.0f, true, 0.0f}, 0.0f);
}
Particle* SplashSpawnA(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size) {
    return EffectSpawn(&SplashKindA, point, velocity, size, {40.0f, 0.25f, 0.0f, false, 0.0f}, 0.0f);
}
Particle* SplashSpawnB(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size) {
    return EffectSpawn(&SplashKindB, point, velocity, size, {40.0f, 0.25f, 0.0f, false, 2.0f}, 0.0f);
}
Particle* SplashSpawnC(const KZS_VECTOR* point, const KZS_VECTOR* velocity, f32 size) {
    return Coloured(EffectSpawn(&SplashKindC, point, velocity, size, {40.0f, 0.25f, 0.0f, false, 0.0f}, 0.0f),
                    SplashColour);
}

// Places droplets on a horizontal circle and throws them outward and slightly up. The speed
// argument is also the droplet's size, so a faster ring has larger drops: 2 gives 0.14 outward,
// 0.06 upward and size 2. baseVelocity may be null.
s32 SplashRing(const KZS_VECTOR* centre, const KZS_VECTOR* baseVelocity, f32 radius, f32 speed, s32 count) {
    if (!centre || count <= 0) return 0;
    if (count > 255) count = 255;
    // A full turn is 65536 units. The test for count above keeps this from dividing by zero.
    const s32 step = 65536 / count;
    KZS_ANGLE angle = 0;
    s32 made = 0;
    for (s32 i = 0; i < count; i++) {
        // The random part stays in the running angle, so gaps vary from one step to about one and
        // a half. For 8 droplets the step is 8192 and each gap is 8192 to 12288; the first droplet
        // gets only the random part.
        angle += (i ? step : 0) + kzFloatToInt(EffectRandom() * (f32)step * 0.5f);
        const f32 s = kzSin(angle), c = kzCos(angle);
        const KZS_VECTOR at = {centre->x + s * radius, centre->y, centre->z + c * radius};
        KZS_VECTOR v = {s * speed * 0.07f, speed * 0.03f, c * speed * 0.07f};
        if (baseVelocity) v = {v.x + baseVelocity->x, v.y + baseVelocity->y, v.z + baseVelocity->z};
        // Only droplets really made are counted, so the result can be below count.
        if (SplashSpawnC(&at, &v, speed)) made++;
    }
    return made;
}

// The position must not be null, as kinds 9, 10 and 15 read its fields here. An unknown kind makes
// nothing, which matters because the emitter's kind byte can hold up to 255.
void EffObjEmit(s32 kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 size) {
    switch (kind) {
    case 0:
        SplashSpawnA(position, velocity, size);
        break;
    case 1:
        SparkSpawn(position, velocity, size);
        break;
    case 2:
        GlitterSpawn(position, velocity, size);
        break;
    case 3:
        BlackSmokeSpawn(position, velocity, size);
        break;
    case 4:
        RingSparkleSpawn(position, velocity, size);
        break;
    case 5:
        // The velocity comes before the position here, as in kinds 9, 10 and 14. Both are vector
        // pointers, so the compiler will not catch a swap.
        ThrustSpawn(velocity, position, size);
        break;
    case 6:
        DustSpawnD(position, velocity, size);
        break;
    case 7:
        SnowSpawn(position, velocity, size);
        break;
    case 8:
        DirtClodSpawn(position, velocity, size);
        break;
    case 9:
        // Kinds 9 and 10 ignore size and pass a height 0.1 below the emitter instead.
        LnSparkAdd(velocity, position, 0.0f, position->y - 0.1f);
        break;
    case 10:
        SpSparkStart(velocity, position, 0.0f, position->y - 0.1f);
        break;
    case 11:
        FlameSpawn(position, velocity, size);
        break;
    case 12:
        DustSpawn(position, velocity, size);
        break;
    case 13:
        SnowDriftSpawn(position, velocity, size);
        break;
    case 14:
        DustSpawnF(velocity, position, size);
        break;
    case 15:
        // With zero sparks the flash task shows its particle but throws no strands; the velocity
        // is not used.
        FlashStartPlain(position->x, position->y, position->z, size, 0);
        break;
    case 16:
        WarpMoteSpawn(position, velocity, size);
        break;
    case 17:
        SnowTintSpawn(position, velocity, size, 0.0f);
        break;
    default:
        break;
    }
}

void EffObjCreate(Task* task) {
    // The routines are switched only for a task that has a record and is not culled, so EffObjExec
    // can read data1 without a test.
    if (!task->data1 || ComObjCull(task)) return;
    task->exec = EffObjExec;
    task->dest = NullRoutine;
}

void EffObjExec(Task* task) {
    TaskData1* d = task->data1;
    // Culling is tested first, so it still runs while time is stopped; only the emission waits.
    if (ComObjCull(task) || TimeStopMask) return;
    // The low byte of ang[0] is the kind and the next byte the chance per frame. 0x8007 means kind
    // 7 with 128/255, a particle on about half the frames; a chance byte of 0 emits nothing.
    const s32 kind = d->ang[0] & 0xFF;
    const f32 chance = (f32)((d->ang[0] >> 8) & 0xFF) / 255.0f;
    if (!(chance > EffectRandom())) return;
    const f32 up = SetParamFloat(d->scale.x), spread = SetParamFloat(d->scale.y);
    // The velocity is random within half the spread on each axis, around an upward push. With up 1
    // and spread 0.4, y runs from 0.8 to 1.2 and x and z from -0.2 to 0.2.
    KZS_VECTOR v;
    v.x = (EffectRandom() - 0.5f) * spread;
    v.y = (EffectRandom() - 0.5f) * spread + up;
    v.z = (EffectRandom() - 0.5f) * spread;
    // Works on a copy, so the shared identity matrix stays unchanged. The rotation tilts the
    // velocity just built, not the position.
    KZS_MATRIX m = ComObjIdentity;
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    if (d->ang[2]) kzRotateZ(&m, d->ang[2]);
    kzCalcPoint(&m, &v, &v, 1);
    // The added 0.05 keeps a zero parameter from giving a zero size. The cap comes before the
    // random factor of 0.9 to 1.1, so a capped base of 20 gives sizes from 18 to 22.
    f32 base = SetParamFloat(d->scale.z) + 0.05f;
    if (base > 20.0f) base = 20.0f;
    const f32 size = (EffectRandom() * 0.2f + 0.9f) * base;
    EffObjEmit(kind, &d->pos, &v, size);
}

// ---- white breath ----
// Record: byte3 the player, timer the frames since the last puff, scale x the last motion frame.

Task* WhiteBreathCreate(s32 player) {
    // Shares the footstep slot table, so a player who already has a live breath task gets null.
    return FootstepTaskCreate(FOOTSTEP_BREATH, player, "WhiteBreathExec", WhiteBreathExec, WhiteBreathFree);
}

void WhiteBreathFree(Task* task) {
    FootstepTaskForget(task, FOOTSTEP_BREATH);
}

void WhiteBreathExec(Task* task) {
    FootstepView v;
    if (!FootstepLook(task, &v)) return;
    TaskData1* d = task->data1;
    const TaskData1* pd = v.data1;
    const PlayerWork* pw = PlayerWorkTbl[d->byte3];
    const f32 frame = v.frame;
    // An unchanged frame counts as a loop too, unlike newCycle in the view, so a motion held on
    // one frame can still give a puff.
    const bool looped = frame <= d->scale.x;
    // The timer is an unsigned word, as the footstep watchers read theirs: a long spell without a
    // puff (in water) must not wrap it below the threshold.
    if (!(v.upperFlags & 0x2002) && looped && (u16)d->timer > 180) {
        d->timer = 0;
        const KZS_VECTOR dir = {kzCos(pd->ang[1]), 0.0f, kzSin(pd->ang[1])};
        // The puff starts further ahead the faster the player moves: speed 2 puts it 1.4 units in
        // front of the head node.
        const f32 k = 0.6f * pw->spd.x + 0.2f;
        // The treasure hunters keep their head in node 5, the others in node 4.
        const KZS_VECTOR& head = pw->nodePos[pw->baseChar == 4 || pw->baseChar == 5 ? 5 : 4];
        const KZS_VECTOR at = {head.x + dir.x * k, head.y + dir.y * k, head.z + dir.z * k};
        const KZS_VECTOR vel = {dir.x * 0.06f, 0.0f, dir.z * 0.06f};
        BreathPuffSpawn(&at, &vel, 1.9f);
    }
    // After a reset the threshold is passed on the 181st frame at a walk and on the 91st above run
    // speed. Counting goes on while a puff is blocked, so one can follow at the first loop
    // afterwards.
    d->timer = (s16)(d->timer + (pw->spd.x > pw->phys.runSpeed ? 2 : 1));
    // Stored last, since the loop test above needs the previous frame's value.
    d->scale.x = frame;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonEffObjTextureLists[] = {&g_snowList, &g_splashList, nullptr};
