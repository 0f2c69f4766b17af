// Rope reel ("UDREEL"): a reel with a rope and a handle; a player who grabs the handle is carried
// along the rope between two depths below the reel, with a springy stop at each end, and is
// pushed off when letting go.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    REEL_HELD = 0x01, // action flags
    REEL_LET_GO = 0x02,
    REEL_AT_A = 0x04,
    REEL_AT_B = 0x08,
    REEL_REST_B = 0, // states
    REEL_GRABBED_B = 1,
    REEL_RISING = 2,
    REEL_REST_A = 3,
    REEL_DESCENDING = 4,
    REEL_COOLDOWN = 61,
    REEL_HOLD_ACTION = 51,
    REEL_NEAR = 0x100,
    SE_REEL = 0x101D,
};

// The reel's record (in its 64-byte slot).
struct ReelWork {
    KZS_OBJECT node; // the registered copy of the reel model's node
    f32 depth;       // handle depth d (larger = lower)
    f32 speed;       // handle speed
    f32 handleY;     // -3.5 - h, the handle's height below the reel
    f32 ropeScale;   // h / 20
    f32 ground;      // ground height under the handle, -1000000 until found
};

void ReelCreate(Task* task);
void ReelExec(Task* task);
// Creation and frame of the reel without the distance cull (for lifts that never go away).
void ReelSetUp(Task* task);
void ReelStep(Task* task);
void ReelDisplay(Task* task);
void ReelShadowDisplay(Task* task);
void ReelDestroy(Task* task);
ReelWork* ReelWorkOf(const Task* task);
// The ends of the parameters: upper A = 20 x min, lower B = 20 x (max + 1).
void ReelEnds(f32 p1, f32 p2, f32* a, f32* b);
// The holder's hand height by character id.
f32 ReelHandHeight(s32 charId);
