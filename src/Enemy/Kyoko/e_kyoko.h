// Hovering gun robot E KYOKO: a robot on a hovering base with a telescoping gun mast that
// follows the nearest player's height. Ten types: stand guard or walk, with no weapon, enemy
// bullets, a charging laser or a capturing bubble; types 5-9 start hidden and rise (or sink)
// into place when a player comes near.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyWork;
struct EnemyMotionEntry;

// Actions of the robot.
enum : u8 {
    KYOKO_INIT = 0,
    KYOKO_GUARD = 1,
    KYOKO_WALK = 2,
    KYOKO_HIDDEN = 3,
    KYOKO_DESTROYED = 4,
    KYOKO_GONE = 5,
};
// Weapons by type modulo 5.
enum : s32 { KYOKO_NONE = 0, KYOKO_BULLETS = 1, KYOKO_BULLETS_WALK = 2, KYOKO_LASER = 3, KYOKO_CAPTURE = 4 };
// Motion entries.
enum : s8 {
    KYOKO_MOT_IDLE = 0,
    KYOKO_MOT_POSE = 1,
    KYOKO_MOT_MOVE = 2,
    KYOKO_MOT_TURN = 3,
    KYOKO_MOT_FIRE = 4,
    KYOKO_MOT_CHARGE = 5,
    KYOKO_MOT_WALK_START = 6,
    KYOKO_MOT_WALK = 7,
    KYOKO_MOT_WALK_STOP = 8,
};
// Status bits of the robot.
enum : u16 {
    KYOKO_RETURNING = 0x1000,
    KYOKO_IN_RANGE = 0x2000,
    KYOKO_DUST = 0x4000,
    KYOKO_FIRE_RESTART = 0x400,
    KYOKO_LASER_REAIM = 0x800,
};

extern KZS_TEXTURE_LIST KyokoTexList;
extern Task* KyokoTexHolder;

// Object-list routine and exec of "E KYOKO", "E KYOKO_F" and "E KYOKO_N".
void KyokoExec(Task* task);
void KyokoInit(Task* task);
void KyokoGuard(Task* task, TaskData1* data1, EnemyWork* work);
void KyokoWalk(Task* task, TaskData1* data1, EnemyWork* work);
void KyokoHidden(Task* task, TaskData1* data1, EnemyWork* work);
void KyokoHitCheck(TaskData1* data1, EnemyWork* work, Task* task);
void KyokoDisp(Task* task);
// Pitch toward the nearest player (within 0x3000 of level) on the robot's own heading; a player
// at the muzzle itself gives pitch 0.
void KyokoAimAtPlayer(const KZS_VECTOR* muzzle, const TaskData1* data1, KZS_VECTOR* vector);
// Destructor of the texture holder.
void KyokoTexRelease(Task* task);
