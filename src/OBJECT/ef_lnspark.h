// Line sparks: small bright sparks that fly, fall, bounce on a floor height and vanish after 80
// frames, kept in a ring by the "LnSparkExec" manager and drawn as single points of the 3D line
// queue; and the flame particle spawner.
#pragma once
#include "src/OBJECT/spark_ring.h"
#include "src/particlecore.h"
#include "src/task.h"

struct LnSparkRecord {
    KZS_VECTOR pos;
    KZS_VECTOR vel;
    f32 floor; // the height the spark bounces on
    s32 life;  // frames left
};
static_assert(sizeof(LnSparkRecord) == 32);

struct LnSparkRing {
    LnSparkRecord records[SPARK_RING_SIZE];
    SparkRingIndex ring;
};

extern Task* LnSparkTask;
extern LnSparkRing* LnSparkRingPtr;

void LnSparkAdd(const KZS_VECTOR* baseVelocity, const KZS_VECTOR* position, f32 spread, f32 floor);
void LnSparkExec(Task* task);
void LnSparkDraw(Task* task);
void LnSparkFree(Task* task);
Particle* FlameSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
