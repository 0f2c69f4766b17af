// The check point gate: set-up with its two posts, the pass (save, bonus, sound, messenger
// event), the spinning bar settling and the lit lamps.
#include "src/OBJECT/o_savepoint.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_itempanel.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_spring.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {
const char kFile[] = "o_savepoint";
const ColliShape kGateBox = {0, COLLI_FORM_BOX, 0, 0, 0, {0.0f, 6.0f, 1.0f}, 12.0f, 4.0f, 0.5f, 0, {0, 0, 0}};

KZS_ANGLE Heading(const TaskData1* d) {
    return d->ang[1] & 0xFF00;
}

void PostExec(Task*) {}

void RingTotalAdd(s32 n) {
    RingTotal += n;
    if (HudRecord) HudRecord->ringTotal = (s16)RingTotal;
}

void PostsPlace(Task* task, SavePointWork* w) {
    const TaskData1* d = task->data1;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, Heading(d));
    kzRotateX(&m, d->ang[0]);
    kzRotateZ(&m, d->ang[2]);
    for (s32 i = 0; i < 2; i++) {
        Task* post = w->post[i];
        if (!post || !post->data1) continue;
        const KZS_VECTOR local = {i ? 15.0f : -15.0f, 9.8f, 0.0f};
        kzCalcPoint(&m, &post->data1->pos, &local, 0);
    }
}

void PostsTurn(Task* task, SavePointWork* w) {
    const TaskData1* d = task->data1;
    for (s32 i = 0; i < 2; i++) {
        Task* post = w->post[i];
        if (!post || !post->data1) continue;
        post->data1->ang[0] = d->ang[0] + w->barAngX;
        post->data1->ang[1] = i ? Heading(d) + w->barAngY : Heading(d) - w->barAngY;
        post->data1->ang[2] = d->ang[2] + w->angZOffset;
    }
}

void SavePointFree(Task* task) {
    SavePointWork* w = SavePointWorkOf(task);
    if (w) MemFreeG(w, kFile, 480);
    if (task->work16) task->work16->word[0] = 0;
}

// The passing player: the first player body hit whose task is a player task itself.
s32 Passer(Task* task) {
    ColliHitCursorReset();
    for (ColliHit* h = ColliHitByPlayer(task); h; h = ColliHitByPlayer(task)) {
        for (s32 p = 0; p < PLAYER_MAX; p++)
            if (h->other && h->other == PlayerTaskTbl[p]) return p;
    }
    return -1;
}
} // namespace

SavePointWork* SavePointWorkOf(const Task* task) {
    return task && task->work16 ? SlotAs<SavePointWork*>(task->work16->word[0]) : nullptr;
}

void SavePointRingBonus(s32 p) {
    const s32 rings = Rings[p & 1];
    if (rings >= 90) {
        const PlayerWork* pw = PlayerWorkTbl[p];
        ItemGive(pw && (pw->status & 0x3) ? 6 : 3, p);
    } else if (rings >= 80) {
        ItemGive(8, p);
    } else if (rings >= 60) {
        ItemGive(1, p);
        RingTotalAdd(20);
    } else if (rings >= 40) {
        ItemGive(0, p);
        RingTotalAdd(10);
    } else if (rings >= 20) {
        ItemGive(2, p);
        RingTotalAdd(5);
    }
}

void SavePointExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    if (ComObjCull(task)) return;
    SavePointWork* w = SavePointWorkOf(task);
    if (d->action == 0) {
        if (Mission == 3) {
            SetObjectRetireNoRespawn(task);
            return;
        }
        w = static_cast<SavePointWork*>(MemCallocG(1, sizeof(SavePointWork), kFile, 420));
        if (!w) {
            task->exec = TaskRelease;
            return;
        }
        d->action = 1;
        SlotSet(task->work16->word[0], w);
        task->dest = SavePointFree;
        for (s32 i = 0; i < 2; i++)
            w->post[i] = TaskSpawnChild(TASK_DATA1, PostExec, task);
        ColliAttach(task, &kGateBox, 1, 4);
        if (d->colli) ColliCalcRadius(task);
        PostsPlace(task, w);
        w->barAngX = 0x4000;
        w->barAngY = -0x4000;
        const bool numbered = TwoPlayerMode && (Player1Char == 0 || Player1Char == 1);
        d->index = numbered ? (u8)(d->ang[1] & 0xFF) : 0;
        if (task->setStatus) {
            task->setStatus->flags |= 0x10;
            if (task->setStatus->flags & SET_STATUS_PASSED) {
                w->barAngX = 0;
                d->action = 3;
            }
        }
    }
    if (!w) return;
    if (d->action >= 1 && d->action <= 3) PostsTurn(task, w);
    switch (d->action) {
    case 1: {
        const s32 p = Passer(task);
        if (p >= 0) {
            d->action = 2;
            const PlayerWork* pw = PlayerWorkTbl[p];
            const TaskData1* pd = PlayerData1Tbl[p];
            f32 v =
                pw ? std::sqrt(pw->spd.x * pw->spd.x + pw->spd.y * pw->spd.y + pw->spd.z * pw->spd.z) : 0.0f;
            const s16 rel = (s16)(pd->ang[1] + Heading(d) - 0x4000);
            if (rel > 0x4000 || rel < -0x4000) v = -v;
            w->spinSpeed = (s32)(v * 10.0f * 182.04445f);
            if (p < 2) w->timeShown[p] = CHECKPOINT_TIME_FRAMES;
            const f32 pos[3] = {pd->pos.x, pd->pos.y, pd->pos.z};
            const s32 ang[3] = {pd->ang[0], pd->ang[1], pd->ang[2]};
            CheckpointSave(pos, ang, p, d->index);
            if (task->setStatus) task->setStatus->flags |= SET_STATUS_PASSED;
            SeStart(SE_CHECKPOINT, nullptr, 0, 0);
            if (p < 2) {
                w->passTime[p][0] = TimeMinutes;
                w->passTime[p][1] = TimeSeconds;
                MessengerEvent[p] = 3;
            }
            SavePointRingBonus(p);
        }
        ColliEnlist(task);
        return;
    }
    case 2:
        w->barAngY += (s16)w->spinSpeed;
        w->spinSpeed = (s32)((f32)(s16)w->spinSpeed * 0.995f);
        w->barAngX += (s16)w->tiltSpeed;
        if (std::abs((s16)w->spinSpeed) < 3640) {
            const s32 t = w->barAngX > 0x2000 ? 0x47d2 - w->barAngX : w->barAngX;
            w->tiltSpeed = (s32)((f32)(3640 - (s16)w->spinSpeed) * (f32)t * -0.1f / 8192.0f);
        }
        if ((s16)w->spinSpeed == 0 && (s16)w->tiltSpeed == 0) d->action = 3;
        w->lamp = 1.0f;
        break;
    case 3:
        w->lamp = 1.0f;
        break;
    case 4:
        return;
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    for (s32 i = 0; i < 2; i++)
        if (w->timeShown[i] > 0) w->timeShown[i]--;
}
