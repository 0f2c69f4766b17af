// Player shields and stars: the normal shield ("NBarrier"), the thunder shield ("TBarrier"),
// invincibility ("Muteki"), the stars of a hit player ("CrashStar"), the stars circling a
// confused player ("ConfuStar") and the thunder prominence ("TProminence"). Each task watches
// its player's state and retires itself when it ends; shields and invincibility keep an anchor
// at the player and spawn short-lived child particles that draw.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;

// Shield and invincibility tasks (level 3, the player index in the data1 index byte); null,
// with nothing left behind, when the task cannot be had.
Task* NBarrierCreate(s32 player);
Task* TBarrierCreate(s32 player);
Task* MutekiCreate(s32 player);
// Six hit stars at the player's body centre; three confusion stars circling its head.
void CrashStarSpawn(s32 player);
void ConfuStarSpawn(s32 player);
// One prominence particle on a sphere around centre; a child of parent when one is given.
Task* TProminenceCreate(Task* parent, const KZS_VECTOR* centre, f32 radius);

// The anchor of a shield or sparkle record: size basis (scale y: the player's scale x times 6,
// or 13 for walkers), scale x and position (the player's effect point).
void ShieldAnchorUpdate(TaskData1* d);
void ShieldAnchorDisplay(Task* task);

void NBarrierExec(Task* task);
void TBarrierExec(Task* task);
void MutekiExec(Task* task);
void MutekiDisplay(Task* task);
void CrashStarExec(Task* task);
void ConfuStarExec(Task* task);
void StarDisplay(Task* task);
