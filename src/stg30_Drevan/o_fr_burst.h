// Burning debris ("BURST", and the tube's and big bursts' fragments): a glowing chunk in four
// sizes (kind 0 big, 1-3 pieces) that waits for a player, tumbles, falls and, when its lifetime is
// limited, blinks out at the end.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/OBJECT/rendertex.h"
#include "src/land.h"

struct Task;

namespace stg30 {
enum : s32 {
    BURST_WAITING = 0,
    BURST_ACTIVE = 1,
    BURST_BLINK_FRAMES = 29, // the last frames of a limited lifetime
    BURST_UNDRAWN_MAX = 11,  // display calls undrawn before a limited piece frees itself
};
struct BurstWork {
    KZS_MATRIX orient; // the chunk's orientation
    s32 spin[3];       // per-frame turn about z, y and x (16-bit, decaying)
    KZS_VECTOR velocity;
    KZS_VECTOR groundPoint; // the ground plane: a point and its pitch and yaw
    s32 groundAng[3];
    s32 sparks;          // frames of sparks left after a ground contact
    KZS_VECTOR half;     // half size
    LandAxesQuery sides; // the last land probe (floor and the four walls)
    s32 nearTimer;       // frames of slowing near a player
    s32 delay;           // start-delay frames counted so far
    f32 speedFactor;     // speed kept a frame
    s32 undrawn;         // display calls in a row without drawing (kinds 1-3)
    RenderTexRec glow;   // the light's picture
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
void BurstLightDisplay(Task* task);
// Probes the land round the burst until a floor is known.
void BurstGroundProbe(Task* task);
// The pitch and yaw (16-bit) of a floor normal: yaw atan2(nx, nz) (0 when its horizontal part is
// below 0.01), pitch atan2(horizontal length, ny).
void BurstGroundAngles(const KZS_VECTOR& normal, s32* pitch, s32* yaw);
BurstWork* BurstWorkOf(const Task* task);
// Whether a limited burst is hidden on this frame (its last 29 frames blink).
bool BurstHidden(const Task* task);
} // namespace stg30
