// The dark base's security cameras (see o_lc_camera.h).
#include "src/stg27_Nimbrel/o_lc_camera.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/particlecore.h"
#include "src/stg24_Quessar/o_ee_lamp.h"
#include "src/task.h"

namespace {
// Base, head and lamp models of the two cameras and their list are stage data: empty models
// draw nothing. The head and lamp nodes' own offsets are kept here.
KZS_MESH_MODEL g_base[2] = {}, g_head[2] = {}, g_lamp[2] = {};
KZS_TEXTURE_LIST g_tex = {nullptr, 0};
const KZS_VECTOR kHead[2] = {{20.0f, 0.0f, 1.0f}, {13.0f, -14.5f, 0.0f}};
const KZS_VECTOR kLamp = {8.0f, 4.0f, 0.0f};

void Disp(Task* task, s32 k) {
    const TaskData1* d = task->data1;
    if (!d) return;
    kzSetTextureList(&g_tex);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    LateDrawModel(&g_base[k]);
    if (d->action == CAMERA_WORKING && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, kHead[k].x, kHead[k].y, kHead[k].z);
        const KZS_ANGLE turn = (KZS_ANGLE)(s16)(d->timer - d->ang[1]);
        if (turn) kzRotateY(kzMatrixStack.current, turn);
        LateDrawModel(&g_head[k]);
        kzTranslate(kzMatrixStack.current, kLamp.x, kLamp.y, kLamp.z);
        KzFogEnable = 0;
        kzUpdateFog();
        LateDrawModelParam(&g_lamp[k], ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(20, 38, 6)));
        KzFogEnable = 1;
        kzUpdateFog();
        kzPopMatrix();
    }
    kzPopMatrix();
}
} // namespace

namespace stg27 {
void CamVCreate(Task* task) {
    CamSetup(task, false, CamVDisp);
}
void CamHCreate(Task* task) {
    CamSetup(task, true, CamHDisp);
}
void CamVDisp(Task* task) {
    Disp(task, 0);
}
void CamHDisp(Task* task) {
    Disp(task, 1);
}
} // namespace stg27
