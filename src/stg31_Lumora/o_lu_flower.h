// Stage 31's flowers: HANA turns its head 1280 a frame in the first ten frames of every twenty
// (look A, or look B when its scale x is below 1); HANA2 lifts its head for 20 frames, lowers it
// for 15 and rests for 5. Both are thin solid stems.
#pragma once
#include "src/gametypes.h"

struct Task;

// HANA2's head lift at d = GameFrameCount mod 40.
f32 Hana2Lift(s32 d);
// 1 when HANA takes look B (scale x below 1).
s32 HanaLookB(f32 scaleX);
void HanaCreate(Task* task);
void HanaExec(Task* task);
void HanaDraw(Task* task);
void Hana2Create(Task* task);
void Hana2Exec(Task* task);
void Hana2Draw(Task* task);
