// Furnishing of the dark building that only stands, turns or glows: propellers (PROPELLER,
// PROPELLER2; p1 picks the model, p3 + 1 the size, solid only with p2 = 0), a doorway curtain
// (NOREN), a glowing sign (ARROW; |p3| mod 3, stretched 10 s1 deep) and a skull without collision
// (NOCOLSKULL). The machine parts, spinners, shafts, fan, paintings and jars are the tomb's.
#pragma once
#include "src/gametypes.h"

struct Task;

namespace stg26 {
void PropellerCreate(Task* task);
void Propeller2Create(Task* task);
void PropellerExec(Task* task);
void PropellerDisplay(Task* task);
void NorenCreate(Task* task);
void NorenDisplay(Task* task);
void ArrowCreate(Task* task);
void ArrowDisplay(Task* task);
// The sign's grey glow at a frame: 0 to 255 in four frames, then down to 0 over 54.
u32 ArrowPulse(s32 frame);
void NoColSkullCreate(Task* task);
} // namespace stg26
