// Cameo cat MUKKA: a harmless cat placed in the stages that plays one of 24 looping poses at its
// place; it cannot be touched and gives nothing.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyMotionEntry;

enum { MUKKA_POSE_COUNT = 24 };
// Actions of the cat.
enum : u8 { MUKKA_INIT = 0, MUKKA_POSING = 1, MUKKA_POSING_SHAKE = 2, MUKKA_LEAVE = 3, MUKKA_GONE = 4 };

// Set outside the cat (game-mode flags); while either is set the cat leaves for good.
extern u8 CameoHideA;
extern u8 CameoHideB;

extern KZS_TEXTURE_LIST MukkaTexList;
extern Task* MukkaTexHolder;
extern const EnemyMotionEntry* const MukkaMotions;
// The label of pose p ("< ENEMY MUKKA <word> >"), or null.
const char* MukkaPoseLabel(s32 pose);

// Object-list routine and exec of "MUKKA".
void MukkaExec(Task* task);
void MukkaInit(Task* task, TaskData1* data1);
void MukkaDisp(Task* task);
// Destructor of the texture holder.
void MukkaTexRelease(Task* task);
