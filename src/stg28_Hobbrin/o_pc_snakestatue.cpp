// The snake statue (see o_pc_snakestatue.h).
#include "src/stg28_Hobbrin/o_pc_snakestatue.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// The two statues, their texture lists and the land node they share are the data module's.
DataExportCache g_statue[2], g_tex[2];
const char* const kStatueNames[2] = {"object_stg28_snakestatue0", "object_stg28_snakestatue1"};
const char* const kListNames[2] = {"texlist_stg28_snakestatue0", "texlist_stg28_snakestatue1"};

// One cache serves every statue: both kinds stand on the same land node, whatever their model.
const KZS_OBJECT* LandNode() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg28_cl_snakestatue", "stage 28 snake statue"));
}

// Gives 0 or 1, the index for both the model and the texture list, so the two name tables must
// keep the same order.
s32 Kind(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}
} // namespace

void SnakeStatueCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // DynLandRelease is registered as the counterpart of the DynLandTake below, so the land goes
    // with the task.
    StageObjectStart(task, SnakeStatueExec, SnakeStatueDisplay, DynLandRelease);
    // Only the heading is passed on, matching SnakeStatueDisplay, which turns the model about y
    // alone. Changing one without the other would part the solid shape from the drawn one.
    const KZS_ANGLE ang[3] = {0, task->data1->ang[1], 0};
    DynLandTake(task, LandNode(), 3u, nullptr, ang, 0x20000001u);
}

void SnakeStatueExec(Task* task) {
    if (ComObjCull(task)) return;
    // Refreshed in each frame that is not culled, measured from the statue's own position.
    ComObjNearBit(task->data1, &task->data1->pos, 113.56f);
}

void SnakeStatueDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const s32 kind = Kind(d);
    // The model is drawn 0.2 above the placed position; the position itself is not changed, so the
    // distance test in SnakeStatueExec does not see this lift.
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 0.2f, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The list must be set before the draw, and the statue is skipped unless both list and model
    // are there. The pop below runs either way to balance the push.
    const bool listed = DataTextureListSetOnce(&g_tex[kind], kListNames[kind], "SNAKESTATUE");
    KZS_CHUNK_MODEL* statue = DataChunkModelOnce(&g_statue[kind], kStatueNames[kind], "SNAKESTATUE");
    if (listed && statue) kzDrawModel(statue);
    kzPopMatrix();
}
