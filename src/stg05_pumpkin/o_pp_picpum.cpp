// PICPUM1, stage 5's liftable pumpkin that may free a small animal (see o_pp_prop.h).
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/stg25_Yorrik/o_lionhead.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Sets up, draws and releases a liftable pumpkin, while the carrying and the animal are left to
// the shared HoldableAnimal routines. Creation hands those routines the collision shapes below and
// installs their exec beside this display and destroy. Drawing reads only the position and yaw
// that the common record holds that frame.
KZS_TEXTURE_NAME g_names[] = {{"zud64_mo007", 0, nullptr}, {"zud64_mo008", 0, nullptr}, {"zud64_mo009", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 3};
// The pumpkin's model from the data module.
DataExportCache g_model;
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_SEGMENT, 0x77, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SEGMENT, 0x77, 0, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 3.8f, 0.0f, 0.0f, 0, {0, 0, 0}}};
} // namespace

// The named list above, for the stage's texture binding.
KZS_TEXTURE_LIST* PumpkinPickTextureLists[] = {&g_tex, nullptr};

void PickPumpkinCreate(Task* task) {
    if (ComObjCull(task)) return;
    // Set up only once the cull test has passed, so a culled pumpkin attaches no shapes.
    HoldableAnimalSetUp(task, kShapes);
    StageObjectStart(task, HoldableAnimalExec, PickPumpkinDisplay, PickPumpkinDestroy);
}

void PickPumpkinDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The texture test runs before the push, so an early return leaves the matrix stack balanced.
    if (!TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (void* m = StageObjectModel(&g_model, "object_stg05_picpum", "PICPUM1"))
        kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(m));
    kzPopMatrix();
}

void PickPumpkinDestroy(Task* task) {
    // The display allocates nothing, so only the physics record needs giving back.
    ComObjPhysFree(task);
}
