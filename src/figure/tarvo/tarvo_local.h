// Hero-type module: small helpers shared by the module's own files.
#pragma once
#include "src/figure/tarvo/tarvo.h"
#include "src/vibration.h"

namespace tarvo {

// The action, and the module's entry asked of the motion control (TarvoMotion).
inline void Act(TaskData1* d, PlayerWork* pw, u8 action, s32 motion) {
    d->action = action;
    TarvoMotion(pw, motion);
}
// A rumble of the player's pad.
inline void Vib(const PlayerWork* pw, s32 duration, s32 strength) {
    VibStart(pw->pl, duration, 0, strength);
}

} // namespace tarvo
