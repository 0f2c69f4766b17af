// Spark strands: short sparks that fly, fall and bounce on a floor height, each with a strand of
// six points along its predicted path; one "SpSparkExec" task keeps them in a ring pool.
#pragma once
#include "src/OBJECT/spark_ring.h"
#include "src/task.h"

struct SpSparkStrand {
    KZS_VECTOR points[6]; // point 0 is the spark
    KZS_VECTOR vel;
    f32 floor;
    s32 life; // frames
};
static_assert(sizeof(SpSparkStrand) == 92);

struct SpSparkPool {
    SpSparkStrand strands[SPARK_RING_SIZE];
    SparkRingIndex ring;
};

extern Task* SpSparkTask;
extern SpSparkPool* SpSparkPoolPtr;

void SpSparkStart(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 spread, f32 floor);
void SpSparkExec(Task* task);
void SpSparkDisplay(Task* task);
void SpSparkDestroy(Task* task);
