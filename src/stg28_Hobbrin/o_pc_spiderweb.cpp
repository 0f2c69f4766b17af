// The cobweb (see o_pc_spiderweb.h).
#include "src/stg28_Hobbrin/o_pc_spiderweb.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg28_Hobbrin/o_pc_eye.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The web and its texture list are the data module's.
DataExportCache g_web, g_tex;
} // namespace

void SpiderWebCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // The web has no frame logic of its own: the common range check serves directly as its exec
    // function, and no land or collision is attached.
    StageObjectStart(task, ObjectDeleteOutOfRange, SpiderWebDisplay);
}

void SpiderWebDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // On false the function leaves without a pop; on true the matrix it pushed is popped at the
    // end.
    if (!Stg28PushTurnedYXZ(d)) return;
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg28_spiderweb", "SPIDERWEB");
    KZS_CHUNK_MODEL* web = DataChunkModelOnce(&g_web, "object_stg28_spiderweb", "SPIDERWEB");
    // Without its texture list the web is replaced by null, so it is never drawn with another
    // object's textures. A parameter of 0 gives scale 1.
    DrawModelUniform(listed ? web : nullptr, SetParamFloat(d->scale.x) + 1.0f);
    kzPopMatrix();
}
