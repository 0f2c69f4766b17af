// The fire-breathing wall mouth (see o_eq_fire.h): solid through its land model while a player is
// near, its fire flow hurts.
#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stage_draw.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/stg25_Yorrik/o_dc_mouth.h"
#include "src/stg26_Palvane/o_eq_fire.h"
#include "src/task.h"

namespace {
// The mouths and their fire flows are the data module's, each with its texture list, and so is
// the land template.
DataExportCache g_mouths[3], g_flows[3], g_lists[3], g_flowLists[3];
const char* const kMouthNames[3] = {"mesh_stg26_mouth0", "mesh_stg26_mouth1", "mesh_stg26_mouth2"};
const char* const kFlowNames[3] = {"object_stg26_mouth_flow0", "object_stg26_mouth_flow1", "object_stg26_mouth_flow2"};
const char* const kListNames[3] = {"texlist_stg26_mouth0", "texlist_stg26_mouth1", "texlist_stg26_mouth2"};
const char* const kFlowListNames[3] = {"texlist_stg26_mouth_flow0", "texlist_stg26_mouth_flow1", "texlist_stg26_mouth_flow2"};
const KZS_VECTOR kFlowOffset = {0.0f, -12.5f, 12.6816f};

const KZS_OBJECT* LandTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg26_cl_mouth", "MOUTH"));
}
} // namespace

namespace stg26 {
void MouthCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = MouthExec;
    task->disp = MouthDisplay;
    task->disp2 = MouthFlowDisplay;
    // The body made below is a land, so the task's end routine is the one that releases it, where
    // the pot has an empty one.
    task->dest = DynLandRelease;
    FireMouthBody(task, LandTemplate(), 0x70, 0x22, 0x400);
    // The same random start as the pots, used by MouthFlowDisplay as the texture number of the
    // flow.
    task->spare = FireCounterStart();
}

void MouthExec(Task* task) {
    // A culled mouth leaves before everything else: it does not enlist its collision, makes no
    // crackle and its flow's counter stands still.
    if (FireMouthCull(task)) return;
    const TaskData1* d = task->data1;
    const f32 s2 = d->scale.y + 1.0f;
    ColliEnlist(task);
    // The sound comes from below the mouth's origin, by a distance that grows with its height: 5
    // at scale.y = 0, 10 at scale.y = 1.
    const KZS_VECTOR at = {d->pos.x, d->pos.y - 5.0f * s2, d->pos.z};
    FireCrackle(task, &at, 100.0f, 0, 20);
    FireCounterStep(task);
}

void MouthDisplay(Task* task) {
    const s32 v = FireVariant(task);
    // The variant selects the list and the mesh together, so the two tables must keep the same
    // order. Without the list the mouth is not drawn.
    const bool listed = DataTextureListSetOnce(&g_lists[v], kListNames[v], "MOUTH");
    auto* mouth = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_mouths[v], kMouthNames[v], "MOUTH"));
    if (listed) FirePotDraw(task->data1, mouth);
}

void MouthFlowDisplay(Task* task) {
    KZS_CHUNK_MODEL* flow = FireFlamePush(task, g_flows, kFlowNames, "MOUTH", &kFlowOffset);
    // Null means nothing was pushed, so this return needs no pop; every later path has to reach
    // the one below.
    if (!flow) return;
    const TaskData1* d = task->data1;
    const s32 v = FireVariant(task);
    // Depth takes the x scale as well, so the flow stays as deep as it is wide while its length
    // follows y.
    kzScale(d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f);
    if (DataTextureListSetOnce(&g_flowLists[v], kFlowListNames[v], "MOUTH")) FlameDraw(flow, task->spare);
    kzPopMatrix();
}
} // namespace stg26
