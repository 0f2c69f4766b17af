// The mech bosses' motion tables of the synthetic data module, "BossBrommikMotionTable",
// "BossVarkelMotionTable" and "BossSkavverMotionTable" (17
// entries, each an empty key-frame motion played at one frame a step with blends of 4): 0
// crouch before take-off (30), 1 jump (20), 2 climb (60), 3 flight loop (60), 4 landing
// approach loop (60), 5 touch-down (40), 6 ground idle loop (60), 7 stomp (40), 8 and 9 spare
// loops, 10 hatch closing (30), 11 spare loop, 12 hit with the hatch open (40), 13 collapse
// (60), 14 hit with the hatch closed (40), 15 hit in the air (30), 16 spare loop.
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"

namespace {
KZS_MOTION g_motion = {nullptr, 200, 2, 0};

constexpr MotionEntry E(u16 mode, f32 end) {
    return {&g_motion, mode, 0, -1, 4, 0.0f, end, 1.0f};
}
constexpr u16 LOOP = MOTION_PLAY_LOOP, STOP = MOTION_PLAY_STOP;
} // namespace

#define GROBO_MOTIONS                                                                                    \
    {E(STOP, 30.0f), E(STOP, 20.0f), E(STOP, 60.0f), E(LOOP, 60.0f), E(LOOP, 60.0f), E(STOP, 40.0f),          \
     E(LOOP, 60.0f), E(STOP, 40.0f), E(LOOP, 60.0f), E(LOOP, 60.0f), E(STOP, 30.0f), E(LOOP, 60.0f),          \
     E(STOP, 40.0f), E(STOP, 60.0f), E(STOP, 40.0f), E(STOP, 30.0f), E(LOOP, 60.0f)}

// The two hovering bosses play the same entries (Varkel uses 0-7, 10 and 12-16).
extern "C" {
__attribute__((visibility("default"))) MotionEntry BossBrommikMotionTable[17] = GROBO_MOTIONS;
__attribute__((visibility("default"))) MotionEntry BossVarkelMotionTable[17] = GROBO_MOTIONS;
__attribute__((visibility("default"))) MotionEntry BossSkavverMotionTable[17] = GROBO_MOTIONS;
}
