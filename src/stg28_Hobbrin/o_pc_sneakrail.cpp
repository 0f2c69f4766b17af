// The snake rail (see o_pc_sneakrail.h).
#include "src/stg28_Hobbrin/o_pc_sneakrail.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// The rail, its texture list and its land node are the data module's.
DataExportCache g_rail, g_tex;

// The cache is static, so all rails share one lookup of the land node.
const KZS_OBJECT* LandNode() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg28_cl_sneakrail", "stage 28 rail"));
}
} // namespace

void SnakeRailCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // The release function is handed over here, before DynLandTake takes the land, so the two stay
    // paired for the life of the task.
    StageObjectStart(task, SnakeRailExec, SnakeRailDisplay, DynLandRelease);
    // Rotations x and z are left out, as in SnakeRailDisplay, so the land and the model share the
    // same heading. The null scale argument below goes with a model that is drawn unscaled.
    const KZS_ANGLE ang[3] = {0, task->data1->ang[1], 0};
    DynLandTake(task, LandNode(), 3u, nullptr, ang, 0x40000001u);
}

void SnakeRailExec(Task* task) {
    // A culled task ends its frame here, before its data is touched again.
    if (ComObjCull(task)) return;
    ComObjNearBit(task->data1, &task->data1->pos, 34.223f);
}

void SnakeRailDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // Both the list and the model must be available for the draw. There is no early return between
    // push and pop, so the matrix stack stays balanced when one is missing.
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg28_sneakrail", "SNEAKRAIL");
    KZS_CHUNK_MODEL* rail = DataChunkModelOnce(&g_rail, "object_stg28_sneakrail", "SNEAKRAIL");
    if (listed && rail) kzDrawModel(rail);
    kzPopMatrix();
}
