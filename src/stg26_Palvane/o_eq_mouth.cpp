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

s32 Variant(const Task* task) {
    return SetParamMod(task->data1->scale.z, 3);
}
} // namespace

namespace stg26 {
void MouthCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const f32 s1 = d->scale.x + 1.0f, s2 = d->scale.y + 1.0f;
    task->exec = MouthExec;
    task->disp = MouthDisplay;
    task->disp2 = MouthFlowDisplay;
    task->dest = DynLandRelease;
    const KZS_VECTOR size = {s1, s2, s1};
    const KZS_ANGLE facing[3] = {0, d->ang[1], 0};
    DynLandTake(task, LandTemplate(), 7u, &size, facing, 0x40000001u);
    const ColliShape flow = {0, COLLI_FORM_CYLINDER, 0x70, 0x22, 0x400, {0.0f, -3.842f * s2, 12.6816f * s1},
                             3.5f * s1, 11.725f * s2, 0.0f, 0, {0, 0, 0}};
    ColliAttach(task, &flow, 1, 4);
    if (d->colli) d->colli->radius = 20.0f;
    task->spare = FireCounterStart();
}

void MouthExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const f32 s1 = d->scale.x + 1.0f, s2 = d->scale.y + 1.0f;
    ComObjNearBit(d, &d->pos, 31.1f * (s1 > s2 ? s1 : s2) + 10.0f);
    ColliEnlist(task);
    const KZS_VECTOR at = {d->pos.x, d->pos.y - 5.0f * s2, d->pos.z};
    FireCrackle(task, &at, 100.0f, 0, 20);
    FireCounterStep(task);
}

void MouthDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const s32 v = Variant(task);
    kzSetTextureList(static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_lists[v], kListNames[v], "MOUTH")));
    DrawMeshModelScaled(static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_mouths[v], kMouthNames[v], "MOUTH")),
                        d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f);
    kzPopMatrix();
}

void MouthFlowDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = Variant(task);
    KZS_CHUNK_MODEL* flow = DataChunkModelOnce(&g_flows[v], kFlowNames[v], "MOUTH");
    if (!flow || !Stage25FlamePush(d, &kFlowOffset)) return;
    kzScale(d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f);
    kzSetTextureList(static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_flowLists[v], kFlowListNames[v], "MOUTH")));
    FlameDraw(flow, task->spare);
    kzPopMatrix();
}
} // namespace stg26
