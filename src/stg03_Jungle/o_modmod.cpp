// MODMOD, the placeholder object (see o_modmod.h).
#include "src/stg03_Jungle/o_modmod.h"

#include "src/OBJECT/ef_lensflare.h"
#include "src/set.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"

// Keeps the placement unless SetObjectCullFarSet reports true, then hands the exec to
// ObjectDeleteOutOfRange, so this set-up is not run again.
void ModModCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    task->disp = ModModMatrix;
    task->exec = ObjectDeleteOutOfRange;
    task->dest = NullRoutine;
    if (task->data1) task->data1->timer = (s16)(task->data1->ang[2] & 1);
}
