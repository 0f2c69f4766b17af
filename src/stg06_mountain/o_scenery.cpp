// The roadside props of stage 6 (see o_scenery.h).
#include "src/stg06_mountain/o_scenery.h"

#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gametypes.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// Six one-line creation routines differ only in model number, rotation mode and collision table,
// and hand these to PropSetUp. It does the cull test first, then fills the task's model and
// texture slots, installs the common exec, draw and destroy routines, and attaches the collision
// last. The model number indexes both the export cache and the name table, so those arrays and the
// numbers in the creation routines must keep the same order.
constexpr ColliShape Shape(u8 form, f32 x, f32 y, f32 z, f32 a, f32 b, f32 c) {
    return {0, form, 0, 0, 0, {x, y, z}, a, b, c, 0, {0, 0, 0}};
}
const ColliShape kCross[2] = {Shape(COLLI_FORM_CAPSULE, 0, 18, 0, 9, 18, 0),
                              Shape(COLLI_FORM_CAPSULE, 16.5f, 4.5f, 0, 6, 12.5f, 0)};
const ColliShape kTim[2] = {Shape(COLLI_FORM_CAPSULE, -20, 13, 0, 7, 19, 0),
                            Shape(COLLI_FORM_SEGMENT, -9, 0, -1, 7, 9, 0)};
const ColliShape kScarecrow[1] = {Shape(COLLI_FORM_CAPSULE, 0, 7, 0, 8, 7, 0)};
const ColliShape kFence[1] = {Shape(COLLI_FORM_BOX, 0, 10, 0, 17, 12.5f, 1)};
const ColliShape kDeadTree[1] = {Shape(COLLI_FORM_CAPSULE, 2, 23, 0, 10, 25, 0)};

// The texture list; the models come from the data module, looked up when a prop is made.
KZS_TEXTURE_NAME g_texNames[1] = {{"s6_props", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};
// Entry n belongs to kModelNames[n]; a lookup is kept here and shared by the props of that kind.
DataExportCache g_models[6];
const char* const kModelNames[6] = {"mesh_stg06_rcross", "mesh_stg06_tim",   "mesh_stg06_kusa",
                                    "mesh_stg06_kakasi", "mesh_stg06_fence", "mesh_stg06_woodead"};

void PropSetUp(Task* task, s32 model, bool full, const ColliShape* shapes, s32 count) {
    TaskData1* d = task->data1;
    // A task without its data block, or one the cull test turns away, stops here before any slot
    // is filled or collision attached.
    if (!d || ComObjCull(task)) return;
    d->action = (u8)(COMOBJ_CULL | (full ? COMOBJ_FULL_ROTATION : 0));
    d->index = full ? 3 : 0;
    SlotSet(task->work64, DataExportOnce(&g_models[model], kModelNames[model], "stage 6 prop"));
    SlotSet(task->work56, (void*)&g_tex);
    StageObjectStart(task, ComObjSimpleExec, ComObjMeshDraw, ComObjSlotsClear);
    // Grass passes null and a count of 0, so it skips this step.
    if (shapes) ColliAttach(task, shapes, count, 4);
}
} // namespace

void RailCrossCreate(Task* task) {
    PropSetUp(task, 0, true, kCross, 2);
}
void TimCreate(Task* task) {
    PropSetUp(task, 1, false, kTim, 2);
}
void GrassCreate(Task* task) {
    PropSetUp(task, 2, true, nullptr, 0);
}
void ScarecrowCreate(Task* task) {
    PropSetUp(task, 3, false, kScarecrow, 1);
}
void FenceCreate(Task* task) {
    PropSetUp(task, 4, false, kFence, 1);
}
void DeadTreeCreate(Task* task) {
    PropSetUp(task, 5, false, kDeadTree, 1);
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* SceneryTextureLists[] = {&g_tex, nullptr};
