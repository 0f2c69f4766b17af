// The solid fittings' collision nodes (see o_ms_solid.h).
#include "src/stg44_Zintar/o_ms_solid.h"

#include "src/OBJECT/comobj_block.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/task.h"

// The node pointer lives in the task's userWord, which Stage44SolidCreate fills and
// Stage44SolidFree clears; nothing else should be kept in that word.
KZS_OBJECT* Stage44SolidNode(const Task* task) {
    return task ? SlotAs<KZS_OBJECT*>(task->userWord) : nullptr;
}

s32 Stage44SolidCreate(Task* task, const KZS_OBJECT* tmpl, u32 base, s32 angles) {
    if (!tmpl) {
        // Zero makes Stage44SolidNode return null, so the later free has nothing to do.
        task->userWord = 0;
        return 1;
    }
    auto* node = static_cast<KZS_OBJECT*>(MEM_CALLOC(1, sizeof(KZS_OBJECT)));
    if (!node) return 0;
    const TaskData1* d = task->data1;
    LandNodeCopy(node, tmpl);
    node->evalFlags &= ~3u;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    node->ang[0] = angles == SOLID_ANGLES_Y ? 0 : d->ang[0];
    node->ang[1] = d->ang[1];
    node->ang[2] = angles == SOLID_ANGLES_Y ? 0 : d->ang[2];
    // A bare copy must not lead on to the template's own children and siblings.
    if (angles != SOLID_ANGLES_XYZ) node->child = node->sibling = nullptr;
    SlotSet(task->userWord, node);
    const auto* model = static_cast<const LandColliModel*>(node->model);
    DynColliAdd(base | LandSizeClass((model ? model->radius : 0.0f) + 15.0f), node, task);
    return 1;
}

void Stage44SolidFree(Task* task) {
    KZS_OBJECT* node = Stage44SolidNode(task);
    if (!node) return;
    // Taken off the collision list before it is freed, or the list would keep a pointer to
    // released memory.
    if (node->model) DynColliRemove(task, node);
    MEM_FREE(node);
    // Cleared so that a second call finds no node.
    task->userWord = 0;
}
