// Stage 9's camera, tank and bomb barrel (see o_tp_tank.h).
#include "src/stg09_pibboprison/o_tp_tank.h"

#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/stg11_prison/o_rn_props.h"
#include "src/stg11_prison/o_rn_tank.h"

namespace {
// Fills in a texture's name and leaves the other two fields 0 and null; the macro is dropped again
// right after the three name tables.
#define TEX(n)                                                                                               \
    { n, 0, nullptr }
KZS_TEXTURE_NAME g_camNames[4] = {TEX("zud64_ig006"), TEX("zud64_ig010"), TEX("zud64_ig011"),
                                  TEX("zud64_ig017")};
KZS_TEXTURE_NAME g_tankNames[7] = {TEX("zud128_ig009"), TEX("zud32_ig002"), TEX("zud64_ig006"),
                                   TEX("zud64_ig008"),  TEX("zud64_ig011"), TEX("zud64_ig015"),
                                   TEX("pr128_14")};
KZS_TEXTURE_NAME g_bombeNames[6] = {TEX("zud128_pl001"), TEX("zud32_ig002"), TEX("zud64_ig006"),
                                    TEX("zud64_ig011"),  TEX("zud64_ig019"), TEX("pr64_6")};
#undef TEX
// The counts in these three lists are written by hand, so a name added to or taken from a table
// needs its count changed too.
KZS_TEXTURE_LIST g_camTex = {g_camNames, 4};
KZS_TEXTURE_LIST g_tankTex = {g_tankNames, 7};
KZS_TEXTURE_LIST g_bombeTex = {g_bombeNames, 6};

// One slot for each entry of the look's model name array, null names included: seven for the
// devices, three for the barrel. The camera and the tank share the device slots because both use
// kDevices.
DataExportCache g_deviceCache[7], g_bombeCache[3];
const PrisonDeviceLook kDevices = {"stage 9 prison device",
                                   &g_tankTex,
                                   &g_camTex,
                                   {nullptr, "mesh_stg09_tank_body", "mesh_stg09_tank_top",
                                    "object_stg09_tank_pieces", nullptr, "mesh_stg09_cam_base",
                                    "object_stg09_cam_head"},
                                   1,
                                   0,
                                   1,
                                   g_deviceCache};
const BombeLook kBombe = {"stage 9 bomb barrel",
                          &g_bombeTex,
                          {nullptr, "mesh_stg09_bombe", "object_stg09_bombe_pieces"},
                          g_bombeCache};
} // namespace

// The look goes onto the task first, because CamCreate is given nothing but the task and could not
// be told which stage's models to use.
void Stg09CamCreate(Task* task) {
    PrisonLookSet(task, &kDevices);
    CamCreate(task);
}

// Same order as the camera, with the same look record: its name array holds the tank's body, top
// and pieces beside the camera's base and head.
void Stg09TankCreate(Task* task) {
    PrisonLookSet(task, &kDevices);
    TankCreate(task);
}

// The barrel's routine takes its look as an argument, so no separate call has to come before it.
void Stg09BombeCreate(Task* task) {
    BombeCreateLook(task, &kBombe);
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* TankTextureLists[] = {&g_camTex, &g_tankTex, &g_bombeTex, nullptr};
