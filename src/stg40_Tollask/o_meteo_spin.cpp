// Stage 40's meteor exec (see o_meteo_spin.h).
#include "src/stg40_Tollask/o_meteo_spin.h"

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/task.h"

// Spins a meteor by its raw scale values and keeps it enlisted for collision during a time stop;
// scale y 0 adds 65 units, 65.5 cut down.
void MeteoSpinExec(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    ColliEnlist(task);
    if (TimeStopMask) return;
    d->ang[0] = (KZS_ANGLE)(d->ang[0] + (s32)((d->scale.y + 0.36f) * 182.04445f));
    d->ang[1] = (KZS_ANGLE)(d->ang[1] + (s32)((d->scale.z + 0.45f) * 182.04445f));
}
