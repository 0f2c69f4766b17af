// Player motion controller: every player plays its animations through one controller kept in
// its work record. The character module writes an entry index into `request` and steps the
// controller once a frame; the controller switches with a short cross-fade, advances the frame
// by the entry's play mode and reports finished entries through `flags`.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct KZS_MOTION;

// One action-motion entry of a character's table (16 bytes).
struct PlayerMotionEntry {
    s16 motion; // number in the shared motion table
    s16 model;  // number in the shared model table; entries blend only over the same model
    s16 mode;   // play mode 3-13
    u8 next;    // entry chained to (modes 4, 5, 7, 9, 12)
    u8 pad;
    f32 blendSpeed; // blend factor added per step while switching to this entry; 1: no blend
    f32 speed;      // frames advanced per step
};
static_assert(sizeof(PlayerMotionEntry) == 16);
static_assert(offsetof(PlayerMotionEntry, blendSpeed) == 8);

// Play modes of the controller.
enum : s16 {
    PLMOT_FIRST = 0,      // first step: allocates the blend motion
    PLMOT_SWITCH = 1,     // a switch starts
    PLMOT_BLEND = 2,      // blending toward cur; frame is the blend factor
    PLMOT_LOOP = 3,       // loop
    PLMOT_ONCE_CHAIN = 4, // once, then chain without blend
    PLMOT_ONCE_BLEND = 5, // once, then chain with blend to the entry's next
    PLMOT_ONCE_HOLD = 6,  // once, hold the last frame
    PLMOT_BACK_CHAIN = 7, // backward once, then chain
    PLMOT_BACK_HOLD = 8,  // backward once, hold frame 0
    PLMOT_ONCE_NEXT = 9,  // once, then chain with blend to the controller's next
    PLMOT_RATE1 = 10,     // loop at speed x *rate1
    PLMOT_RATE2 = 11,     // loop at speed x *rate2
    PLMOT_RATE2_ONCE = 12,
    PLMOT_EXTERNAL = 13, // frame driven from outside, only wrapped
    PLMOT_RELEASE = 14,  // 14 and above: release the blend motion
};

// Controller flag bits.
enum : s16 {
    PLMOT_FLAG_DONE = 0x1,     // the entry finished (or chained) in this step
    PLMOT_FLAG_LAST = 0x2,     // the entry finishes in the next step
    PLMOT_FLAG_NO_BLEND = 0x4, // set by the caller: the next switch is made without a blend
};

struct PlayerMotionCtrl {
    s16 mode;    // play mode of the current entry, 1-2 while switching, 14 or more: release
    s16 request; // entry index asked for by the module
    s16 cur;     // entry index being played
    s16 prev;    // cur as it was when the last step began
    s16 next;    // entry the chaining modes continue with
    s16 count;   // steps since the current entry started
    s16 flags;   // PLMOT_FLAG_*; cleared at the start of every step
    s16 pad;
    f32 frame;      // frame of the motion; while blending the blend factor 0..1
    f32 prevFrame;  // frame at the start of the step
    f32 blendFrame; // frame at which a looping entry starts after a switch
    f32* rate1;     // watched by mode 10 (the forward speed)
    f32* rate2;     // watched by modes 11 and 12 (the running-motion rate)
    const PlayerMotionEntry* entries;
    KZS_MOTION* keys; // the blend motion, allocated by the first step
};
static_assert(sizeof(PlayerMotionCtrl) == 44);
static_assert(offsetof(PlayerMotionCtrl, frame) == 16);
static_assert(offsetof(PlayerMotionCtrl, rate1) == 28);
static_assert(offsetof(PlayerMotionCtrl, keys) == 40);

// One step of the controller.
void PlayerMotionStep(PlayerMotionCtrl* ctrl);
// Restarts the current entry.
void PlayerMotionRewind(PlayerMotionCtrl* ctrl);
// Ends a running blend at once.
void PlayerMotionSkipBlend(PlayerMotionCtrl* ctrl);
// Frees the per-node key arrays of the blend motion.
void PlayerMotionFreeKeys(PlayerMotionCtrl* ctrl);
// Fills the blend motion from the current pose toward the requested entry.
void PlayerMotionBlendBuild(PlayerMotionCtrl* ctrl);
