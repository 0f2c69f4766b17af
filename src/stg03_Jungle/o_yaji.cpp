// The arrow signs and the fence of stage 3 (see o_yaji.h).
#include "src/stg03_Jungle/o_yaji.h"

#include <algorithm>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/stage_draw.h"

namespace {
KZS_TEXTURE_NAME g_signNames[2] = {{"ya_jungle", 0, nullptr}, {"jungle256_1", 0, nullptr}};
KZS_TEXTURE_LIST g_signTex = {g_signNames, 2};
KZS_TEXTURE_NAME g_fenceNames[2] = {{"jungle128_9", 0, nullptr}, {"jungle64_1", 0, nullptr}};
KZS_TEXTURE_LIST g_fenceTex = {g_fenceNames, 2};
// The two arrow signs' and the fence's models come from the data module.
DataExportCache g_sign[2], g_fence;

const ColliShape kFence = {0, COLLI_FORM_SLOPE, 0, 0, 0x8000, {0.0f, 5.0f, 0.0f}, 25.0f, 6.0f, 1.5f, 0, {0, 0, 0}};

// Shared start of both signs; they differ only in the display routine passed in. The parameters
// are read before the display can use them as scales.
void SignSetup(Task* task, TaskRoutine disp) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    SetParamScaleRead(task->data1, SET_XYZ);
    StageObjectStart(task, ObjectDeleteOutOfRange, disp);
}

// Draws either sign; `flags` is true for YAJI2, which is drawn under the 0x2400 draw flags.
void SignDraw(Task* task, KZS_MESH_MODEL* model, bool flags) {
    const TaskData1* d = task->data1;
    // The sign and the fence draw with their pictures, and not without them.
    if (!d || !TexListSetIfLoaded(&g_signTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, true);
    kzScale(d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.z + 1.0f);
    // The matrix is already pushed here, so the early return has to pop it.
    if (!model) {
        kzPopMatrix();
        return;
    }
    // The model is shared by the signs of its kind, so the radius is enlarged only for this draw
    // and then put back. Otherwise a radius of 10 at factor 2 would be 20 after one draw and 40
    // after the next.
    const f32 radius = model->radius;
    model->radius = radius * YajiRadiusScale(d);
    if (flags) DrawCtrlSet(0x2400);
    kzDrawMeshModel(model);
    if (flags) DrawCtrlClear(0x2400);
    model->radius = radius;
    kzPopMatrix();
}
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* SignTextureLists[] = {&g_signTex, &g_fenceTex, nullptr};

// One factor has to cover the longest axis: parameters 1, 0 and 0.5 scale the model by 2, 1 and
// 1.5, and the radius by 2.
f32 YajiRadiusScale(const TaskData1* d) {
    return std::max({d->scale.x, d->scale.y, d->scale.z}) + 1.0f;
}

void YajiCreate(Task* task) {
    SignSetup(task, YajiDisplay);
}
void Yaji2Create(Task* task) {
    SignSetup(task, Yaji2Display);
}
void YajiDisplay(Task* task) {
    SignDraw(task, static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_sign[0], "mesh_stg03_yaji", "YAJI")), false);
}
void Yaji2Display(Task* task) {
    SignDraw(task, static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_sign[1], "mesh_stg03_yaji2", "YAJI2")), true);
}

void SakuCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    SetParamScaleRead(d, SET_XYZ);
    StageObjectStart(task, SetObjExecCullEnlist, SakuDisplay);
    // The routines are already set, so a fence whose collision can't be attached is still drawn,
    // but isn't solid.
    if (!ColliAttach(task, &kFence, 1, 4) || !d->colli || !d->colli->shapes) return;
    ColliShape& s = d->colli->shapes[0];
    // The centre's height is scaled along with the box, so P2 = 1 moves it from 5 to 10 while b
    // goes from 6 to 12. Its x and z are 0 and need no scaling.
    s.centre.y *= d->scale.y + 1.0f;
    s.a *= d->scale.x + 1.0f;
    s.b *= d->scale.y + 1.0f;
    s.c *= d->scale.z + 1.0f;
    // The same two angles SakuDisplay turns the model by, so box and picture stay aligned.
    s.angle[1] = d->ang[1];
    s.angle[2] = d->ang[2];
    // Has to follow the size changes above, as the radius depends on them.
    ColliCalcRadius(task);
}

void SakuDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_fenceTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (d->ang[2]) kzRotateZ(m, d->ang[2]);
    // The pop below runs with or without a model, so a failed load leaves the matrix stack
    // balanced.
    if (auto* fence = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_fence, "mesh_stg03_saku", "SAKU")))
        DrawMeshModelScaled(fence, d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.z + 1.0f);
    kzPopMatrix();
}
