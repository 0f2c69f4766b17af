// Stage 4's lifts (see o_fg_props.h): stage 3's lift motion and destructor, still without speed,
// with stage 4's own models and land nodes.
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/task.h"

namespace {
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_names[4] = {TEX("jungle128_13"), TEX("jungle128_5"), TEX("jungle256_6"), TEX("zud64_green007")};
#undef TEX
KZS_TEXTURE_LIST g_tex[3] = {{g_names, 3}, {g_names, 3}, {g_names, 4}};
const char* const kModelNames[3] = {"mesh_stg04_shoukou0", "mesh_stg04_shoukou1", "mesh_stg04_shoukou2"};
const char* const kLandNames[3] = {"object_stg04_cl_shoukou0", "object_stg04_cl_shoukou1", "object_stg04_cl_shoukou2"};
DataExportCache g_models[3], g_land[3];

void Display(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->index > 2) return;
    ShoukouLiftDraw(task, &g_tex[d->index],
                    static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_models[d->index], kModelNames[d->index], "SHOUKOU")));
}

void Create(Task* task, u8 kind) {
    ShoukouLiftSetup(task, kind, true,
                     static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land[kind], kLandNames[kind], "SHOUKOU")), Display);
}
} // namespace

// The named lists above (the third holds the entries of all three), for the stage's texture binding.
KZS_TEXTURE_LIST* FgShoukouTextureLists[] = {&g_tex[2], nullptr};

void FgShoukouLiftCreate(Task* task) {
    Create(task, 0);
}
void FgShoukouLiftKCreate(Task* task) {
    Create(task, 1);
}
void FgShoukouLiftBoxCreate(Task* task) {
    Create(task, 2);
}
