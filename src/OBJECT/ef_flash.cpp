// Flash bursts: the "FlashManager" task, its flash particle and the spark strands it throws.
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_spspark.h"

namespace {
// The starters share one path: call the spark hook, make a manager task and fill its record with
// the place, size, spark count and extra value. The manager then steps through its action field:
// it spawns the flash particle on its first run, throws strands from the same point while a timer
// climbs, and finally retires. Because the particle waits for that first run, a caller can still
// change the returned record before then.
KZS_TEXTURE_NAME g_expNames[8] = {{"exp01", 0, nullptr}, {"exp02", 0, nullptr}, {"exp03", 0, nullptr},
                                  {"exp04", 0, nullptr}, {"exp05", 0, nullptr}, {"exp06", 0, nullptr},
                                  {"exp07", 0, nullptr}, {"exp08", 0, nullptr}};
KZS_TEXTURE_LIST g_expList = {g_expNames, 8};

// The hook's per-emitter state of each starter.
struct FlashHookState {
    u32 word[4];
};
FlashHookState g_stateStart, g_statePlain, g_stateTriple;

// The float itself sits in the pointer slot, so there is no allocation behind work64 and it must
// not be followed as a pointer.
f32 TimerOf(const Task* task) {
    return SlotAs<f32>(task->work64);
}
void TimerSet(Task* task, f32 t) {
    SlotSet(task->work64, t);
}

// The 64-byte slot holds the timer, not a record: emptied before the task is freed.
void FlashManagerClear(Task* task) {
    task->work64 = nullptr;
}

TaskData1* Start(const FlashHookState* state, f32 x, f32 y, f32 z, f32 size, s32 sparks, f32 extra) {
    const KZS_VECTOR point = {x, y, z};
    // The hook runs before the task is made, so it is called even when the burst then fails and
    // null is returned.
    if (SparkHook) SparkHook(&point, state, size, 0.0f);
    Task* task = TaskNewLinked(3, FlashManagerExec, "FlashManager");
    if (!task) return nullptr;
    task->data1 = TaskData1New();
    if (!task->data1) {
        // Without a record the manager would return at once on every run and never retire, so the
        // task is released here.
        TaskRelease(task);
        return nullptr;
    }
    TaskData1* d = task->data1;
    // Clamped to fit the byte: -1 becomes 0 and 300 becomes 255, where a plain cast would turn 256
    // into 0.
    d->byte3 = (u8)(sparks < 0 ? 0 : sparks > 255 ? 255 : sparks);
    d->pos = point;
    d->scale.x = size;
    d->scale.y = extra;
    return d;
}
} // namespace

ParticleKind FlashKind = ParticleKindMake(1, &g_expList, 8, 0.4f, 1.0f, 0.0f, 0.0f, ParticleMoveBasic);

TaskData1* FlashStart(f32 x, f32 y, f32 z, f32 size, s32 sparksPerFrame, f32 extra) {
    return Start(&g_stateStart, x, y, z, size, sparksPerFrame, extra);
}
TaskData1* FlashStartPlain(f32 x, f32 y, f32 z, f32 size, s32 sparksPerFrame) {
    return Start(&g_statePlain, x, y, z, size, sparksPerFrame, 0.0f);
}
TaskData1* FlashStartTriple(f32 x, f32 y, f32 z, f32 size) {
    return Start(&g_stateTriple, x, y, z, size, 3, 0.0f);
}

// A null position or velocity leaves what ParticleEmit set. The random angle makes repeated
// flashes look different.
Particle* FlashParticleSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 size, f32 extra) {
    Particle* p = ParticleEmit(&FlashKind);
    if (!p) return nullptr;
    if (position) p->pos = *position;
    if (velocity) ParticleVelocitySet(p, velocity);
    p->size = size;
    p->angle = EffectDegrees(EffectRandom() * 360.0f);
    //! The extra value rides in the phase word: the kind draws without a depth offset.
    p->depthOffset = extra;
    return p;
}

void FlashManagerExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    switch (d->action) {
    case 0: {
        const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
        FlashParticleSpawn(&still, &d->pos, d->scale.x, d->scale.y);
        task->dest = FlashManagerClear;
        TimerSet(task, 0.0f);
        d->action = 1;
        break;
    }
    case 1: {
        // Seventeen steps bring the timer to 6.8 and the next to 7.2, which ends the burst; at
        // three sparks a frame that is 51 strands asked for.
        const f32 t = TimerOf(task) + 0.4f;
        TimerSet(task, t);
        if (t > 7.0f) {
            d->action = 2;
            break;
        }
        const f32 k = d->scale.x * 0.05f;
        for (s32 i = 0; i < d->byte3; i++) {
            KZS_VECTOR v;
            v.x = (EffectRandom() * 5.5f - 2.75f) * k;
            // The range for y is shifted upward: with size 10, k is 0.5, so y runs from -1 to 1.75
            // while x and z stay within 1.375 either way.
            v.y = (EffectRandom() * 5.5f - 2.0f) * k;
            v.z = (EffectRandom() * 5.5f - 2.75f) * k;
            SpSparkStart(&v, &d->pos, 0.0f, -100000.0f);
        }
        break;
    }
    default:
        task->exec = TaskRelease;
        break;
    }
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonFlashTextureLists[] = {&g_expList, nullptr};
