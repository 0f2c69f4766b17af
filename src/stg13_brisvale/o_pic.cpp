// The picture (see o_pic.h).
#include "src/stg13_brisvale/o_pic.h"

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"

namespace {
// Model and texture list from the data module.
DataExportCache g_picModel, g_picTex;
} // namespace

void PictureCreate(Task* task) {
    ComObjHoldableSetup(task, static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_picTex, "texlist_stg13_pic", "PIC")),
                        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_picModel, "mesh_stg13_pic", "PIC")), 0x300, 52);
}
