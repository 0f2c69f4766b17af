// Key warp hole: closed until the key is found, opening over 80 steps with its two vortices,
// then carrying players from one hole to the other (pulled in to the entry hole keeping 96 per
// cent of the distance a step, then grown back at the exit by 1/120 a step), with a cooldown of
// 60 steps after any player was near a hole.
#include "src/OBJECT/o_kd_warphole.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_wphole.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_kd_itembox.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"

namespace {
const char kFile[] = "o_kd_warphole";

void ScaleSet(s32 p, f32 s) {
    if (TaskData1* pd = PlayerData1Tbl[p]) pd->scale = {s, s, s};
}

// Starts a hole's vortex, or follows the opening with it.
void Vortex(Task** slot, const KZS_VECTOR* at, const KdWarpHoleWork* w, u8 index) {
    // The slot is null on the first call and again whenever the vortex has ended, so an open hole
    // starts a fresh one on its next step.
    if (!*slot) {
        if (WpHoleStart(0, at, w->size * 4.0f, 0.4f, slot) && *slot && (*slot)->data1)
            (*slot)->data1->index = index;
        return;
    }
    Task* v = *slot;
    SlotSet(v->work56, w->size * 4.0f);
    // Grows in proportion to size up to the 0.4 given at the start: a size of 5 gives 0.2.
    SlotSet(v->work64, w->size / 10.0f * 0.4f);
    WpHoleGlowSet(v, w->opening);
}

KZS_ANGLE CameraYaw() {
    const CameraView* v = CameraViewDrawn();
    return v ? v->ang[1] : 0;
}

void Release(s16* traveller) {
    const s32 p = *traveller;
    ScaleSet(p, 1.0f);
    PlayerRequest(p, 15, 0);
    *traveller = -1;
}

// One traveller from entry e to exit x.
void Travel(Task* task, s16* traveller, const KZS_VECTOR& e, const KZS_VECTOR& x) {
    TaskData1* d = task->data1;
    const s32 p = *traveller;
    TaskData1* pd = PlayerData1Tbl[p];
    const PlayerWork* pw = PlayerWorkTbl[p];
    if (!pd || !pw) {
        *traveller = -1;
        return;
    }
    // A journey cut short leaves the player where they are, back at full size; they are not moved
    // to the exit.
    if (StageCleared == 1 || pd->action == 15 || (pw->status & PLWS_MISSED)) {
        Release(traveller);
        return;
    }
    if (d->index == KDWARP_IN) {
        // 546 of 65536 angle units is about 3 degrees a step; the cast to s16 wraps the turn.
        d->timer = (s16)(d->timer + 546);
        PlayerSetAngles(p, d->timer, CameraYaw(), d->timer);
        const KZS_VECTOR off = {pd->pos.x - e.x, pd->pos.y - e.y, pd->pos.z - e.z};
        const f32 dist = kzDistance(&pd->pos, &e);
        if (dist >= 0.5f) {
            // Shrinking begins only inside 10 units: at 6 the scale is 0.6, and just before the
            // 0.5 limit about 0.05. That last scale is where the growth at the exit begins.
            if (dist < 10.0f) ScaleSet(p, dist / 10.0f);
            PlayerSetPosition(p, e.x + off.x * 0.96f, e.y + off.y * 0.96f, e.z + off.z * 0.96f);
            SeKeepOwned((SeId)SE_KDWARP_IN, task, &d->pos, 1, 0, 30);
        } else {
            d->index = KDWARP_OUT;
        }
        return;
    }
    // The player's own scale is the progress of the growth, so nothing else may change it during
    // the journey.
    f32 s = pd->scale.x;
    if (s >= 1.0f) {
        PlayerSetPosition(p, x.x, x.y, x.z);
        ScaleSet(p, s);
        PlayerRequest(p, 15, 0);
        *traveller = -1;
        return;
    }
    // The spin slows as the player grows: 1.5 degrees a step at half size, none at full size.
    d->timer = (s16)(d->timer + (s32)((1.0f - s) * 3.0f * 182.04445f));
    s += 1.0f / 120.0f;
    if (s > 1.0f) s = 1.0f;
    PlayerSetAngles(p, d->timer, CameraYaw(), d->timer);
    PlayerSetPosition(p, x.x, x.y, x.z);
    ScaleSet(p, s);
    SeKeepOwned((SeId)SE_KDWARP_OUT, task, &d->pos, 1, 0, 30);
}

// Starts a journey for a player within reach if the cooldown is over. The cooldown restarts on
// each step a player is near, so someone who has just come out is not pulled back while still
// standing at the exit.
void Catch(TaskData1* d, s16* traveller, const KZS_VECTOR* hole) {
    const s32 near = PlayerInSphere(hole, (f32)KDWARP_REACH);
    if (!near) return;
    // PlayerInSphere's result is the player number plus one, 0 meaning nobody.
    if (d->byte3 == 0 && *traveller < 0) {
        *traveller = (s16)(near - 1);
        d->timer = 0;
        PlayerRequest(near - 1, 9, 15);
        d->index = KDWARP_IN;
    }
    // Set even when nobody is caught. After a catch at hole A it also bars hole B in the same
    // step, so only one journey runs at a time and both directions can share the timer and the
    // phase in index.
    d->byte3 = KDWARP_COOLDOWN;
}
} // namespace

