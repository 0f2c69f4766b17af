// Gunship E SHOUKO and its trigger E SW SHOUKO: a large warship that waits until a player
// touches its trigger, then flies one of two flight paths laid relative to its placement. The
// gunship (type 0) then flies to a hover point and fires line bullets at player 0; the bombers
// (types 1-3) drop a stick of bombs around a target point and fly straight on.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyWork;
struct PathData;

// Actions of the ship.
enum : u8 {
    SHOUKO_INIT = 0,
    SHOUKO_WAIT = 1,
    SHOUKO_PATH = 2,
    SHOUKO_STRAIGHT = 3,
    SHOUKO_BRAKE = 4,
    SHOUKO_TO_HOVER = 5,
    SHOUKO_HOVER = 6,
    SHOUKO_DESTROYED = 7,
    SHOUKO_LEAVING = 8,
};
// Actions of a bomb.
enum : u8 { SHOUKO_BOMB_FALLING = 0, SHOUKO_BOMB_LANDED = 1, SHOUKO_BOMB_BLAST = 2, SHOUKO_BOMB_DONE = 4 };

// Bit n set once trigger n has been touched; cleared at stage start with the enemy counts.
extern u16 ShoukoTriggers;
// The two flight paths, in the ship's own frame.
extern PathData* const ShoukoPaths[2];
extern KZS_TEXTURE_LIST ShoukoTexList;
extern Task* ShoukoTexHolder;

// Object-list routine and exec of "E SHOUKO".
void ShoukoExec(Task* task);
void ShoukoInit(Task* task, TaskData1* data1);
void ShoukoDisp(Task* task);
// Object-list routine of "E SW SHOUKO" (and "E SW SHOUKOC"), and the trigger's exec.
void ShoukoSwitchInit(Task* task);
void ShoukoSwitchExec(Task* task);
// A line bullet from the point (a child of parent when given).
Task* ShoukoBulletCreate(Task* parent, const KZS_VECTOR* velocity, const KZS_VECTOR* point);
void EnemyShoukoBulletExecutor(Task* task);
// A bomb of the stick (stage 0 short, 1 on, 2 beyond the target).
Task* ShoukoBombCreate(Task* parent, const KZS_VECTOR* target, const KZS_VECTOR* start, f32 spread,
                       s32 stage);
void EnemyShoukoBombExecutor(Task* task);
// A bomb's blast at the point; player 0's controller shakes by its distance in one-player play.
void ShoukoBlast(const KZS_VECTOR* point, bool landed);
// Destructor of the texture holder.
void ShoukoTexRelease(Task* task);
