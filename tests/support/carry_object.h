// A carriable object for the player tests: a level-3 task with TaskData1 (kind 10, 11, 13 or 14,
// status 0x40 "liftable"), a 64-byte record whose thirteenth word is the arm angle the carrying
// player's hands follow, and one sphere shape of radius 3 (its tag chosen by the test). Its exec
// only enters it into collision each frame, so players touch it and hold it.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

Task* CarryObjectCreate(u8 kind, KZS_VECTOR pos, u8 shapeTag = 0, s32 colliKind = 1);
