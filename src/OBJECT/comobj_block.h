// The built-in solid block of the pads and crushers that players stand on: a box collision model
// (six quads) with its object node, the template that such objects copy into a land slot, and the
// size class of the dynamic collision list for a reach radius.
#pragma once
#include <cmath>

#include "src/Kzutil/kzmodel.h"
#include "src/land.h"

struct Task;
struct TaskData1;

struct ComObjBlock {
    KZS_VECTOR points[8];
    s16 indices[24];
    LandMeshSet set;
    LandColliModel model;
    KZS_OBJECT node; // evaluation flags 0, the model above, scale 1
};

// Fills a block of half extents hx and hz whose bottom lies at y0 and top at y1 (model space).
// Inline: the data modules build their solid land nodes with it too.
inline void ComObjBlockBuild(ComObjBlock* b, f32 hx, f32 y0, f32 y1, f32 hz) {
    // Corner i: x from bit 0, top from bit 1, z from bit 2 (set: the positive side). Each face's
    // four corners in strip order, facing outward.
    constexpr s16 kFaces[24] = {2, 6, 3, 7, 0, 1, 4, 5, 1, 3, 5, 7, 0, 4, 2, 6, 4, 5, 6, 7, 0, 2, 1, 3};
    *b = {};
    for (s32 i = 0; i < 8; i++)
        b->points[i] = {(i & 1) ? hx : -hx, (i & 2) ? y1 : y0, (i & 4) ? hz : -hz};
    for (s32 i = 0; i < 24; i++)
        b->indices[i] = kFaces[i];
    b->set.typeAndMaterial = 1 << 14; // quads, material 0
    b->set.polygonCount = 6;
    b->set.indices = b->indices;
    b->model.points = b->points;
    b->model.pointCount = 8;
    b->model.meshSets = &b->set;
    b->model.meshSetCount = 1;
    const f32 hy = (y1 - y0) * 0.5f;
    b->model.centre = {0.0f, y0 + hy, 0.0f};
    b->model.radius = std::sqrt(hx * hx + hy * hy + hz * hz);
    b->node.model = &b->model;
    b->node.scale[0] = b->node.scale[1] = b->node.scale[2] = 1.0f;
}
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
// Copies a land template into node at the object's position, turned by its heading alone, without
// the template's children and siblings.
void ComObjLandPlace(KZS_OBJECT* node, const KZS_OBJECT* tmpl, const TaskData1* d);
// The same for a collision template (a land node such as the data module's): false, and nothing
// registered, when there is no template or it has no model.
bool ComObjLandRegister(KZS_OBJECT* node, const KZS_OBJECT* tmpl, Task* owner, u32 flags, f32 reachExtra);
// The bounding radius of a land template's collision model: 0 without a template or model.
inline f32 ComObjLandRadius(const KZS_OBJECT* tmpl) {
    const LandColliModel* m = LandTemplateModel(tmpl);
    return m ? m->radius : 0.0f;
}
