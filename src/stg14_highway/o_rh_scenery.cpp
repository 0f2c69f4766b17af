// The highway's scenery (see o_rh_scenery.h).
#include "src/stg14_highway/o_rh_scenery.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// Draws two background props whose behaviour is set by their placement values: a flat poster and
// an airship with a swinging rudder. The poster fixes its picture number once at creation and
// afterwards only needs a range check and a quad. The ship's exec function advances a phase in
// timer, and its draw function turns that phase into the rudder's angle. Both draw functions test
// their textures before they push a matrix, so an object whose pictures aren't loaded is skipped
// whole.
KZS_TEXTURE_NAME g_posterNames[2] = {{"nox128_rh013", 0, nullptr}, {"nox128_rh015", 0, nullptr}};
KZS_TEXTURE_LIST g_posterTex = {g_posterNames, 2};
KZS_TEXTURE_NAME g_largeShipNames[3] = {{"nox128_rh014", 0, nullptr}, {"nox32_rh001", 0, nullptr}, {"nox64_rh016", 0, nullptr}};
KZS_TEXTURE_NAME g_smallShipNames[3] = {{"nox128_rh007", 0, nullptr}, {"nox32_rh001", 0, nullptr}, {"nox64_rh016", 0, nullptr}};
KZS_TEXTURE_LIST g_largeShipTex = {g_largeShipNames, 3};
KZS_TEXTURE_LIST g_smallShipTex = {g_smallShipNames, 3};
DataExportCache g_largeShip, g_smallShip;
} // namespace

void Stg14PosterCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = Stg14PosterDraw;
    // The mask keeps the number at 0 or 1, the two entries of the poster's list, whatever was
    // placed: 3 gives 1 and 4 gives 0.
    d->index = (u8)(SetParamInt(d->scale.z) & 1);
}

void Stg14PosterDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    // The poster draws with its pictures, and not without them.
    if (!d || !TexListSetIfLoaded(&g_posterTex) || !kzPushMatrix()) return;
    // These control bits are cleared again after the quad so that they don't affect later drawing.
    DrawCtrlSet(0x2400);
    kzSetTexture(d->index);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
    kzBeginTexturedPolygon3D(0);
    const f32 w = d->scale.x, h = d->scale.y;
    // The picture's u runs from 1 at -w to 0 at w, so it is laid on reversed along x. Swapping the
    // ends would mirror any lettering.
    const KzWorldTexVertex quad[4] = {{-w, -h, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
                                      {-w, h, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
                                      {w, -h, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
                                      {w, h, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f}};
    kzDrawTexturedStrip3D(quad, 4);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void AirshipCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    StageObjectStart(task, AirshipExec, AirshipDraw);
}

void AirshipExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    // The x angle is the swing speed, not a tilt. At 512 a frame a full swing takes 65536 / 512 =
    // 128 frames, and 0 keeps the rudder still.
    if (!TimeStopMask) d->timer = (s16)(d->timer + d->ang[0]);
}

void AirshipDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    const bool large = d->scale.x >= 1.0f;
    auto* ship = static_cast<KZS_OBJECT*>(
        large ? DataExportOnce(&g_largeShip, "meshobject_stg14_airship_large", "AIRSHIP")
              : DataExportOnce(&g_smallShip, "meshobject_stg14_airship_small", "AIRSHIP"));
    if (!ship || !TexListSetIfLoaded(large ? &g_largeShipTex : &g_smallShipTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // Only the y angle turns the ship, since ang[0] is already used as the speed.
    kzRotateY(m, d->ang[1]);
    if (ship->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(ship->model));
    const KZS_OBJECT* rudder = ship->child;
    if (rudder && rudder->model) {
        kzTranslate(m, rudder->pos[0], rudder->pos[1], rudder->pos[2]);
        // The rudder swings 30 degrees either way with the phase.
        const KZS_ANGLE e = (KZS_ANGLE)(s32)(kzSin((KZS_ANGLE)(u16)d->timer) * 30.0f * -182.04445f);
        // Turns by the difference between the node's angle and e. With a sine of 1, e is -5461, so
        // a node angle of 0 gives a turn of 5461 units, which is 30 degrees.
        if (rudder->ang[2] != e) kzRotateZ(m, rudder->ang[2] - e);
        const u8 fog = KzFogEnable;
        // Fog is off for the rudder alone, and the setting found before it is put back straight
        // after.
        StageFogSwitch(0);
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(rudder->model));
        StageFogSwitch(fog);
    }
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    kzPopMatrix();
}

// The named lists of the poster and the ships, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg14SceneryTextureLists[] = {&g_posterTex, &g_largeShipTex, &g_smallShipTex, nullptr};
