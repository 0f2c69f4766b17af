// The golem arenas' placeable objects: the hanging lift "UDREEL" ("ObjectGolemUdreel"), of which
// the arena hangs six between its platforms, and the bobbing platform "UGOKIDAI".
//
// The lift is the common rope reel (src/OBJECT/o_udreel.h: a handle under a pulley that carries a
// grabbing player between its two stops, with the same ride states, springs, hang heights and
// 61-frame regrab wait) with the arena's own rules on top: player 1's controller is off from the
// grab at the top until the ride back up, and nothing can be grabbed once the stage is cleared.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 { UDREEL_RING_COUNT = 6 };
extern Task* UdreelTable[UDREEL_RING_COUNT];

void UdreelCreate(Task* task);
void UdreelExec(Task* task);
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
