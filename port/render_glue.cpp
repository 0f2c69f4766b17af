// Frame, render-target and render-state glue: graphics set-up and teardown, the end of each
// frame, frame capture, drawing into textures, texture bindings and palettes, 2D rectangles,
// the 640 x 480 virtual screen mapped to the window, and the library's render settings.
#include "port/render_glue.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "engine/log.h"
#include "engine/package.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "engine/vertex_batch.h"
#include "platform/gpu.h"
#include "port/loading_screen.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"

using namespace Orvex::RenderCore;

// Connects the game and the graphics library to the engine's render device. PortGraphicsInit
// builds the shared buffers and textures and installs the hooks through which the library's
// strips, layouts, textures and states reach the engine; PortGraphicsFree releases them. A frame
// runs from SceneBegin through the draws to SceneEnd and ScenePresent, which also advances the
// loading overlay and resets the vertex batch. Screen coordinates are given in a 640 x 480 space
// and scaled by the window size, while textures are bound through small TextureBinding records.
float& RenderWindowWidth = ShaderWindowWidth;
float& RenderWindowHeight = ShaderWindowHeight;
int32_t RenderToTextureFlag = 0;
int32_t BlankFrameRequest = 0;
void (*LoadingOverlayDrawHook)() = nullptr;
// Bits 0 to 3 make TextureBind take address U, address V, the minifying filter and the magnifying
// filter from the matching element of TextureOverrideValues instead of from the binding.
uint8_t TextureOverrideFlags = 0;
int32_t TextureOverrideValues[4] = {};
// The colours PaletteTextureUpload copies from; the pointer is borrowed and has to stay valid for
// PortPaletteCount entries during that call.
const uint16_t* PortPaletteEntries = nullptr;
int32_t PortPaletteCount = 0;
uint8_t NowLoadingLanguage = 1;
// Element 0 takes the text picture of the chosen language, element 1 the picture shared by all
// languages. PortGraphicsFree deletes the textures of both.
TextureBinding NowLoadingBindings[2] = {{nullptr, 0, 0, 1, 1, 0, -1, 0}, {nullptr, 0, 0, 1, 1, 0, -1, 0}};

// 20 MB (20 x 1048576 bytes).
static constexpr uint32_t kBatchBufferBytes = 0x1400000;
static constexpr int32_t kPaletteTextures = 128;
static Texture* g_captureTexture = nullptr;
static Texture* g_targetDepth = nullptr;
// Palette textures by index. The table is null outside PortGraphicsInit and PortGraphicsFree, and
// a null element is a palette that has not been filled yet.
static Texture** g_paletteTable = nullptr;
static LightRecord g_lightRecords[5];

// Prefers the shader manager's device and falls back to the current one. The result can be null,
// so callers test it before use.
static RenderDevice* Dev() {
    return ShaderRenderDevice ? ShaderRenderDevice : CurrentRenderDevice();
}
static float W() {
    return ShaderWindowWidth;
}
static float H() {
    return ShaderWindowHeight;
}

PortTextureObj* CaptureTexture() {
    return g_captureTexture;
}

// ---------------------------------------------------------------------------------------------
// The graphics library's draw hooks.

