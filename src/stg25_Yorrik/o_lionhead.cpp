// MINIMAL STAND-IN: the liftable-animal exec (see o_lionhead.h).
#include "src/stg25_Yorrik/o_lionhead.h"

#include "src/OBJECT/comobj.h"
#include "src/minimal/minimal.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/task.h"

namespace {
constexpr u16 kCarried = 0x8000;
}

void LionHeadExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (d->status & kCarried) {
        const s32 holder = PlayerHoldingIndex(task);
        if (holder >= 0 && PlayerData1Tbl[holder]) d->ang[1] = (KZS_ANGLE)(0x4000 - PlayerData1Tbl[holder]->ang[1]);
        if (task->setStatus && task->setStatus->userByte == 0) {
            task->setStatus->userByte = 1;
            const s32 h = d->byte3 >> 4;
            if (h != 0 && (f32)GameRandom() / 32768.0f < (f32)h * 0.1f + 0.05f)
                MinimalSpawn((d->byte3 & 15) % 3, d->pos.x, d->pos.y + 3.0f, d->pos.z);
        }
    }
    ComObjPhysStep(task);
}
