// The standing torches (see o_dc_torch.h).
#include "src/stg25_Yorrik/o_dc_torch.h"

#include <cstdlib>

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/random.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/stg25_Yorrik/o_dc_torch2.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The torch, floor spot and flame models are stage data still to come: empty models draw
// nothing.
KZS_MESH_MODEL g_torches[3] = {};
KZS_MESH_MODEL g_spot = {};
KZS_CHUNK_MODEL g_flame = {};
KZS_TEXTURE_NAME g_texNames[1] = {{"dc_torch", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};
const KZS_VECTOR kFlameOffset = {0.0f, 57.1593f, 0.0f};
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x400400, {0.0f, 72.5f, 0.0f}, 6.0f, 10.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x2000, {0.0f, 27.5f, 0.0f}, 2.0f, 27.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0.0f, 57.5f, 0.0f}, 7.071f, 2.5f, 7.071f, 0, {0, 0x2000, 0}}};
} // namespace

void TorchCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    d->pos.y += d->scale.y;
    ColliAttach(task, kShapes, 3, 4);
    d->ang[0] = 0;
    d->ang[2] = 0;
    task->spare = (u32)(GameRandom() & 15);
    task->exec = TorchExec;
    task->disp = TorchDisplay;
    task->disp2 = TorchFlameDisplay;
    task->dest = NullRoutine;
}

void TorchExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + d->scale.y + 60.0f, d->pos.z};
    Stage25FireTick(task, &at);
}

void TorchDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex);
    kzDrawMeshModel(&g_torches[std::abs((s32)d->scale.z) % 3]);
    kzPopMatrix();
}

void TorchFlameDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
        kzTranslate(kzMatrixStack.current, 0.0f, 0.1f - d->scale.y, 0.0f);
        kzSetTextureList(&g_tex);
        kzDrawMeshModel(&g_spot);
        kzPopMatrix();
    }
    ModelTextureNumberSet(&g_flame, (s32)task->spare);
    Stage25FacingFlameDraw(d, &kFlameOffset, &g_flame, &g_tex);
}
