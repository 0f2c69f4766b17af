// Stage 4's rocks and roots JO, JO_FAR, JO2 and JO2_FAR (see o_fg_props.h).

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
constexpr f32 kFar = 2102500.0f; // 1450 units

#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_names[5] = {TEX("zud128_green007"), TEX("zud64_green002"), TEX("zud64_green004"),
                               TEX("zud128_wj002"), TEX("jungle128_18")};
#undef TEX
KZS_TEXTURE_LIST g_tex[FG_JO_VARIANTS] = {{g_names, 3}, {g_names + 3, 2}, {g_names + 3, 2}};
// The display models and land node templates of the three variants, from the data module.
const char* const kModelNames[FG_JO_VARIANTS] = {"mesh_stg04_jo0", "mesh_stg04_jo1", "mesh_stg04_jo2"};
const char* const kLandNames[FG_JO_VARIANTS] = {"object_stg04_cl_jo0", "object_stg04_cl_jo1", "object_stg04_cl_jo2"};
DataExportCache g_models[FG_JO_VARIANTS], g_land[FG_JO_VARIANTS];

f32 StatusCull(const Task* task) {
    return task->setStatus ? task->setStatus->clip : 168100.0f;
}

void Draw(Task* task, bool flags) {
    const TaskData1* d = task->data1;
    // Each placed piece draws with its archive's list, and not without it.
    if (!d || d->byte3 >= FG_JO_VARIANTS || !TexListSetIfLoaded(&g_tex[d->byte3]) || !kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, true);
    if (flags) DrawCtrlSet(0x2400);
    if (auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_models[d->byte3], kModelNames[d->byte3], "JO")))
        LateDrawModel(model);
    if (flags) DrawCtrlClear(0x2400);
    kzPopMatrix();
}
void DisplayPlain(Task* task) {
    Draw(task, false);
}
void DisplayFlags(Task* task) {
    Draw(task, true);
}

void Near(Task* task, f32 margin) {
    TaskData1* d = task->data1;
    const KZS_OBJECT* node = LandSlotOf(task);
    const bool near = node && PlayerInSphere(&d->scale, LandTemplateRadius(node) + margin);
    d->status = near ? (u16)(d->status | DYNLAND_NEAR) : (u16)(d->status & ~DYNLAND_NEAR);
}
void Exec(Task* task) {
    if (SetObjectCullFar(task, StatusCull(task))) return;
    Near(task, 15.0f);
}
void FarExec(Task* task) {
    if (SetObjectCullFar(task, kFar)) return;
    Near(task, 5.0f);
}

void Setup(Task* task, f32 cull, TaskRoutine exec, bool zeroFirst) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (zeroFirst) d->scale.x = 0.0f;
    if (SetObjectCullFar(task, cull)) return;
    const s32 v = JoVariant(d->scale.x);
    d->byte3 = (u8)v;
    task->disp = v == 0 ? DisplayPlain : DisplayFlags;
    task->exec = exec;
    task->dest = LandSlotDestroy;
    const auto* land = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land[v], kLandNames[v], "JO"));
    const KZS_OBJECT* node = JungleLandRegister(task, land, 1u, LandTemplateRadius(land) + 2.0f);
    if (!node || !node->model) return;
    // The land model's centre in the world: the near test's centre, kept over P1..P3.
    KZS_MATRIX m = kzUnitMatrix;
    JunglePlacedMatrix(d, &m, true);
    const KZS_VECTOR c = static_cast<const LandColliModel*>(node->model)->centre;
    kzCalcPoint(&m, &d->scale, &c, 0);
}
} // namespace

// The named lists above (the second and third variants share their entries), for the stage's texture binding.
KZS_TEXTURE_LIST* FgJoTextureLists[] = {&g_tex[0], &g_tex[1], nullptr};

void FgJoCreate(Task* task) {
    Setup(task, StatusCull(task), Exec, true);
}
void FgJoFarCreate(Task* task) {
    Setup(task, kFar, FarExec, true);
}
void FgJo2Create(Task* task) {
    Setup(task, StatusCull(task), Exec, false);
}
void FgJo2FarCreate(Task* task) {
    Setup(task, kFar, FarExec, false);
}