// A strip joined to the open batch leaves a slot before its first vertex; the first vertex
// appended after the join is copied into it, so the join is degenerate.
static bool g_joinSlotOpen = false;
static void HookBatchStrip(s32 n) {
    // Sampled before VertexBatchStrip runs, so it tells whether a batch was already open when this
    // strip was asked for.
    bool joining = VertexBatchCur.count != 0;
    VertexBatchStrip((int16_t)n);
    g_joinSlotOpen = joining && !VertexBatchOverflow;
}
static void HookBatchAppend(const f32* values, s32 count) {
    if (!values || count <= 0) return;
    uint32_t bytes = (uint32_t)count * 4;
    // A refused write returns before the flag is touched, so the join slot stays open for the next
    // vertex that does fit.
    if (!VertexBatchWrite(values, bytes)) return;
    if (g_joinSlotOpen) {
        g_joinSlotOpen = false;
        uint32_t slot = VertexBatchCur.joinOffset;
        // The cursor has already moved past the new vertex, so cursor - bytes is where it starts.
        // The copy is made only for exactly one whole vertex and a slot that ends at or before
        // that start, which keeps source and destination apart.
        if (bytes == VertexStride() && slot + bytes <= VertexBatchCur.cursor - bytes)
            std::memcpy(VertexBatchCur.base + slot, values, bytes);
    }
}
// Several vertices of perVertex floats, as one HookBatchAppend each: the first fills an open join
// slot, the rest (all, with no slot open) go in one copy.
static void HookBatchAppendRun(const f32* values, s32 perVertex, s32 vertices) {
    if (!values || perVertex <= 0 || vertices <= 0) return;
    if (g_joinSlotOpen) {
        HookBatchAppend(values, perVertex);
        values += perVertex;
        --vertices;
    }
    if (vertices > 0) VertexBatchWriteRun(values, (uint32_t)perVertex * 4, (uint32_t)vertices);
}
// The chunk drawer's vertex layouts: position three floats, normal three floats, colour one
// packed word, texture coordinates two floats each, written in that order.
static void HookLayoutSet(const s32* ids, s32 count) {
    int32_t input[VertexAttrCount] = {};
    VertexAttrFormat formats[VertexAttrCount];
    // Works on a copy: attributes not named in ids keep their current formats, and the library's
    // own table is left as it was.
    std::memcpy(formats, VertexAttrFormats, sizeof(formats));
    for (s32 i = 0; ids && i < count; ++i) {
        s32 id = ids[i];
        // Ids start at 9, so id 9 fills element 0 and id 13 element 4; ids outside the table are
        // skipped rather than written past its end.
        if (id < 9 || id >= 9 + VertexAttrCount) continue;
        bool colour = id == 11 || id == 12;
        input[id - 9] = 1;
        formats[id - 9] = {0, (uint32_t)id, id == 10 ? 0u : 1u, colour ? 5u : 4u, 0};
    }
    // The same description is rebuilt too when a preset was made current since (a screen quad,
    // a sprite): the strips that follow are written in this layout.
    VertexLayoutSelect(input, formats);
}
// The chunk drawer's texture stages: address codes 0 clamp, 1 repeat, 2 mirror, both filters
// linear; a missing surface clears the stage.
static void HookTextureBind(KZS_TEXTURE_SURFACE* surface, s32 stage, s32 addrU, s32 addrV, s32 palette) {
    TextureBinding b;
    TextureBindingInit(&b, surface ? surface->deviceTexture : nullptr, addrU, addrV,
                       surface && (surface->flags & 0x80000000u) ? 1 : 0);
    // Has to follow TextureBindingInit, which resets the palette to -1 (none).
    b.palette = palette;
    TextureBind(&b, stage);
}
static void HookBatchDraw() {
    VertexBatchDraw();
}
static s32 HookCacheDraw(const void* key) {
    return VertexCacheDraw(key);
}
static void HookCacheStore(const void* key) {
    VertexCacheStore(key);
}
static s32 HookCacheTransformHas(const void* model) {
    return VertexCacheHasKey(model) ? 1 : 0;
}
static void HookCacheDrawEnded() {
    VertexCacheKeyAdd(nullptr);
}
static void HookDeclUpdate() {
    VertexDeclUpdate(0);
}
static s32 HookDisplayListDraw(const void* prims, s32 size) {
    return size > 0 ? DisplayListDraw((const uint8_t*)prims, (uint32_t)size) : 0;
}
// Attribute kinds follow the library's attribute numbers: 1 position, 2 normal, 3 colour 0,
// 5 texture coordinate 0.
static void HookAttribSourceSet(s32 kind, const void* data, s32 elementSize, s32 count) {
    // The sources are packed into four slots, so texture coordinate 0 (kind 5) goes to slot 3
    // here, whereas the format and input tables hold it at element 4. Other kinds are ignored.
    int src = kind == 1 ? 0 : kind == 2 ? 1 : kind == 3 ? 2 : kind == 5 ? 3 : -1;
    if (src < 0) return;
    VertexAttrSources[src] = {(const uint8_t*)data, (uint32_t)(elementSize > 0 ? elementSize : 0),
                              (uint32_t)(count > 0 ? count : 0)};
}
static void HookAttribLayoutSet(s32 attr, s32 id, s32 countClass, s32 compType, s32 frac) {
    // Attribute numbers are one-based and the table is zero-based, so both ends are checked before
    // the subtraction. Marking the declaration dirty records that it no longer matches the
    // formats.
    if (attr < 1 || attr > VertexAttrCount) return;
    VertexAttrFormats[attr - 1] = {0, (uint32_t)id, (uint32_t)countClass, (uint32_t)compType, (uint8_t)frac};
    VertexDeclDirty = 1;
}
// Index codes two bits per attribute: position bits 2-3, normal 4-5, colour 0 6-7, texture
// coordinate 0 10-11.
static void HookAttribIndexCodes(u32 codes) {
    // Clearing first turns off the attributes that have no code here. For example codes 0x42C
    // gives position 3, normal 2, colour 0 and texture coordinate 1.
    std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
    VertexAttrInput[0] = (int32_t)((codes >> 2) & 3);
    VertexAttrInput[1] = (int32_t)((codes >> 4) & 3);
    VertexAttrInput[2] = (int32_t)((codes >> 6) & 3);
    VertexAttrInput[4] = (int32_t)((codes >> 10) & 3);
    VertexDeclDirty = 1;
}

