// Rocket missile ("ROCKETMISSSILE", "MISSSILE") and object links: a launcher whose missile rises
// once its trigger holds, and, when a player steps onto its button, aims at a fixed target,
// flies there and blows up, handing the address of its position to every watcher of its key.
// Watchers (cages and stage objects) hold a slot of the link table with their key.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmodel.h"

struct Task;

enum : s32 {
    OBJ_LINK_MAX = 16,
    MISSILE_READY = 2,
    MISSILE_RISING = 3,
    MISSILE_AIMING = 4,
    MISSILE_SPENT = 5,
    MISSILE_FLYING = 6,
    MISSILE_EXPLODED = 7,
    MISSILE_NEAR = 0x100, // data1 status: a player is near the launcher
    SE_MISSILE_RISE = 4101,
    SE_MISSILE_ENGINE = 4121,
};

// One slot of the link table: free while out is null (its key then -1).
struct ObjLink {
    s32 key;
    void** out; // the watcher's link word: 0 until a missile of the key arrives
};
extern ObjLink ObjLinkTable[OBJ_LINK_MAX];

// The first free slot takes (key, out) and *out := 0; null when all are taken.
ObjLink* ObjLinkWatch(s32 key, void** out);
// The slot of out is freed (*out := 0); null and nothing changed when no slot holds it.
ObjLink* ObjLinkUnwatch(void** out);
// Empties every slot (at every module exit, so that no slot outlives its stage or points at a
// word that has gone with it).
void ObjLinkTableClear();

// The launcher's record (in its 64-byte slot).
struct RocketMissileWork {
    KZS_OBJECT node;      // the launcher's node in the dynamic collision list
    f32 unfold;           // motion frame of the missile, 0 to 7
    f32 hatch;            // motion frame of the hatch, 0 to 1
    s32 roll, yaw, pitch; // the missile's angles about x, y and z
    KZS_VECTOR flightPos; // the missile's position
    f32 flame;            // engine glow 0 to 1
    f32 released;         // 1 while no player is on the button
    s32 presser;          // the player found on the button (1 also when none)
};
static_assert(offsetof(RocketMissileWork, unfold) == 56);
static_assert(offsetof(RocketMissileWork, flightPos) == 76);
static_assert(sizeof(RocketMissileWork) == 100);

void RocketMissileCreate(Task* task);
void RocketMissileExec(Task* task);
void RocketMissileDisplay(Task* task);
void RocketMissileDestroy(Task* task);
void RocketMissileBodyStart(Task* task);
void RocketMissileBodyExec(Task* task);
RocketMissileWork* RocketMissileWorkOf(const Task* task);
// Where the exhaust of a missile at pos leaves it: 0.2 behind, along its turned body.
KZS_VECTOR RocketMissileNozzle(const KZS_VECTOR& pos, s32 yaw, s32 pitch);
// One frame of a missile's flight from *pos toward target, 5.1 a frame. Nearer than a step it
// lands on the target, hands its place to the links of its key and throws a spark (true);
// otherwise it moves one step. *len: the distance before the move; *half: half of the move.
bool RocketMissileFlightStep(KZS_VECTOR* pos, const KZS_VECTOR& target, s32 key, f32* len, KZS_VECTOR* half);
