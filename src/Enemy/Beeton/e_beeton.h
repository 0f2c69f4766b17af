// Flying gunner E BEETON: it waits out of sight until a player comes into its zone, flies in
// along a fixed direction to its post, hovers there turning toward the player and firing
// volleys of bullets downward, and flies on along the same direction once no player is near.
// A hit destroys it for good.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyMotionEntry;

// Actions of the gunner.
enum : u8 {
    BEETON_INIT = 0,
    BEETON_WAIT = 1, // hidden, waiting for a player in the zone
    BEETON_FLY_IN = 2,
    BEETON_HOVER = 3,
    BEETON_LEAVE = 4,
    BEETON_DESTROYED = 5,
    BEETON_GONE = 6,
};
// Status bit: a player is near.
enum : u16 { BEETON_NEAR = 0x1000 };
// Motion entries.
enum : s8 { BEETON_MOT_FLY = 0, BEETON_MOT_STOP = 1, BEETON_MOT_HOVER = 2, BEETON_MOT_SET_OFF = 3 };

// Its private record (in the task's 16-byte record slot): the exhaust points and directions in
// the world, as its display last found them.
struct BeetonWork {
    KZS_VECTOR exhaust[2];
    KZS_VECTOR exhaustDir[2];
    u32 stored; // 1 once the display has stored them
};
static_assert(sizeof(BeetonWork) == 52);
static_assert(offsetof(BeetonWork, exhaustDir) == 24);

extern KZS_TEXTURE_LIST BeetonTexList;
extern Task* BeetonTexHolder;

// Object-list routine and exec of "E BEETON".
void BeetonExec(Task* task);
void BeetonDraw(Task* task);
// The velocity of a shot of the given speed from the muzzle: toward the nearest player but never
// upward, and within 0x800 of the heading.
KZS_VECTOR BeetonShotDir(const TaskData1* data1, const KZS_VECTOR* muzzle, f32 speed);
// Destructor of the texture holder.
void BeetonTexRelease(Task* task);
