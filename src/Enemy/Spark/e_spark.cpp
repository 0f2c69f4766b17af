// Spark burst: the sparks' creation with their colours by number, their flight and their draw.
#include "src/Enemy/Spark/e_spark.h"

#include <cmath>

#include "src/Enemy/enemy_parts.h"
#include "src/OBJECT/ef_spark.h"
#include "src/deform.h"
#include "src/fall_step.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/task.h"

namespace {
// Turns one call into separate tasks, each holding one spark in its record. SparkBurst seeds
// position, velocity, colour and life and sets the draw routine; after that the exec routine
// counts the life down and moves the spark, and the draw routine only reads the record.
const char kFile[] = "e_spark";

struct SparkColour {
    u32 colour;
    s16 life;
};
const SparkColour kColours[4] = {{0xffe03000u, 12}, {0xffff6010u, 15}, {0xffe03000u, 12}, {0xffa04030u, 18}};

EnemySpark* SparkOf(Task* task) {
    return task ? reinterpret_cast<EnemySpark*>(task->work16) : nullptr;
}
} // namespace

void SparkBurst(s32 count, const KZS_VECTOR* point, const KZS_VECTOR* velocity) {
    if (!point) return;
    for (s32 i = 0; i < count; i++) {
        Task* task = EnemyLinkedTaskNew(SparkBurstExec, "SparkExecute", sizeof(EnemySpark), kFile, true);
        // When no task can be had the burst ends short; the sparks already made keep flying.
        if (!task) return;
        EnemySpark* s = SparkOf(task);
        const f32 px = (0.5f - EffectRandom()) * 0.5f;
        const f32 py = (0.5f - EffectRandom()) * 0.5f;
        const f32 pz = (0.5f - EffectRandom()) * 0.5f;
        s->pos = {point->x + px, point->y + py, point->z + pz};
        // The sideways parts are centred on zero while vy starts at zero and goes up, so the spray
        // leans upwards.
        const f32 vx = 0.5f - EffectRandom();
        const f32 vy = EffectRandom();
        const f32 vz = 0.5f - EffectRandom();
        if (!velocity) {
            s->vel = {vx * 2.6f, vy * 1.7f, vz * 2.6f};
            s->life = 30;
        } else {
            s->vel = {velocity->x + vx * 1.5f, velocity->y + vy * 0.5f, velocity->z + vz * 1.5f};
            s->life = 0;
        }
        s->colour = kColours[i % 4].colour;
        s->life = (s16)(s->life + kColours[i % 4].life);
        task->disp = SparkBurstDisp;
    }
}

void SparkBurstExec(Task* task) {
    EnemySpark* s = SparkOf(task);
    if (!s || TimeStopMask) return;
    // Tested before the decrement: a life of 12 gives 12 moves and the task retires on the 13th
    // run. Stopped time holds both count and flight.
    if (s->life-- <= 0) {
        TaskRetire(task);
        return;
    }
    FallStep(&s->pos, &s->vel, 0.02f);
}

void SparkBurstDisp(Task* task) {
    const EnemySpark* s = SparkOf(task);
    if (!s) return;
    KZS_VECTOR u = s->vel;
    const f32 len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // A spark at rest keeps a zero direction: no division by zero, and both line points coincide.
    if (len > 0.0f) u = {u.x / len, u.y / len, u.z / len};
    const KZS_VECTOR line[2] = {{s->pos.x + 0.6f * u.x, s->pos.y + 0.6f * u.y, s->pos.z + 0.6f * u.z},
                                s->pos};
    // A streak of its own: both points queued, drawn as one line of the batch of its colour.
    DrawLine3D(line, &s->colour, LINE_KIND_STREAK);
}
