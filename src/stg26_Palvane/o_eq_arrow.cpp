// The glowing sign (see o_eq_deco.h).
#include <cstdlib>

#include "engine/shader_manager.h"
#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/play_counters.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg26_Palvane/o_eq_deco.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The sign and glow models are stage data still to come: empty models draw nothing.
KZS_MESH_MODEL g_signs[3] = {};
KZS_CHUNK_MODEL g_glows[3] = {};
KZS_TEXTURE_NAME g_texNames[1] = {{"eq_arrow", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};
} // namespace

namespace stg26 {
u32 ArrowPulse(s32 frame) {
    const s32 m = ((frame % 60) + 60) % 60;
    const u32 b = m < 5 ? (u32)(s32)((f32)m * 0.25f * 255.0f) : (u32)(s32)((f32)(59 - m) / 54.0f * 255.0f);
    return b << 24 | b << 16 | b << 8 | b;
}

void ArrowCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = ArrowDisplay;
    task->dest = NullRoutine;
}

void ArrowDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = std::abs((s32)d->scale.z) % 3;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const KZS_VECTOR size = {10.0f, 10.0f, 10.0f * (d->scale.x + 1.0f)};
    const KZS_ANGLE facing[3] = {0, d->ang[1], 0};
    DrawCtrlSet(0x2400);
    kzSetTextureList(&g_tex);
    DrawMeshModelPlaced(&size, &d->pos, facing, &g_signs[v], 15.0f);
    DrawCtrlClear(0x2400);
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0005f, 0.0f);
    kzScale(size.x, size.y, size.z);
    KzFogEnable = 0;
    if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    DrawModelAdditiveTint(&g_glows[v], ArrowPulse(GameFrameCount));
    KzFogEnable = 1;
    if (!KzFogLock) ShaderFogSet(KzFogMode, KzFogNear, KzFogFar, KzFogColour);
    kzPopMatrix();
}
} // namespace stg26
