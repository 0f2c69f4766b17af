// The highway's fan (see o_rh_fan.h).
#include "src/stg14_highway/o_rh_fan.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/datalib.h"

namespace {
// The shape's centre lies 50 above the object, the same height at which Stg14FanDraw places the
// blades; move both together.
const ColliShape kFanShape = {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 50.0f, 0.0f}, 40.0f, 5.0f, 0.0f, 0, {0, 0, 0}};
// Body and blade models and their texture list from the data module; the blades turn at the
// body's node (0, 50, 0).
DataExportCache g_bodyModel, g_bladeModel, g_fanTex;
} // namespace

void Stg14FanCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    StageObjectStart(task, Stg14FanExec, Stg14FanDraw);
    ColliAttach(task, &kFanShape, 1, 4);
}

void Stg14FanExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    // Enlisted on each frame and before the time stop test, so the fan stays solid while its
    // blades stand still.
    ColliEnlist(task);
    if (TimeStopMask) return;
    // One turn takes about 171 frames (65536 / 384). The sum wraps in 16 bits: 32640 + 384 is
    // stored as -32512, which the draw routine reads back unsigned as 33024, so the blades turn on
    // without a jump.
    d->timer = (s16)(d->timer + 384);
    SeKeepOwned(6, d, &d->pos, 1, 0, 5);
}

void Stg14FanDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    auto* body = d ? static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_bodyModel, "mesh_stg14_fan_body", "FUN")) : nullptr;
    // Without the body model the blades aren't drawn either.
    if (!body || !kzPushMatrix()) return;
    // The body and the blade draw with the fan's list alone.
    const bool listed = DataTextureListSetOnce(&g_fanTex, "texlist_stg14_fan", "FUN");
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (listed) LateDrawModel(body);
    if (auto* blade = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_bladeModel, "mesh_stg14_fan_blade", "FUN"));
        listed && blade) {
        // Applied on top of the body's place and heading, so the blades follow the body.
        kzTranslate(kzMatrixStack.current, 0.0f, 50.0f, 0.0f);
        kzRotateY(kzMatrixStack.current, (u16)d->timer);
        LateDrawModel(blade);
    }
    kzPopMatrix();
}
