// Dash panel: set-up with the default speed and time, the launch of a grounded player that the
// panel did not launch last (or once the count-down has run out), and its display.
#include "src/OBJECT/o_dashpanel.h"

#include <cmath>

#include "src/Kzutil/kzprim.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {
enum : u8 { DASH_NEW = 0, DASH_RUNNING = 1 };

// One shape shared by every panel: a flat capsule lying across the panel.
ColliShape g_panelShape[1] = {
    {0, COLLI_FORM_CAPSULE, 0x70, 0xE0, 0, {0, 0, 0}, 10.0f, 4.44f, 0.0f, 0, {0, 0x4000, 0}}};

void DashPanelDisplay(Task* task) {
    const TaskData1* d = task->data1;
    f32 depth = 0.0f;
    if (!ViewDepthGet(&d->pos, 30.0f, &depth)) return; // more than 30 behind the eye
    const KZS_ANGLE ang[3] = {d->ang[0], d->ang[1] + 0x8000, d->ang[2]};
    const f32 size[3] = {10.0f, 0.5f, 10.0f};
    DrawModelTransformed(&d->pos, ang, size, 2);
}

void DashPanelFree(Task* task) {
    task->work64 = nullptr;
    task->work56 = nullptr;
    task->work16 = nullptr;
    task->exec = TaskRelease;
}
} // namespace

s32 DashPanelCountdown(const Task* task) {
    return SlotAs<s32>(task->work16);
}

void DashPanelExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    if (d->action == DASH_NEW) {
        d->action = DASH_RUNNING;
        d->index = DASH_NO_PLAYER;
        task->dest = DashPanelFree;
        task->disp = DashPanelDisplay;
        ColliAttachShared(4, task, g_panelShape, 1);
        d->scale.x = SetParamFloat(d->scale.x);
        if (!(d->scale.x > 0.0f)) d->scale.x = 14.0f;
        if (!(d->scale.y > 0.0f)) d->scale.y = 60.0f;
        SlotSet(task->work16, (s32)0);
    } else {
        s32 count = SlotAs<s32>(task->work16);
        if (count > 0) count--;
        if (Task* toucher = ComObjFirstPlayerHit(task)) {
            const s32 p = toucher == PlayerTaskTbl[1] ? 1 : 0;
            const TaskData1* pd = PlayerData1Tbl[p];
            if (pd && (pd->status & PLST_GROUND) && (count == 0 || p != d->index)) {
                count = SetParamInt(std::ceil(d->scale.y));
                const KZS_VECTOR speed = {d->scale.x, 0.0f, 0.0f};
                PlayerLaunchLocal(p, &speed, d->ang, count);
                SeStart(SE_DASH_PANEL, nullptr, 0, 0);
                VibStart(p, 15, 0, 4);
                d->index = (u8)p;
            }
        }
        SlotSet(task->work16, count);
    }
    ColliEnlist(task);
}
