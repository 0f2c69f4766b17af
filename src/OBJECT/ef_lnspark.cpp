// Line sparks: the ring of the "LnSparkExec" manager, drawn as points of the 3D line queue.
#include "src/OBJECT/ef_lnspark.h"

#include "src/OBJECT/ef_spark.h"
#include "src/deform.h"
#include "src/memmgr.h"

namespace {
// Keeps short-lived sparks in one shared ring, moved and drawn by a single manager task.
// LnSparkAdd makes the ring and the manager on demand and fills a record; LnSparkExec moves the
// sparks, drops the dead ones and retires the task once the ring is empty; LnSparkFree then gives
// the ring back. FlameSpawn does not use the ring and passes its particle to EffectSpawn.
const char kFile[] = "ef_lnspark";
}

Task* LnSparkTask = nullptr;
LnSparkRing* LnSparkRingPtr = nullptr;

void LnSparkAdd(const KZS_VECTOR* baseVelocity, const KZS_VECTOR* position, f32 spread, f32 floor) {
    if (!baseVelocity || !position) return;
    if (!LnSparkRingPtr)
        LnSparkRingPtr = static_cast<LnSparkRing*>(MemCallocG(1, sizeof(LnSparkRing), kFile, 83));
    if (!LnSparkRingPtr) return;
    if (!TaskManagerLive(&LnSparkTask)) {
        LnSparkTask = TaskNewLinked(2, LnSparkExec, "LnSparkExec");
        if (!LnSparkTask) {
            // Without a manager no destroy hook would free the ring, so it is freed here.
            MemFreeG(LnSparkRingPtr, kFile, 147);
            LnSparkRingPtr = nullptr;
            return;
        }
        LnSparkTask->disp = LnSparkDraw;
        LnSparkTask->dest = LnSparkFree;
    }
    LnSparkRecord& r = LnSparkRingPtr->records[SparkRingTake(&LnSparkRingPtr->ring)];
    r.pos = *position;
    // A random value of 0.75 with a spread of 2 adds 0.25 * 2 * 2 = 1 to the base velocity.
    r.vel.x = baseVelocity->x + (EffectRandom() - 0.5f) * 2.0f * spread;
    r.vel.y = baseVelocity->y + (EffectRandom() - 0.5f) * 2.0f * spread;
    r.vel.z = baseVelocity->z + (EffectRandom() - 0.5f) * 2.0f * spread;
    r.floor = floor;
    // Sparks start with equal lives, so they die in the order they were added and LnSparkExec can
    // drop everything through the last dead index.
    r.life = 80;
}

void LnSparkExec(Task* task) {
    LnSparkRing* ring = LnSparkRingPtr;
    if (!ring) {
        task->exec = TaskRelease;
        return;
    }
    // -1 stands for no death in this frame.
    s32 lastDead = -1;
    for (s32 i = 0; i < ring->ring.count; i++) {
        LnSparkRecord& r = ring->records[SparkRingAt(&ring->ring, i)];
        SparkFallStep(&r.pos.x, &r.vel.x, r.floor);
        if (--r.life <= 0) lastDead = i;
    }
    SparkRingDropThrough(&ring->ring, lastDead);
    if (ring->ring.count == 0) task->exec = TaskRelease;
}

void LnSparkDraw(Task*) {
    LnSparkRing* ring = LnSparkRingPtr;
    if (!ring) return;
    const u32 colour = 0xFF902000u;
    for (s32 i = 0; i < ring->ring.count; i++)
        DrawLine3D(&ring->records[SparkRingAt(&ring->ring, i)].pos, &colour, 3);
}

// A manager made after this one retired has taken the ring over.
void LnSparkFree(Task* task) {
    if (!TaskManagerForget(task, &LnSparkTask)) return;
    if (LnSparkRingPtr) MemFreeG(LnSparkRingPtr, kFile, 335);
    LnSparkRingPtr = nullptr;
}

Particle* FlameSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return EffectSpawn(&LineFlameKind, position, velocity, scale, {40.0f, 0.25f, 0.0f, false, 0.0f}, 0.0f);
}
