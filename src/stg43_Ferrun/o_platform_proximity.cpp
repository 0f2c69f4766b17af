// Stage 43's platform exec (see o_platform_proximity.h).
#include "src/stg43_Ferrun/o_platform_proximity.h"

#include "src/OBJECT/comobj.h"
#include "src/task.h"

void PlatformProximityExec(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    ComObjNearBit(task->data1, &task->data1->pos, 80.0f);
}
