// Jet-pack walker robot E AI: sentries that fire bullet bursts, lasers or a capturing bubble at
// players entering their zone, patrol walkers that fire when a player comes near, a shielded
// laser turret hurt only while it opens to fire, sentries that drop into place from above, and
// a plain robot that only stands.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyWork;

// Actions of the robot.
enum : u8 {
    AI_INIT = 0,
    AI_WATCH = 1,
    AI_ATTACK = 2,
    AI_PATROL = 3,
    AI_PATROL_FIRE = 5,
    AI_HIDDEN = 6,
    AI_DROPPING = 7,
    AI_RECOIL = 8,
    AI_STAND = 9,
    AI_DESTROYED = 10,
    AI_LEAVE = 11,
};
// SET status bit: a type-9 robot was destroyed and never comes back.
enum : u16 { AI_SET_GONE = 0x0020 };
// Status bits of the robot.
enum : u16 {
    AI_OUTSIDE = 0x1000,
    AI_SEEN = 0x2000,
    AI_FIRE_RESTART = 0x400,
    AI_LASER_SKIP = 0x800,
};
// Motion entries.
enum : s8 {
    AI_MOT_LAND = 0,
    AI_MOT_STAND = 1,
    AI_MOT_ALERT = 2,
    AI_MOT_IDLE = 3,
    AI_MOT_LASER_POSE = 4,
    AI_MOT_FIRE = 5,
    AI_MOT_TURN = 6,
    AI_MOT_WALK_START = 7,
    AI_MOT_WALK = 8,
    AI_MOT_WALK_POSE = 9,
    AI_MOT_WALK_FIRE = 10,
    AI_MOT_SHIELD_OPEN = 11,
    AI_MOT_SHIELD_HELD = 12,
    AI_MOT_SHIELD_CLOSE = 13,
    AI_MOT_DEFLECT = 14,
    AI_MOT_SHIELD_IDLE = 15,
    AI_MOT_SHIELD_TURN = 16,
};

extern KZS_TEXTURE_LIST AiTexList;
extern Task* AiTexHolder;

// Object-list routine and exec of "E AI", "E AI_F" and "E AI_N".
void AiExec(Task* task);
void AiInit(Task* task, TaskData1* data1);
void AiHitCheck(EnemyWork* work, TaskData1* data1, Task* task);
void AiDisp(Task* task);
// Destructor of the texture holder.
void AiTexRelease(Task* task);
