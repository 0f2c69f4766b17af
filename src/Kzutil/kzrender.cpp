// Render state of the graphics library and the routines that send it to the render device,
// the shader manager and the texture binder.
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzpreset.h"
#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/gamelog.h"

// Keeps the current texture state, blend codes and draw mode, and sends them to the render device
// and the shader. Callers change the attribute word first; it reaches the device when a state
// preparer runs, which sends the blend function, then the depth and alpha mode, then the texture
// stage set-up. The three mode setters return early when KzDrawMode already names their mode, so
// code that writes those device states directly must mark the cache stale. kzInitLibrary gives the
// state records their start values and has to run before drawing.
u32 DrawCtrlFlags;
KzColourF ConstMaterialColour;

// The constant rule wins when both flags are set, and it clamps ConstMaterialColour itself in
// place. The additive rule adds the stored colour unclamped and clamps only the sum. The caller's
// array is overwritten with the result. Bytes are truncated and red goes lowest: 1, 0.5, 0, 1 is
// sent as 0xFF007FFF.
void kzMaterialColourSend(f32 rgba[4]) {
    // A channel that is not a number (a fade worked out from a damaged value) counts as 0.
    auto clamp = [](f32& v) { v = !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; };
    KzColourF& k = ConstMaterialColour;
    if (DrawCtrlFlags & DRAWCTRL_CONST_MATERIAL) {
        clamp(k.a), clamp(k.r), clamp(k.g), clamp(k.b);
        rgba[0] = k.r, rgba[1] = k.g, rgba[2] = k.b, rgba[3] = k.a;
    } else if (DrawCtrlFlags & DRAWCTRL_ADD_MATERIAL) {
        rgba[0] += k.r, rgba[1] += k.g, rgba[2] += k.b, rgba[3] += k.a;
    }
    u32 word = 0;
    for (int j = 0; j < 4; j++) {
        clamp(rgba[j]);
        word |= (u32)(s32)(rgba[j] * 255.0f) << (8 * j);
    }
    ShaderMaterialColorSet(4, word);
}
u32 StripFlagAndMask = 0xFFFFFFFFu;
u32 StripFlagOrMask;
KzTexState kzTexStates[KZ_TEXSTATE_COUNT];
KzTexState* kzCurrentTexState = &kzTexStates[0];
KzBackColourRec KzBackColour;
u8 KzBackColour3Enabled;
s32 KzDrawMode = KZ_DRAWMODE_STALE;
u8 KzDrawModeLock;
s32 KzVertexLayout;
KzStoredTexMatrix KzTexMatrix0;

// ---- Render device access ----

KzRenderStateSetFn kzRenderStateSetHook;
KzRenderStateGetFn kzRenderStateGetHook;

// Without a hook the state is dropped, yet the mode setters still record their mode as sent. A
// hook installed later gets the current mode only after kzReapplyDrawMode or a change of mode.
void kzRenderStateSet(s32 id, s32 value) {
    if (kzRenderStateSetHook) kzRenderStateSetHook(id, value);
}

s32 kzRenderStateGet(s32 id) {
    return kzRenderStateGetHook ? kzRenderStateGetHook(id) : 0;
}

// ---- Colours ----

u32 kzArgbToShaderColour(u32 argb) {
    // Swaps red and blue and keeps alpha and green in place: 0x80FF2010 becomes 0x801020FF.
    u32 a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r | (g << 8) | (b << 16) | (a << 24);
}

// The negated test also sends a value that is not a number to 0, and the upper test keeps the
// conversion in range. Fractions are cut off, so 0.5 gives 127.
static u32 ChannelByte(f32 v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return (u32)(v * 255.0f);
}

u32 kzColourFToShaderColour(const KzColourF& c) {
    return ChannelByte(c.r) | (ChannelByte(c.g) << 8) | (ChannelByte(c.b) << 16) | (ChannelByte(c.a) << 24);
}

// ---- Blending ----

static u32 BlendSource() {
    // The source code fills the top three bits of an unsigned word, so the shift alone isolates
    // it; the destination below it needs the mask.
    return kzCurrentTexState->attribute >> KZATTR_SRC_SHIFT;
}
static u32 BlendDest() {
    return (kzCurrentTexState->attribute >> KZATTR_DST_SHIFT) & 7;
}

