// The machine parts and the floor shade decals (see o_dc_mecha.h).
#include "src/stg25_Yorrik/o_dc_mecha.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The machine parts and the floor shades are the data module's, each with its texture list.
// The machine parts of stage 26 are its own.
DataExportCache g_mecha[2][2], g_mechaLists[2][2], g_shade[2], g_shadeLists[2];
const char* const kMechaNames[2][2] = {{"object_stg25_mecha0", "object_stg25_mecha1"},
                                       {"object_stg26_mecha0", "object_stg26_mecha1"}};
const char* const kMechaListNames[2][2] = {{"texlist_stg25_mecha0", "texlist_stg25_mecha1"},
                                           {"texlist_stg26_mecha0", "texlist_stg26_mecha1"}};
const char* const kShadeNames[2] = {"object_stg25_shadow0", "object_stg25_shadow1"};
const char* const kShadeListNames[2] = {"texlist_stg25_shadow0", "texlist_stg25_shadow1"};

s32 Variant(const Task* task) {
    return SetParamMod(task->data1->scale.z, 2);
}

void Setup(Task* task, TaskRoutine disp) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, disp);
}

bool Place(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}
} // namespace

namespace stg25 {
void MechaCreate(Task* task) {
    Setup(task, MechaDisplay);
}

void MechaDisplay(Task* task) {
    const s32 k = Stage25LookSet(), v = Variant(task);
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_mecha[k][v], kMechaNames[k][v], "MECHA");
    if (!model || !Place(task->data1)) return;
    if (DataTextureListSetOnce(&g_mechaLists[k][v], kMechaListNames[k][v], "MECHA")) kzDrawModel(model);
    kzPopMatrix();
}

void ShadeDecalCreate(Task* task) {
    // The decal's width and depth as SET numbers: one that is no number or infinite is the plain 1.
    SetParamScaleRead(task->data1, SET_X | SET_Y);
    Setup(task, ShadeDecalDisplay);
}

void ShadeDecalDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = Variant(task);
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_shade[v], kShadeNames[v], "SHADOW");
    if (!model || !Place(d)) return;
    const KZS_VECTOR s = {d->scale.x + 1.0f, 1.0f, d->scale.y + 1.0f};
    if (DataTextureListSetOnce(&g_shadeLists[v], kShadeListNames[v], "SHADOW")) DrawModelScaled(&s, model);
    kzPopMatrix();
}
} // namespace stg25
