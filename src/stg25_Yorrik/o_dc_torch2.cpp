// The wall torches (see o_dc_torch2.h).
#include "src/stg25_Yorrik/o_dc_torch2.h"

#include <cstdlib>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/random.h"
#include "src/stage_draw.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/utility.h"

namespace {
// The torch and flame models are stage data still to come: empty models draw nothing.
KZS_MESH_MODEL g_torches[3] = {};
KZS_CHUNK_MODEL g_flame = {};
KZS_TEXTURE_NAME g_texNames[1] = {{"dc_torch2", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};
const KZS_VECTOR kFlameOffset = {0.0f, 6.8318f, 5.1163f};

f32 Size(const Task* task) {
    return task->data1->scale.x + 1.0f;
}

void FogSwitch(u8 on) {
    if (KzFogLock) return;
    KzFogEnable = on;
    kzUpdateFog();
}
} // namespace

void Torch2Create(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const f32 s = Size(task);
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x400400, {0.0f, 15.5f * s, 5.0f * s}, 3.0f * s, 5.0f * s, 0.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x2000, {0.0f, 2.5f * s, 0.0f}, 10.0f * s, 2.5f * s, 0.0f, 0, {0, 0, 0}}};
    ColliAttach(task, shapes, 2, 4);
    d->ang[0] = 0;
    d->ang[2] = 0;
    task->spare = (u32)(GameRandom() & 15);
    task->exec = Torch2Exec;
    task->disp = Torch2Display;
    task->disp2 = Torch2FlameDisplay;
    task->dest = NullRoutine;
}

void Torch2Exec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 8.0f * Size(task), d->pos.z};
    Stage25FireTick(task, &at);
}

void Torch2Display(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex);
    DrawMeshModelUniform(&g_torches[std::abs((s32)d->scale.z) % 3], Size(task));
    kzPopMatrix();
}

void Stage25FacingFlameDraw(const TaskData1* d, const KZS_VECTOR* offset, KZS_CHUNK_MODEL* flame, KZS_TEXTURE_LIST* tex) {
    if (!Stage25FlamePush(d, offset)) return;
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const KZS_ANGLE cam = CameraViewPtr[s] ? CameraViewPtr[s]->ang[1] : 0;
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(cam - d->ang[1]));
    const u8 fog = KzFogEnable;
    FogSwitch(0);
    DrawCtrlSet(0x8000);
    kzSetTextureList(tex);
    kzDrawModel(flame);
    DrawCtrlClear(0x8000);
    FogSwitch(fog);
    kzPopMatrix();
}

void Torch2FlameDisplay(Task* task) {
    ModelTextureNumberSet(&g_flame, (s32)task->spare);
    Stage25FacingFlameDraw(task->data1, &kFlameOffset, &g_flame, &g_tex);
}
