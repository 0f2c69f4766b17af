// The highway's fan (see o_rh_fan.h).
#include "src/stg14_highway/o_rh_fan.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
const ColliShape kFanShape = {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 50.0f, 0.0f}, 40.0f, 5.0f, 0.0f, 0, {0, 0, 0}};
// Body and blade models and their texture list (stage data: none yet); the blades turn at the
// body's node (0, 50, 0).
KZS_MESH_MODEL* g_bodyModel = nullptr;
KZS_MESH_MODEL* g_bladeModel = nullptr;
KZS_TEXTURE_LIST g_fanTex = {nullptr, 0};
} // namespace

void Stg14FanCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    task->exec = Stg14FanExec;
    task->disp = Stg14FanDraw;
    task->dest = NullRoutine;
    ColliAttach(task, &kFanShape, 1, 4);
}

void Stg14FanExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    ColliEnlist(task);
    if (TimeStopMask) return;
    d->timer = (s16)(d->timer + 384);
    SeKeepOwned(6, d, &d->pos, 1, 0, 5);
}

void Stg14FanDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !g_bodyModel || !kzPushMatrix()) return;
    kzSetTextureList(&g_fanTex);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(g_bodyModel);
    if (g_bladeModel) {
        kzTranslate(kzMatrixStack.current, 0.0f, 50.0f, 0.0f);
        kzRotateY(kzMatrixStack.current, (u16)d->timer);
        LateDrawModel(g_bladeModel);
    }
    kzPopMatrix();
}
