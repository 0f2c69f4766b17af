// The highway's scenery (see o_rh_scenery.h).
#include "src/stg14_highway/o_rh_scenery.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/set.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
KZS_TEXTURE_NAME g_posterNames[2] = {{"nox128_rh013", 0, nullptr}, {"nox128_rh015", 0, nullptr}};
KZS_TEXTURE_LIST g_posterTex = {g_posterNames, 2};
} // namespace

void Stg14PosterCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = Stg14PosterDraw;
    d->index = (u8)((s32)d->scale.z & 1);
}

void Stg14PosterDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzSetTextureList(&g_posterTex);
    kzSetTexture(d->index);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
    const f32 w = d->scale.x, h = d->scale.y;
    const KzWorldTexVertex quad[4] = {{-w, -h, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
                                      {-w, h, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
                                      {w, -h, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
                                      {w, h, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f}};
    kzDrawTexturedStrip3D(quad, 4);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void AirshipCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    task->exec = AirshipExec;
    task->dest = NullRoutine;
}

void AirshipExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    if (!TimeStopMask) d->timer = (s16)(d->timer + d->ang[0]);
}
