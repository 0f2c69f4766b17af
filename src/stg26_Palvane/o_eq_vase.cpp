// The vase (see o_eq_vase.h).
#include "src/stg26_Palvane/o_eq_vase.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/o_lionhead.h"
#include "src/task.h"

namespace {
// The shapes HoldableAnimalSetUp is given for the vase: two upright cylinders, one wide and one
// very thin, and a small sphere, all centred about 2 above its position.
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0x70, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x27, 0, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 2.25f, 0.0f}, 2.25f, 0.0f, 0.0f, 0, {0, 0, 0}}};
// The vase and its texture list are the data module's.
DataExportCache g_model, g_tex;
} // namespace

namespace stg26 {
// The vase supplies only its shapes and its display; LionHeadExec runs it each frame.
void VaseCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, LionHeadExec, VaseDisplay, ComObjPhysFree);
    HoldableAnimalSetUp(task, kShapes);
    // Written last so that neither set-up call can overwrite it, and only if the task has a work
    // block.
    if (task->work64) task->work64->word[12] = 0x1000;
}

// The model is tested before the push, so a missing vase returns with the matrix stack untouched.
// A missing texture list only skips the drawing, and the pop still follows.
void VaseDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_model, "object_stg26_vase", "VASE");
    if (!model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (DataTextureListSetOnce(&g_tex, "texlist_stg26_vase", "VASE")) kzDrawModel(model);
    kzPopMatrix();
}
} // namespace stg26
