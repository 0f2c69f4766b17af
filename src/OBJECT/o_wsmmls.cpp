// The animal release zone.
#include "src/OBJECT/o_wsmmls.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_contiron.h"
#include "src/minimal/minimal.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/task.h"

namespace {
// One value serves both ends: it is offered to the player, and it is the action whose running
// frees the animal.
const u8 kOfferedAction = 42;
} // namespace

void WsmmlsCreate(Task* task) {
    // A used zone leaves the decided bit on its set entry, so a later creation retires at once
    // instead of freeing a second animal.
    SetStatus* s = task->setStatus;
    if (s && (s->flags & CONT_CONTENTS_DECIDED)) {
        s->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
        TaskRetire(task);
        return;
    }
    if (ComObjCull(task)) return;
    // The zone's sizes as numbers: an infinite one offered the animal everywhere.
    SetParamScaleRead(task->data1, SET_XYZ);
    task->exec = WsmmlsExec;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
}

void WsmmlsExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    const s32 p = NearestPlayer(&d->pos);
    const TaskData1* pd = PlayerData1Tbl[p];
    PlayerWork* pw = PlayerWorkTbl[p];
    if (!pd) return;
    // The player in the zone's frame: moved, turned back by x and then y, scaled to a unit zone.
    KZS_VECTOR local = {pd->pos.x - d->pos.x, pd->pos.y - d->pos.y, pd->pos.z - d->pos.z};
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, (KZS_ANGLE)-d->ang[1]);
    kzRotateX(&m, (KZS_ANGLE)-d->ang[0]);
    kzCalcPoint(&m, &local, &local, 1);
    // 10 is added to each half size: a scale x of 30 reaches 40 either way, and a scale of 0 still
    // leaves 10 to divide by.
    local.x /= d->scale.x + 10.0f;
    local.y /= d->scale.y + 10.0f;
    local.z /= d->scale.z + 10.0f;
    // Bit 0 of ang[2] picks the box; with it clear, unequal scales turn the unit sphere into an
    // ellipsoid.
    const bool box = (d->ang[2] & 1) != 0;
    const bool inside =
        box ? (std::fabs(local.x) < 1.0f && std::fabs(local.y) < 1.0f && std::fabs(local.z) < 1.0f)
            : (std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z) < 1.0f);
    if (!inside) return;
    if (pd->action == kOfferedAction) {
        // Bits 4 to 7 of ang[2] choose one of three kinds: 0x50 gives 5 % 3 = 2.
        MinimalSpawn(((d->ang[2] >> 4) & 0xF) % 3, d->pos.x, d->pos.y, d->pos.z);
        if (task->setStatus) {
            // This is the mark that WsmmlsCreate tests; a zone without a set entry has nowhere to
            // keep it.
            task->setStatus->flags |= CONT_CONTENTS_DECIDED;
            SetObjectRetireNoRespawn(task);
        } else {
            TaskRetire(task);
        }
        return;
    }
    if (pw) pw->offerExtra = (s8)kOfferedAction;
}
