// Top-view render to texture.
#include "src/OBJECT/rendertex.h"

#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzscreen.h"
#include "src/gamelog.h"

namespace {
u8 g_fogBefore = 0; // the fog-enable flag RenderTexBegin found
bool g_begun = false; // RenderTexBegin redirected drawing: RenderTexEnd has something to undo
} // namespace

s32 RenderTexCreate(s32 value, void*, RenderTexRec* rec, u32 size) {
    if (!rec) return 0;
    PortTextureObj* tex = TextureCreate((uint16_t)size, (uint16_t)size, 2, (uint8_t)value);
    if (!tex) GameLogWarn("render texture: no render target of size %u", (unsigned)size);
    rec->slot.texture = tex;
    rec->slot.addressU = 0;
    rec->slot.addressV = 0;
    rec->slot.minFilter = 1;
    rec->slot.magFilter = 1;
    rec->slot.flags = 0;
    rec->slot.palette = -1;
    rec->size = size;
    rec->texture = tex;
    return tex ? 1 : 0;
}

void RenderTexRelease(RenderTexRec* rec) {
    if (!rec || !rec->texture) return;
    TextureDelete(rec->texture);
    rec->texture = nullptr;
    rec->slot.texture = nullptr;
}

void RenderTexBegin(RenderTexRec* rec, f32 a, f32 b, f32 c, const KZS_VECTOR* centre) {
    g_begun = false;
    // Without its render target (or a matrix to push) nothing is redirected: the screen's
    // viewport, view and matrix stay as they are, and RenderTexEnd leaves them alone.
    if (!rec || !centre || !rec->texture || !kzPushMatrix()) return;
    g_begun = true;
    const f32 n = (f32)rec->size;
    ViewportSet(0.0f, 0.0f, n, n, 0.0f, 1.0f);
    ScissorSet(0.0f, 0.0f, n, n);
    g_fogBefore = KzFogEnable;
    KzFogEnable = 0;
    if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    if (kzMatrixStack.current) *kzMatrixStack.current = kzUnitMatrix;
    const KZS_VECTOR eye = {centre->x, centre->y + 10000.0f, centre->z};
    const KZS_VECTOR up = {0.0f, 0.0f, 1.0f};
    kzLookAt(&eye, centre, &up);
    f32 projection[16];
    kzMakeFrustum(projection, a, -a, -a, a, 500.0f, 10001.0f);
    ShaderProjectionSet(projection);
    KZS_MATRIX screen;
    kzMakeScreenFrustum(screen.m, -a, a, -a, a, 500.0f, b * 0.5f, b * 0.5f, c * 0.05f + 0.5f,
                        c * 0.05f + 0.5f);
    if (kzMatrixStack.current) kzMultiplyMatrix(&screen, &rec->texMatrix, kzMatrixStack.current);
    RenderTargetBegin(rec->texture);
}

void RenderTexEnd() {
    if (!g_begun) return;
    g_begun = false;
    RenderTargetEnd();
    kzPopMatrix();
    //! the fog comes back as it was, also on a stage whose fog was off
    KzFogEnable = g_fogBefore;
    kzUpdateFog();
}