// Changes only the attribute word of the current texture state; kzApplyBlend or a state preparer
// must follow for the device to see it. Code 0 sets both halves and ignores which. Otherwise which
// 0 selects the source and any other value the destination.
void kzSetBlend(s32 code, s32 which) {
    u32& attr = kzCurrentTexState->attribute;
    if (code == 0) {
        attr = (attr & 0x03FFFFFFu) | (5u << KZATTR_SRC_SHIFT) | (4u << KZATTR_DST_SHIFT);
        return;
    }
    // code 2..11 -> 3-bit blend value
    static const u8 table[10] = {6, 2, 7, 2, 5, 3, 4, 2, 1, 0};
    if (code < 2 || code > 11) {
        GameLogWarn("kzSetBlend: undefined blend code %d", code);
        return;
    }
    // Code 6 gives table[4] = 5 and code 8 gives table[6] = 4, so 6 as source with 8 as
    // destination equals the pair that code 0 writes.
    u32 value = table[code - 2];
    if (which == 0)
        attr = (attr & ~(7u << KZATTR_SRC_SHIFT)) | (value << KZATTR_SRC_SHIFT);
    else
        attr = (attr & ~(7u << KZATTR_DST_SHIFT)) | (value << KZATTR_DST_SHIFT);
}

void kzApplyBlend(s32 enable) {
    BlendFuncSet((s32)BlendSource(), (s32)BlendDest(), enable ? 1 : 0);
}

// ---- Clear colour ----

void kzEnableBackColor3() {
    KzBackColour3Enabled = 1;
}
void kzDisableBackColor3() {
    KzBackColour3Enabled = 0;
}

// Channels must already be within 0 to 255: the bytes would be cut to size, but a larger value
// would spill into its neighbour in the packed word. Both callers keep to this.
static void BackColourStore(u32 r, u32 g, u32 b) {
    KzBackColour.r = (u8)r;
    KzBackColour.g = (u8)g;
    KzBackColour.b = (u8)b;
    KzBackColour.a = 0;
    KzBackColour.rgb = (r << 16) | (g << 8) | b;
}

u32 kzSetBackColor3(u32 c0, u32 c1, u32 c2) {
    if (!KzBackColour3Enabled) return c0;
    // Each channel is averaged on its own and rounded down, with the top byte ignored: reds of
    // 255, 255 and 0 give 170. While the switch is off, the stored clear colour stays untouched.
    u32 r = (((c0 >> 16) & 0xFF) + ((c1 >> 16) & 0xFF) + ((c2 >> 16) & 0xFF)) / 3;
    u32 g = (((c0 >> 8) & 0xFF) + ((c1 >> 8) & 0xFF) + ((c2 >> 8) & 0xFF)) / 3;
    u32 b = ((c0 & 0xFF) + (c1 & 0xFF) + (c2 & 0xFF)) / 3;
    BackColourStore(r, g, b);
    return g;
}

void kzSetBackColor(s32 red, s32 green, s32 blue) {
    BackColourStore((u32)red & 0xFF, (u32)green & 0xFF, (u32)blue & 0xFF);
}

// ---- Draw-mode cache ----

enum : s32 {
    RS_DEPTH_ENABLE = 3,
    RS_DEPTH_FUNC = 4,
    RS_DEPTH_WRITE = 5,
    RS_ALPHATEST_ENABLE = 6,
    RS_ALPHA_FUNC = 10,
    RS_ALPHA_REF = 11,
    RS_COLOUR_WRITE = 20,
    CMP_LESS_ = 1,
    CMP_LESSEQUAL_ = 3,
    CMP_GREATER_ = 4,
};

s32 kzRenderPresetDepthFunc(s32) {
    return CMP_LESSEQUAL_;
}

//! Opaque mode does not switch the alpha test off: after mode 1 it stays on until mode 2 or a
//! translucent preparer clears it.
void kzSetDrawModeOpaque() {
    if (KzDrawModeLock == 1 || KzDrawMode == KZ_DRAWMODE_OPAQUE) return;
    kzRenderStateSet(RS_DEPTH_ENABLE, 1);
    kzRenderStateSet(RS_DEPTH_FUNC, CMP_LESS_);
    kzRenderStateSet(RS_DEPTH_WRITE, 1);
    KzDrawMode = KZ_DRAWMODE_OPAQUE;
}

