// Message fonts, the text canvas and the message window.
//
// The canvas turns a message string (single-byte text, or Shift-JIS for Japanese, with the
// markup codes below) into a 32-bit texture in one of the text-texture slots and draws it on the
// 640 x 480 virtual screen. The message window shows a text page by page in a translucent band
// near the bottom of the screen; only one window exists at a time.
//
// Markup inside message strings: '\f' page break (the window's pages; a page may start with a
// header of A/S/W items ended by ' ' or ':'), '\n' new line, '\t' or '\a' as the first byte
// centre the lines or the block, '\b' starts a style item (I, U, R, P with a hex digit, or up to
// six hex digits RRGGBB).
#pragma once
#include <cstddef>

#include "src/Kzutil/kztexture.h"
#include "src/task.h"

enum : s32 {
    MSG_FONT_RECORD_COUNT = 6, // one font record per text language
    MSG_FONT_FILE_COUNT = 3,   // kanji, single-byte European, single-byte for Japanese text
    MSG_GLYPH_SIDE = 24,       // glyphs are 24 x 24 texels
    MSG_GLYPH_BYTES = 24 * 24 * 4,
    MSG_DOUBLE_GLYPH_COUNT = 3423, // double-byte glyphs 0 .. 3422
    MSG_TEX_SLOT_FIRST = 102,
    MSG_TEX_SLOT_COUNT = 64,
    MSG_WINDOW_TEX_SLOT = 100, // the message window's fixed texture id, outside the pool
};

// One font file: {file name, loaded block or null, its byte count}.
struct MsgFontFile {
    const char* name;
    u8* block;
    u32 size;
};
extern MsgFontFile MsgFontFiles[MSG_FONT_FILE_COUNT];
extern s32 MsgFontsLoaded;

// The font of one text language.
struct MsgFontRecord {
    const s8* singleWidths; // 96 advances, codes 32-127
    const u8* singleGlyphs; // bound at load time
    s32 singleFile;         // index into MsgFontFiles
    const s8* doubleWidths; // MSG_DOUBLE_GLYPH_COUNT advances
    const u8* doubleGlyphs; // bound at load time
    s32 doubleFile;
    u8 leadLow, leadHigh; // a byte within [low, high] starts a double-byte character (0, 0: none)
};
extern MsgFontRecord MsgFontRecords[MSG_FONT_RECORD_COUNT];

// Loads the message fonts once per run (start-up); frees them at shutdown.
void MsgFontsLoad();
void MsgFontsFree();

// A text canvas (owned by whoever creates it).
struct MsgCanvas {
    u8 hidden; // 1: the draw routines skip the canvas
    u8 spare0;
    u16 x, y; // top-left corner on the virtual screen
    u16 spare1;
    f32 scaleX, scaleY;                        // drawing scale
    f32 shadowOffset;                          // drop-shadow offset in pixels
    u16 width, height;                         // content size in pixels
    u16 texWidth, texHeight;                   // smallest power of two not below the content size, at least 8
    s16 penX, penY;                            // pen while rendering; penY is the top of the current line
    s16 charSpacing;                           // extra pixels per character counted by measuring
    s16 lineSpacing;                           // line pitch is 24 + lineSpacing
    u16 colourWord;                            // 15-bit colour with bit 15 set, kept for the owner
    u16 panelX, panelY, panelHeight;           // backdrop band
    s32 glyphCount;                            // characters counted by measuring
    u32 textColour, shadowColour, panelColour; // ARGB
    u32* pixels;                               // texWidth x texHeight texels
    s32 texSlot;                               // text-texture slot id (global texture index)
    KZS_TEXTURE_LIST texList;                  // one entry once the texture is made
    KZS_TEXTURE_NAME texEntry;
};
static_assert(sizeof(MsgCanvas) == 88);
static_assert(offsetof(MsgCanvas, scaleX) == 8);
static_assert(offsetof(MsgCanvas, width) == 20);
static_assert(offsetof(MsgCanvas, charSpacing) == 32);
static_assert(offsetof(MsgCanvas, glyphCount) == 44);
static_assert(offsetof(MsgCanvas, textColour) == 48);
static_assert(offsetof(MsgCanvas, pixels) == 60);
static_assert(offsetof(MsgCanvas, texList) == 68);

// ---- Glyphs and markup ----
// Advance of a single-byte (below 256) or double-byte code in a font record, in pixels.
s32 MsgGlyphWidth(s32 code, s32 font);
// The 2304-byte glyph of a code, or null when its font file is missing or too short, or the
// double-byte code has no glyph.
const u8* MsgGlyphAddr(s32 code, s32 font);
// The glyph and width index of a double-byte code, or -1 when it has none.
s32 MsgDoubleIndex(s32 code);
// Bytes of the style item at text (0 when the text does not start with '\b').
s32 MsgMarkupParse(const char* text, u32* styleWord);
// Reads up to n hex digits; the value is written in any case (0 without a digit).
const char* MsgHexParse(s32 n, const char* text, u32* value);
u16 MsgColourTo555(u32 rgb);

// ---- Canvas ----
void MsgTextMeasure(const char* text, MsgCanvas* canvas, s32 font, u16* width, u16* height);
void MsgTextRender(const char* text, s32 font, MsgCanvas* canvas);
// Its parts: one line through its line break (returns where the next line starts), every line
// centred on its own (after a leading tab), and every line starting where the widest is centred
// (after a leading bell).
const char* MsgTextRenderLine(const char* text, s32 font, MsgCanvas* canvas);
void MsgTextRenderCentredLines(const char* text, s32 font, MsgCanvas* canvas);
void MsgTextRenderCentredBlock(const char* text, s32 font, MsgCanvas* canvas);
void MsgGlyphPut(s32 font, s32 code, MsgCanvas* canvas);
void MsgCanvasSetup(MsgCanvas* canvas, s32 height, s32 x, s32 y, s32 width, s32 texSlot, u32* pixels,
                    s32 charSpacing, s32 lineSpacing, u16 colourWord);
