// The highway's updrafts (see o_rh_wind.h).
#include "src/stg14_highway/o_rh_wind.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/task.h"
#include "src/vibration.h"

// Pushes players upward while they stand in a zone placed by the SET file. The two create
// functions differ only in the form they store in index, which ZoneContains reads to choose
// between a bounded and a bottomless height test. WindZoneExec then handles both forms, keeping
// one countdown per player in the zone's own data1. A half extent of zero contains nothing,
// because the tests are strict.
s32 ZoneContains(const TaskData1* zone, const KZS_VECTOR* point) {
    if (!zone || !point) return 0;
    KZS_VECTOR l;
    ColliToLocal(&zone->pos, point, (KZS_ANGLE)-zone->ang[1], &l);
    if (!(std::fabs(l.x) < zone->scale.x) || !(std::fabs(l.z) < zone->scale.z)) return 0;
    if (zone->index == 1) return std::fabs(l.y) < zone->scale.y ? 1 : 0;
    return l.y < 0.0f ? 1 : 0;
}

void WindZoneCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    task->exec = WindZoneExec;
    d->index = 0;
    // A damaged half extent is a zone of no size, not one that takes in the whole stage.
    SetParamScaleRead(d, SET_XYZ);
}

void WindBoxCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    task->exec = WindZoneExec;
    d->index = 1;
    SetParamScaleRead(d, SET_XYZ);
}

void WindZoneExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* pd = PlayerData1Tbl[p];
        // A player held by the time stop is skipped whole, so the countdown freezes too.
        if (!pd || (TimeStopMask & (1 << p))) continue;
        // Player 1's timer is the data1 timer word, player 2's byte 3.
        s32 timer = p == 0 ? (u16)d->timer : d->byte3;
        const TaskWork64* w64 = PlayerWork64Tbl[p];
        const f32 vy = w64 ? PlayerMove(const_cast<TaskWork64*>(w64))->velocity.y : 0.0f;
        // Without a work block the speed counts as 0 and passes. Rising faster than 1.0 stops the
        // refill, not the pushes already due.
        if (ZoneContains(d, &pd->pos) && vy <= 1.0f) {
            if (timer == 0) VibStart(p, 38, 1, 2);
            timer = 9;
        }
        // One contact gives nine pushes, the contact frame and eight more.
        if (timer != 0) {
            PlayerRequestWithPush(p, 0.0f, 0.4f, 0.0f);
            timer--;
        }
        if (p == 0)
            d->timer = (s16)timer;
        else
            d->byte3 = (u8)timer;
    }
}