// Pixels pass when their alpha is above the reference 64, and those that pass write depth, so
// cut-out shapes hide what lies behind them. While locked, neither the device nor the cached mode
// changes.
void kzSetDrawModeAlphaTest() {
    if (KzDrawModeLock == 1 || KzDrawMode == KZ_DRAWMODE_ALPHATEST) return;
    kzRenderStateSet(RS_ALPHATEST_ENABLE, 1);
    kzRenderStateSet(RS_ALPHA_FUNC, CMP_GREATER_);
    kzRenderStateSet(RS_ALPHA_REF, 64);
    kzRenderStateSet(RS_DEPTH_ENABLE, 1);
    kzRenderStateSet(RS_DEPTH_FUNC, CMP_LESS_);
    kzRenderStateSet(RS_DEPTH_WRITE, 1);
    KzDrawMode = KZ_DRAWMODE_ALPHATEST;
}

// Depth is tested but not written, so a see-through surface does not hide things drawn after it.
void kzSetDrawModeTranslucent() {
    if (KzDrawModeLock == 1 || KzDrawMode == KZ_DRAWMODE_TRANSLUCENT) return;
    kzRenderStateSet(RS_ALPHATEST_ENABLE, 0);
    kzRenderStateSet(RS_DEPTH_ENABLE, 1);
    kzRenderStateSet(RS_DEPTH_FUNC, CMP_LESSEQUAL_);
    kzRenderStateSet(RS_DEPTH_WRITE, 0);
    KzDrawMode = KZ_DRAWMODE_TRANSLUCENT;
}

void kzReapplyDrawMode() {
    if (KzDrawModeLock == 1) return;
    s32 mode = KzDrawMode;
    // The cache must go stale before the setter is called, or the setter would find its own mode
    // there and send nothing. A mode that was already stale sends nothing and stays stale.
    KzDrawMode = KZ_DRAWMODE_STALE;
    switch (mode) {
    case KZ_DRAWMODE_OPAQUE:
        kzSetDrawModeOpaque();
        break;
    case KZ_DRAWMODE_ALPHATEST:
        kzSetDrawModeAlphaTest();
        break;
    case KZ_DRAWMODE_TRANSLUCENT:
        kzSetDrawModeTranslucent();
        break;
    default:
        break;
    }
}

// ---- State preparers ----

void kzSetOpaqueState() {
    BlendFuncSet((s32)BlendSource(), (s32)BlendDest(), 0);
    kzSetDrawModeOpaque();
    kzBindTextureState();
}

void kzSetOpaqueUntexturedState() {
    BlendFuncSet((s32)BlendSource(), (s32)BlendDest(), 0);
    kzSetDrawModeOpaque();
    kzSetUntexturedState();
}

void kzSetTranslucentState() {
    BlendFuncSet((s32)BlendSource(), (s32)BlendDest(), 1);
    kzRenderStateSet(RS_ALPHATEST_ENABLE, 0);
    // The switch-off above undoes the alpha test mode's own state: a cached mode 1 is sent again.
    if (KzDrawModeLock != 1 && KzDrawMode == KZ_DRAWMODE_ALPHATEST) KzDrawMode = KZ_DRAWMODE_STALE;
    const KZS_TEXTURE_SURFACE* s = kzCurrentTexState->surface;
    // Bit 26 is the lowest bit of the destination code, so this holds for 0, 2, 4 and 6. A
    // palettised surface under blend code 0 (destination 4) therefore gets the alpha test with
    // depth writes while blending stays on; with destination 5 it gets the translucent mode.
    bool evenDest = (kzCurrentTexState->attribute & 0x04000000u) == 0;
    if (evenDest && s && s->format == KZ_TEXFORMAT_PALETTISED)
        kzSetDrawModeAlphaTest();
    else
        kzSetDrawModeTranslucent();
}

