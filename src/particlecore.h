// Particle core and effect land.
// The particle core is a task that keeps small camera-facing sprites in a pool of 512 blocks
// (heap blocks beyond that), grouped by the effect kind that owns them; each kind's routine
// moves and ages its particles every logic step and the core draws them once per frame as
// billboards. Also: the view-sphere tests, the late draw list's storage, two colour helpers.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"
#include "src/land.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct KZS_OBJECT;
struct LandTable;

struct Particle {
    KZS_ANGLE angle; // billboard rotation (0 = unrotated)
    f32 size;        // edge length of the square billboard
    KZS_VECTOR pos;
    u32 colour;         // ARGB
    f32 frame;          // texture entry (integer part); dead once below 0
    u32 user[5];        // the kind's routine's own words
    Particle* next;     // next particle of the same kind
    u32 flags;          // bit 0: keeps running while time is stopped
    f32 depthOffset;    // used when the kind has PARTICLE_KIND_DEPTH_OFFSET
    Particle* poolLink; // next free block while in the free list
};
static_assert(sizeof(Particle) == 64);
static_assert(offsetof(Particle, frame) == 24);
static_assert(offsetof(Particle, next) == 48);
static_assert(offsetof(Particle, depthOffset) == 56);
static_assert(offsetof(Particle, poolLink) == 60);

enum : u32 { PARTICLE_RUN_IN_TIMESTOP = 0x1 };

struct ParticleKind;
// Moves and ages one particle; 0 removes it.
typedef s32 (*ParticleUpdateFn)(ParticleKind* kind, Particle* particle);

// Kind flag bits (the whole word also goes to BillboardDraw as its flags).
enum : u32 {
    PARTICLE_KIND_BLEND_MASK = 0x3, // 1 additive, 2 translucent
    PARTICLE_KIND_OPAQUE = 0x8,
    PARTICLE_KIND_DEPTH_OFFSET = 0x100,
};

struct ParticleKind {
    u32 flags;
    KZS_TEXTURE_LIST* texList;
    u32 initFrame; // frame of a new particle
    u32 user[5];
    ParticleUpdateFn update;
    f32 user3;             // the owning effect's own
    const Particle* templ; // copied into new particles; null selects ParticleDefault
    u32 user2;
    Particle* first;          // live particles, newest first
    ParticleKind* nextActive; // link of the active-kind chain
};
static_assert(sizeof(ParticleKind) == 56);
static_assert(offsetof(ParticleKind, update) == 32);
static_assert(offsetof(ParticleKind, first) == 48);

enum { PARTICLE_POOL_COUNT = 512 };

extern const Particle ParticleDefault;
extern Task* ParticleCoreTaskPtr;
extern Particle* ParticlePool; // PARTICLE_POOL_COUNT blocks, or null
extern Particle* ParticleFreeList;
extern ParticleKind* ParticleActiveKinds;

void ParticleCoreTaskCreate();
void ParticleCoreTaskRelease();
void ParticleCoreInit(Task* task);
void ParticleCoreUpdate(Task* task);
void ParticleCoreDraw(Task* task);
void ParticleCoreDestroy(Task* task);
void ParticlePoolInit();
Particle* ParticleAlloc();
Particle* ParticleEmit(ParticleKind* kind);
void ParticleKindsClear();

void BillboardDrawIndexed(s32 entry, const KZS_VECTOR* point, f32 halfWidth, f32 halfHeight, KZS_ANGLE angle,
                          u32 colour, u32 flags, f32 depthOffset);
u32 ArgbLerp(u32 a, u32 b, f32 t);
u32 ArgbModulate(u32 a, u32 b);

// ---- Effect land: the drawn entries of a stage's land table, drawn by "epTaskExec" ----

// One drawn land entry with its transform and model bounds prepared at set-up.
struct FxRecord {
    KZS_MATRIX matrix; // the entry's object transform
    KZS_OBJECT* object;
    KZS_VECTOR centre;
    f32 radius;
    u32 groupMask;
    u32 flags;      // the land entry's flags
    f32 minY, maxY; // world-space height range of the model
};
static_assert(sizeof(FxRecord) == 84);
static_assert(offsetof(FxRecord, object) == 48);
static_assert(offsetof(FxRecord, flags) == 72);

extern LandTable FxLandTable; // the drawn entries (count = the table's drawCount)
extern LandTable FxLandRest;  // the rest, handed to the land manager for collision
extern FxRecord* FxRecords;   // one per drawn entry, or null
extern Task* EpTaskPtr;
extern s32 FxLightBandMode; // 1: point lights picked in the model's height band
extern f32 FxLightBandRise; // added to the band's top

void LandManagerCreateFx(s32 capacity, const LandTable* table);
Task* EpTaskCreate(s32 capacity, LandTable* table);
void EpTaskDisplay(Task* task);
void EpTaskDestroy(Task* task);

// 1 when the sphere (point under the current matrix, radius) lies outside the view volume,
// else 0; the point's view z goes to depth when it is not null.
s32 SphereOutsideView(const KZS_VECTOR* point, f32 radius, f32* depth);
// The same for the origin of the current matrix.
s32 SphereOutsideViewHere(f32* depth, f32 radius);
// Makes the late draw list's entries, order array and scratch (capacity < 1: nothing).
void LateListCreate(s32 capacity);
void LateListRelease();
