// CONT and KAZOBJ of the dark base (see o_lc_cont.h).
#include "src/stg27_Nimbrel/o_lc_cont.h"

#include "src/datalib.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/set.h"
#include "src/stage_fog.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg24_Quessar/o_ee_cont.h"
#include "src/stg27_Nimbrel/o_nb_common.h"
#include "src/task.h"

namespace {
// The container's model and list are the data module's.
DataExportCache g_cont, g_contList;
const ColliShape kContShape = {0, COLLI_FORM_SEGMENT, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 50.0f, 85.0f, 0.0f, 0, {0, 0, 0}};

// The decorations are drawn through the shared placed-object table, whose records point at the
// nodes and list below; each creation copies the data module's mesh trees into the nodes (a node
// without a model, which draws nothing, stays where the module lacks one). The late draw list
// takes mesh models, so the trees are mesh trees.
const char* const kDecoNames[STAGE27_DECO_KINDS] = {"meshobject_stg27_deco0", "meshobject_stg27_deco1",
                                                    "meshobject_stg27_deco2", "meshobject_stg27_deco3",
                                                    "meshobject_stg27_deco4", "meshobject_stg27_deco5"};
DataExportTable<STAGE27_DECO_KINDS> g_decoTrees = {kDecoNames, "stage 27 decoration"};
DataExportCache g_decoList;
KZS_TEXTURE_LIST g_decoTex = {nullptr, 0};
KZS_OBJECT g_decoNodes[STAGE27_DECO_KINDS] = {};
const ColliShape kDecoBox = {0, COLLI_FORM_BOX, 0x77, 0, 0, {-15.0f, 75.0f, 0.0f}, 15.0f, 15.0f, 40.0f, 0, {0, 0, 0}};
#define PLAIN(i, shape, n) {0x1, &g_decoTex, &g_decoNodes[i], shape, n, KazObjDraw24, nullptr, nullptr, 0, 0}
#define GLOW(i) {0x11, &g_decoTex, &g_decoNodes[i], nullptr, 0, stg27::KazObjGlowDisp, nullptr, nullptr, 0, 0}
const RoadObjRecord kDeco[STAGE27_DECO_KINDS] = {PLAIN(0, nullptr, 0), PLAIN(1, &kDecoBox, 1), PLAIN(2, nullptr, 0),
                                                 GLOW(3), GLOW(4), GLOW(5)};
#undef PLAIN
#undef GLOW
} // namespace

const RoadObjTable Stage27DecoTable = {kDeco, STAGE27_DECO_KINDS};

namespace stg27 {

void ContCreate(Task* task) {
    if (!task || !task->data1 || SetObjectCullFarSet(task)) return;
    StageObjectShapeStart(task, ContExec, ContDisp, &kContShape);
}

void ContExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    ColliEnlist(task);
}

void ContDisp(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const bool listed = DataTextureListSetOnce(&g_contList, "texlist_stg27_cont", "stage 27 container");
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    auto* cont = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_cont, "mesh_stg27_cont", "stage 27 container"));
    LateDrawModel(listed ? cont : nullptr);
    kzPopMatrix();
}

void KazObjCreate(Task* task) {
    if (!task || !task->data1 || SetObjectCullFarSet(task)) return;
    for (s32 i = 0; i < STAGE27_DECO_KINDS; i++) StageNodeFromTree(&g_decoNodes[i], g_decoTrees.Object(i));
    KazObjListTake(&g_decoTex, &g_decoList, "texlist_stg27_deco", "stage 27 decoration");
    KazObjSetup(task, &Stage27DecoTable);
}

void KazObjGlowDisp(Task* task) {
    const u8 fog = KzFogEnable;
    StageDrawFog(0);
    KazObjDraw24(task);
    StageDrawFog(fog);
}
} // namespace stg27
