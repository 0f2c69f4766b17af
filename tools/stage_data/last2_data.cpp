// The second final boss of the synthetic data module: its four-entry motion table
// "BossLast2MotionTable" (empty key-frame motions with the boss's frame ranges, play modes and
// speeds: intro 0-139 at 0.22 once, hover 0-63 at 0.34 looping, down 0-63 at 0.25 into the
// hover, defeat 0-159 at 0.22 once; each blends in over 15 steps).
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"

namespace {
KZS_MOTION g_plain = {nullptr, 160, 3, 0};

struct MotionTable {
    MotionEntry e[4];
    MotionTable() : e{} {
        e[0] = {&g_plain, MOTION_PLAY_STOP, 0, -1, 15, 0.0f, 139.0f, 0.22f};
        e[1] = {&g_plain, MOTION_PLAY_LOOP1, 0, -1, 15, 0.0f, 63.0f, 0.34f};
        e[2] = {&g_plain, MOTION_PLAY_BLENDNEXT, 0, 1, 15, 0.0f, 63.0f, 0.25f};
        e[3] = {&g_plain, MOTION_PLAY_STOP, 0, -1, 15, 0.0f, 159.0f, 0.22f};
    }
};
} // namespace

extern "C" {
__attribute__((visibility("default"))) MotionTable BossLast2MotionTable;
}