// The library's render states use the engine's state ids; its constants name the shader kind
// (0 vertex, 1 pixel), the first register and a float count.
static void HookRenderStateSet(s32 id, s32 value) {
    if (RenderDevice* dev = Dev()) dev->SetRenderState(id, value);
}
static s32 HookRenderStateGet(s32 id) {
    int32_t value = 0;
    if (RenderDevice* dev = Dev()) dev->GetRenderState(id, &value);
    return value;
}
static void HookShaderConstants(s32 kind, s32 reg, const f32* values, s32 count) {
    if (RenderDevice* dev = Dev()) dev->SetConstantFloats(kind == 1, reg, values, count);
}

static void InstallLibraryHooks() {
    kzRenderStateSetHook = HookRenderStateSet;
    kzRenderStateGetHook = HookRenderStateGet;
    KzShaderConstantsHook = HookShaderConstants;
    KzPort.batchStrip = HookBatchStrip;
    KzPort.batchAppend = HookBatchAppend;
    KzPort.batchAppendRun = HookBatchAppendRun;
    KzPort.batchDraw = HookBatchDraw;
    KzPort.cacheDraw = HookCacheDraw;
    KzPort.cacheStore = HookCacheStore;
    KzPort.cacheTransformHas = HookCacheTransformHas;
    KzPort.cacheDrawEnded = HookCacheDrawEnded;
    KzPort.declUpdate = HookDeclUpdate;
    KzPort.displayListDraw = HookDisplayListDraw;
    KzPort.attribSourceSet = HookAttribSourceSet;
    KzPort.attribLayoutSet = HookAttribLayoutSet;
    KzPort.attribIndexCodes = HookAttribIndexCodes;
    KzPort.layoutSet = HookLayoutSet;
    KzPort.textureBind = HookTextureBind;
}

// ---------------------------------------------------------------------------------------------
// Set-up and the frame.

static void NowLoadingLoad() {
    Package* package = PackageCreate();
    PakIndex* index = package ? package->Open("./resource/gd_PC\\QEL\\NowLoading.pak") : nullptr;
    // Languages 0 to 5 have a text picture of their own; a larger number falls back to picture 0.
    int lang = NowLoadingLanguage <= 5 ? NowLoadingLanguage : 0;
    for (int i = 0; i < 2; ++i) {
        char member[64];
        if (i == 0)
            std::snprintf(member, sizeof member, "NowLoading\\LOAD_text_%d.dds", lang);
        else
            std::snprintf(member, sizeof member, "NowLoading\\LOAD.dds");
        PakEntry entry;
        // Made before the lookup, so the binding gets a texture object even when the picture is
        // missing; that object then simply has no image.
        auto* tex = new Texture();
        if (index && index->PakFindMember(member, &entry) && entry.data && Dev()) {
            int32_t w = 0, h = 0, d = 0, f = 0, m = 0;
            if (Dev()->CreateTextureFromMemory(tex, 1, entry.data, (int32_t)entry.size, &w, &h, &d, &f, &m,
                                               0)) {
                // The device reports the size, format and mip count through the locals, and they
                // are copied into the texture's own record here.
                tex->width = w;
                tex->height = h;
                tex->format = f;
                tex->mipCount = m;
                tex->pool = POOL_MANAGED;
            }
        } else {
            EngineLogWrite(LOG_WARNING_1, "render", "now-loading picture %s is missing", member);
        }
        TextureBindingInit(&NowLoadingBindings[i], tex, 0, 0, 1);
    }
    // Deleted only after both pictures have been created, because entry.data is found through the
    // index this package opened.
    delete package;
}

void PortGraphicsInit() {
    for (int i = 0; i < 5; ++i) {
        // The light table only points at these static records. They are reset here, and
        // PortGraphicsFree clears the pointers without deleting anything.
        g_lightRecords[i] = LightRecord{};
        ShaderLightTable[i].record = &g_lightRecords[i];
    }
    if (Dev())
        for (int r = 0; r < 8; ++r) {
            float v[4] = {0, 0, 0, 0};
            Dev()->SetConstantVector(true, r, v);
        }
    VertexDeclPresetsInit();
    VertexBatchBufferAlloc(kBatchBufferBytes);
    // Takes its size from the window, so the window width and height have to be set before this
    // runs.
    CaptureTextureCreate();
    NowLoadingLoad();
    delete[] g_paletteTable;
    // The trailing parentheses set all 128 pointers to null, which PaletteTextureFill relies on to
    // tell an unmade texture from a made one.
    g_paletteTable = new Texture*[kPaletteTextures]();
    InstallLibraryHooks();
    // The library's draw mode was chosen before its render-state hook existed: send it now so
    // that its cache and the device agree.
    kzReapplyDrawMode();
    LoadingScreenInstall();
    ShaderModeSet(0);
}

