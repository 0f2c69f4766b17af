// The long jump of stage 43's second cart (see o_cw_eggjump.h).
#include "src/stg43_Ferrun/o_cw_eggjump.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj_work.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stage_play.h"
#include "src/task.h"

namespace {
// Carries a player along a computed arc from a start point to the fixed landing. ObjectZivJump
// solves the arc once and takes hold of the player, ZivJumpFlight places the player on it frame by
// frame, and ZivJumpFree gives back the work. The task's position stays the start point, its scale
// holds the landing and its timer the player number. Action 2 means the player is held, 0 that it
// has been let go.
const char kFile[] = "o_cw_eggjump";

// A number outside the table falls back to player 0, so the result can index PlayerWorkTbl.
s32 Player(const Task* task) {
    const s32 p = task->data1->timer;
    return p >= 0 && p < PLAYER_MAX ? p : 0;
}
} // namespace

ZivJumpWork* ZivJumpWorkOf(const Task* task) {
    return task ? SlotAs<ZivJumpWork*>(task->work64) : nullptr;
}

Task* ZivJumpCreate(const KZS_VECTOR* start) {
    if (!start) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 2, ObjectZivJump, "ObjectZivJump");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->pos = *start;
    d->scale = ZIVJUMP_LANDING;
    d->timer = 0;
    d->ang[1] = kzAngleFromRadians(std::atan2(ZIVJUMP_LANDING.x - start->x, ZIVJUMP_LANDING.z - start->z));
    // Remembers that the jump began inside a time stop, which lets ZivJumpFlight go on while the
    // others are frozen.
    if (TimeStopMask) t->userWord |= ZIVJUMP_IN_TIMESTOP;
    return t;
}

void ObjectZivJump(Task* task) {
    TaskData1* d = task->data1;
    if (!d || StageCleared == 1) return;
    const s32 player = Player(task);
    const PlayerWork* pw = PlayerWorkTbl[player];
    if (!pw) return;
    ZivJumpWork* w = TaskWorkReplace<ZivJumpWork>(task->work64, kFile, 60, 61);
    if (!w) return; // tried again at the next exec
    task->exec = ZivJumpFlight;
    task->dest = ZivJumpFree;
    const KZS_VECTOR s = d->pos, e = d->scale;
    f32 g = pw->phys.gravity;
    if (!(g > 0.001f)) g = 0.08f; // a player without gravity still lands
    w->gravity = g;
    const f32 dx = e.x - s.x, dz = e.z - s.z;
    const f32 flat = std::sqrt(dx * dx + dz * dz);
    // The top of the arc lies above the higher end by 20 plus 0.3 of the distance. For a level
    // jump of 100 with gravity 0.08 it is 50 up: rise and fall take 35.36 frames each, total
    // becomes 70, vy 2.83 and the forward speed 1.41.
    const f32 h = (s.y > e.y ? s.y : e.y) + 20.0f + 0.3f * flat;
    const f32 q1 = 2.0f * (h - s.y) / g, q2 = 2.0f * (h - e.y) / g;
    const f32 t1 = std::sqrt(q1 > 0.0f ? q1 : 0.0f), t2 = std::sqrt(q2 > 0.0f ? q2 : 0.0f);
    const f32 total = t1 + t2;
    // A start far from the landing (the rail's data) gives frame counts no integer holds: each is
    // capped as the total is.
    w->rise = t1 < 1.0e6f ? (s32)t1 : 1000000;
    w->fall = t2 < 1.0e6f ? (s32)t2 : 1000000;
    w->total = total < 1.0e6f ? (s32)total : 1000000;
    w->vx = total > 0.0f ? dx / total : 0.0f;
    w->vz = total > 0.0f ? dz / total : 0.0f;
    w->vy = t1 * g;
    w->pitch = std::atan2(w->vy, flat);
    w->heading = kzAngleFromRadians(std::atan2(dx, dz));
    // The cast wraps the difference to the shorter way round: 0x1000 against 0xF000 gives 0x2000,
    // not a flip. Beyond a quarter turn the yaw is turned by half a circle.
    const s32 gap = (s16)(w->heading - d->ang[1]);
    if (gap > 0x4000 || gap < -0x4000) d->ang[1] += 0x8000;
    w->player = player;
    d->action = 2;
    PlayerRequest(player, PLREQ_POSE, 0);
}

void ZivJumpFlight(Task* task) {
    TaskData1* d = task->data1;
    ZivJumpWork* w = ZivJumpWorkOf(task);
    if (!d || !w) return;
    const PlayerWork* pw = PlayerWorkTbl[w->player];
    // Action is still 2 when the jump is broken off, so ZivJumpFree releases the player; after a
    // normal landing it is 0 and no second release is sent.
    if (StageCleared == 1 || d->action == 0 || !pw || (pw->status & PLWS_MISSED)) {
        task->exec = TaskRelease;
        return;
    }
    if (!(task->userWord & ZIVJUMP_IN_TIMESTOP)) {
        if (TimeStopMask) return;
    } else if (!TimeStopMask) {
        // Once that time stop has ended the mark goes, so a later one freezes this jump too.
        task->userWord &= ~(u32)ZIVJUMP_IN_TIMESTOP;
    }
    const s32 n = w->frame;
    const f32 g = w->gravity;
    // The last placed frame is n equal to total. One frame later the player is released with the
    // arc's velocity at that moment, so the movement carries on without a jolt.
    if (n > w->total) {
        PlayerRequest(w->player, PLREQ_RELEASE, 0);
        PlayerSetVelocity(w->player, w->vx, w->vy - g * (f32)n, w->vz);
        PlayerWorkTbl[w->player]->noCtrl = 2;
        d->action = 0;
        return;
    }
    const f32 fn = (f32)n;
    // Computed from the start point each time, so no rounding error adds up; d->pos must therefore
    // stay unchanged during the flight. In the level example frame 35 gives a height of about 50,
    // the top.
    const KZS_VECTOR p = {d->pos.x + w->vx * fn, d->pos.y + w->vy * fn - 0.5f * g * fn * fn, d->pos.z + w->vz * fn};
    KZS_ANGLE a[3] = {0, 0, 0};
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        *m = ComObjIdentity;
        kzRotateY(m, (KZS_ANGLE)(w->heading + 0x4000));
        const f32 flat = std::sqrt(w->vx * w->vx + w->vz * w->vz);
        // Half the vertical speed is used, so the player tilts less than the path: in the example
        // it starts at 45 degrees where the path climbs at about 63.
        kzRotateZ(m, kzAngleFromRadians(std::atan2(-(w->vy - g * fn) * 0.5f, flat)));
        MatrixToAngles(a);
        kzPopMatrix();
    }
    PlayerSetAngles(w->player, a[0], (KZS_ANGLE)(0x8000 - a[1]), a[2]);
    PlayerSetPosition(w->player, p.x, p.y, p.z);
    w->frame++;
}

void ZivJumpFree(Task* task) {
    ZivJumpWork* w = ZivJumpWorkOf(task);
    if (task->data1 && task->data1->action == 2) PlayerRequest(w ? w->player : Player(task), PLREQ_RELEASE, 0);
    if (w) MemFreeG(w, kFile, 140);
    task->work64 = nullptr;
}
