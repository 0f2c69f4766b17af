// Enemy bullet: a small glowing shot that flies straight, leaves a short trail of fading ghosts
// and bursts when it touches something (or, with its land flag, the level). Usually a child of
// the enemy that fired it, so that it goes with it.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// Actions of a bullet.
enum : u8 { BULLET_FLYING = 0, BULLET_BURSTING = 1, BULLET_DONE = 2 };

extern KZS_TEXTURE_LIST BulletTexList;
extern Task* BulletTexHolder;

// Fires a bullet from the muzzle along the velocity (world units per frame); parent null makes
// a level-3 task "EnemyBulletExecutor". landFlag non-zero: the bullet stops at the level.
void EnemyBulletCreate(Task* parent, u8 landFlag, const KZS_VECTOR* muzzle, const KZS_VECTOR* velocity);
// Loads "E_BULTEX" with its holder unless the holder exists.
void BulletTexturesLoad();
void EnemyBulletExec(Task* task);
void EnemyBulletDisp(Task* task);
void EnemyBulletGhostExec(Task* task);
void EnemyBulletGhostDisp(Task* task);
