// The highway's liftable picture (see o_rh_pic.h).
#include "src/stg14_highway/o_rh_pic.h"

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"

namespace {
// The model from the data module, and its texture list "nox32_rh001".
DataExportCache g_picModel;
KZS_TEXTURE_NAME g_picNames[1] = {{"nox32_rh001", 0, nullptr}};
KZS_TEXTURE_LIST g_picTex = {g_picNames, 1};
} // namespace

void Stg14PictureCreate(Task* task) {
    ComObjHoldableSetup(task, &g_picTex, static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_picModel, "mesh_stg14_pic", "PIC")),
                        768, 4);
}

// The named lists of the picture, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg14PicTextureLists[] = {&g_picTex, nullptr};
