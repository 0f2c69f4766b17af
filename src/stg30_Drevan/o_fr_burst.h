// Burning debris ("BURST", and the tube's and big bursts' fragments): a glowing chunk in four
// sizes (kind 0 big, 1-3 pieces) that waits for a player, tumbles, falls and, when its lifetime is
// limited, blinks out at the end.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

namespace stg30 {
enum : s32 {
    BURST_WAITING = 0,
    BURST_ACTIVE = 1,
    BURST_BLINK_FRAMES = 29, // the last frames of a limited lifetime
    BURST_UNDRAWN_MAX = 11,  // display calls undrawn before a limited piece frees itself
};
struct BurstWork {
    KZS_VECTOR velocity;
    s32 spin[3];
    f32 speedFactor;
    s32 nearTimer;
    s32 delay;     // start-delay frames counted so far
    s32 undrawn;   // display calls in a row without drawing (kinds 1-3)
    KZS_VECTOR half;
};

// Live bursts with a work record.
extern s32 BurstCount;

// Creation routine and first exec of every burst.
void ObjectBurst(Task* task);
// 1 with the work record made, 0 when it could not be allocated (the task keeps ObjectBurst as
// its exec and tries again next run).
s32 BurstSetup(Task* task);
void BurstExec(Task* task);
void BurstDisplay(Task* task);
void BurstDestroy(Task* task);
BurstWork* BurstWorkOf(const Task* task);
// Whether a limited burst is hidden on this frame (its last 29 frames blink).
bool BurstHidden(const Task* task);
} // namespace stg30
