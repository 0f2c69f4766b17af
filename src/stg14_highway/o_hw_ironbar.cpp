// The highway's swing bar and its twin for player 2 (see o_hw_ironbar.h).
#include "src/stg14_highway/o_hw_ironbar.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/stage_object_start.h"
#include "src/stage_play.h"
#include "src/set.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/task.h"

namespace {
// The guide and its texture list, from the data module.
DataExportCache g_guide, g_guideTex;
} // namespace

namespace stg14 {
s32 IronBarServed(const Task* task) {
    return task && task->parent ? 1 : 0;
}

void IronBarCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || StageCleared == 1) return;
    const s32 served = IronBarServed(task);
    if (served == 0 && SetObjectCullFarSet(task)) return;
    SwingBarSetUp(task);
    if (!SwingBarWorkOf(task)) return; // tried again next frame
    StageObjectStart(task, IronBarExec, IronBarDraw, IronBarFree);
    if (d->colli && d->colli->shapes) d->colli->shapes[0].pushMask = 0x70; // pushes nobody
    if (served != 0 || !PlayerTaskTbl[1]) return;
    Task* twin = TaskSpawnChild(TASK_DATA1, IronBarCreate, task);
    if (!twin || !twin->data1) return;
    twin->data1->pos = d->pos;
    for (s32 i = 0; i < 3; i++) twin->data1->ang[i] = d->ang[i];
    twin->data1->scale = d->scale;
}

void IronBarExec(Task* task) {
    SwingBarStep(task, SwingBarRules{0, IronBarServed(task), true});
}

void IronBarDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const BarWork* w = SwingBarWorkOf(task);
    if (!d || !w || d->action != BAR_SWING || !SwingBarInWindow(w)) return;
    // x runs 1..0x5554 through the window, from its far end.
    const u16 dd = (u16)(w->launchAngle - w->swingAngle);
    const s32 x = w->swingSpeed < 0.0f ? (s32)(s16)dd : -(s32)(s16)(u16)(dd + 0x5555);
    const u32 colour = ArgbLerp(0x30804000u, 0x70FF0000u, 1.0f - (f32)x / 21845.0f);
    auto* guide = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_guide, "mesh_stg14_ironbar_guide", "IRONBAR"));
    // Drawn only with its own list: without it the guide would take whatever list an earlier
    // display left current.
    if (!guide || !DataTextureListSetOnce(&g_guideTex, "texlist_stg14_ironbar_guide", "IRONBAR")) return;
    const u8 fog = KzFogEnable; // given back as found after the guide
    KzFogEnable = 0;
    kzUpdateFog();
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, d->ang[1] - 0x4000);
        kzTranslate(m, 0.0f, 0.0f, -w->gripOffset);
        kzRotateZ(m, w->swingSpeed < 0.0f ? w->launchAngle : w->launchAngle - 0x5555);
        LateDrawModelParam(guide, colour);
        kzPopMatrix();
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

void IronBarFree(Task* task) {
    // The city bar's destructor has the same duties: let the player go, release the camera level,
    // free the work block.
    SwingBarDestroy(task);
}
} // namespace stg14
