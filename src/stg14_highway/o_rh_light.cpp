// The highway's street light (see o_rh_light.h).
#include "src/stg14_highway/o_rh_light.h"

#include <algorithm>
#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
KZS_TEXTURE_NAME g_glowNames[2] = {{"nox128_rh004", 0, nullptr}, {"nox32_rh003", 0, nullptr}};
KZS_TEXTURE_LIST g_glowTex = {g_glowNames, 2};
// Textured, square easing, a point recorded on odd frames only.
const TrailStyle kLightTrail = {TRAIL_TEXTURED | 0x2u | TRAIL_ODD_FRAMES, 2.0f, 2.0f, 0x50FFFFA0u, 0x02A0FFA0u};
} // namespace

GlowLightRecord* GlowLightRecordOf(const Task* task) {
    return task ? SlotAs<GlowLightRecord*>(task->work64) : nullptr;
}

GlowLightRecord* GlowLightRecordNew(Task* task) {
    auto* rec = static_cast<GlowLightRecord*>(MEM_CALLOC(1, sizeof(GlowLightRecord)));
    if (!rec) return nullptr;
    rec->trail[0] = TrailBufAlloc(nullptr, 9);
    rec->trail[1] = TrailBufAlloc(nullptr, 9);
    SlotSet(task->work64, rec);
    return rec;
}

void GlowLightCreate(Task* task) {
    if (!task || !task->data1 || SetObjectCullFarSet(task)) return;
    if (!GlowLightRecordNew(task)) {
        static bool logged = false; // logged once
        if (!logged) GameLogWarn("stg14: a street light without its record stays dark");
        logged = true;
        return;
    }
    task->exec = ObjectDeleteOutOfRange;
    task->disp3 = GlowLightDraw;
    task->dest = GlowLightFree;
}

void GlowLightDraw(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    GlowLightRecord* rec = GlowLightRecordOf(task);
    // The halo draws with its picture, and not without it.
    if (!d || !rec || !kzMatrixStack.current || !TexListHoldsTexture(&g_glowTex)) return;
    KZS_VECTOR v;
    kzCalcPoint(kzMatrixStack.current, &v, &d->pos, 0);
    if (v.z > 100.0f) return; // more than 100 behind the viewer
    const f32 a = std::fabs(v.z * 0.1f);
    const f32 x = v.x / (a + 5.0f), y = v.y / (a + 5.0f);
    const f32 r = std::sqrt(std::max(0.0f, x * x + y * y));
    const u8 fog = KzFogEnable; // given back as found after the halo
    KzFogEnable = 0;
    kzUpdateFog();
    EffBlendAdd(); // the halo and its trail add light
    kzSetTextureList(&g_glowTex);
    BillboardDrawIndexed(0, &d->pos, 15.0f, 15.0f, (KZS_ANGLE)(s32)(r * 35.0f * 182.04445f), 0xFFFFFFFFu, 1, 10.0f);
    TrailDraw(&kLightTrail, &d->pos, rec->trail[CameraCurScreen == 1 ? 1 : 0]);
    EffBlendNormal();
    KzFogEnable = fog;
    kzUpdateFog();
}

void GlowLightFree(Task* task) {
    GlowLightRecord* rec = GlowLightRecordOf(task);
    if (!rec) return;
    for (TrailRec*& t : rec->trail)
        if (t) TrailBufFree(nullptr, t);
    MEM_FREE(rec);
    task->work64 = nullptr;
}

// The named lists of the lamps' glow, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg14LightTextureLists[] = {&g_glowTex, nullptr};
