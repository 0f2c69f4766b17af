// Stage 4's trunks TOBOKU and TOBOKU_FAR (see o_fg_props.h): stage 3's trunk, drawn with stage 4's
// textures and the 0x2400 draw flags.
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
KZS_TEXTURE_NAME g_names[3] = {{"zud32_kage001", 0, nullptr}, {"zud64_green007", 0, nullptr},
                               {"zud64_green012", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 3};
DataExportCache g_model, g_land; // the display model and land node template, from the data module

void Display(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, true);
    DrawCtrlSet(0x2400);
    if (auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg04_toboku", "TOBOKU")))
        LateDrawModel(model);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
const KZS_OBJECT* Land() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land, "object_stg04_cl_toboku", "TOBOKU"));
}
} // namespace

// The named lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* FgTobokuTextureLists[] = {&g_tex, nullptr};

void FgTobokuCreate(Task* task) {
    TobokuSetup(task, false, Display, Land());
}
void FgTobokuFarCreate(Task* task) {
    TobokuSetup(task, true, Display, Land());
}
