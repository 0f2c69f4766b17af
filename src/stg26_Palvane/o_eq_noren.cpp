// The doorway curtain and the skull without collision (see o_eq_deco.h).
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg26_Palvane/o_eq_deco.h"
#include "src/task.h"

namespace {
// The curtain and the skull are the data module's, each with its texture list; the skull's model
// and list go into its slots when it is made (an empty model, which draws nothing, where the
// module lacks them).
DataExportCache g_noren, g_norenList, g_skullModel, g_skullList;
KZS_CHUNK_MODEL g_skull = {};
KZS_TEXTURE_LIST g_skullTex = {nullptr, 0};
} // namespace

namespace stg26 {
void NorenCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, NorenDisplay);
    task->spare = 0;
}

void NorenDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const bool listed = DataTextureListSetOnce(&g_norenList, "texlist_stg26_noren", "NOREN");
    auto* noren = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_noren, "mesh_stg26_noren", "NOREN"));
    if (listed && noren) kzDrawMeshModel(noren);
    kzPopMatrix();
}

void NoColSkullCreate(Task* task) {
    KZS_CHUNK_MODEL* skull = DataChunkModelOnce(&g_skullModel, "object_stg26_skull", "NOCOLSKULL");
    auto* list = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_skullList, "texlist_stg26_skull", "NOCOLSKULL"));
    ComObjSimpleSetup(COMOBJ_CULL, task, list ? list : &g_skullTex, skull ? skull : &g_skull, nullptr, 0);
}
} // namespace stg26
