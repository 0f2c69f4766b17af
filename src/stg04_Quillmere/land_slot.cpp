// The land slot of an object's 64-byte record slot (see land_slot.h).
#include "src/stg04_Quillmere/land_slot.h"

#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"
#include "src/land.h"
#include "src/task.h"

KZS_OBJECT* LandSlotOf(const Task* task) {
    return task ? SlotAs<KZS_OBJECT*>(task->work64) : nullptr;
}

void LandSlotKeep(Task* task, KZS_OBJECT* slot) {
    if (task) SlotSet(task->work64, slot);
}

void LandSlotDestroy(Task* task) {
    if (!task) return;
    if (KZS_OBJECT* slot = LandSlotOf(task)) {
        DynColliRemove(task, slot);
        LandSlotFree(slot);
    }
    SlotSet(task->work64, static_cast<KZS_OBJECT*>(nullptr));
}

f32 LandTemplateRadius(const KZS_OBJECT* land) {
    return land && land->model ? static_cast<const LandColliModel*>(land->model)->radius : 0.0f;
}
