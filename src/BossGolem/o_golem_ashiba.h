// The twelve stone platforms ("ObjectAshibaExec") that ring the golem at radius 210, height 200:
// the player's ground during the fight. A blow makes a platform shake (60 frames), sink 15 and
// crack; an even platform struck a third time (or by the head) is smashed, an odd one never.
// At the golem's defeat damaged platforms rise back (AshibaRestoreAll) and smashed ones return
// (AshibaReviveBroken). Each platform is dynamic land with a body piece under it.
//
// Platform data1: action (next action in byte3, 255 none), position, y rotation = its angle,
// scale.x = target height, scale.y = height speed, scale.z = damage count (s32 0-3); its number
// in the task's spare word; AshibaWork in the 64-byte slot; the carry records in the 56-byte slot.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;

enum : u8 {
    ASHIBA_IDLE = 0,
    ASHIBA_SHAKE = 1,
    ASHIBA_SINK = 2,
    ASHIBA_CRACK = 3,
    ASHIBA_GONE = 4,
    ASHIBA_RISE = 5,
    ASHIBA_REVIVED = 6,
    ASHIBA_NO_ACTION = 255,
};
enum : s32 { ASHIBA_COUNT = 12, ASHIBA_CRACK_FRAMES = 60 };

struct AshibaWork {
    KZS_VECTOR shake;     // shake offset
    KZS_VECTOR shakeVel;  // shake velocity
    s32 tiltX, tiltZ;     // 64 and 32
    s32 counter;          // frames of the shake
    f32 crackFrame;       // frame of the crack motion
    s32 stand;            // 1: the player-near test runs
    KZS_OBJECT* topSlot;  // the platform's own land
    u32 spare[4];
};
static_assert(sizeof(AshibaWork) == 64);

extern Task* AshibaTable[ASHIBA_COUNT];

void AshibaRingCreate();
void AshibaExec(Task* task);
void AshibaBodyExec(Task* task);
void AshibaDisplay(Task* task);
void AshibaDestroy(Task* task);
void AshibaBodyFree(Task* task);
// The damage count of platform i: 3 when its slot is empty.
s32 AshibaCount(s32 i);
// The lowest count of platform i and its two neighbours.
s32 AshibaCountAround(s32 i);
// The lowest count of all platforms.
s32 AshibaLowestCount();
void AshibaHit(s32 i);  // the golem's rule
void AshibaHitE(s32 i); // golem E's rule
void AshibaBreak(s32 i);
void AshibaPreBreak(s32 i);
void AshibaRestoreAll();
void AshibaReviveBroken();
// The pieces an even platform breaks into (task "AshibaBrokenPartsExec", its spare word the count
// of live pieces): thrown from the platform's place, they spin, fall and fade over 90 frames.
// Null without the module's list of pieces.
Task* AshibaBrokenPartsCreate(const Task* platform);
// The platform's work and data words.
AshibaWork* AshibaWorkOf(const Task* task);
s32 AshibaCountOf(const Task* task);
// The shake ends with this sound (11 for the golem, 10 for golem E).
extern s32 AshibaShakeEndSound;
