// The vault hall's picture (see o_sh_pic.h).
#include "src/stg08_rendel/o_sh_pic.h"

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"

namespace {
// The picture's model and texture list from the data module.
DataExportCache g_picModel, g_picTex;
} // namespace

void Stg08PicCreate(Task* task) {
    ComObjHoldableSetup(task, static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_picTex, "texlist_stg08_pic", "PIC")),
                        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_picModel, "mesh_stg08_pic", "PIC")), 512, 4);
}
