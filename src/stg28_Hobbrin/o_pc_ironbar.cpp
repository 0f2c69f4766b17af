// The stone halls' iron bar (see o_pc_ironbar.h).
#include "src/stg28_Hobbrin/o_pc_ironbar.h"

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_object_start.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The bar: a capsule lying along its x axis; its radius grows by the SET radius bits. Bar and posts
// stand fast: they refuse the push of a body that walks into them (and push it back), as the city
// stage's bar does.
const ColliShape kBarShape = {0, COLLI_FORM_SEGMENT, 0x77, 0, 0x800000, {0.0f, 0.0f, 0.0f}, 3.0f, 22.0f, 0.0f, 0, {0, 0, 0x4000}};
const ColliShape kPostShapes[2] = {
    {0, COLLI_FORM_SEGMENT, 0x77, 0, 0x800000, {37.1f, 0.0f, 0.0f}, 10.0f, 7.2f, 0.0f, 0, {0, 0, 0x4000}},
    {0, COLLI_FORM_SEGMENT, 0x77, 0, 0x800000, {-37.1f, 0.0f, 0.0f}, 10.0f, 7.2f, 0.0f, 0, {0, 0, 0x4000}},
};

// The posts, the bar, the release arc and their texture list are the data module's.
DataExportCache g_posts, g_bar, g_arc, g_tex;
} // namespace

void IronBarCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    Task* posts = TaskSpawnChild(TASK_DATA1, EnlistExec, task);
    if (!posts) {
        task->exec = NullRoutine;
        return;
    }
    posts->data1->pos = d->pos;
    posts->data1->ang[0] = 0;
    posts->data1->ang[1] = d->ang[1];
    posts->data1->ang[2] = 0;
    auto* w = static_cast<IronBarWork*>(MEM_CALLOC(1, sizeof(IronBarWork)));
    if (!w) {
        task->exec = NullRoutine;
        return;
    }
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, IronBarExec, IronBarDisplay, IronBarDestruct);
    d->ang[2] &= 0xF;
    d->action = BAR_IDLE;
    if (ColliAttach(task, &kBarShape, 1, 4) && d->colli && d->colli->shapes) {
        d->colli->shapes[0].b = 22.0f;
        d->colli->shapes[0].a += (f32)(d->ang[2] & 0xF);
        ColliCalcRadius(task);
    }
    ColliAttach(posts, kPostShapes, 2, 4);
    // The throw arc to the target, and the heading turned to face it.
    SwingBarFlightPlan(d, w);
}

void IronBarExec(Task* task) {
    SwingBarRules rules{14, -1, false};
    rules.halls = true;
    rules.camera = IronBarCamera;
    SwingBarStep(task, rules);
}

void IronBarDestruct(Task* task) {
    // Lets a carried or thrown player go, gives the camera level back, frees the record.
    SwingBarDestroy(task);
}

void IronBarCamera(CameraScreen* screen, CameraSlot* slot) {
    // Hangs at most 50 behind the throw point, swinging from 30 below it to 30 above.
    SwingBarCamera(screen, slot);
}

void IronBarDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const IronBarWork* w = SwingBarWorkOf(task);
    if (!d || !w || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The posts and the bar draw with the bar's list alone.
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg28_ironbar", "IRONBAR");
    KZS_CHUNK_MODEL* posts = DataChunkModelOnce(&g_posts, "object_stg28_ironbar_posts", "IRONBAR");
    if (listed && posts) kzDrawModel(posts);
    // The bar spins along its length, its model stretched to the bar's length.
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(GameFrameCount * 384));
    const KZS_VECTOR stretch = {1.0f, (f32)(u16)d->ang[0] / 100.0f, 1.0f};
    KZS_CHUNK_MODEL* bar = DataChunkModelOnce(&g_bar, "object_stg28_ironbar_bar", "IRONBAR");
    DrawModelScaled(&stretch, listed ? bar : nullptr);
    kzPopMatrix();
    if (d->action != BAR_SWING) return;
    const s16 dd = (s16)(w->launchAngle - w->swingAngle);
    f32 v;
    if (w->swingSpeed < 0.0f) {
        if (dd < 1 || dd > 21844) return;
        v = (f32)dd;
    } else {
        if ((u16)(dd - 21847) > 21843) return;
        v = (f32)-(s16)(dd + 21845);
    }
    const f32 e = 1.0f - v / 21845.0f;
    if (e < 0.0f || !kzPushMatrix()) return;
    const u32 colour = ArgbLerp(0x30804000u, 0x70FF0000u, e);
    const u8 fog = KzFogEnable; // given back as found after the streak
    StageFogSwitch(0);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1] - 0x4000);
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -w->gripOffset);
    kzRotateZ(kzMatrixStack.current, w->swingSpeed >= 0.0f ? w->swingAngle - 21845 : w->swingAngle);
    // Every vertex of the arc takes the colour.
    ModelDrawSolid(colour, DataChunkModelOnce(&g_arc, "object_stg28_ironbar_arc", "IRONBAR"));
    kzPopMatrix();
    StageFogSwitch(fog);
}
