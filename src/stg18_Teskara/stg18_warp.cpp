// MINIMAL STAND-IN: stage 18's warp exec (see stg18_warp.h).
#include "src/stg18_Teskara/stg18_warp.h"

#include "src/player.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/task.h"

namespace {
bool Entry() {
    const TaskData1* d = PlayerData1Tbl[0];
    const PlayerWork* w = PlayerWorkTbl[0];
    return d && w && d->action >= 65 && d->action <= 67 && w->spd.x >= 10.0f;
}
} // namespace

void Stage18WarpExec(Task* task) {
    WarpSequenceStep(task, Entry, nullptr);
}
