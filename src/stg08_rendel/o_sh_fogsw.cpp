// The fog switch (see o_sh_fogsw.h).
#include "src/stg08_rendel/o_sh_fogsw.h"

#include "src/player.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/stg08.h"
#include "src/task.h"

namespace {
// Changes bit 0 alone and keeps the other bits of the byte. Does nothing while there is no
// background task.
void SetBit(bool on) {
    if (!Stg08BgTask || !Stg08BgTask->data1) return;
    u8& b = Stg08BgTask->data1->index;
    b = (u8)(on ? (b | 1u) : (b & ~1u));
}
} // namespace

// Tests player 1 in the box's own frame. The comparisons are strict, so a half size of 10 excludes
// exactly 10, and a zero half size contains nothing.
s32 FogSwitchInside(const TaskData1* d) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!d || !p) return 0;
    const KZS_VECTOR q = StageLocalPoint(d, &p->pos);
    return q.x > -d->scale.x && q.x < d->scale.x && q.z > -d->scale.z && q.z < d->scale.z && q.y > -d->scale.y &&
                   q.y < d->scale.y
               ? 1
               : 0;
}

void FogSwitchCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    task->exec = FogSwitchExec;
    task->dest = FogSwitchDestruct;
}

void FogSwitchExec(Task* task) {
    if (StageObjectCulled(task)) return;
    SetBit(FogSwitchInside(task->data1) != 0);
}

// Clears the bit so the second fog can't outlast a switch removed with the player inside.
void FogSwitchDestruct(Task*) {
    SetBit(false);
}
