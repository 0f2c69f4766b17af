// Spark strands: the ring pool of the "SpSparkExec" task.
#include "src/OBJECT/ef_spspark.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/memmgr.h"

namespace {
const char kFile[] = "ef_spspark";
KZS_TEXTURE_NAME g_expNames[1] = {{"p_exp", 0, nullptr}};
KZS_TEXTURE_LIST g_expList = {g_expNames, 1};
const s32 kSegments = 5;               // a strand's six points make five lines
const u32 kStrandColour = 0xFFFFB040u; // hot yellow
} // namespace

Task* SpSparkTask = nullptr;
SpSparkPool* SpSparkPoolPtr = nullptr;

void SpSparkStart(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 spread, f32 floor) {
    if (!velocity || !position) return;
    if (!TaskManagerLive(&SpSparkTask)) {
        SpSparkTask = TaskNewLinked(2, SpSparkExec, "SpSparkExec");
        if (SpSparkTask) {
            SpSparkTask->disp = SpSparkDisplay;
            SpSparkTask->dest = SpSparkDestroy;
        }
    }
    if (!SpSparkPoolPtr)
        SpSparkPoolPtr = static_cast<SpSparkPool*>(MemCallocG(1, sizeof(SpSparkPool), kFile, 81));
    if (!SpSparkTask) {
        if (SpSparkPoolPtr) MemFreeG(SpSparkPoolPtr, kFile, 144);
        SpSparkPoolPtr = nullptr;
        return;
    }
    if (!SpSparkPoolPtr) return;
    SpSparkStrand& s = SpSparkPoolPtr->strands[SparkRingTake(&SpSparkPoolPtr->ring)];
    s.vel.x = velocity->x + (EffectRandom() - 0.5f) * 2.0f * spread;
    s.vel.y = velocity->y + (EffectRandom() - 0.5f) * 2.0f * spread;
    s.vel.z = velocity->z + (EffectRandom() - 0.5f) * 2.0f * spread;
    for (KZS_VECTOR& p : s.points)
        p = *position;
    s.floor = floor;
    s.life = 5;
}

void SpSparkExec(Task* task) {
    SpSparkPool* pool = SpSparkPoolPtr;
    if (!pool) {
        task->exec = TaskRelease;
        return;
    }
    s32 lastDead = -1;
    for (s32 i = 0; i < pool->ring.count; i++) {
        SpSparkStrand& s = pool->strands[SparkRingAt(&pool->ring, i)];
        SparkFallStep(&s.points[0].x, &s.vel.x, s.floor);
        KZS_VECTOR v = s.vel;
        for (s32 k = 1; k < 6; k++) {
            v.x *= 0.9506f;
            v.z *= 0.9506f;
            v.y = v.y * 0.9506f - 0.08f;
            KZS_VECTOR p = s.points[k - 1];
            p.x += v.x;
            p.z += v.z;
            p.y += v.y;
            if (s.floor > p.y) {
                p.y = s.floor;
                v.y = (v.y < 0.0f ? -v.y : v.y) * 0.7f;
            }
            s.points[k] = p;
        }
        if (--s.life <= 0) lastDead = i;
    }
    SparkRingDropThrough(&pool->ring, lastDead);
    if (pool->ring.count == 0) task->exec = TaskRelease;
}

// Every live strand as five short lines along its path, adding light (destination factor one),
// all in one draw; the blend word is put back after.
void SpSparkDisplay(Task*) {
    const SpSparkPool* pool = SpSparkPoolPtr;
    if (!pool || pool->ring.count <= 0) return;
    kzSetTextureList(&g_expList);
    static KZS_VECTOR lines[SPARK_RING_SIZE * kSegments * 2];
    s32 n = 0;
    for (s32 i = 0; i < pool->ring.count && i < SPARK_RING_SIZE; i++) {
        const SpSparkStrand& s = pool->strands[SparkRingAt(&pool->ring, i)];
        for (s32 k = 0; k < kSegments; k++) {
            lines[n++] = s.points[k];
            lines[n++] = s.points[k + 1];
        }
    }
    KzTexState* ts = kzCurrentTexState;
    const u32 attr = ts ? ts->attribute : 0;
    if (ts) ts->attribute = (attr & 0xE7FFFFFFu) | 0x04000000u;
    kzBeginLine3D(kStrandColour, 1);
    kzDrawLines3D(n, lines);
    if (ts) ts->attribute = attr;
}

// A task made after this one retired has taken the pool over.
void SpSparkDestroy(Task* task) {
    if (!TaskManagerForget(task, &SpSparkTask)) return;
    if (SpSparkPoolPtr) MemFreeG(SpSparkPoolPtr, kFile, 319);
    SpSparkPoolPtr = nullptr;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonSpSparkTextureLists[] = {&g_expList, nullptr};
