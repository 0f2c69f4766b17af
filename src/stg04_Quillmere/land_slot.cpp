// The land slot of an object's 64-byte record slot (see land_slot.h).
#include "src/stg04_Quillmere/land_slot.h"

#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"
#include "src/land.h"
#include "src/task.h"

// Stores one land node pointer in a task's work64 slot, from which LandSlotDestroy later releases
// it, and prepares such nodes from templates.
KZS_OBJECT* LandSlotOf(const Task* task) {
    return task ? SlotAs<KZS_OBJECT*>(task->work64) : nullptr;
}

void LandSlotKeep(Task* task, KZS_OBJECT* slot) {
    if (task) SlotSet(task->work64, slot);
}

void LandSlotDestroy(Task* task) {
    if (!task) return;
    if (KZS_OBJECT* slot = LandSlotOf(task)) {
        // Off the collision list first, so that the list never holds a freed node.
        DynColliRemove(task, slot);
        LandSlotFree(slot);
    }
    // With the slot null, a second call finds nothing to free.
    SlotSet(task->work64, static_cast<KZS_OBJECT*>(nullptr));
}

bool LandNodeFromTemplate(KZS_OBJECT* node, const KZS_OBJECT* land, f32 x, f32 y, f32 z, s32 heading) {
    if (!node || !land || !land->model) return false;
    LandNodeCopy(node, land);
    // Cleared after the copy, which would otherwise bring the template's bits back.
    node->evalFlags &= ~3u;
    node->ang[0] = 0;
    node->ang[1] = heading;
    node->ang[2] = 0;
    node->pos[0] = x;
    node->pos[1] = y;
    node->pos[2] = z;
    return node->model != nullptr;
}

f32 LandTemplateRadius(const KZS_OBJECT* land) {
    const LandColliModel* m = LandTemplateModel(land);
    return m ? m->radius : 0.0f;
}
