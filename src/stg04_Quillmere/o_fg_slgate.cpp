// Stage 4's gate SLGATE (see o_fg_props.h).
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/land.h"
#include "src/datalib.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
KZS_TEXTURE_NAME g_names[2] = {{"zud32_kage001", 0, nullptr}, {"zud64_green011", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 2};
DataExportCache g_model; // from the data module

DataExportCache g_land; // the land node template, from the data module
// Both uses in FgSlGateCreate go through the one g_land entry, so the radius is measured on the
// same template that is registered.
const KZS_OBJECT* GateLand() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land, "object_stg04_cl_slgate", "SLGATE"));
}

// The limit is a squared distance: without a SET status it is 410 x 410 = 168100.
f32 StatusCull(const Task* task) {
    return task->setStatus ? task->setStatus->clip : 168100.0f;
}

void Exec(Task* task) {
    // A culled gate is on its way out, so the land test below must not run for it.
    if (SetObjectCullFar(task, StatusCull(task))) return;
    JungleLandNear(task, 5.0f);
}

void Display(Task* task) {
    const TaskData1* d = task->data1;
    if (!JunglePushTurned(d, &g_tex)) return;
    if (auto* m = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg04_slgate", "SLGATE")))
        LateDrawModel(m);
    // Outside the model test, so the matrix pushed above is popped even when no model was found.
    kzPopMatrix();
}
} // namespace

// The named lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* FgSlGateTextureLists[] = {&g_tex, nullptr};

void FgSlGateCreate(Task* task) {
    // Culling comes before any setup, so a gate created out of range gets neither routines nor
    // land.
    if (!task->data1 || SetObjectCullFar(task, StatusCull(task))) return;
    StageObjectStart(task, Exec, Display, LandSlotDestroy);
    JungleLandRegister(task, GateLand(), 0x800001u, LandTemplateRadius(GateLand()));
}