void PortGraphicsFree() {
    delete g_captureTexture;
    g_captureTexture = nullptr;
    for (auto& b : NowLoadingBindings) {
        delete b.texture;
        // Cleared after the delete so that a second teardown finds null and has nothing to free.
        b.texture = nullptr;
    }
    if (g_paletteTable) {
        for (int i = 0; i < kPaletteTextures; ++i)
            delete g_paletteTable[i];
        delete[] g_paletteTable;
        g_paletteTable = nullptr;
    }
    delete g_targetDepth;
    g_targetDepth = nullptr;
    VertexCacheClear();
    VertexBatchBufferFree();
    for (auto& e : ShaderLightTable)
        e.record = nullptr;
}

void SceneBegin() {
    RenderDevice* dev = Dev();
    if (!dev) return;
    dev->BeginScene();
    DisplaySettings s;
    dev->GetPresentParams(&s);
    // Uses the size from the present parameters rather than the window size, so the viewport
    // starts each scene covering the whole back buffer.
    dev->SetViewport(0.0f, 0.0f, (float)s.width, (float)s.height);
}

void SceneClear(uint32_t rgb) {
    // The caller's top byte is dropped and alpha forced to 255. Depth is cleared to 1.0, the far
    // end of the range.
    if (Dev())
        Dev()->Clear(CLEAR_TARGET | CLEAR_DEPTH | CLEAR_STENCIL, 0xFF000000u | (rgb & 0xFFFFFFu), 1.0f, 0);
}

void SceneEnd() {
    if (Dev()) Dev()->EndScene();
}

void BlankFrameClear(uint32_t colour) {
    // Swaps the lowest and third bytes and keeps the other two: 0xFF0000FF becomes 0xFFFF0000,
    // opaque red in ARGB. Depth is cleared to 0.0, so under a less-than depth test nothing drawn
    // afterwards would show.
    uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
    if (Dev()) Dev()->Clear(CLEAR_TARGET | CLEAR_DEPTH, argb, 0.0f, 0);
}

void ScenePresent() {
    RenderDevice* dev = Dev();
    // The request is good for one frame: it is served and reset before the loading overlay, which
    // may therefore still draw over the blanked frame.
    if (BlankFrameRequest == 1) {
        BlankFrameClear(0);
        BlankFrameRequest = 0;
    }
    if (LoadingActive) {
        ++LoadingAfterFrames;
        if (NowLoadingMode && dev) dev->Clear(7, 0xFF000000u, 1.0f, 0);
        if (LoadingOverlayDrawHook) LoadingOverlayDrawHook();
        // Every fifth present while loading is active restarts the count. In now-loading mode it
        // also ends the loading state, after the overlay has been drawn for this frame.
        if (LoadingAfterFrames >= 5) {
            LoadingAfterFrames = 0;
            if (NowLoadingMode) LoadingActive = 0;
        }
    }
    // A picture is taken of the frame counted here: the loading screen's own presents, as many as
    // the loading takes time, are not frames of the game.
    const int32_t presented = dev ? dev->Present() : -1;
    // A lost device is only flagged here. Just a result of 0 counts as a presented frame; without
    // a device the value is -1 and nothing is counted.
    if (presented == RenderDevice::DEVICE_LOST) DeviceLostFlag = true;
    if (presented == 0) plat::GpuPresented(plat::GpuInstance());
    // Done after Present, when this frame's vertices are no longer being added to, so the next
    // frame starts with a fresh batch and a new cache frame number.
    VertexBatchReset();
    ++VertexCacheFrame;
    if (dev) dev->Clear(7, 0xFF000000u, 1.0f, 0);
}

void BackBufferCapture() {
    if (g_captureTexture) g_captureTexture->CaptureBackBuffer();
}

void CaptureTextureCreate() {
    // The old texture goes first, so this can be called again for a new window size. With a window
    // size below 1 the new object stays without an image.
    delete g_captureTexture;
    g_captureTexture = new Texture();
    int32_t w = (int32_t)W(), h = (int32_t)H();
    if (w >= 1 && h >= 1) g_captureTexture->Create(1, w, h, 1, FMT_X8R8G8B8, 1, POOL_MANAGED, 0);
}

void CapturedFrameDraw(uint8_t alpha) {
    if (!g_captureTexture) return;
    // The window's shape relative to 4:3. At 1280 x 720 it is 2 / 1.5 = 1.333, so the rectangle
    // starts at -106.7 and is 853.3 wide, which keeps its centre at 320.
    float s = (W() / 640.0f) / (H() / 480.0f);
    TextureBinding b;
    TextureBindingInit(&b, g_captureTexture, 0, 0, 1);
    // The colour is 0xRRGGBBAA, so adding alpha to 0xFFFFFF00 fills only the lowest byte: white at
    // the given opacity.
    TextureRectDraw(&b, (s - 1.0f) * -320.0f, 0.0f, s * 640.0f, 480.0f, 0.9f, 0.0f, 0.0f, 1.0f, 1.0f,
                    0xFFFFFF00u + alpha);
}

