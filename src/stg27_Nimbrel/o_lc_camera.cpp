// The dark base's security cameras (see o_lc_camera.h).
#include "src/stg27_Nimbrel/o_lc_camera.h"

#include "src/datalib.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/particlecore.h"
#include "src/stage_fog.h"
#include "src/stg24_Quessar/o_ee_lamp.h"
#include "src/task.h"

namespace {
// The two cameras' base, head and lamp models and their list are the data module's (the vertical
// camera's, then the horizontal one's).
DataExportCache g_base[2], g_head[2], g_lamp[2], g_list;
const char* const kBaseNames[2] = {"mesh_stg27_camv_base", "mesh_stg27_camh_base"};
const char* const kHeadNames[2] = {"mesh_stg27_camv_head", "mesh_stg27_camh_head"};
const char* const kLampNames[2] = {"mesh_stg27_camv_lamp", "mesh_stg27_camh_lamp"};

KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 27 camera"));
}
// The head and lamp nodes' own offsets.
const KZS_VECTOR kHead[2] = {{20.0f, 0.0f, 1.0f}, {13.0f, -14.5f, 0.0f}};
const KZS_VECTOR kLamp = {8.0f, 4.0f, 0.0f};

// The head its display draws is the one a broken camera throws off.
CamHead Head(bool h) {
    const s32 k = h ? 1 : 0;
    return {Mesh(&g_head[k], kHeadNames[k]),
            DataTextureListLoaded(&g_list, "texlist_stg27_camera", "stage 27 camera")}; // none: unseen
}

void Disp(Task* task, s32 k) {
    const TaskData1* d = task->data1;
    if (!d) return;
    // The base, the head and its lamp draw with the camera's list alone.
    const bool listed = DataTextureListSetOnce(&g_list, "texlist_stg27_camera", "stage 27 camera");
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    KZS_MESH_MODEL* base = Mesh(&g_base[k], kBaseNames[k]);
    LateDrawModel(listed ? base : nullptr);
    if (d->action == CAMERA_WORKING && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, kHead[k].x, kHead[k].y, kHead[k].z);
        const KZS_ANGLE turn = (KZS_ANGLE)(s16)(d->timer - d->ang[1]);
        if (turn) kzRotateY(kzMatrixStack.current, turn);
        KZS_MESH_MODEL* head = Mesh(&g_head[k], kHeadNames[k]);
        LateDrawModel(listed ? head : nullptr);
        kzTranslate(kzMatrixStack.current, kLamp.x, kLamp.y, kLamp.z);
        const u8 fog = KzFogEnable; // given back as found after the lamp
        StageDrawFog(0);
        KZS_MESH_MODEL* lamp = Mesh(&g_lamp[k], kLampNames[k]);
        LateDrawModelParam(listed ? lamp : nullptr, ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(20, 38, 6)));
        StageDrawFog(fog);
        kzPopMatrix();
    }
    kzPopMatrix();
}
} // namespace

namespace stg27 {
void CamVCreate(Task* task) {
    CamSetup(task, false, CamVDisp);
    if (task && task->exec == ::CamVExec) task->exec = CamVExec;
}
void CamHCreate(Task* task) {
    CamSetup(task, true, CamHDisp);
    if (task && task->exec == ::CamHExec) task->exec = CamHExec;
}
void CamVExec(Task* task) {
    CamExecWith(task, false, Head);
}
void CamHExec(Task* task) {
    CamExecWith(task, true, Head);
}
void CamVDisp(Task* task) {
    Disp(task, 0);
}
void CamHDisp(Task* task) {
    Disp(task, 1);
}
} // namespace stg27
