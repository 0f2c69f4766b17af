// ORI: stage 22's stackable cage, released by a linked trigger (the link key is the low 5 bits of
// its SET z angle): it bursts after a delay of 0.6 frames per unit of distance from the trigger,
// and the cages stacked on it drop down one level (20). With bit 0 of its x angle its panels fly
// without a resting level. It never comes back.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u8 { CAGE_STANDING = 0, CAGE_BURSTING = 1, CAGE_GONE = 2 };

namespace stg22 {
void CageCreate(Task* task);
void CageExec(Task* task);
void CageDraw(Task* task);
void CageFree(Task* task);
} // namespace stg22

// The link slot of a cage (the trigger's position once it fired), or null.
void** CageLinkSlot(const Task* task);
// The burst delay of a trigger at the given distance: trunc(0.6 x distance).
s32 CageBurstDelay(f32 distance);
