// The built-in solid block of the pads and crushers that players stand on: a box collision model
// (six quads) with its object node, the template that such objects copy into a land slot, and the
// size class of the dynamic collision list for a reach radius.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"

struct Task;

struct ComObjBlock {
    KZS_VECTOR points[8];
    s16 indices[24];
    LandMeshSet set;
    LandColliModel model;
    KZS_OBJECT node; // evaluation flags 0, the model above, scale 1
};

// Fills a block of half extents hx and hz whose bottom lies at y0 and top at y1 (model space).
void ComObjBlockBuild(ComObjBlock* block, f32 hx, f32 y0, f32 y1, f32 hz);
// The size class bits (29-30) of the dynamic collision list for reach radius r: 0 above 200,
// 1 above 100, 2 above 30, else 3.
u32 LandSizeClass(f32 r);
// The same rule under the name the dynamic-collision objects of the later stages use.
inline u32 LodFlagsForDistance(f32 distance) {
    return LandSizeClass(distance);
}
// Builds the block once: nothing when it already has its model.
void ComObjBlockOnce(ComObjBlock* block, f32 hx, f32 y0, f32 y1, f32 hz);
// Registers an object's copy of a block's node as dynamic land: evaluation bits 0 and 1 cleared,
// at the object's position turned by its heading, with the size class of the block's radius plus
// reachExtra.
void ComObjBlockRegister(KZS_OBJECT* node, const ComObjBlock& block, Task* owner, u32 flags, f32 reachExtra);
