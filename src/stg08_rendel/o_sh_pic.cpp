// The vault hall's picture (see o_sh_pic.h).
#include "src/stg08_rendel/o_sh_pic.h"

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"

namespace {
// Model and texture list (stage data: empty until the stage's model exists).
KZS_MESH_MODEL g_picModel = {nullptr, nullptr, nullptr, nullptr, 0, 0, {0.0f, 8.0f, 0.0f}, 12.0f};
KZS_TEXTURE_LIST g_picTex = {nullptr, 0};
} // namespace

void Stg08PicCreate(Task* task) {
    ComObjHoldableSetup(task, &g_picTex, &g_picModel, 512, 4);
}
