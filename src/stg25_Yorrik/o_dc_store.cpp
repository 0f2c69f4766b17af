// The storage jars (see o_dc_store.h).
#include "src/stg25_Yorrik/o_dc_store.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/player_request.h"
#include "src/stage_draw.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The jars, their texture lists and the land template are the data module's (the dark building's
// own in stage 26).
DataExportCache g_jars[2][3], g_lists[2][3];
const char* const kJarNames[2][3] = {{"mesh_stg25_store0", "mesh_stg25_store1", "mesh_stg25_store2"}, {"mesh_stg26_store0", "mesh_stg26_store1", "mesh_stg26_store2"}};
const char* const kListNames[2][3] = {{"texlist_stg25_store0", "texlist_stg25_store1", "texlist_stg25_store2"}, {"texlist_stg26_store0", "texlist_stg26_store1", "texlist_stg26_store2"}};

// Each look has its own cache slot, because a slot stands for one export name and the two stages
// load different templates.
const KZS_OBJECT* LandTemplate() {
    static DataExportCache land[2];
    return static_cast<const KZS_OBJECT*>(Stage25LookSet() ? DataExportOnce(&land[1], "object_stg26_cl_store", "STORE")
                                                           : DataExportOnce(&land[0], "object_stg25_cl_store", "STORE"));
}
} // namespace

namespace stg25 {
// The cull comes first, so a jar culled here returns before it takes a land model.
void StoreCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    SetParamScaleRead(d, SET_X);
    // p1 is an offset from the plain size: 0 gives 1, 0.5 gives 1.5. StoreDisplay works out the
    // same sum, so change both together or the jar's solid shape and its picture part.
    const f32 s = d->scale.x + 1.0f;
    const KZS_VECTOR size = {s, s, s};
    DynLandTake(task, LandTemplate(), 7u, &size, d->ang, 0x40000001u);
    StageObjectStart(task, StoreExec, StoreDisplay, DynLandRelease);
}

// The near radius is a fixed 67.8; p1 does not widen it.
void StoreExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    ComObjNearBit(d, &d->pos, 67.8f);
}

void StoreDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawCtrlSet(0x2400);
    // k picks the stage's row and v the jar within it: p3 = 4 gives v = 1, the second jar, and the
    // jar's list is picked by the same pair.
    const s32 k = Stage25LookSet(), v = SetParamMod(d->scale.z, 3);
    const bool listed = DataTextureListSetOnce(&g_lists[k][v], kListNames[k][v], "STORE");
    auto* jar = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_jars[k][v], kJarNames[k][v], "STORE"));
    // A missing list passes null instead of returning, so no jar is drawn with another object's
    // textures and the control clear and matrix pop below still run.
    DrawMeshModelUniform(listed ? jar : nullptr, d->scale.x + 1.0f);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace stg25