bool BackBufferSavePng(const char* path) {
    return Dev() && Dev()->SaveBackBufferToFile(path, IFF_PNG);
}

// ---------------------------------------------------------------------------------------------
// Render targets and textures.

static void EnsureTargetDepth() {
    // One 512 x 512 depth surface is made on first use and shared by all render targets; it lives
    // until PortGraphicsFree.
    if (g_targetDepth) return;
    g_targetDepth = new Texture();
    g_targetDepth->CreateDepthSurface(512, 512, FMT_D24S8);
}

void RenderTargetBegin(PortTextureObj* texture) {
    if (!texture || !Dev()) return;
    EnsureTargetDepth();
    // Four colour slots, of which only the first is used, then the depth surface.
    Texture* targets[5] = {texture, nullptr, nullptr, nullptr, g_targetDepth};
    Dev()->PushRenderTarget(targets);
    // Has to come after the push, so that it clears the texture and not the target that was
    // current before. The texture starts as transparent black.
    Dev()->Clear(CLEAR_TARGET | CLEAR_DEPTH, 0, 1.0f, 0);
    RenderToTextureFlag = 1;
    KzRenderTargetMode = 1;
}

void RenderTargetEnd() {
    RenderToTextureFlag = 0;
    KzRenderTargetMode = 0;
    if (Dev()) Dev()->PopRenderTarget(true);
}

PortTextureObj* TextureCreate(uint16_t width, uint16_t height, int32_t kind, uint8_t mips) {
    auto* tex = new Texture();
    // Kind 2 is a render target. It ignores the width and height asked for and is made 512 x 512
    // to match the shared depth surface.
    if (kind == 2) {
        EnsureTargetDepth();
        tex->CreateRenderTarget(512, 512, FMT_A8R8G8B8, 1, false);
    } else if (width >= 1 && height >= 1) {
        tex->Create(1, width, height, 1, FMT_A8R8G8B8, mips, POOL_MANAGED, 0);
    }
    // The caller owns the result and frees it with TextureDelete. A zero width or height still
    // gives an object, only without an image.
    return tex;
}

PortTextureObj* TextureCreateArgs(int32_t kind, int32_t width, int32_t height) {
    return TextureCreate((uint16_t)width, (uint16_t)height, kind, 0);
}

void TextureDelete(PortTextureObj* texture) {
    delete texture;
}

TextureBinding* TextureBindingInit(TextureBinding* b, PortTextureObj* texture, int32_t addressU,
                                   int32_t addressV, int32_t flag) {
    if (!b) return b;
    b->texture = texture;
    b->addressU = addressU;
    b->addressV = addressV;
    b->minFilter = b->magFilter = 1;
    b->flags = flag != 0;
    b->palette = -1;
    // Every field is overwritten, so a caller that keeps a value in this word has to save it and
    // put it back, as PortModelDraw does.
    b->reserved = 0;
    return b;
}

TextureBinding* TextureBindingFilterSet(TextureBinding* b, int32_t minFilter, int32_t magFilter) {
    if (!b) return b;
    b->minFilter = minFilter;
    b->magFilter = magFilter;
    // The palette is dropped as well, so a caller that wants one sets it after this call.
    b->palette = -1;
    return b;
}

static int32_t AddressCode(int32_t c) {
    // Any code other than 0 and 2 repeats the texture, unknown ones included.
    return c == 0 ? TADDRESS_CLAMP : c == 2 ? TADDRESS_MIRROR : TADDRESS_WRAP;
}
static int32_t FilterCode(int32_t c) {
    return c == 0 ? TFILTER_POINT : (c >= 1 && c <= 5) ? TFILTER_LINEAR : TFILTER_NONE;
}

