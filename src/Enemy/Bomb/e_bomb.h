// Enemy bomb: a lobbed, dropped or held bomb that bounces, runs a blinking fuse and explodes
// with a growing blast sphere (kind 3 into a fire column); kind 4 mostly becomes a bomb of kind
// 0 and sometimes a scattered ring instead.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_CHUNK_MODEL;

// Actions of a bomb.
enum : u8 {
    BOMB_FLYING = 0,
    BOMB_FUSE = 1,
    BOMB_BLAST = 2,
    BOMB_FIRE = 3,
    BOMB_HELD = 4,
    BOMB_OVER = 5,
};
// Creation modes.
enum : s32 { BOMB_THROW = 0, BOMB_DROP = 1, BOMB_HOLD = 2, BOMB_EXPLODE = 3 };
// Bit of the bomb task's spare word and of the parent's status: a player body touched the blast.
enum : u32 { BOMB_TOUCHED_PLAYER = 0x200 };

extern KZS_TEXTURE_LIST BombTexList;
extern Task* BombTexHolder;
// Model 0 the bomb (kind 0), 1 the large bomb (kind 2), 2 the second bomb (kinds 1 and 3); a
// held kind-4 bomb shows the common ring model.
// From the data module by name; null when it is missing.
KZS_CHUNK_MODEL* BombModel(s32 kind);

// A bomb of kind 0-4 at the position in the mode; the task made (a scattered ring for some
// kind-4 requests), or null.
Task* EnemyBombCreate(Task* parent, const KZS_VECTOR* position, s32 kind, s32 mode);
// A scattered ring ("Tobitiri") 10 below the position instead of a bomb, facing the nearest
// player; the stage's ring total and its HUD copy go up by one. Null when it cannot be made.
Task* EnemyBombRing(const KZS_VECTOR* position);
// Loads "E_BOMTEX" and "E_EXPTEX", each with its holder unless it exists.
void BombTexturesLoad();
void EnemyBombExec(Task* task);
// The explosion effects of a bomb by its kind and whether it stands on a floor (explosion,
// flash, sparks, debris, sound, rumble).
void BombBlast(TaskData1* data1, bool onFloor);
