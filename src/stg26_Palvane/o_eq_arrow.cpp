// The glowing sign (see o_eq_deco.h).
#include "engine/shader_manager.h"
#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_fog.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg26_Palvane/o_eq_deco.h"
#include "src/stg26_Palvane/o_eq_fire.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The signs and their glows are the data module's, a texture list per variant.
DataExportCache g_signs[3], g_glows[3], g_lists[3];
const char* const kSignNames[3] = {"mesh_stg26_arrow0", "mesh_stg26_arrow1", "mesh_stg26_arrow2"};
const char* const kGlowNames[3] = {"object_stg26_arrow_glow0", "object_stg26_arrow_glow1", "object_stg26_arrow_glow2"};
const char* const kListNames[3] = {"texlist_stg26_arrow0", "texlist_stg26_arrow1", "texlist_stg26_arrow2"};
} // namespace

namespace stg26 {
u32 ArrowPulse(s32 frame) {
    const s32 m = ((frame % 60) + 60) % 60;
    const u32 b = m < 5 ? (u32)(s32)((f32)m * 0.25f * 255.0f) : (u32)(s32)((f32)(59 - m) / 54.0f * 255.0f);
    return b << 24 | b << 16 | b << 8 | b;
}

void ArrowCreate(Task* task) {
    if (ComObjCull(task)) return;
    SetParamScaleRead(task->data1, SET_X);
    StageObjectStart(task, ObjectDeleteOutOfRange, ArrowDisplay);
}

void ArrowDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = SetParamMod(d->scale.z, 3);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const KZS_VECTOR size = {10.0f, 10.0f, 10.0f * (d->scale.x + 1.0f)};
    const KZS_ANGLE facing[3] = {0, d->ang[1], 0};
    DrawCtrlSet(0x2400);
    // The sign and its glow draw with the sign's list alone.
    const bool listed = DataTextureListSetOnce(&g_lists[v], kListNames[v], "ARROW");
    // The placed draw leaves its scale on the matrix: the glow takes the same scale of its own.
    auto* sign = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_signs[v], kSignNames[v], "ARROW"));
    if (listed && sign && kzPushMatrix()) {
        DrawMeshModelPlaced(&size, &d->pos, facing, sign, 15.0f);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0005f, 0.0f);
    const u8 fog = KzFogEnable; // the glow is drawn without fog, which comes back as it was
    StageDrawFog(0);
    // The glow's culling radius grows with its scale.
    KZS_CHUNK_MODEL* glow = DataChunkModelOnce(&g_glows[v], kGlowNames[v], "ARROW");
    DrawModelAdditiveScaled(listed ? glow : nullptr, size.x, size.y, size.z,
                            ArrowPulse(GameFrameCount));
    GlowStateAfter();
    StageDrawFog(fog);
    kzPopMatrix();
}
} // namespace stg26
