// The electric sparks (see o_dc_biribiri.h).
#include "src/stg25_Yorrik/o_dc_biribiri.h"

#include "src/OBJECT/comobj.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"

namespace stg25 {
void BiribiriCreate(Task* task) {
    if (ComObjCull(task)) return;
    // A start phase from 0 to 63 keeps neighbouring sparks from flickering in step; the display
    // adds it to the shared frame count.
    task->spare = (u32)(GameRandom() & 63);
    StageObjectStart(task, BiribiriExec, BiribiriDisplay);
}

void BiribiriExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        const f32 x = p->pos.x - d->pos.x, y = p->pos.y - d->pos.y, z = p->pos.z - d->pos.z;
        // Compared squared to spare the root. The sound is asked for again on each frame in which
        // player 1 is within 120.
        if (x * x + y * y + z * z < 120.0f * 120.0f) SeOnTaskKeepAt(task, 7, 15, 15);
    }
}

void BiribiriDisplay(Task* task) {
    Stage25SparkDraw(&task->data1->pos, (s32)task->spare + GameFrameCount);
}
} // namespace stg25
