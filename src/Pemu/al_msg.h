// The garden's texts: scrolling message windows driven by a small script queue, the garden and
// area message files, the two 24 x 24 bitmap fonts with their glyph cache, text layout with
// word wrap and colours, and the framed warning window with the garden system messages.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct Task;

enum : s32 {
    AL_MSG_LINES = 8,
    AL_MSG_ITEMS = 32,
    AL_GLYPH_CELLS = 256,
    AL_GLYPH_SIZE = 24,
    AL_GLYPH_SPACING = 2,
    AL_GLYPH_LINE_GAP = 4,
    AL_GLYPH_SPACE = 8,
    AL_WAIT_MASK = 0x406,
    AL_WARN_SLOTS = 4,
};

enum : s32 {
    AL_ITEM_NONE = 0,
    AL_ITEM_SHOW = 1,
    AL_ITEM_HIDE = 2,
    AL_ITEM_CLEAR = 3,
    AL_ITEM_WAIT_A = 4,
    AL_ITEM_WAIT_B = 5,
    AL_ITEM_TEXT = 6,
};

enum : s32 {
    AL_TEXT_CENTRE = 0x1,
    AL_TEXT_RIGHT = 0x2,
    AL_TEXT_NO_WRAP = 0x4,
    AL_TEXT_SQUARE = 0x8,
};

// One laid-out glyph (12 bytes).
struct AlGlyph {
    s16 cell;    // glyph cache cell, -1 none
    u8 mark;     // 1 a space before it, 2 a line break before it
    u8 pad;
    s16 x, y;
    u32 colour;  // ARGB
};
static_assert(sizeof(AlGlyph) == 12);

// A laid-out text: a header and its glyphs.
struct AlGlyphList {
    s16 count;
    s16 width;
    s16 height;
    s16 pad;
    AlGlyph glyphs[1]; // count entries
};
static_assert(offsetof(AlGlyphList, glyphs) == 8);

struct AlMsgLine {
    AlGlyphList* list;
    f32 x, y;
    f32 scaleX, scaleY;
    s32 flags;
    f32 height;
};
static_assert(sizeof(AlMsgLine) == 28);

struct AlMsgItem {
    s32 type;
    u32 word1; // glyph list (text) or newly pressed button mask (waits)
    u32 word2; // x (text, as f32 bits) or held button mask (waits)
    f32 yOffset;
    f32 scaleX;
    f32 scaleY;
    s32 flags;
};
static_assert(sizeof(AlMsgItem) == 28);

struct AlMsgWindow {
    AlMsgLine* lines;
    AlMsgItem* items;
    s16 lineCount;
    s16 itemCount;
    f32 scale;
    f32 x, y;
    f32 width, height;
    f32 scroll;
    f32 nextY;
    s16 counter;
    u8 visible;
    u8 pad;
    s32 cursorColour;
};

struct AlGlyphCell {
    u16 code; // 0 free
    u8 width;
    u8 users;
};
static_assert(sizeof(AlGlyphCell) == 4);

extern AlGlyphCell AlGlyphCache[AL_GLYPH_CELLS];
extern u32 AlMsgColourTable[16]; // entry 0: the current default text colour
extern s32 AlMsgFontUsers;
extern u32* AlGlyphPixels;       // 768 x 192 ARGB, or null while the font is closed
extern u8* AlFontKanji;          // font file blocks, null when missing
extern u8* AlFontAscii;
extern u8* AlFontAsciiE;

// ---- Strings ----
// Bytes to 16-bit codes (byte 14 turns double-byte mode on, 15 off); at most capacity codes
// including the closing 0. Returns the codes written before the 0.
s32 AlMsgDecode(u16* out, s32 capacity, s32 doubleByte, const char* text);
// 16-bit codes (ending with 0) to bytes in the given starting mode; returns the bytes written.
s32 AlMsgEncode(char* out, s32 capacity, const u16* codes, s32 doubleByte);
// A single-byte name text to 16-bit display codes ending with 0.
s32 AlMsgFromAscii(const u8* text, u16* out, s32 capacity);

// ---- Font and glyph cache ----
void AlMsgFontOpen();
void AlMsgFontRelease();
// The font and index a code's glyph comes from (0 single-byte, 1 double-byte; -1 none).
s32 AlGlyphSource(u16 code, s32* index);
s32 AlGlyphWidth(u16 code);
s32 AlGlyphCacheFind(u16 code);
void AlGlyphCacheClear();

// ---- Layout ----
AlGlyphList* AlMsgTextLayout(const u16* codes, s32 wrapWidth);
AlGlyphList* AlMsgTextBuild(const char* text, s32 doubleByte, s32 wrapWidth);
void AlMsgTextFree(AlGlyphList* list);
void AlMsgTextDrawClipped(s32 count, const AlGlyphList* list, f32 x, f32 y, f32 depth, f32 top, f32 bottom,
                          f32 scroll, f32 scaleX, f32 scaleY);

// ---- Windows ----
s32 AlMsgWindowInit(AlMsgWindow* window);
void AlMsgWindowFree(AlMsgWindow* window);
void AlMsgWindowShow(AlMsgWindow* window);
void AlMsgWindowClear(AlMsgWindow* window);
void AlMsgWindowWaitA(AlMsgWindow* window);
void AlMsgWindowWaitB(AlMsgWindow* window);
// The queued item, or null when the queue is full or the text cannot be laid out.
AlMsgItem* AlMsgWindowAddText(const char* text, AlMsgWindow* window, s32 doubleByte);
AlMsgItem* AlMsgWindowAddTextEx(s32 flags, AlMsgWindow* window, const char* text, s32 doubleByte, f32 x,
                                f32 yOffset, f32 scale, f32 scaleY);
s32 AlMsgWindowStep(AlMsgWindow* window);
void AlMsgWindowDraw(AlMsgWindow* window);
// The number of text items still queued.
s32 AlMsgWindowTextsQueued(const AlMsgWindow* window);

struct MsgCanvas;

// ---- Message files ----
// "Message/%s_%c.prs" ("MessageK/" for a keyboard player 1) of the language letter; null when
// missing or malformed. Entries are big-endian offsets from the table's start, 0xFFFFFFFF ends.
u8* AlMsgFileLoad(s32 language, const char* name);
// The folder of player 1's texts: "MessageK/" with the keyboard, else "Message/".
const char* AlMsgFolder();
void AreaMessageLoad(const char* name);
void AreaMessageFree();
const char* AreaMessageGet(s32 n);
// A stand-alone canvas of the text in the text language's font, with its measured size (0 x 0 and
// null when there is no text or no free canvas). The caller frees it with MsgCanvasFree.
MsgCanvas* AreaMessageCanvas(const char* text, u16* width, u16* height);
// Entry n of a loaded message table, or null.
const char* AlMsgTableGet(const u8* table, s32 n);

// ---- The warning window ----
struct AlWarnSlot {
    u8 open;
    u8 shown;
    f32 x, y, width, height;
    AlMsgWindow* window;
};
extern AlWarnSlot AlWarnSlots[AL_WARN_SLOTS];
extern s32 AlWarnUsers;
extern Task* AlWarnTask;
extern u8* AlWarnTable; // "MsgAlWarn", or null
void AlWarnUsersAdd();
void AlWarnUsersRelease();
void AlWarnOpen(f32 x, f32 y, f32 width, f32 height);
void AlWarnClose();
void AlWarnShow();
void AlWarnClear();
void AlWarnWait();
// Queues garden system message n in the warning window (slot 0); also noted in GardenWarnLast.
void AlWarnText(s32 n);
