// Enemy laser: a beam that charges as a shrinking glow at the muzzle, grows to its full length,
// flies straight and breaks on contact. Usually a child of the enemy that fired it.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// Actions of a laser.
enum : u8 { LASER_CHARGING = 0, LASER_GROWING = 1, LASER_FLYING = 2, LASER_BREAKING = 3, LASER_DONE = 4 };
// Status bit a charging laser sets on its firer every frame.
enum : u16 { LASER_FIRER_CHARGING = 0x800 };

extern KZS_TEXTURE_LIST LaserTexList;
extern Task* LaserTexHolder;

// A laser from the muzzle along the velocity; size is the bounding radius and twice the full
// beam length. Create starts charging (sound 0x4001), Fire starts growing at once (0x4002).
Task* EnemyLaserCreate(Task* parent, const KZS_VECTOR* muzzle, f32 size, const KZS_VECTOR* velocity);
Task* EnemyLaserFire(Task* parent, const KZS_VECTOR* muzzle, f32 size, const KZS_VECTOR* velocity);
// The first still-charging laser child of parent takes the new muzzle and velocity (each when
// not null).
void EnemyLaserAim(Task* parent, const KZS_VECTOR* muzzle, const KZS_VECTOR* velocity);
void LaserTexturesLoad();
void EnemyLaserExec(Task* task);
void EnemyLaserDisp(Task* task);
