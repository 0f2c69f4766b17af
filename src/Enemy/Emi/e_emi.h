// Tracked robot E EMI: trundles about near home and, when a player comes into range, backs up,
// then charges at full speed with its jets burning before braking. Types: charger (0), charger
// of the second look (1), sitter (2), mortar lobbing enemy bombs (3), and a bumper that throws
// back touching players and can be knocked away by a spin (4).
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyWork;

// Actions of the robot.
enum : u8 {
    EMI_INIT = 0,
    EMI_WANDER = 1,
    EMI_TURN = 2,
    EMI_WINDUP = 3,
    EMI_CHARGE = 4,
    EMI_BRAKE = 5,
    EMI_MORTAR = 6,
    EMI_SIT = 7,
    EMI_KNOCKED = 8,
    EMI_FALL = 9,
    EMI_NOTHING = 10,
    EMI_DESTROYED = 11,
};

extern KZS_TEXTURE_LIST EmiTexList, EmiSecondTexList;
extern Task* EmiTexHolder;
extern Task* EmiSecondTexHolder;

// Object-list routine and exec of "E EMI", "E EMI_F" and "E EMI_N".
void EmiExec(Task* task);
void EmiInit(Task* task);
void EmiHitCheck(EnemyWork* work, Task* task, TaskData1* data1);
void EmiDisp(Task* task);
// A wander target at random within 0.1 x the near range of home in x and z; its heading becomes
// wantAngle.
void EmiPickWanderTarget(EnemyWork* work, TaskData1* data1);