KdWarpHoleWork* KdWarpHoleWorkOf(const Task* task) {
    return task ? SlotAs<KdWarpHoleWork*>(task->work64) : nullptr;
}

void KdWarpHoleCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // The SET entry's user byte remembers an earlier opening, so the hole comes back open without
    // its key.
    const bool opened = SetObjectUserByte(task) != 0;
    if (!opened && ComObjCull(task)) return;
    KdWarpHoleWork* w = static_cast<KdWarpHoleWork*>(MemCallocG(1, sizeof(KdWarpHoleWork), kFile, 96));
    if (!w) return;
    SlotSet(task->work64, w);
    task->exec = KdWarpHoleExec;
    task->dest = KdWarpHoleDestroy;
    d->byte3 = 0;
    w->travellerA = w->travellerB = -1;
    // The scale holds no size here: its three parameters are the place of hole B, while pos is
    // that of hole A.
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    if (opened) {
        d->action = KDWARP_OPEN;
        w->opening = 1.0f;
        w->size = 10.0f;
    }
}

void KdWarpHoleExec(Task* task) {
    TaskData1* d = task->data1;
    KdWarpHoleWork* w = KdWarpHoleWorkOf(task);
    if (!d || !w) return;
    const KZS_VECTOR& a = d->pos;
    const KZS_VECTOR& b = d->scale;
    if (d->action == KDWARP_CLOSED) {
        // Only a closed hole is culled, so culling cannot cut off an opening or a journey.
        if (ComObjCull(task)) return;
        if (KdKeyActive(d->ang[0] & 7)) {
            w->opening = w->size = 0.0f;
            d->action = KDWARP_OPENING;
            if (task->setStatus) task->setStatus->userByte = 1;
        }
    }
    // Not an else: the step that finds the key already makes the first growth, to 0.0125 and
    // 0.125.
    if (d->action == KDWARP_OPENING) {
        w->opening += 0.0125f;
        w->size += 0.125f;
        if (w->opening > 1.0f) {
            w->opening = 1.0f;
            w->size = 10.0f;
            d->action = KDWARP_OPEN;
        }
        SeKeepOwned((SeId)SE_KDWARP_OPEN, task, &d->pos, 1, 0, 30);
        Vortex(&w->vortexA, &a, w, 0);
        Vortex(&w->vortexB, &b, w, 1);
    } else if (d->action == KDWARP_OPEN) {
        Vortex(&w->vortexA, &a, w, 0);
        Vortex(&w->vortexB, &b, w, 1);
        Catch(d, &w->travellerA, &a);
        Catch(d, &w->travellerB, &b);
    }
    if (w->travellerA >= 0) Travel(task, &w->travellerA, a, b);
    if (w->travellerB >= 0) Travel(task, &w->travellerB, b, a);
    // The cooldown stands still during a journey and runs down only once both travellers are gone.
    if (w->travellerA < 0 && w->travellerB < 0 && d->byte3) d->byte3--;
}

void KdWarpHoleDestroy(Task* task) {
    KdWarpHoleWork* w = KdWarpHoleWorkOf(task);
    if (!w) return;
    //! players may be gone before the hole at teardown: only those still there are rescaled
    if (w->travellerA >= 0) ScaleSet(w->travellerA, 1.0f);
    if (w->travellerB >= 0) ScaleSet(w->travellerB, 1.0f);
    // The vortices were given the addresses of their slots in this record, so they are released
    // before it is freed.
    if (w->vortexA) TaskRelease(w->vortexA);
    if (w->vortexB) TaskRelease(w->vortexB);
    MemFreeG(w, kFile, 120);
    task->work64 = nullptr;
}
