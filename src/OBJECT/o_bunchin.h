// Crusher block ("BUNCHIN"): a heavy solid block hanging above its resting point that drops,
// bounces, rests and rises again; it repeats, falls on players beneath it, or is held up or let
// fall by a floor switch. Players stand on it and ride it.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/rendertex.h"

struct Task;

enum : s32 {
    BUNCHIN_UP = 0,
    BUNCHIN_RISING = 1,
    BUNCHIN_FALLING = 2,
    BUNCHIN_LANDED = 3,
    BUNCHIN_NEAR = 0x100,     // data1 status: a player is within reach
    BUNCHIN_NO_CARRY = 0x100, // rotation x: players standing on it are not carried
    SE_BUNCHIN_LAND = 0x1004,
};

// The block's record (in its 64-byte slot).
struct BunchinWork {
    f32 height;         // above the resting point
    KZS_OBJECT* land;   // its node in the dynamic collision list
    f32 target;         // the level it drops to (0 or a player's standing height below it)
    RenderTexRec shade; // the block's top view, projected onto the floor under it
};

// Set by a stage whose crusher blocks hang without their chain.
extern u8 BunchinChainHidden;
void BunchinCreate(Task* task);
BunchinWork* BunchinWorkOf(const Task* task);
// The falling or rising speed (kept in the task's last word).
f32 BunchinSpeed(const Task* task);
