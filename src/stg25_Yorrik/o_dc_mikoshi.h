// The portable shrine ("MIKOSHI") and the treasure chest ("TREASURE") of the tomb: a treasure
// hunter's strike (HunterAttackCheck) breaks them into pieces for good; anything else only bumps
// into them. The SET status user byte marks a broken one, which comes back broken (no collision,
// nothing drawn). Model variant |SET parameter 3| mod 3.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u8 { SHRINE_STANDING = 0, SHRINE_BROKEN = 1 };

// Shared by the breakable hunt objects (stage 26's coffin too): a treasure hunter's strike in
// the last collision pass; and the spent object, never to come back in this play (user byte 1,
// no respawn), released at its next exec.
bool BreakableStruck(Task* task);
void BreakableSpend(Task* task);
void MikoshiCreate(Task* task);
void MikoshiExec(Task* task);
void MikoshiWaitState(Task* task);
void MikoshiBreak(Task* task);
void MikoshiDisplay(Task* task);
void TreasureCreate(Task* task);
void TreasureExec(Task* task);
void TreasureWaitState(Task* task);
void TreasureBreak(Task* task);
void TreasureDisplay(Task* task);
