// Stage 30's placed meteors (see o_fr_small.h).
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/stage_object_start.h"
#include "src/stagelight.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/stg40_Tollask/o_fc_meteo.h"
#include "src/task.h"

namespace stg30 {
namespace {
// Both creation routines go through Setup, which installs the exec it is given and attaches one
// collision sphere sized from the model. The kind is worked out from scale x whenever it is
// needed, so collision and drawing agree as long as that field is left alone.
DataExportCache g_models[4], g_list;
const char* const kModelNames[4] = {"object_stg30_meteo0", "object_stg30_meteo1", "object_stg30_meteo2",
                                    "object_stg30_meteo3"};

// Takes the model of the tree's root node only.
KZS_CHUNK_MODEL* Model(s32 kind) {
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_models[kind & 3], kModelNames[kind & 3], "stage 30 meteor"));
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}

// The mask keeps any value in 0-3, negative ones included: 5 gives 1 and -1 gives 3.
s32 KindOf(const TaskData1* d) {
    return SetParamInt(d->scale.x) & 3;
}

void Setup(Task* task, TaskRoutine exec) {
    TaskData1* d = task->data1;
    StageObjectStart(task, exec, MeteoDisplay);
    const ColliShape sphere = {
        0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, MeteoRadius(KindOf(d)), 0, 0, 0, {0, 0, 0}};
    if (ColliAttach(task, &sphere, 1, 4)) ColliCalcRadius(task);
}
} // namespace

// A model radius of 20 gives 24 for kinds 0 and 3 and 14 for kinds 1 and 2. Without a model only
// the added 10 or 0 remains.
f32 MeteoRadius(s32 kind) {
    kind &= 3;
    const KZS_CHUNK_MODEL* model = Model(kind);
    return 0.7f * (model ? model->radius : 0.0f) + (kind == 0 || kind == 3 ? 10.0f : 0.0f);
}

void MeteoMoveCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    Setup(task, MeteoMoveExec); // stage 40's spinning-meteor exec
    // Replaces all three SET angles by random ones over the full turn; a draw of 0x4000 gives 0.5
    // x 65536 = 32768, half a turn.
    for (KZS_ANGLE& a : task->data1->ang)
        a = (KZS_ANGLE)(s32)((f32)(GameRandom() & 0x7FFF) / 32768.0f * 360.0f * 182.04445f);
}

void MeteoSetCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    Setup(task, ObjCullEnlistExec);
}

void MeteoDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* model = Model(KindOf(d));
    if (!model || !DataTextureListSetOnce(&g_list, "texlist_stg30_meteo", "stage 30 meteor")) return;
    StageLightSet(3);
    if (kzPushMatrix()) {
        JunglePlacedMatrix(d, kzMatrixStack.current, true);
        kzDrawModel(model);
        kzPopMatrix();
    }
    // Stands outside the push test so the object light comes back even when no matrix could be
    // pushed.
    StageLightSet(StageLightObjIndex);
}
} // namespace stg30
