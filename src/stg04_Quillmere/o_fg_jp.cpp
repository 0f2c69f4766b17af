// Stage 4's plants JP and JP_FAR (see o_fg_props.h).
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// Sets up, culls and draws plants in sixteen variants chosen by P1. Setup puts the variant's model
// in work64 and its texture list in work56, where Display finds them. The near and far kinds share
// this path and differ in their cull distance, which Setup tests once and Run tests again each
// frame. Variant 0 alone is given a collision shape.
constexpr f32 kFar = 2102500.0f; // 1450 units

#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_names[] = {
    TEX("zud128_green007"), TEX("zud64_green006"),                                                // 0
    TEX("zud128_green011"),                                                                       // 1
    TEX("zud64_green006"),                                                                        // 2
    TEX("zud64_green001"),  TEX("zud64_green003"),                                                // 3
    TEX("zud128_green007"), TEX("zud64_green013"),                                                // 4
    TEX("zud128_green001"),                                                                       // 5
    TEX("zud128_green007"), TEX("zud64_green002"),                                                // 6
    TEX("zud64_green005"),                                                                        // 7
    TEX("zud128_green009"),                                                                       // 8
    TEX("zud128_green007"), TEX("zud64_green002"),  TEX("zud64_green004"),                        // 9
    TEX("zud32_gf003"),     TEX("zud128_green001"), TEX("zud128_green009"), TEX("zud64_green002"), // 10
    TEX("zud128_green007"), TEX("zud128_green009"), TEX("zud64_green003"),                        // 11
    TEX("zud128_green008"), TEX("zud128_green009"), TEX("zud32_gf004"),    TEX("zud64_green003"),
    TEX("zud64_green006"),                                                                        // 12
    TEX("zud128_green008"), TEX("zud64_green003"),                                                // 13
    TEX("zud128_green007"), TEX("zud64_green003"),                                                // 14
    TEX("zud128_green004"),                                                                       // 15
};
#undef TEX
// Names used by each variant, in the order of g_names. Tex finds where a list starts by adding up
// the counts before it: variant 9 skips 13 names and takes entries 13 to 15. The counts must add
// up to the 33 names, so a name added or removed above needs its count changed here as well.
const s32 kCounts[FG_JP_VARIANTS] = {2, 1, 1, 2, 2, 1, 2, 1, 1, 3, 4, 3, 5, 2, 2, 1};
// Every name of the variants, for the binding (their lists are made at the first draw).
KZS_TEXTURE_LIST g_all = {g_names, sizeof g_names / sizeof g_names[0]};
static_assert(sizeof(g_names) / sizeof(g_names[0]) == 33);
// Empty until Tex fills it. The lists point into g_names rather than copying it, so they share
// their entries with g_all.
KZS_TEXTURE_LIST g_tex[FG_JP_VARIANTS];
// The plants' models, from the data module.
const char* const kModelNames[FG_JP_VARIANTS] = {
    "mesh_stg04_jp0", "mesh_stg04_jp1", "mesh_stg04_jp2",  "mesh_stg04_jp3",  "mesh_stg04_jp4",  "mesh_stg04_jp5",
    "mesh_stg04_jp6", "mesh_stg04_jp7", "mesh_stg04_jp8",  "mesh_stg04_jp9",  "mesh_stg04_jp10", "mesh_stg04_jp11",
    "mesh_stg04_jp12", "mesh_stg04_jp13", "mesh_stg04_jp14", "mesh_stg04_jp15"};
DataExportCache g_models[FG_JP_VARIANTS];
const ColliShape kBush = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 15.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

KZS_TEXTURE_LIST* Tex(s32 v) {
    // The first list's null entries pointer serves as the "not built yet" mark, so all sixteen
    // lists are built together on the first call, whichever variant asks.
    if (!g_tex[0].entries) {
        s32 at = 0;
        for (s32 i = 0; i < FG_JP_VARIANTS; i++) {
            g_tex[i] = {g_names + at, (u32)kCounts[i]};
            at += kCounts[i];
        }
    }
    return &g_tex[v];
}

f32 StatusCull(const Task* task) {
    // Cull distances are squared: the fallback 168100 is 410 units, as kFar is 1450.
    return task->setStatus ? task->setStatus->clip : 168100.0f;
}

void Run(Task* task, f32 cull) {
    if (SetObjectCullFar(task, cull)) return;
    // Reached only within the cull distance, so a far plant is not enlisted for collision that
    // frame. Variants without a shape skip this.
    if (task->data1 && task->data1->colli) ColliEnlist(task);
}
void Exec(Task* task) {
    Run(task, StatusCull(task));
}
void FarExec(Task* task) {
    Run(task, kFar);
}

void Display(Task* task) {
    const TaskData1* d = task->data1;
    auto* model = SlotAs<KZS_MESH_MODEL*>(task->work64);
    // The matrix push comes last in the test, so a missing model or an unloaded list returns with
    // nothing left to pop.
    if (!d || !model || !TexListSetIfLoaded(SlotAs<KZS_TEXTURE_LIST*>(task->work56)) || !kzPushMatrix())
        return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    LateDrawModel(model);
    kzPopMatrix();
}

void Setup(Task* task, f32 cull, TaskRoutine exec) {
    TaskData1* d = task->data1;
    // A plant already out of range stops here, before any routine, model or list is set.
    if (!d || SetObjectCullFar(task, cull)) return;
    const s32 v = FgJpVariant(d->scale.x);
    StageObjectStart(task, exec, Display, ComObjSlotsClear);
    // The export cache and the texture list belong to the variant, not to the task, so plants of
    // one variant share them.
    SlotSet(task->work64, DataExportOnce(&g_models[v], kModelNames[v], "JP"));
    SlotSet(task->work56, (void*)Tex(v));
    if (v == 0) ColliAttach(task, &kBush, 1, 4);
}
} // namespace

KZS_TEXTURE_LIST* FgJpTextureLists[] = {&g_all, nullptr};

s32 FgJpVariant(f32 p1) {
    // The mask keeps any P1 inside the sixteen-entry tables by wrapping: 17 gives variant 1 and -1
    // gives variant 15.
    return kzFloatToInt(p1) & 15;
}

// Uses the placement's own clip distance, where FgJpFarCreate ignores it in favour of kFar.
void FgJpCreate(Task* task) {
    Setup(task, StatusCull(task), Exec);
}
void FgJpFarCreate(Task* task) {
    Setup(task, kFar, FarExec);
}
