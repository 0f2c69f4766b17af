// The decorative insect (see o_dc_bug.h).
#include "src/stg25_Yorrik/o_dc_bug.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stage_draw.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"

namespace {
// The six insects are the data module's, each with its own texture list.
DataExportCache g_models[6], g_lists[6];
const char* const kModelNames[6] = {"mesh_stg25_bug0", "mesh_stg25_bug1", "mesh_stg25_bug2",
                                    "mesh_stg25_bug3", "mesh_stg25_bug4", "mesh_stg25_bug5"};
const char* const kListNames[6] = {"texlist_stg25_bug0", "texlist_stg25_bug1", "texlist_stg25_bug2",
                                   "texlist_stg25_bug3", "texlist_stg25_bug4", "texlist_stg25_bug5"};

// The parameter holds the size less one, so a record left at zero gives the normal size of 1.
f32 Size(const Task* task) {
    return task->data1->scale.x + 1.0f;
}
s32 Variant(const Task* task) {
    return SetParamMod(task->data1->scale.z, 6);
}
// Tests the lowest bit alone: 0 and 2 are solid, 1 and 3 are not.
bool Solid(const Task* task) {
    return (SetParamInt(task->data1->scale.y) & 1) == 0;
}
} // namespace

// The collision is attached even to an insect without it; BugExec decides by enlisting it or not.
void BugCreate(Task* task) {
    if (ComObjCull(task)) return;
    SetParamScaleRead(task->data1, SET_X);
    const f32 k = Size(task);
    // The size scales the shape's extents, while its centre offset and the radius set below stay
    // fixed.
    const ColliShape body = {0, COLLI_FORM_SEGMENT, 0x77, 0, 0x402000, {0.0f, 0.0f, 3.0f}, 10.0f * k, 3.0f * k, 0.0f, 0, {0, 0x4000, 0}};
    ColliAttach(task, &body, 1, 4);
    ColliSetRadius(task, nullptr, 12.5f);
    StageObjectStart(task, BugExec, BugDisplay);
}

void BugExec(Task* task) {
    if (ComObjCull(task)) return;
    // Enlisting is repeated each frame, so an insect that skips it takes no part in that frame's
    // collision.
    if (Solid(task)) ColliEnlist(task);
}

void BugDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    // One variant picks the model, its list and both caches, so the four tables must keep the same
    // order.
    const s32 v = Variant(task);
    const bool listed = DataTextureListSetOnce(&g_lists[v], kListNames[v], "BUG");
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_models[v], kModelNames[v], "BUG"));
    DrawMeshModelUniform(listed ? model : nullptr, Size(task));
    kzPopMatrix();
}
