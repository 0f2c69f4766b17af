// The ghost boss's motion table of the synthetic data module, "BossBogyMotionTable" (23 entries,
// each an empty key-frame motion played at one frame a step with blends of 4): 0 hover loop (60),
// 1 and 2 spare loops, 3 bowl wind-up (20), 4 spare loop, 5 bowl throw (20), 6 breath wind-up (20)
// running into 7 the breath (60), 8 recoil (30), 9 shrink (20), 10 spare loop, 11 circling loop
// (60), 12 circling burst (20), 13 and 14 dazed loops (40), 15 recovery (30), 16 swipe (20),
// 17 thrown loop (30), 18 and 19 chase loops (60), 20 taunt loop (40), 21 breath end (30), 22 taunt
// end (20) running back into 0.
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"

namespace {
KZS_MOTION g_motion = {nullptr, 200, 2, 0};

constexpr MotionEntry E(u16 mode, f32 end, s32 next = -1) {
    return {&g_motion, mode, 0, next, 4, 0.0f, end, 1.0f};
}
constexpr u16 LOOP = MOTION_PLAY_LOOP, STOP = MOTION_PLAY_STOP, NEXT = MOTION_PLAY_SETNEXT;
} // namespace

extern "C" {
__attribute__((visibility("default"))) MotionEntry BossBogyMotionTable[23] = {
    E(LOOP, 60.0f),  E(LOOP, 60.0f), E(LOOP, 60.0f), E(STOP, 20.0f), E(LOOP, 60.0f),     E(STOP, 20.0f),
    E(NEXT, 20.0f, 7), E(STOP, 60.0f), E(STOP, 30.0f), E(STOP, 20.0f), E(LOOP, 60.0f),   E(LOOP, 60.0f),
    E(STOP, 20.0f),  E(LOOP, 40.0f), E(LOOP, 40.0f), E(STOP, 30.0f), E(STOP, 20.0f),     E(LOOP, 30.0f),
    E(LOOP, 60.0f),  E(LOOP, 60.0f), E(LOOP, 40.0f), E(STOP, 30.0f), E(NEXT, 20.0f, 0)};
}
