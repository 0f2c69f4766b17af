// Stage 18's plants, scaled uniformly by scale x + 1: "SASA", "FLOWER" and "LEAF" rustle once
// (a sound and a short animation) when player 1 runs through them faster than 0.2; "PLANT2" and
// "PLANT3" sway on, |scale y + 1| frames per frame. Both animations are the looks' motions and
// shape motions; a rustle lasts its motion's frame count, a sway loops over it.
#pragma once
#include "src/gametypes.h"

struct Task;

namespace stg18 {
void SasaCreate(Task* task);
void FlowerCreate(Task* task);
void LeafCreate(Task* task);
void RustleExec(Task* task);
void RustleDisplay(Task* task);
void Plant2Create(Task* task);
void Plant3Create(Task* task);
void SwayExec(Task* task);
void SwayDisplay(Task* task);
} // namespace stg18
