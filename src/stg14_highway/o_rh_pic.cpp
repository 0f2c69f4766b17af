// The highway's liftable picture (see o_rh_pic.h).
#include "src/stg14_highway/o_rh_pic.h"

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"

namespace {
// Model and texture list "nox32_rh001" (stage data: empty until the stage's model exists).
KZS_MESH_MODEL g_picModel = {nullptr, nullptr, nullptr, nullptr, 0, 0, {0.0f, 8.0f, 0.0f}, 12.0f};
KZS_TEXTURE_NAME g_picNames[1] = {{"nox32_rh001", 0, nullptr}};
KZS_TEXTURE_LIST g_picTex = {g_picNames, 1};
} // namespace

void Stg14PictureCreate(Task* task) {
    ComObjHoldableSetup(task, &g_picTex, &g_picModel, 768, 4);
}
