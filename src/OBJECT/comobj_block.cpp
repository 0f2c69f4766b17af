// The built-in solid block (see comobj_block.h).
#include "src/OBJECT/comobj_block.h"

#include <cmath>

#include "src/task.h"

namespace {
// Corner i: x from bit 0, top from bit 1, z from bit 2 (set: the positive side). Each face's
// four corners in strip order, facing outward.
const s16 kFaces[24] = {2, 6, 3, 7, 0, 1, 4, 5, 1, 3, 5, 7, 0, 4, 2, 6, 4, 5, 6, 7, 0, 2, 1, 3};
} // namespace

void ComObjBlockBuild(ComObjBlock* b, f32 hx, f32 y0, f32 y1, f32 hz) {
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

u32 LandSizeClass(f32 r) {
    if (r > 200.0f) return 0;
    if (r > 100.0f) return 0x20000000u;
    if (r > 30.0f) return 0x40000000u;
    return 0x60000000u;
}

void ComObjBlockOnce(ComObjBlock* block, f32 hx, f32 y0, f32 y1, f32 hz) {
    if (!block->node.model) ComObjBlockBuild(block, hx, y0, y1, hz);
}

void ComObjBlockRegister(KZS_OBJECT* node, const ComObjBlock& block, Task* owner, u32 flags, f32 reachExtra) {
    const TaskData1* d = owner->data1;
    *node = block.node;
    node->evalFlags &= ~3u;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    node->ang[0] = 0;
    node->ang[1] = d->ang[1];
    node->ang[2] = 0;
    DynColliAdd(flags | LandSizeClass(block.model.radius + reachExtra), node, owner);
}