// The stages are reset before the new texture is prepared. Layout, pixel constant 0 and the vertex
// byte change together: 0 and 1 here, 4 and 0 in kzSetUntexturedState. Changing one alone would
// leave the shader and the vertex format in disagreement.
void kzBindTextureState() {
    KzVertexLayout = KZ_LAYOUT_TEXTURED;
    kzResetTextureStages();
    kzPrepareTextureStage();
    ShaderVertexByteSet(1);
    ShaderBlendMatrixSelect(4, 0, 60);
}

void kzSetUntexturedState() {
    KzVertexLayout = KZ_LAYOUT_COLOURED;
    kzResetTextureStages();
    ShaderPixelConstIntSet(0, 4);
    ShaderVertexByteSet(0);
}

void kzResetTextureStages() {
    static const float noMask[4] = {0, 0, 0, 0};
    ShaderTexStageSet(0, 0.0f, 0.0f, 0.0f, noMask, 0.0f, 0.0f);
    ShaderTexStageSet(2, 0.0f, 0.0f, 0.0f, noMask, 0.0f, 0.0f);
}

void kzPrepareTextureStage() {
    ShaderPixelConstIntSet(0, 0);
    KzTexMatrix0.mode = 0;
    // Sends whatever matrix is stored, which is the identity after kzInitLibrary. Without a shader
    // manager this step is skipped and the texture is still bound.
    if (ShaderManagerPtr) ShaderManagerPtr->SetBlendMatrix(0, KzTexMatrix0.m, 0);
    kzApplyTextureAddress();
}

void kzApplyTextureAddress() {
    const KzTexState* ts = kzCurrentTexState;
    const u32 attr = ts->attribute;
    TextureBinding b = {};
    // Clamp is tested first and so beats mirror when both bits are set; with neither bit the mode
    // is 1.
    b.addressU = (attr & KZATTR_U_CLAMP) ? 0 : (attr & KZATTR_U_MIRROR) ? 2 : 1;
    b.addressV = (attr & KZATTR_V_CLAMP) ? 0 : (attr & KZATTR_V_MIRROR) ? 2 : 1;
    b.minFilter = 1;
    b.magFilter = 1;
    b.palette = -1;
    const KZS_TEXTURE_SURFACE* s = ts->surface;
    if (s) {
        // A surface without a device texture binds nothing; an unloaded entry has no surface.
        b.texture = s->deviceTexture;
        b.flags = (s->flags & 0x80000000u) ? 1 : 0;
        // Other surfaces keep palette -1, even if the state record still holds a bank from an
        // earlier texture.
        if (s->flags & KZ_SURFACE_PALETTISED) b.palette = ts->paletteBank;
    }
    TextureBind(&b, 0);
}

// ---- Start-up ----

void kzInitLibrary() {
    kzScreenInitDefaults();
    KzClipNear = 1.0f;
    KzClipFar = 60000.0f;
    DrawCtrlFlags = 0;
    for (KzTexState& ts : kzTexStates) {
        ts.mode = 0x808C0000u;
        ts.surface = nullptr;
        // The start word holds source 4 and destination 5 and has no clamp or mirror bit set.
        ts.attribute = KZATTR_START;
        ts.control = 0x00080012u;
        ts.surfaceId = -1;
        ts.paletteBank = -1;
        ts.word6 = 0x20000000u;
        ts.texList = nullptr;
        ts.entry = 0;
    }
    kzCurrentTexState = &kzTexStates[0];
    // Stale matches none of the three modes, so the first setter called sends its full set of
    // states.
    KzDrawMode = KZ_DRAWMODE_STALE;
    // Indices 0, 5, 10 and 15 are the diagonal, which makes this the identity.
    for (s32 i = 0; i < 16; i++)
        KzTexMatrix0.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    KzTexMatrix0.mode = 0;
    kzNodeHook = nullptr;
}

void kzResetDrawState() {
    //! The alpha field is 255.0, not 1.0.
    ConstMaterialColour = {255.0f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags = 0;
    // OR with zero and AND with all ones let strip flags through unchanged.
    StripFlagOrMask = 0;
    StripFlagAndMask = 0xFFFFFFFFu;
    KzLightMask = 0;
    KzLightDistance = 100000000.0f;
    if (LightRecord* light0 = kzLightRecord(0)) {
        light0->f[14] = 1.0f;
        light0->f[15] = 0.0f;
        light0->f[16] = 0.0f;
    }
}
