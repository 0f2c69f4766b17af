// Walker two-player special attacks: the three starts offered by the action window.
#pragma once
#include "src/figure/ewalker/ewalker.h"

// 1 when the special attack of that level started.
s32 WalkerSpecial1Start(TaskData1* data1, WalkerWork* work);
s32 WalkerSpecial2Start(TaskData1* data1, WalkerWork* work);
s32 WalkerSpecial3Start(TaskData1* data1, WalkerWork* work);

// The special-attack indicators (glow of level 2, the villain walker's cannon of level 3): their
// step in the attack branch of the exec, and their decay in the rest branch.
void WalkerSpecialIndicators(WalkerWork* work);
void WalkerSpecialIndicatorsDecay(WalkerWork* work);

// The managers that fire the attacks when they end.
void WalkerSpecialStep(Task* task);
void WalkerFanFire(Task* task);
void WalkerSalvoFire(Task* task);
void WalkerLaserManStep(Task* task);
void WalkerBeamFire(Task* task);
