// Dash panel: set-up with the default speed and time, the launch of a grounded player that the
// panel did not launch last (or once the count-down has run out), and its display.
#include "src/OBJECT/o_dashpanel.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
enum : u8 { DASH_NEW = 0, DASH_RUNNING = 1 };

// One shape shared by every panel: a flat capsule lying across the panel.
ColliShape g_panelShape[1] = {
    {0, COLLI_FORM_CAPSULE, 0x70, 0xE0, 0, {0, 0, 0}, 10.0f, 4.44f, 0.0f, 0, {0, 0x4000, 0}}};

// The panel's two models and the scroll of the first are the data module's.
const char* const kPanelNames[3] = {"object_dashpanel_base", "object_dashpanel_arrow", "dashpanel_uvcinfo"};
DataExportTable<3> g_panel = {kPanelNames, "dash panel"};

// Turned half a round about y; the first model scrolls with the frame count.
void DashPanelDisplay(Task* task) {
    const TaskData1* d = task->data1;
    f32 depth = 0.0f;
    if (!ViewDepthGet(&d->pos, 30.0f, &depth)) return; // more than 30 behind the eye
    KZS_CHUNK_MODEL* base = g_panel.RootModel(0);
    KZS_CHUNK_MODEL* arrow = g_panel.RootModel(1);
    const UvAnim* scroll = static_cast<const UvAnim*>(g_panel.Get(2));
    if (!kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, d->ang[1] + 0x8000);
    if (base) {
        if (scroll) UvAnimApply(scroll, base, GameFrameCount);
        kzDrawModel(base);
    }
    if (arrow) kzDrawModel(arrow);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void DashPanelFree(Task* task) {
    TaskWorkSlotsClear(task);
    task->exec = TaskRelease;
}
} // namespace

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
        d->scale.y = SetParamFloat(d->scale.y);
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
