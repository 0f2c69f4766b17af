// The cobweb (see o_pc_spiderweb.h).
#include "src/stg28_Hobbrin/o_pc_spiderweb.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The web is stage data still to come: the empty model draws nothing.
KZS_CHUNK_MODEL g_web = {};
KZS_TEXTURE_NAME g_texNames[1] = {{"pc_spiderweb", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};
} // namespace

void SpiderWebCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = SpiderWebDisplay;
    task->dest = NullRoutine;
}

void SpiderWebDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzSetTextureList(&g_tex);
    DrawModelUniform(&g_web, SetParamFloat(d->scale.x) + 1.0f);
    kzPopMatrix();
}
