// The small tests and the action change that the character modules' rules are written in.
#pragma once
#include "src/player.h"
#include "src/task.h"

namespace figrule {

// Standing on the ground (either ground bit).
inline bool OnGround(const TaskData1* d) {
    return (d->status & (PLST_GROUND | PLST_GROUND2)) != 0;
}
inline bool Holding(const TaskData1* d) {
    return (d->status & PLST_HOLDING) != 0;
}
// The player takes input (status bit PLST_NO_INPUT clear).
inline bool InputOn(const TaskData1* d) {
    return !(d->status & PLST_NO_INPUT);
}
// The action, and the motion asked of the motion control.
inline void Act(TaskData1* d, PlayerWork* pw, u8 action, s16 motion) {
    d->action = action;
    pw->motion.request = motion;
}
// Appends an offer to the action window's ring.
inline void Offer(PlayerWork* pw, u8 code) {
    pw->offer[pw->offerCount & 7] = code;
    pw->offerCount++;
}

} // namespace figrule
