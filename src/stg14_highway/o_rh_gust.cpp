// The highway's gust sound (see o_rh_gust.h).
#include "src/stg14_highway/o_rh_gust.h"

#include "src/figure/tarvo/time_stop.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"

// Keeps a gust sound going at the object's place until the object is culled by distance; a time
// stop suspends the requests.
void GustSoundCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    task->data1->action = 0;
    StageObjectStart(task, GustSoundExec, NullRoutine);
}

void GustSoundExec(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    if (TimeStopMask) return;
    // The owner is this function's address, so all gust objects ask under one owner.
    SeKeepOwned(8, reinterpret_cast<void*>(&GustSoundExec), &task->data1->pos, 1, 0, 120);
}
