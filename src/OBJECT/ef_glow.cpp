// Glow draws shared by the effects (see ef_glow.h).
#include "src/OBJECT/ef_glow.h"

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/task.h"
#include "src/utility.h"

// While the chunks' own blend bits are ignored, a chunk model draws with the chunk blend bits the
// caller set: source alpha (4) and one (1), the same factors as the texture state's 8 and 10.
static constexpr u32 kAdditiveChunkBlendBits = (4u << 11) | (1u << 8);
static u32 g_chunkBlendBitsBefore = 0x2500u;

void AdditiveBlendBegin() {
    kzSetBlend(8, 0);
    kzSetBlend(10, 1);
    g_chunkBlendBitsBefore = KzChunkBlendBits;
    KzChunkBlendBits = kAdditiveChunkBlendBits;
    KzChunkStateDirty |= 8;
    DrawCtrlSet(DRAWCTRL_KEEP_BLEND);
}

void AdditiveBlendEnd() {
    DrawCtrlClear(DRAWCTRL_KEEP_BLEND);
    KzChunkBlendBits = g_chunkBlendBitsBefore;
    KzChunkStateDirty |= 8;
    kzSetBlend(8, 0);
    kzSetBlend(6, 1);
}

void ModelDrawAdditive(KZS_CHUNK_MODEL* model, const KzColourF& colour) {
    if (!model) return;
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    AdditiveBlendBegin();
    ConstMaterialColour = colour;
    DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
    kzDrawModel(model);
    DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
    AdditiveBlendEnd();
    KzFogEnable = fog;
    kzUpdateFog();
}

void WalkerMarkerGlow(Task* mark) {
    static DataExportCache modelCache, texCache;
    const WalkerMark* m = mark ? SlotAs<WalkerMark*>(mark->work16) : nullptr;
    if (!m) return;
    auto* glow = static_cast<KZS_OBJECT*>(DataExportOnce(&modelCache, "object_common_marker_glow", "WalkerMarkerGlow"));
    auto* tex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&texCache, "texlist_common_marker_glow", "WalkerMarkerGlow"));
    if (!glow || !glow->model || !DataTextureListHolds(tex, "WalkerMarkerGlow") || !kzPushMatrix())
        return; // drawn only with its own list, holding its textures
    // Progress 0 at the mark's placing, 1 once it has settled (seven frames).
    const f32 progress = m->age <= 0 ? 0.0f : m->age >= 7 ? 1.0f : (f32)m->age / 7.0f;
    const f32 size = 3.0f - 2.0f * progress;
    kzTranslate(kzMatrixStack.current, m->point.x, m->point.y, m->point.z);
    kzScale(size, size, size);
    kzSetTextureList(tex);
    ModelDrawAdditive(static_cast<KZS_CHUNK_MODEL*>(glow->model), {progress, 1.0f, 1.0f, 1.0f});
    kzPopMatrix();
}
