// Frame, render-target and render-state glue between the game's graphics library and the
// render device: graphics set-up and teardown, the end of each frame, frame capture, drawing
// into textures, texture bindings, 2D rectangles, the 640 x 480 virtual screen mapped to the
// window, and the library's blend, cull and point-size settings.
#pragma once
#include <cstdint>

#include "engine/asyn_do.h"

namespace Orvex::RenderCore {
class Texture;
}
using PortTextureObj = Orvex::RenderCore::Texture;
struct KZS_MATRIX;

// A device texture with its address, filter and palette choices.
struct TextureBinding {
    PortTextureObj* texture;
    int32_t addressU; // 0 clamp, 1 wrap, 2 mirror
    int32_t addressV;
    int32_t minFilter; // 0 point, 1-5 linear
    int32_t magFilter;
    int32_t flags;
    int32_t palette; // -1: none
    int32_t reserved;
};

struct QuadRecord {
    float x, y, w, h, depth, s0, t0, s1, t1;
    uint32_t colour;
};

struct ViewportRecord {
    float x, y, w, h, minZ, maxZ;
};

struct ProjectionParams {
    float p[7];
};

// Set-up after the shader manager, teardown at shutdown.
void PortGraphicsInit();
void PortGraphicsFree();

// The frame: begin the scene with the full-window viewport; end and present it.
void SceneBegin();
void ScenePresent();
void BlankFrameClear(uint32_t colour);
void BackBufferCapture();
void CaptureTextureCreate();
void CapturedFrameDraw(uint8_t alpha); // also called CaptureDraw
PortTextureObj* CaptureTexture();

// Flags read and written by the frame's end.
extern int32_t RenderToTextureFlag; // mirrored into the library's KzRenderTargetMode
extern int32_t BlankFrameRequest;
// NowLoadingMode, LoadingActive and LoadingAfterFrames: the loading state (engine/asyn_do.h).
// Draws the loading overlay (the loading screen installs it; null draws nothing).
extern void (*LoadingOverlayDrawHook)();

// Render targets and textures.
void RenderTargetBegin(PortTextureObj* texture);
void RenderTargetEnd();
PortTextureObj* TextureCreate(uint16_t width, uint16_t height, int32_t kind, uint8_t mips);
PortTextureObj* TextureCreateArgs(int32_t kind, int32_t width, int32_t height);
void TextureDelete(PortTextureObj* texture);
TextureBinding* TextureBindingInit(TextureBinding* binding, PortTextureObj* texture, int32_t addressU,
                                   int32_t addressV, int32_t flag);
TextureBinding* TextureBindingFilterSet(TextureBinding* binding, int32_t minFilter, int32_t magFilter);
void TextureBind(const TextureBinding* binding, int32_t stage);
void PaletteTextureUpload(int32_t index);
// Uploads count 16-bit colours as palette bank `bank` (the bank's palette texture is made on
// first use); nothing before the port's graphics set-up.
void PaletteBankUpload(const uint16_t* colours, int32_t count, int32_t bank);
// The garden's glyph cache: a 768 x 192 buffer of 32-bit texels, copied by AlGlyphTexUpload into
// level 0 of its glyph texture (at least that size, uncompressed; else one log line).
constexpr int32_t kGlyphCacheWidth = 768, kGlyphCacheHeight = 192;
void AlGlyphTexUpload(PortTextureObj* texture, const uint32_t* pixels);
// The graphics library's current palette (16-bit entries) read by PaletteTextureUpload.
extern const uint16_t* PortPaletteEntries;
extern int32_t PortPaletteCount;
// Texture-binding override: bits 1 address U, 2 address V, 4 min filter, 8 mag filter.
extern uint8_t TextureOverrideFlags;
extern int32_t TextureOverrideValues[4];

// The virtual screen and states.
void ViewportSet(float x, float y, float w, float h, float zmin, float zmax);
void ViewportGet(ViewportRecord* out);
void ScissorSet(float x, float y, float w, float h);
void ScissorGetClamped(float out[4]);
void PointSizeSet(uint8_t size);
void CullModeSet(int32_t code);
void BlendFuncSet(int32_t src, int32_t dst, int32_t enable);
void ScreenProjectPoint(const KZS_MATRIX* model, const ProjectionParams* projection,
                        const ViewportRecord* viewport, float x, float y, float z, float* sx, float* sy,
                        float* sz);
uint16_t Rgb565Pack(uint32_t red, uint32_t green, uint32_t blue);

// 2D rectangles in virtual coordinates; colour 0xRRGGBBAA.
void TextureRectDraw(TextureBinding* binding, float x, float y, float w, float h, float depth, float s0,
                     float t0, float s1, float t1, uint32_t colour);
void TextureQuadDraw(TextureBinding* binding, const QuadRecord* quad);

// Window client size the virtual screen maps into (the shader manager's copy, taken from the
// device at viewport reset).
extern float& RenderWindowWidth;
extern float& RenderWindowHeight;

// The two now-loading pictures: 0 the language text, 1 the picture.
// Text language of the now-loading caption (0-5, as TextLanguage), handed down by the game
// before PortGraphicsInit picks the caption picture.
extern uint8_t NowLoadingLanguage;
extern TextureBinding NowLoadingBindings[2];
// Clears target, depth and stencil at the start of a frame (colour 0x00RRGGBB).
void SceneClear(uint32_t rgb);
// Ends the scene (before ScenePresent).
void SceneEnd();
// Saves the back buffer as a PNG file; false when it could not be written.
bool BackBufferSavePng(const char* path);
