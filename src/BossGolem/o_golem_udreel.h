// The golem arenas' placeable objects: the hanging lift "UDREEL" ("ObjectGolemUdreel"), of which
// the arena hangs six between its platforms, and the bobbing platform "UGOKIDAI".
//
// The lift is a handle on a chain under a pulley: the player grabs the handle at the top (player
// 1's controller off), rides it down to its lower stop and back up (controller on), and can let
// go or be thrown off (a ride that ends before the way up gives the controller back as well).
// Its ride follows the rope reel's states, springs, hang heights and throw (src/OBJECT/o_udreel.h);
// its own are the handle as a child task with the collision, the handle's lock-on flag at the top
// only, the grab's short vibration, the arena's models and its wider ground blob, no grab once the
// stage is cleared, and no distance cull of its own.
#pragma once
#include "src/OBJECT/o_udreel.h"
#include "src/gametypes.h"

struct Task;

// The lift's record (in its 64-byte slot): the reel's record and the ground probe's counter.
struct UdreelWork {
    ReelWork reel;   // land entry, depth, speed, handle drop, chain scale, ground height
    s32 probeFrames; // frames of the ground probe (one look every 16th)
};
static_assert(sizeof(UdreelWork) == 80);

enum : s32 { UDREEL_RING_COUNT = 6 };
extern Task* UdreelTable[UDREEL_RING_COUNT];

void UdreelCreate(Task* task);
void UdreelExec(Task* task);
void UdreelDisplay(Task* task);
// The destructor: the handle released, the land entry removed, the record freed.
void UdreelFree(Task* task);
UdreelWork* UdreelWorkOf(const Task* task);
// The handle task (null when the lift has none).
Task* UdreelHandle(const Task* task);
// The six lifts between the platforms at the given height, upper stop and lower stop 0.
void UdreelRingCreate(f32 height, f32 upper);

// UGOKIDAI: rotation x = bob speed, y = yaw (high byte) and phase (low byte), z low byte mod 6 =
// look; scale x = size, scale y = bob depth. Its rest position is in the 16-byte slot.
void UgokidaiCreate(Task* task);
void UgokidaiExec(Task* task);
void UgokidaiDisplay(Task* task);
void UgokidaiFree(Task* task);
// Height of a bobbing platform at a frame: rest y + (cos(speed x frame + phase x 256) - 1) x depth.
f32 UgokidaiHeight(f32 restY, s32 speed, s32 phase, f32 depth, s32 frame);
