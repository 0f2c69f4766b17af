// A carriable object for the player tests: a level-3 task with TaskData1 (kind 10, 11, 13 or 14,
// status 0x40 "liftable"), a 64-byte record whose thirteenth word is the arm angle the carrying
// player's hands follow, and the collision of the game's liftable objects: list kind 9 with their
// two upright cylinders (the outer one, radius 10, that players touch, carries the test's tag).
// Its exec only enters it into collision each frame, so players walking into it touch it and
// hold it; it neither falls nor moves by itself.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

Task* CarryObjectCreate(u8 kind, KZS_VECTOR pos, u8 shapeTag = 0);
