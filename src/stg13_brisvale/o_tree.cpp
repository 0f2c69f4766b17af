// Street trees (see o_tree.h).
#include "src/stg13_brisvale/o_tree.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"

namespace {
// The trunk model, the crown node (its place above the trunk and its model) and the trees'
// texture list from the data module; a tree is drawn only with that list.
const char* const kNames[3] = {"mesh_stg13_tree_trunk", "meshobject_stg13_tree_crown", "texlist_stg13_tree"};
DataExportTable<3> g_tree = {kNames, "street tree"};

const ColliShape kTrunk = {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0, {0.0f, 80.0f, 0.0f}, 5.0f, 83.0f, 0.0f, 0, {0, 0, 0}};

bool Setup(Task* task, TaskRoutine exec, TaskRoutine disp) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return false;
    if (SetObjectCullFarSet(task)) return false;
    d->action = 0;
    StageObjectStart(task, exec, disp);
    return true;
}

void Draw(const TaskData1* d, f32 trunkLift, f32 crownLift) {
    if (!g_tree.SetList(2) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + trunkLift, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (auto* trunk = g_tree.As<KZS_MESH_MODEL>(0)) LateDrawModel(trunk);
    // The crown at its node's place, turned to face the camera.
    if (const KZS_OBJECT* crown = g_tree.Object(1); crown && crown->model) {
        const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
        const KZS_ANGLE cam = CameraViewPtr[s] ? CameraViewPtr[s]->ang[1] : 0;
        kzTranslate(kzMatrixStack.current, crown->pos[0], crown->pos[1] + crownLift, crown->pos[2]);
        kzRotateY(kzMatrixStack.current, cam - d->ang[1]);
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(crown->model));
    }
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
