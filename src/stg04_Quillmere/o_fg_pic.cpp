// Stage 4's liftable object PIC (see o_fg_props.h).
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/stg04_Quillmere/o_fg_props.h"

namespace {
KZS_TEXTURE_NAME g_names[2] = {{"zud32_wj001", 0, nullptr}, {"zud64_green008", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 2};
DataExportCache g_model; // from the data module
} // namespace

// The named lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* FgPicTextureLists[] = {&g_tex, nullptr};

void FgPicCreate(Task* task) {
    ComObjHoldableSetup(task, &g_tex, static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg04_pic", "PIC")),
                        0x1800, 12);
}
