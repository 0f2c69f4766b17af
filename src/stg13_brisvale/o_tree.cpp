// Street trees (see o_tree.h).
#include "src/stg13_brisvale/o_tree.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/set.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"

namespace {
// Models and texture list (stage data: empty until the stage's models exist).
KZS_MESH_MODEL g_trunkModel = {nullptr, nullptr, nullptr, nullptr, 0, 0, {0.0f, 80.0f, 0.0f}, 90.0f};
KZS_MESH_MODEL g_crownModel = {nullptr, nullptr, nullptr, nullptr, 0, 0, {0.0f, 0.0f, 0.0f}, 60.0f};
KZS_OBJECT g_crown = {0, &g_crownModel, {0.0f, 140.0f, 0.0f}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
KZS_TEXTURE_LIST g_treeTex = {nullptr, 0};

const ColliShape kTrunk = {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0, {0.0f, 80.0f, 0.0f}, 5.0f, 83.0f, 0.0f, 0, {0, 0, 0}};

bool Setup(Task* task, TaskRoutine exec, TaskRoutine disp) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return false;
    if (SetObjectCullFarSet(task)) return false;
    d->action = 0;
    task->exec = exec;
    task->dest = NullRoutine;
    task->disp = disp;
    return true;
}

void Draw(const TaskData1* d, f32 trunkLift, f32 crownLift) {
    kzSetTextureList(&g_treeTex);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + trunkLift, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(&g_trunkModel);
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const KZS_ANGLE cam = CameraViewPtr[s] ? CameraViewPtr[s]->ang[1] : 0;
    kzTranslate(kzMatrixStack.current, g_crown.pos[0], g_crown.pos[1] + crownLift, g_crown.pos[2]);
    kzRotateY(kzMatrixStack.current, cam - d->ang[1]);
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(g_crown.model));
    kzPopMatrix();
}
} // namespace

void TreeCreate(Task* task) {
    if (Setup(task, SetObjExecCullEnlist, TreeDisplay)) ColliAttach(task, &kTrunk, 1, 4);
}

void TreeNoColliCreate(Task* task) {
    Setup(task, ObjectDeleteOutOfRange, TreeNoColliDisplay);
}

void TreeDisplay(Task* task) {
    if (task && task->data1) Draw(task->data1, 1.1f, 0.0f);
}

void TreeNoColliDisplay(Task* task) {
    if (task && task->data1) Draw(task->data1, 0.0f, 1.1f);
}
