// The propellers (see o_eq_deco.h).
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg26_Palvane/o_eq_deco.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The blades (PROPELLER) and hubs (PROPELLER2) are the data module's, a texture list per variant.
DataExportCache g_models[2][3], g_lists[2][3];
const char* const kModelNames[2][3] = {{"object_stg26_propeller0", "object_stg26_propeller1", "object_stg26_propeller2"}, {"object_stg26_propeller2_0", "object_stg26_propeller2_1", "object_stg26_propeller2_2"}};
const char* const kListNames[2][3] = {{"texlist_stg26_propeller0", "texlist_stg26_propeller1", "texlist_stg26_propeller2"}, {"texlist_stg26_propeller2_0", "texlist_stg26_propeller2_1", "texlist_stg26_propeller2_2"}};

// The task's spare word: 1 for PROPELLER2.
void Create(Task* task, u32 kind) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // Just z is read as a size. The x and y scales stay plain SET parameters: x chooses the
    // variant in PropellerDisplay and y switches the collision off.
    SetParamScaleRead(d, SET_Z);
    StageObjectStart(task, stg26::PropellerExec, stg26::PropellerDisplay);
    task->spare = kind;
    // A nonzero y makes a propeller without a collider. PropellerExec tests the same value, so the
    // two conditions must stay alike.
    if (d->scale.y != 0.0f) return;
    const f32 s = d->scale.z + 1.0f;
    if (kind == 0) {
        // The capsule's centre and length grow together with s: at scale.z = 1, s is 2 and the
        // centre lies at 50 instead of 25, so it keeps covering the scaled blade.
        const ColliShape blade = {0, COLLI_FORM_CAPSULE, 0x77, 0x0C, 0x2000, {0.0f, 25.0f * s, 0.0f}, 0.75f * s, 25.0f * s, 0.0f, 0, {0, 0, 0}};
        ColliAttach(task, &blade, 1, 4);
        ColliCalcRadius(task);
    } else {
        const ColliShape hub = {0, COLLI_FORM_SPHERE, 0x77, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f}, 2.5f * s, 0.0f, 0.0f, 0, {0, 0, 0}};
        ColliAttach(task, &hub, 1, 4);
        ColliCalcRadius(task);
        // Replaces the radius just calculated, so it must come after ColliCalcRadius; it is a
        // little larger than the hub's sphere, 3 against 2.5 at s = 1. The test covers an attach
        // that gave no collider.
        if (d->colli) d->colli->radius = 3.0f * s;
    }
}
} // namespace

namespace stg26 {
void PropellerCreate(Task* task) {
    Create(task, 0);
}

void Propeller2Create(Task* task) {
    Create(task, 1);
}

void PropellerExec(Task* task) {
    if (ComObjCull(task)) return;
    if (task->data1->scale.y == 0.0f) ColliEnlist(task);
}

void PropellerDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // Leaves before the pop when the matrix stack takes no more.
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    // The spare word set by Create chooses blades or hub and x modulo 3 the variant; both index
    // the list and model tables, so these must match row by row.
    const s32 k = task->spare ? 1 : 0, v = SetParamMod(d->scale.x, 3);
    const bool listed = DataTextureListSetOnce(&g_lists[k][v], kListNames[k][v], "PROPELLER");
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_models[k][v], kModelNames[k][v], "PROPELLER");
    // Without its texture list no model is passed on, so the propeller is not drawn with foreign
    // textures.
    DrawModelUniform(listed ? model : nullptr, d->scale.z + 1.0f);
    kzPopMatrix();
}
} // namespace stg26
