// Key warp hole ("KDWARPHOLE"): a pair of swirling holes that opens once the key of its number
// is activated; a player who comes within 15 of either hole is pulled in, shrinking and
// spinning, and comes out of the other growing back to full size.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    KDWARP_CLOSED = 0,
    KDWARP_OPENING = 1,
    KDWARP_OPEN = 2,
    KDWARP_IN = 0,  // phase: pulling in
    KDWARP_OUT = 1, // phase: coming out
    KDWARP_REACH = 15,
    KDWARP_COOLDOWN = 60,
    SE_KDWARP_OPEN = 0x101F,
    SE_KDWARP_IN = 0x1018,
    SE_KDWARP_OUT = 0x1017,
};

// The warp hole's record (in its 64-byte slot).
struct KdWarpHoleWork {
    f32 opening;    // 0 to 1
    f32 size;       // 0 to 10
    Task* vortexA;  // hole A's vortex (cleared when it ends)
    Task* vortexB;  // hole B's vortex
    s16 travellerA; // player travelling from hole A to hole B, -1 none
    s16 travellerB; // player travelling from hole B to hole A, -1 none
};
static_assert(sizeof(KdWarpHoleWork) == 20);

void KdWarpHoleCreate(Task* task);
void KdWarpHoleExec(Task* task);
void KdWarpHoleDestroy(Task* task);
KdWarpHoleWork* KdWarpHoleWorkOf(const Task* task);
