// The built-in solid block (see comobj_block.h).
#include "src/OBJECT/comobj_block.h"

#include <cmath>

#include "src/task.h"

// Turns land collision templates into registered dynamic land. A template node is copied to the
// owner's position and heading, its evaluation bits 0 and 1 are cleared, and it is handed to
// DynColliAdd with size bits taken from the model's radius plus the caller's extra reach.
u32 LandSizeClass(f32 r) {
    if (r > 200.0f) return 0;
    if (r > 100.0f) return 0x20000000u;
    if (r > 30.0f) return 0x40000000u;
    return 0x60000000u;
}

void ComObjBlockOnce(ComObjBlock* block, f32 hx, f32 y0, f32 y1, f32 hz) {
    // The model pointer alone marks a block as built, so later calls with other extents change
    // nothing.
    if (!block->node.model) ComObjBlockBuild(block, hx, y0, y1, hz);
}

void ComObjBlockRegister(KZS_OBJECT* node, const ComObjBlock& block, Task* owner, u32 flags, f32 reachExtra) {
    ComObjLandRegister(node, &block.node, owner, flags, reachExtra);
}

void ComObjLandPlace(KZS_OBJECT* node, const KZS_OBJECT* tmpl, const TaskData1* d) {
    LandNodeCopy(node, tmpl);
    node->child = node->sibling = nullptr;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    node->ang[0] = 0;
    node->ang[1] = d->ang[1];
    node->ang[2] = 0;
}

bool ComObjLandRegister(KZS_OBJECT* node, const KZS_OBJECT* tmpl, Task* owner, u32 flags, f32 reachExtra) {
    if (!node || !owner || !owner->data1 || !tmpl || !tmpl->model) return false;
    ComObjLandPlace(node, tmpl, owner->data1);
    if (!node->model) return false; // a model outside the data: nothing registered
    node->evalFlags &= ~3u;
    const f32 radius = static_cast<const LandColliModel*>(node->model)->radius;
    // Radius 25 with reachExtra 10 gives 35, hence 0x40000000.
    DynColliAdd(flags | LandSizeClass(radius + reachExtra), node, owner);
    return true;
}
