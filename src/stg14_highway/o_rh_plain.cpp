// The highway's plain furniture (see o_rh_plain.h).
#include "src/stg14_highway/o_rh_plain.h"

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/datalib.h"

namespace {
constexpr ColliShape Ball(f32 x, f32 y, f32 z) {
    return {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {x, y, z}, 15.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
}
const ColliShape kTollShapes[6] = {Ball(-37, 68, 5), Ball(20, 68, 5), Ball(80, 68, 5),
                                   Ball(-7, 18, 29), Ball(-67, 18, 29), Ball(51, 18, 29)};
const ColliShape kForkedShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x2000, {0, 12, 27}, 10, 12, 0, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0, 12, 5}, 7, 12, 20, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, 0x2000, {0, 50, -20}, 12, 0, 0, 0, {0, 0, 0}},
};
KZS_TEXTURE_NAME g_tollNames[12] = {{"nox128_rh001", 0, nullptr}, {"nox128_rh002", 0, nullptr}, {"nox128_rh003", 0, nullptr},
                                    {"nox32_rh010", 0, nullptr},  {"nox64_rh001", 0, nullptr},  {"nox64_rh002", 0, nullptr},
                                    {"nox64_rh003", 0, nullptr},  {"nox64_rh004", 0, nullptr},  {"nox64_rh005", 0, nullptr},
                                    {"nox64_rh007", 0, nullptr},  {"nox64_rh008", 0, nullptr},  {nullptr, 0, nullptr}};
KZS_TEXTURE_LIST g_tollTex = {g_tollNames, 11};
DataExportCache g_tollModel, g_tollLand;
KZS_TEXTURE_NAME g_forkedNames[5] = {{"nox128_rh002", 0, nullptr}, {"nox64_rh006", 0, nullptr}, {"nox64_rh007", 0, nullptr},
                                     {"nox64_rh009", 0, nullptr},  {"nox64_rh011", 0, nullptr}};
KZS_TEXTURE_LIST g_forkedTex = {g_forkedNames, 5};
KZS_TEXTURE_NAME g_panelNames[1] = {{"nox128_rh011", 0, nullptr}};
KZS_TEXTURE_LIST g_panelTex = {g_panelNames, 1};
DataExportCache g_forkedModel, g_panelModel;
} // namespace

void Stg14TollGateCreate(Task* task) {
    if (!task || !task->data1) return;
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_tollModel, "mesh_stg14_tollgate", "TOLLGATE"));
    // Without its land template the gate is not set up (nothing to stand on, nothing drawn).
    auto* land = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_tollLand, "object_stg14_cl_tollgate", "TOLLGATE"));
    ComObjDynColliSetup(task, &g_tollTex, model, kTollShapes, 6, land, COMOBJ_CULL);
}

// The fork sign and the panel are the common model object: the mesh model by name in the 64-byte
// record word, the texture list in the 56-byte one. The sign (action 4: culled by its exec) is
// drawn late turned by its heading and carries three shapes; the panel (action 6: culled, drawn
// under the draw flags 0x2400) has none. Without its model an object is set up without a display.
void Stg14ForkedCreate(Task* task) {
    if (!task || !task->data1) return;
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_forkedModel, "mesh_stg14_forked", "FORKED"));
    if (!ComObjSimpleSetup(COMOBJ_CULL, task, &g_forkedTex, nullptr, kForkedShapes, 3)) return;
    SlotSet(task->work64, model);
    if (model) task->disp = ComObjMeshDrawYaw;
}

void Stg14PanelCreate(Task* task) {
    if (!task || !task->data1) return;
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_panelModel, "mesh_stg14_panel", "PANEL"));
    if (!ComObjSimpleSetup(COMOBJ_CULL | COMOBJ_EFFECT_DRAW, task, &g_panelTex, nullptr, nullptr, 0)) return;
    SlotSet(task->work64, model);
    if (model) task->disp = ComObjMeshDraw;
}

// The named lists of the toll gate, the forked sign and the panel, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg14PlainTextureLists[] = {&g_tollTex, &g_forkedTex, &g_panelTex, nullptr};
