// Message window and text canvas: the message fonts, and the text canvas that turns a message
// string into a texture on the 640 x 480 virtual screen.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztexture.h"

extern s32 MsgFontsLoaded;

// Loads the message fonts once at start-up; frees them at shutdown.
void MsgFontsLoad();
void MsgFontsFree();

// A text canvas (owned by whoever creates it).
struct MsgCanvas {
    u8 hidden; // 1: the draw routines skip the canvas
    u8 spare0;
    u16 x, y; // top-left corner on the virtual screen
    u16 spare1;
    f32 scaleX, scaleY;      // drawing scale
    f32 shadowOffset;        // drop-shadow offset in pixels
    u16 width, height;       // content size in pixels
    u16 texWidth, texHeight; // smallest power of two not below the content size, at least 8
    s16 penX, penY;
    s16 charSpacing, lineSpacing;
    u16 colourWord;
    u16 panelX, panelY, panelHeight; // backdrop band
    s32 glyphCount;
    u32 textColour, shadowColour, panelColour; // ARGB
    u32* pixels;                               // texWidth x texHeight texels
    s32 texSlot;                               // text-texture slot id (global texture index)
    KZS_TEXTURE_LIST texList;
    KZS_TEXTURE_NAME texEntry;
};
static_assert(sizeof(MsgCanvas) == 88);
static_assert(offsetof(MsgCanvas, scaleX) == 8);
static_assert(offsetof(MsgCanvas, width) == 20);
static_assert(offsetof(MsgCanvas, textColour) == 48);
static_assert(offsetof(MsgCanvas, pixels) == 60);
static_assert(offsetof(MsgCanvas, texList) == 68);

enum : s32 { MSG_TEX_SLOT_FIRST = 102, MSG_TEX_SLOT_COUNT = 64 };

// Minimal stand-in until the text canvas is built: slots are taken and released, a text is
// measured at 24 pixels a character and 28 a line and gets a zeroed pixel block of its own, but
// no glyph is rendered, no texture is made and drawing shows nothing.
// A free text-texture slot id (102..165), or 0 when all are in use.
s32 MsgTexSlotAlloc();
// Releases a slot id; ids outside the pool are ignored.
void MsgTexSlotFree(s32 id);
// Builds the canvas's text in a pixel block of its own (the caller frees it); nothing happens
// when no slot is free.
void MsgCanvasSetText(MsgCanvas* canvas, const char* text, s32 font);
// Draws band, shadow and text at a depth (a negative value).
void MsgCanvasDrawPanelAtDepth(MsgCanvas* canvas, f32 depth);
// Draws the canvas as a 2D sprite with its top-left corner at (x, y) on the 640 x 480 screen,
// scaled, in one colour (ARGB). Minimal stand-in: a flat quad of the canvas's scaled size.
void MsgCanvasDraw(MsgCanvas* canvas, f32 x, f32 y, f32 scaleX, f32 scaleY, u32 colour);

// Minimal stand-ins as well: a stand-alone canvas made by MsgCanvasSetText in a block of its
// own (null when no slot or memory is left); measuring writes the canvas's measured width and
// height (16 each when the canvas is null); freeing releases pixels, slot and block.
MsgCanvas* MsgCanvasCreate(const char* text, s32 font, s32 mode, s32 lineSpacing);
void MsgTextMeasure(const char* text, MsgCanvas* canvas, s32 font, u16* width, u16* height);
void MsgCanvasFree(MsgCanvas* canvas);

// Minimal stand-in until the message window is built: 1 when the text starts with a page header
// (a form feed, then items up to a blank or a colon; A, S and W items carry a number) that holds
// the letter D or d; 0 otherwise (no header, an unended header, null text).
s32 MsgPageHeaderTestD(const char* text);
