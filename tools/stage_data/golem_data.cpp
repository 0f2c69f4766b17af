// The golem arenas of the synthetic data module: the motion tables "BossGolemMotionTable_golem"
// and "BossGolemMotionTable_golem_E" (64 entries each, the numbers the golem waits for, chained
// within each series as the golem expects) and the body-piece tables (nine entries, no pieces).
// Every motion is an empty key-frame motion of its length; frame ranges: intro and idle loops of
// 60, turns 10, strikes and slams 30, holds 20, returns 40, stomp rises 40, stomps 130, the
// collapse 150 (all at one frame a step, blends of 8).
#include <initializer_list>

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"

namespace {
KZS_MOTION g_motion = {nullptr, 200, 2, 0};

constexpr MotionEntry E(u16 mode, s32 next, f32 end) {
    return {&g_motion, mode, 0, next, 8, 0.0f, end, 1.0f};
}
constexpr u16 LOOP = MOTION_PLAY_LOOP, STOP = MOTION_PLAY_STOP, NEXT = MOTION_PLAY_BLENDNEXT;

} // namespace

struct GolemMotionTable {
    MotionEntry e[64];
    constexpr GolemMotionTable() : e{} {
        e[0] = E(LOOP, -1, 60.0f);
        e[1] = E(LOOP, -1, 60.0f);
        // Three sets (by platform count) of the right- and left-hand series: turn -> first strike;
        // hold and return stop at their ends.
        for (int set = 0; set < 3; set++) {
            for (int base : {2 + set * 5, 17 + set * 5}) {
                e[base] = E(NEXT, base + 1, 10.0f);
                e[base + 1] = E(STOP, -1, 30.0f);
                e[base + 2] = E(STOP, -1, 20.0f);
                e[base + 3] = E(STOP, -1, 30.0f);
                e[base + 4] = E(STOP, -1, 40.0f);
            }
            const int both = 32 + set * 4; // raise -> strike -> head slam; the return stops
            e[both] = E(NEXT, both + 1, 20.0f);
            e[both + 1] = E(NEXT, both + 2, 30.0f);
            e[both + 2] = E(STOP, -1, 30.0f);
            e[both + 3] = E(STOP, -1, 40.0f);
            for (int stomp : {44 + set * 3, 53 + set * 3}) { // rise -> stomp -> return
                e[stomp] = E(NEXT, stomp + 1, 40.0f);
                e[stomp + 1] = E(NEXT, stomp + 2, 130.0f);
                e[stomp + 2] = E(STOP, -1, 40.0f);
            }
        }
        e[62] = E(LOOP, -1, 60.0f);
        e[63] = E(STOP, -1, 150.0f);
    }
};

extern "C" {
__attribute__((visibility("default"))) GolemMotionTable BossGolemMotionTable_golem;
__attribute__((visibility("default"))) GolemMotionTable BossGolemMotionTable_golem_E;
__attribute__((visibility("default"))) KZS_OBJECT* sGolemColiTbl_golem[9] = {};
__attribute__((visibility("default"))) KZS_OBJECT* sGolemColiCorrespondenceTbl_golem[9] = {};
__attribute__((visibility("default"))) KZS_OBJECT* sGolemColiTbl_golem_E[9] = {};
__attribute__((visibility("default"))) KZS_OBJECT* sGolemColiCorrespondenceTbl_golem_E[9] = {};
}