// As MsgCanvasSetup at (0, 0) with default spacings and a zeroed pixel block of its own that the
// caller owns (null when it cannot be had).
u32* MsgCanvasSetupOwnPixels(MsgCanvas* canvas, s32 width, s32 height, s32 texSlot, u16 colourWord);
void MsgCanvasTexMake(MsgCanvas* canvas);
// Whether the canvas's texture exists: made, and taken by the graphics layer (which refuses one
// too large for it). Without it a canvas draws nothing.
bool MsgCanvasHasTexture(const MsgCanvas* canvas);
void MsgCanvasClear(MsgCanvas* canvas);
// A free text-texture slot id (102..165), or 0 when all are in use.
s32 MsgTexSlotAlloc();
// Releases a slot id; ids outside the pool are ignored.
void MsgTexSlotFree(s32 id);
// A stand-alone canvas rendered through the shared work buffer; null when no slot or memory.
MsgCanvas* MsgCanvasCreate(const char* text, s32 font, s32 charSpacing, s32 lineSpacing);
// Builds the canvas's text in a pixel block of its own (the caller frees it); nothing happens
// when no slot is free.
void MsgCanvasSetText(MsgCanvas* canvas, const char* text, s32 font);
void MsgCanvasFree(MsgCanvas* canvas);
// Puts the canvas's corner where its text is centred on (cx, cy) of the virtual screen; a text
// wider or taller than that leaves room for starts at the screen's edge, as the corner holds no
// place left of or above the screen.
void MsgCanvasCentreOn(MsgCanvas* canvas, s32 cx, s32 cy);
// The texture alone with its top-left corner at (x, y), tinted by *colour (null: textColour).
void MsgCanvasDraw(MsgCanvas* canvas, const u32* colour, f32 x, f32 y, f32 scaleX, f32 scaleY);
// The same at a depth (a negative value; MsgCanvasDraw's is -1.1).
void MsgCanvasDrawAtDepth(MsgCanvas* canvas, const u32* colour, f32 x, f32 y, f32 scaleX, f32 scaleY, f32 depth);
//! the older argument order (colour last), still used by the menu's message helpers
inline void MsgCanvasDraw(MsgCanvas* canvas, f32 x, f32 y, f32 scaleX, f32 scaleY, u32 colour) {
    MsgCanvasDraw(canvas, &colour, x, y, scaleX, scaleY);
}
// Band, shadow and text at the canvas position.
void MsgCanvasDrawPanel(MsgCanvas* canvas);
// The same three passes in depth (a negative value).
void MsgCanvasDrawPanelAtDepth(MsgCanvas* canvas, f32 depth);

// ---- Message window ----
// The window record, kept in the window task's 64-byte slot.
struct MsgWindow {
    MsgCanvas canvas; // the current page
    s32 pageColour;   // 0xRRGGBB colour word of later pages, -1 = none
    s32 pageTimer;    // frames left on the page; 0 page end; negative closing
    s32 fontIndex;    // font record (the text language)
    s32 displayTime;  // page time without a W item; negative: wait for pad -displayTime - 1
    char* textCopy;   // the window's own copy of the text
    char* nextPage;   // the '\f' that starts the next page, or null
    Task** ownerSlot; // a caller's slot holding the window task, or null
    s16 pageCharSpacing, pageLineSpacing; // spacings of later pages, -1 = default
    s32 windowType;                       // 0 to 5
    s32 voiceHandle;                      // voice channel of the page voice, -1 = none
};
static_assert(sizeof(MsgWindow) == 128);
static_assert(offsetof(MsgWindow, pageColour) == 88);
static_assert(offsetof(MsgWindow, ownerSlot) == 112);

enum : s32 {
    MSGWIN_BAND_MIN = 52, // band height of window types 0, 1, 2 and 5
};

extern Task* MsgWinCurrent; // the open window task, or null
extern s32 MsgWinBlink;     // page-marker frame counter, 0 to 39

// Opens a window, ending the open one. The window task, or null.
Task* MsgWinOpen(s32 type, const char* text, s32 displayTime, s32 font);
// The same with an owner slot (receives the task, cleared when the window ends) and the exec
// choice (1: the one that also draws the page marker).
Task* MsgWinOpenEx(s32 type, const char* text, s32 displayTime, s32 font, Task** ownerSlot, s32 execChoice);
// The message-window opener that stage inits put into slot 0 of GardenHooks (the shared
// routine table of the stage's services), and the routine to call it through.
typedef Task* (*MsgWinOpenFn)(s32 type, const char* text, s32 displayTime, s32 font);
enum : s32 { MSGWIN_HOOK_SLOT = 0 };
// The installed opener, or null.
MsgWinOpenFn MsgWinOpenHook();
// The window record of a window task (null for another task).
MsgWindow* MsgWinRecord(Task* task);
// Parses a page header at text (voice and page time preset to -1 by the caller).
void MsgPageHeaderParse(char* text, s32 voiceOffset, s32* voice, char** textStart, s32* pageTime,
                        char** nextPage);
// Position after the decimal digits (at most 127 read); the value is left when there is none.
const char* MsgHeaderNumber(const char* text, s32* value);
// 1 when the text starts with a page header that holds D or d before its end, else 0.
s32 MsgPageHeaderTestD(const char* text);
void EfMsgWnd0Exec(Task* task);
void EfMsgWnd0Exec_LevelUpDai(Task* task);
void MsgWinDisplay(Task* task);
void MsgWinDestroy(Task* task);
