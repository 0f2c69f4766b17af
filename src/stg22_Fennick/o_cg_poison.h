// POISON: a poison curtain (a thin wall 140 wide and 60 high) that kills player 1 on touch until
// its linked trigger (key: the low 5 bits of its SET z angle) fires; then it bursts, fades out
// over 120 frames and is gone for good. One that caught the player stays solid and puffs poison
// about the player for 60 frames.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u8 { POISON_ACTIVE = 0, POISON_RELEASED = 1 };

namespace stg22 {
void PoisonCreate(Task* task);
void PoisonExec(Task* task);
void PoisonDraw(Task* task);
void PoisonShellDraw(Task* task);
void PoisonFree(Task* task);
} // namespace stg22

void** PoisonLinkSlot(const Task* task);
// The shell's alpha t frames after the release: clamp((1 - t / 120) x 255, 0, 255).
s32 PoisonShellAlpha(s32 t);