void TextureBind(const TextureBinding* b, int32_t stage) {
    SamplerStates* s = ShaderSamplerStates();
    RenderDevice* dev = Dev();
    if (!b || !s || !dev || stage < 0) return;
    int32_t u = (TextureOverrideFlags & 1) ? TextureOverrideValues[0] : b->addressU;
    int32_t v = (TextureOverrideFlags & 2) ? TextureOverrideValues[1] : b->addressV;
    int32_t mn = (TextureOverrideFlags & 4) ? TextureOverrideValues[2] : b->minFilter;
    int32_t mg = (TextureOverrideFlags & 8) ? TextureOverrideValues[3] : b->magFilter;
    // Only the first two stages follow the binding's address modes. Higher stages return border
    // colour 0 outside the texture.
    if (stage < 2) {
        s->addressU = AddressCode(u);
        s->addressV = AddressCode(v);
    } else {
        s->addressU = s->addressV = TADDRESS_BORDER;
        s->borderColour = 0;
    }
    s->minFilter = FilterCode(mn);
    s->magFilter = FilterCode(mg);
    dev->SetTexture(true, stage, b->texture, s);

    int32_t keptMode = ShaderDrawMode;
    uint32_t old = ShaderFeatureBits;
    Texture* pal = nullptr;
    // A valid index whose texture has not been filled yet gives null and is treated as no palette;
    // only an index outside the table, other than -1, is logged.
    if (b->palette >= 0 && b->palette < kPaletteTextures && g_paletteTable)
        pal = g_paletteTable[b->palette];
    else if (b->palette != -1 && g_paletteTable)
        EngineLogRefusal(LOG_WARNING_2, "render", "palette", "palette %d does not exist", b->palette);
    if (pal) {
        static const SamplerStates kPal = {TFILTER_LINEAR,
                                           TFILTER_LINEAR,
                                           TFILTER_LINEAR,
                                           TADDRESS_CLAMP,
                                           TADDRESS_CLAMP,
                                           TADDRESS_CLAMP,
                                           0};
        // The palette takes stage 1 whatever stage the image is on, replacing what was bound
        // there. Feature bit 4 is set with it and cleared by a bind of any stage without a
        // palette, so the latest bind decides.
        dev->SetTexture(true, 1, pal, &kPal);
        ShaderFeatureBits |= 4;
    } else {
        ShaderFeatureBits &= ~4u;
    }
    // Skipped while the feature bits stay the same. Otherwise mode 1 and then the mode saved above
    // are set, so the draw mode ends as it began.
    if (ShaderFeatureBits != old) {
        ShaderModeSet(1);
        ShaderModeSet(keptMode);
    }
}

// Fills palette texture `index` (made on first use) with count colours, the rest 0.
static void PaletteTextureFill(int32_t index, const uint16_t* colours, int32_t count) {
    // A reference to the table element, so a texture made here is stored for later calls. The
    // callers have already checked the table and the index.
    Texture*& t = g_paletteTable[index];
    if (!t) {
        t = new Texture();
        t->Create(1, 256, 1, 1, FMT_R5G6B5, 1, POOL_MANAGED, 0);
    }
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    if (!t->Lock(0, &bits, &pitch, nullptr, LOCK_NONE)) return;
    // All 256 entries are written each time: with a count of 16, entries 16 to 255 become 0, and
    // colours beyond 256 are not read.
    for (int32_t i = 0; i < 256; ++i) {
        const uint16_t e = (colours && i < count) ? colours[i] : 0;
        std::memcpy(bits + i * 2, &e, 2);
    }
    t->Unlock();
}

void PaletteTextureUpload(int32_t index) {
    if (!g_paletteTable || index < 0 || index >= kPaletteTextures) return;
    // Null PortPaletteEntries blanks the palette to zeros, unlike PaletteBankUpload, which leaves
    // the texture alone when given no colours.
    PaletteTextureFill(index, PortPaletteEntries, PortPaletteCount);
}

void PaletteBankUpload(const uint16_t* colours, int32_t count, int32_t bank) {
    if (!g_paletteTable || !colours) return;
    if (bank < 0 || bank >= kPaletteTextures) {
        EngineLogRefusal(LOG_WARNING_2, "render", "palette bank", "palette bank %d does not exist", bank);
        return;
    }
    PaletteTextureFill(bank, colours, count);
}

void AlGlyphTexUpload(PortTextureObj* texture, const uint32_t* pixels) {
    if (!texture || !pixels) return;
    // The whole glyph cache is copied, so the texture has to be at least that large and hold
    // separately addressable texels, which compressed formats do not.
    if (texture->width < kGlyphCacheWidth || texture->height < kGlyphCacheHeight ||
        FormatCompressed(texture->format)) {
        EngineLogWrite(LOG_WARNING_2, "render", "glyph texture of %d x %d (format %d) cannot take the glyph cache",
                       texture->width, texture->height, texture->format);
        return;
    }
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    if (!texture->Lock(0, &bits, &pitch, nullptr, LOCK_NONE)) return;
    // Computed in 64 bits so that the product cannot overflow; it bounds the single-texel copies
    // below.
    const int64_t room = (int64_t)pitch * texture->height;
    for (int32_t y = 0; y < kGlyphCacheHeight; ++y) {
        const uint32_t* row = pixels + (size_t)y * kGlyphCacheWidth;
        if (texture->format == FMT_A8R8G8B8) {
            std::memcpy(bits + texture->TexelOffset(0, y, pitch), row, kGlyphCacheWidth * 4);
            continue;
        }
        for (int32_t x = 0; x < kGlyphCacheWidth; ++x) {
            const int32_t at = texture->TexelOffset(x, y, pitch);
            if (at >= 0 && at + 4 <= room) std::memcpy(bits + at, &row[x], 4);
        }
    }
    texture->Unlock();
}

// ---------------------------------------------------------------------------------------------
// The virtual screen and states.

