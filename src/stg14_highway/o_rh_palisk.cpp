// The highway's turning sign (see o_rh_palisk.h).
#include "src/stg14_highway/o_rh_palisk.h"

#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/set.h"
#include "src/task.h"

namespace {
constexpr const char* kFile = "stg14_highway/o_rh_palisk";
} // namespace

void PaliskCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    // The block only marks the sign as set up.
    void* block = MemCallocG(1, 12, kFile, 79);
    if (!block) {
        GameLogWarn("PALISK: no memory for the sign");
        return;
    }
    task->work64 = static_cast<TaskWork64*>(block);
    task->exec = PaliskExec;
    task->disp = PaliskDraw;
    task->dest = PaliskFree;
}

void PaliskExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    if (TimeStopMask) return;
    d->timer = (s16)(d->timer + d->ang[0]);
    if (d->action == 0) {
        if (d->byte3++ > 30) {
            d->byte3 = 0;
            if (++d->index > 6) {
                d->index = 0;
                d->action = 1;
            }
        }
    } else {
        //! The dark phase hands over to the all-lit phase within the frame, which counts that
        //! frame already: all six burn 31 frames.
        if (d->index == 0 && d->byte3++ > 30) {
            d->index = 7;
            d->byte3 = 0;
        }
        if (d->index == 7 && d->byte3++ > 30) {
            d->index = 0;
            d->byte3 = 0;
            d->action = 0;
        }
    }
}

// The sign and its lamp models are stage data still to come: nothing is drawn yet.
void PaliskDraw(Task*) {}

void PaliskFree(Task* task) {
    if (!task || !task->work64) return;
    MemFreeG(task->work64, kFile, 102);
    task->work64 = nullptr;
}
