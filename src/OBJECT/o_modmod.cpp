// MODMOD, the placeholder object (see o_modmod.h).
#include "src/OBJECT/o_modmod.h"

#include "src/OBJECT/ef_lensflare.h"
#include "src/set.h"
#include "src/task.h"

// Sets up a placeholder task whose exec then only repeats the range cull already made at creation.
void ObjectDeleteOutOfRange(Task* task) {
    SetObjectCullFarSet(task);
}

void ModModCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    task->disp = ModModMatrix;
    task->exec = ObjectDeleteOutOfRange;
    task->dest = NullRoutine;
    // Only the lowest bit survives: 5 gives 1, 4 gives 0.
    if (task->data1) task->data1->timer = (s16)(task->data1->ang[2] & 1);
}