void ViewportSet(float x, float y, float w, float h, float, float) {
    float sx = W() / 640.0f, sy = H() / 480.0f;
    // The conversion to int cuts off the fraction; the added 0.1 keeps a product such as 19.9999
    // from becoming 19 instead of 20. The two depth arguments are not used.
    int32_t rect[4] = {(int32_t)(sx * x + 0.1f), (int32_t)(sy * y + 0.1f), (int32_t)(sx * w + 0.1f),
                       (int32_t)(sy * h + 0.1f)};
    ViewportSetPixels(rect);
}

void ViewportGet(ViewportRecord* out) {
    if (!out) return;
    int32_t r[4];
    ViewportGetPixels(r);
    float sx = W() / 640.0f, sy = H() / 480.0f;
    out->x = (float)r[0] / sx;
    out->y = (float)r[1] / sy;
    out->w = (float)r[2] / sx;
    out->h = (float)r[3] / sy;
    // Viewports at most half the window wide are shifted sideways by half the difference between
    // their width scaled by height and by width. At 1280 x 720 a left half 640 pixels wide gives
    // (426.7 - 320) / 2 = 53.3, so x is -53.3, and the right half's x goes from 320 to 373.3. In a
    // 4:3 window the shift is 0.
    if ((float)r[2] <= W() / 2.0f) {
        float corr = ((float)r[2] / sy - (float)r[2] / sx) / 2.0f;
        if ((float)r[0] < W() / 2.0f - 1.0f)
            out->x -= corr;
        else
            out->x += corr;
    }
    out->minZ = 0.0f;
    out->maxZ = 1.0f;
}

void ScissorSet(float x, float y, float w, float h) {
    float sx = W() / 640.0f, sy = H() / 480.0f;
    if (Dev()) Dev()->SetScissorRect(sx * x, sy * y, sx * w, sy * h);
}

void ScissorGetClamped(float out[4]) {
    if (!out) return;
    // The whole window is the answer when there is no device to ask.
    out[0] = out[1] = 0.0f;
    out[2] = W();
    out[3] = H();
    if (Dev()) Dev()->GetScissorRect(&out[0], &out[1], &out[2], &out[3]);
    if (out[2] > 1280.0f || out[3] > 720.0f) {
        out[2] = 1280.0f;
        out[3] = 720.0f;
    }
}

void PointSizeSet(uint8_t size) {
    if (Dev()) Dev()->SetRenderState(RS_POINTSIZE, (int32_t)((float)size * 0.3f));
}

void CullModeSet(int32_t code) {
    int32_t mode = code == 1 ? CULL_CW : code == 2 ? CULL_CCW : CULL_NONE;
    if (Dev()) Dev()->SetRenderState(RS_CULLMODE, mode);
}

void BlendFuncSet(int32_t src, int32_t dst, int32_t enable) {
    // Indexed by the caller's factor code. RectVertices passes 4 and 5, source alpha and inverse
    // source alpha, which is ordinary alpha blending; codes outside the table count as zero.
    static const int32_t kBlend[10] = {
        BLEND_ZERO,        BLEND_ONE,       BLEND_INVDESTCOLOR, BLEND_INVSRCCOLOR, BLEND_SRCALPHA,
        BLEND_INVSRCALPHA, BLEND_DESTALPHA, BLEND_INVDESTALPHA, BLEND_DESTCOLOR,   BLEND_SRCCOLOR};
    RenderDevice* dev = Dev();
    if (!dev) return;
    dev->SetRenderState(RS_ALPHABLENDENABLE, enable == 1 ? 1 : 0);
    dev->SetRenderState(RS_SRCBLEND, (src >= 0 && src < 10) ? kBlend[src] : BLEND_ZERO);
    dev->SetRenderState(RS_DESTBLEND, (dst >= 0 && dst < 10) ? kBlend[dst] : BLEND_ZERO);
}

// Multiplies a row vector by a row-major matrix, so translations sit in the last row, elements 12
// to 14.
static void RowTimes(const float v[4], const float m[16], float out[4]) {
    for (int j = 0; j < 4; ++j)
        out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
}

