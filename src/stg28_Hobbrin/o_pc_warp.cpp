// The warp zone (see o_pc_warp.h).
#include "src/stg28_Hobbrin/o_pc_warp.h"

#include "src/Kzutil/kzgeom.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/task.h"

namespace {
const ColliShape kBox = {0, COLLI_FORM_BOX, 0x70, 0x0C, 0x2000, {0.0f, -10.0f, 0.0f}, 25.0f, 10.0f, 25.0f, 0, {0, 0, 0}};
constexpr SeId kHum = 11;
constexpr f32 kHumRange = 120.0f;
} // namespace

void Stage28WarpCreate(Task* task) {
    WarpZoneCreate(task, Stage28WarpExec, &kBox);
}

void Stage28WarpExec(Task* task) {
    // WarpZoneStep may end or replace this task's routine, so data1 is read only once exec is seen
    // to be still this one.
    WarpZoneStep(task, false);
    if (task->exec != Stage28WarpExec) return; // culled while idle
    TaskData1* d = task->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    // Asked for anew each frame while player 1 is within 120, edge included; without a player 1 no
    // hum is requested.
    if (p && kzDistance(&p->pos, &d->pos) <= kHumRange) SeKeepOwned(kHum, d, &d->pos, 1, 40, 15);
}
