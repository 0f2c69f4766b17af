// Stage 21's great stone pillars ("PILLAR"): each stands until every dynamite stick of its group
// is blown up; then its base bursts (an opaque explosion cloud, 40 flying stone chunks, a quake)
// and the column falls over 160 frames; at the impact (t = 121) the fallen land piece takes the
// standing one's place and the column collides that frame only. The fallen state is kept in the
// SET entry, so a culled pillar respawns fallen.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;
struct KZS_MOTION;
struct KZS_CHUNK_MODEL;
struct KZS_TEXTURE_LIST;

// The column's 160-frame fall motion (its first node poses the column; null: upright), taken from
// the data module when a pillar is made. The two small and three large chunk models and their
// texture lists (small, large) come from the data module too ("object_stg21_pillar_chunk0" to 4,
// "texlist_stg21_pillar_chunk_small", "_large"), taken when the chunks fly.
extern KZS_MOTION* Stg21PillarFallMotion;

enum : s32 {
    PILLAR_STANDING = 0,
    PILLAR_FALLING = 1,
    PILLAR_FALLEN = 2,
    PILLAR_LAST_FRAME = 159,
    PILLAR_IMPACT = 121,
    PILLAR_CHUNKS = 40,
    PILLAR_CHUNK_LIFE = 45,
    PILLAR_FALLEN_FLAG = 0x4, // SET status flag: the pillar has fallen
    PILLAR_NEAR = 0x100,      // data1 status: a player is near the land piece
};

void Stg21PillarCreate(Task* task);
void Stg21PillarExec(Task* task);
void Stg21PillarDraw(Task* task);
void Stg21PillarWait(Task* task);
void Stg21PillarFall(Task* task);
// The fall time t of a pillar task.
f32 Stg21PillarTime(const Task* task);
// The pillar's land piece (or null) and the template it was filled from.
KZS_OBJECT* Stg21PillarLand(const Task* task);
const KZS_OBJECT* Stg21PillarTemplate(bool fallen);
void Stg21PillarColumnInit(Task* task);
void Stg21PillarColumnExec(Task* task);
void Stg21PillarColumnDraw(Task* task);
// The stone chunks of a burst at b: a child task of the pillar; null when it cannot be made.
Task* Stg21PillarChunks(Task* pillar, const KZS_VECTOR* b);
void Stg21PillarChunksExec(Task* task);
void Stg21PillarChunksDraw(Task* task);
// A chunk's colour at its age: grey (1 - age / life) x 255, opaque until three quarters of its
// life, then fading out by (1 - age / life) x 4.
u32 Stg21PillarChunkColour(s32 age, s32 life);

// The opaque explosion cloud ("EffectOpaqueExplosionExec"): size a growing toward b over c
// frames; null when it cannot be made.
Task* EffectOpaqueExplosionCreate(const KZS_VECTOR* point, f32 a, f32 b, s32 c);