void ScreenProjectPoint(const KZS_MATRIX* model, const ProjectionParams* pp, const ViewportRecord* vp,
                        float x, float y, float z, float* sx, float* sy, float* sz) {
    if (!model || !pp || !vp) return;
    float m[16];
    kzMatrixTo4x4(m, model);
    const float* p = pp->p;
    // Only element 11 feeds the fourth column, so the divisor c[3] is the eye-space z times p[5].
    float proj[16] = {p[0], 0, p[1], 0, 0, p[2], p[3], 0, 0, 0, p[4], p[5], 0, 0, p[6], 0};
    float range = vp->maxZ - vp->minZ;
    // An empty depth range gives 0 instead of a division by zero, and the resulting depth is then
    // 0.
    float inv = range != 0.0f ? 1.0f / range : 0.0f;
    // Maps -1..1 to the viewport with y turned downwards. In a 640 x 480 viewport at the origin,
    // (0.5, 0.5) lands at x = 480, y = 120.
    float view[16] = {
        vp->w / 2,       0, 0, 0, 0, -vp->h / 2, 0, 0, 0, 0, inv, 0, vp->x + vp->w / 2, vp->y + vp->h / 2,
        -vp->minZ * inv, 1};
    float a[4] = {x, y, z, 1.0f}, b[4], c[4], d[4];
    RowTimes(a, m, b);
    RowTimes(b, proj, c);
    // A point in the eye plane (fourth component 0) is taken as it stands: its fourth component
    // keeps the viewport's offset row out.
    if (c[3] != 0.0f) {
        const float w = c[3];
        for (float& e : c)
            e /= w;
    }
    RowTimes(c, view, d);
    if (sx) *sx = d[0];
    if (sy) *sy = d[1];
    if (sz) *sz = d[2];
}

uint16_t Rgb565Pack(uint32_t r, uint32_t g, uint32_t b) {
    // Each channel is scaled down with truncation: 128 in all three gives 15, 31 and 15, packed as
    // 0x7BEF. Inputs have to be 0 to 255, since a larger one would spill into the neighbouring
    // field.
    return (uint16_t)((r * 31 / 255) << 11 | (g * 63 / 255) << 5 | (b * 31 / 255));
}

// ---------------------------------------------------------------------------------------------
// 2D rectangles.

static void RectVertices(TextureBinding* binding, float x, float y, float w, float h, float depth, float s0,
                         float t0, float s1, float t1, uint32_t colour, bool blend, bool viewport) {
    // The corners are multiplied by f and f is also their z, so dividing by z gives x and y back
    // and depth does not move the rectangle on screen. Depth 1 gives f = -2, and x = 100 is stored
    // as -200. Depth 0 is handled apart to avoid dividing by it.
    float f = depth == 0.0f ? -1.0f : -(1.0f + depth) / depth;
    if (blend) BlendFuncSet(4, 5, 1);
    if (binding) {
        // Written into the caller's own record, so clamping, linear filters and no palette remain
        // set after the draw.
        binding->addressU = binding->addressV = 0;
        binding->minFilter = binding->magFilter = 1;
        binding->flags = 1;
        binding->palette = -1;
        TextureBind(binding, 0);
    }
    ShaderPixelConstIntSet(0, 0);
    VertexDeclCurrent = VertexDeclPresets[4];
    int32_t keptMode = ShaderDrawMode;
    ShaderModeSet(0);
    int32_t saved[4] = {};
    if (viewport) {
        // Saved in pixels and restored the same way, which avoids the rounding and the sideways
        // shift of ViewportGet.
        ViewportGetPixels(saved);
        ViewportSet(0, 0, 640, 480, 0, 1);
    }
    // Turns 0xRRGGBBAA into 0xAARRGGBB: 0xFFFFFF80 becomes 0x80FFFFFF.
    uint32_t c = (colour >> 8) | (colour << 24);
    struct V {
        float x, y, z;
        uint32_t colour;
        float s, t;
    } v[4] = {{f * x, f * y, f, c, s0, t0},
              {f * x, f * (y + h), f, c, s0, t1},
              {f * (x + w), f * (y + h), f, c, s1, t1},
              {f * (x + w), f * y, f, c, s1, t0}};
    VertexBatchCur.code = 0;
    VertexBatchCur.count = 0;
    // The batch restarts empty at the write cursor, so vertices still waiting in it have to be
    // drawn before this point.
    VertexBatchCur.start = VertexBatchCur.cursor;
    // The four corners are sent only if the current declaration's stride equals the 24 bytes of V;
    // otherwise they would be read at wrong offsets.
    if (VertexStride() == sizeof(V) && VertexBatchWrite(v, sizeof(v))) {
        // 0xA0 is the fan code, which is why the corners run around the edge: top left, bottom
        // left, bottom right, top right.
        VertexBatchCur.code = 0xA0;
        VertexBatchCur.count = 4;
        VertexBatchDraw();
    }
    if (viewport) ViewportSetPixels(saved);
    ShaderModeSet(keptMode);
}

void TextureRectDraw(TextureBinding* binding, float x, float y, float w, float h, float depth, float s0,
                     float t0, float s1, float t1, uint32_t colour) {
    RectVertices(binding, x, y, w, h, depth, s0, t0, s1, t1, colour, true, true);
}

void TextureQuadDraw(TextureBinding* binding, const QuadRecord* q) {
    if (!q) return;
    // Neither blending nor the viewport is touched, so both are whatever the caller has set,
    // unlike TextureRectDraw.
    RectVertices(binding, q->x, q->y, q->w, q->h, q->depth, q->s0, q->t0, q->s1, q->t1, q->colour, false,
                 false);
}
