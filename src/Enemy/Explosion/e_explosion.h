// Explosions: a fireball of three nested, growing, fading shells drawn from "E_EXPTEX" and, for
// the larger kinds, rings of dust. No collision and no damage: whoever makes one does the damage.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_CHUNK_MODEL;

// The explosion's record (in the task's 16-byte record slot).
struct ExplosionWork {
    u8 done; // set when the growth has ended
    u8 kind; // 0-9
    s16 age; // frames since creation
    KZS_VECTOR pos;
    f32 size[5];  // scale of each shell (three used)
    f32 rate[5];  // growth per frame of each shell
    f32 alpha[5]; // opacity of each shell
    u32 word;
};
static_assert(sizeof(ExplosionWork) == 80);
static_assert(offsetof(ExplosionWork, size) == 16 && offsetof(ExplosionWork, alpha) == 56);

enum { EXPLOSION_KIND_COUNT = 10, EXPLOSION_SHELLS = 3 };

extern KZS_TEXTURE_LIST ExplosionTexList;
// The "ManTex" task that keeps "E_EXPTEX" loaded; null when none.
extern Task* ExplosionTexHolder;
// The chunk model of shell i (0 the core, 1 the tilted ring, 2 the outer glow) from the data
// module's explosion model set ("object_explosion_core", "object_explosion_ring",
// "object_explosion_glow"); null (logged once per loaded module) when the data has none.
KZS_CHUNK_MODEL* ExplosionShellModel(s32 i);

// The common explosion sphere: the core shell.
KZS_CHUNK_MODEL* ExplosionSphereModel();
// The explosion model set's UV animation ("explosion_uvcinfo", looked up once per loaded module,
// logged once when absent) applied to a shell model at a time; nothing without either.
void ExplosionUvApply(KZS_CHUNK_MODEL* model, u32 time);

// Creates an explosion of kind 0-9 at the point; null (logged) for another kind or when the
// task or its record cannot be had.
Task* CreateExplosion(const KZS_VECTOR* position, s32 kind);
// Loads "E_EXPTEX" with its holder unless the holder exists.
void ExplosionTexLoad();
void ExplosionExec(Task* task);
void ExplosionDisp(Task* task);
