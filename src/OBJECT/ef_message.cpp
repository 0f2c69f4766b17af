// Message fonts, text measuring and rendering, and the text canvas with its texture slots and
// its screen drawing. The message window (ef_message_window.cpp) is the canvas's main user.
#include "src/OBJECT/ef_message.h"

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Text.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/stage_loop.h"

namespace {
// Turns strings into textured screen text. MsgFontsLoad reads the glyph bitmaps and points the
// font records at them. A canvas is then set up, its text measured, set up again at the measured
// size, filled with glyph texels and made into a texture, which the draw functions put on the
// screen as quads. Measuring and rendering read the text through the same stream reader, so they
// see the same characters. Canvases share the font tables, a bit mask of texture slots and, when
// made by MsgCanvasCreate, the file work buffer, whose texels are needed only until the texture
// exists.
const char* const kMessageFile = "..\\..\\src\\OBJECT\\ef_message.c";

// Advances of the single-byte glyphs, codes 32-127: with Japanese text (J) and European (E).
const s8 kWidthsJ[96] = {4,  5,  7,  14, 14, 18, 17, 4,  7,  8,  10, 14, 6,  9,  4,  10, 13, 7,  13, 12,
                         14, 12, 13, 12, 13, 13, 5,  5,  12, 14, 11, 12, 18, 17, 14, 16, 15, 13, 13, 16,
                         14, 4,  11, 13, 11, 20, 14, 16, 13, 17, 15, 14, 14, 14, 16, 21, 15, 15, 14, 6,
                         10, 6,  13, 17, 6,  12, 12, 12, 13, 12, 10, 12, 12, 5,  7,  12, 4,  17, 12, 12,
                         12, 12, 10, 11, 10, 12, 12, 18, 12, 13, 12, 8,  4,  9,  10, 8};
const s8 kWidthsE[96] = {9,  5,  7,  14, 14, 18, 17, 4,  7,  8,  10, 14, 6,  9,  5,  10, 13, 7,  13, 13,
                         14, 12, 13, 12, 13, 13, 5,  5,  12, 14, 11, 12, 19, 17, 14, 16, 15, 14, 13, 16,
                         14, 4,  11, 14, 12, 20, 15, 16, 14, 17, 15, 13, 14, 13, 16, 21, 15, 15, 14, 6,
                         9,  6,  12, 17, 7,  12, 12, 12, 13, 12, 10, 12, 12, 5,  7,  12, 4,  17, 12, 12,
                         12, 12, 10, 11, 10, 12, 12, 18, 12, 13, 13, 8,  4,  9,  10, 0};

// The working double-byte advance table: all zero until the kanji file is loaded, then each
// glyph's advance taken from its bitmap (the columns up to its rightmost texel with alpha, at
// least 1), so that the table always matches the file that is drawn.
s8 g_doubleWidths[MSG_DOUBLE_GLYPH_COUNT];

u64 g_slotsInUse = 0; // bit id - 102

// Colours picked by the digit of a 'p' style item, as 1-5-5-5 words with the top bit set: 1 is red
// (0xFC00), 2 green, 3 blue. Entry 0 and entries 7 to 15 are white.
const u16 kPalette[16] = {0xFFFF, 0xFC00, 0x83E0, 0x801F, 0xFFE0, 0xFC1F, 0x83FF, 0xFFFF,
                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

const MsgFontRecord& Font(s32 font) {
    //! callers pass the text language; anything else reads as English
    return MsgFontRecords[font >= 0 && font < MSG_FONT_RECORD_COUNT ? font : 1];
}

s32 LinePitch(const MsgCanvas* c) {
    return MSG_GLYPH_SIDE + c->lineSpacing;
}

// The next character of a stream: a single-byte code or a double-byte code of the record's
// lead range; 0 at the end (a lead byte whose trail is the terminator ends the text too, and
// is passed so that a reader looping to the text's end meets the terminator).
s32 NextCode(const char*& p, const MsgFontRecord& f) {
    const u8 b = (u8)*p;
    if (b == 0) return 0;
    // A leadHigh of 0 turns double-byte reading off, so in those records bytes from 0x80 up come
    // back as single codes.
    if (f.leadHigh != 0 && b >= f.leadLow && b <= f.leadHigh) {
        const u8 trail = (u8)p[1];
        if (trail == 0) {
            p += 1;
            return 0;
        }
        p += 2;
        return (b << 8) | trail;
    }
    p += 1;
    return b;
}

// One step of the character stream: one style item skipped, then the next code.
s32 StreamCode(const char*& p, const MsgFontRecord& f, u32* style) {
    p += MsgMarkupParse(p, style);
    return NextCode(p, f);
}

s32 RawLineSum(const char* p, const MsgCanvas* c, s32 font) {
    const MsgFontRecord& f = Font(font);
    s32 sum = 0;
    for (;;) {
        const s32 code = NextCode(p, f);
        if (code == 0 || code == '\n') break;
        sum += c->charSpacing + MsgGlyphWidth(code, font);
    }
    // Spacing belongs between characters, so the last one is taken back: three advances of 13 with
    // spacing 1 give 42 - 1 = 41. An empty line would give a negative sum and is returned as 0.
    sum -= c->charSpacing;
    return sum > 0 ? sum : 0;
}

const char* LineEnd(const char* p) {
    while (*p && *p != '\n')
        ++p;
    return p;
}

// Puts the text's codes from p on, to its end or (oneLine) through the next line break.
void RenderCodes(const char*& p, s32 font, MsgCanvas* c, bool oneLine) {
    const MsgFontRecord& f = Font(font);
    u32 style = 0x8000FFFF;
    for (;;) {
        const s32 code = StreamCode(p, f, &style);
        if (code == 0) return;
        MsgGlyphPut(font, code, c);
        // The line break has already gone through MsgGlyphPut, so the pen stands at the start of
        // the next line on return.
        if (oneLine && code == '\n') return;
    }
}

// Smallest result 8, largest 0x8000, which still fits 16 bits: 0 gives 8, 100 gives 128, 128 stays
// 128.
u16 PowerOfTwoAtLeast(s32 v) {
    s32 p = 8;
    while (p < v && p < 0x8000)
        p <<= 1;
    return (u16)p;
}

// Maps the whole texture onto the rectangle. The corners go in strip order, left pair first; depth
// is the vertices' q word, one over the distance, so a larger value is nearer.
void ScreenQuad(s32 slot, f32 x0, f32 y0, f32 x1, f32 y1, f32 depth, u32 colour) {
    const KzScreenTexVertex q[4] = {{x0, y0, depth, 0.0f, 0.0f, colour},
                                    {x0, y1, depth, 0.0f, 1.0f, colour},
                                    {x1, y0, depth, 1.0f, 0.0f, colour},
                                    {x1, y1, depth, 1.0f, 1.0f, colour}};
    kzDrawTexturePolygon(4, slot, q, 1);
}

// An untextured rectangle in one colour. Here depth is a negative view depth, not the q word
// ScreenQuad takes, and the corners run along the top edge first.
void BandQuad(f32 left, f32 top, f32 right, f32 bottom, f32 depth, u32 colour) {
    const f32 pos[8] = {left, top, right, top, left, bottom, right, bottom};
    const u32 colours[4] = {colour, colour, colour, colour};
    const SpriteQuadRec quad = {pos, colours, nullptr};
    SpriteDrawQuad(&quad, depth, 0x60);
}

// The window's shape relative to 4:3: 640 x 480 gives 1, 1280 x 720 gives 2 / 1.5 = 1.33. A window
// size not yet known counts as 640 x 480.
f32 WindowAspect() {
    const f32 w = KzWindowWidth > 0.0f ? KzWindowWidth : 640.0f;
    const f32 h = KzWindowHeight > 0.0f ? KzWindowHeight : 480.0f;
    return (w / 640.0f) / (h / 480.0f);
}

// Some screens make their canvases afresh on every frame (the menus, the device warning): a
// warning about a text is said for the first canvas of its size, not again for each frame's copy.
struct SaidSize {
    s32 width = -1, height = -1;
    bool First(s32 w, s32 h) {
        if (w == width && h == height) return false;
        width = w;
        height = h;
        return true;
    }
};
SaidSize g_cutSaid, g_noPixelsSaid;
} // namespace

MsgFontFile MsgFontFiles[MSG_FONT_FILE_COUNT] = {{"efmsgfont_kanji24.bin", nullptr, 0},
                                                 {"efmsgfont_ascii24S.bin", nullptr, 0},
                                                 {"efmsgfont_ascii24E.bin", nullptr, 0}};
s32 MsgFontsLoaded = 0;

// Indexed by text language. Record 0 takes its single-byte glyphs from file 2 and alone has a
// lead-byte range; the others use file 1. The glyph pointers stay null until MsgFontsLoad fills
// them from the file blocks.
MsgFontRecord MsgFontRecords[MSG_FONT_RECORD_COUNT] = {
    {kWidthsJ, nullptr, 2, g_doubleWidths, nullptr, 0, 0x80, 0xFF},
    {kWidthsE, nullptr, 1, g_doubleWidths, nullptr, 0, 0, 0},
    {kWidthsE, nullptr, 1, g_doubleWidths, nullptr, 0, 0, 0},
    {kWidthsE, nullptr, 1, g_doubleWidths, nullptr, 0, 0, 0},
    {kWidthsE, nullptr, 1, g_doubleWidths, nullptr, 0, 0, 0},
    {kWidthsE, nullptr, 1, g_doubleWidths, nullptr, 0, 0, 0},
};

// ---------------------------------------------------------------------------------------------
// Fonts

void MsgFontsLoad() {
    if (MsgFontsLoaded) return;
    for (MsgFontFile& file : MsgFontFiles) {
        if (file.block) continue;
        file.block = static_cast<u8*>(FileLoadNewSized(file.name, &file.size));
        if (!file.block) GameLogWarn("MsgFontsLoad: %s is missing; its characters draw nothing", file.name);
    }
    if (const MsgFontFile& kanji = MsgFontFiles[0]; kanji.block) {
        for (s32 i = 0; i < MSG_DOUBLE_GLYPH_COUNT; ++i) {
            s32 advance = 1;
            // A glyph not wholly inside the file is not read and keeps the advance of 1.
            if ((u32)(i + 1) * MSG_GLYPH_BYTES <= kanji.size) {
                const u32* texels = reinterpret_cast<const u32*>(kanji.block + (u32)i * MSG_GLYPH_BYTES);
                // Columns run left to right, so the last hit is the rightmost column with a
                // non-zero alpha byte.
                for (s32 x = 0; x < MSG_GLYPH_SIDE; ++x)
                    for (s32 y = 0; y < MSG_GLYPH_SIDE; ++y)
                        if (texels[y * MSG_GLYPH_SIDE + x] >> 24) advance = x + 1;
            }
            g_doubleWidths[i] = (s8)advance;
        }
    }
    for (MsgFontRecord& r : MsgFontRecords) {
        // The record of a missing file gets a null block, which MsgGlyphAddr turns into no glyph.
        r.singleGlyphs = MsgFontFiles[r.singleFile].block;
        r.doubleGlyphs = MsgFontFiles[r.doubleFile].block;
    }
    // Set even when a file was missing, so loading is not tried again until MsgFontsFree has
    // cleared it.
    MsgFontsLoaded = 1;
}

void MsgFontsFree() {
    for (MsgFontFile& file : MsgFontFiles) {
        if (file.block) MemFreeG(file.block, kMessageFile, 1443);
        file.block = nullptr;
        file.size = 0;
    }
    // The records only borrow the file blocks, so their pointers must go together with them.
    for (MsgFontRecord& r : MsgFontRecords)
        r.singleGlyphs = r.doubleGlyphs = nullptr;
    std::memset(g_doubleWidths, 0, sizeof g_doubleWidths);
    MsgFontsLoaded = 0;
}

// ---------------------------------------------------------------------------------------------
// Glyphs and markup

s32 MsgDoubleIndex(s32 code) {
    // Shift-JIS layout: lead bytes count rows from 0x81, and each row has 188 columns with trails
    // from 0x40. Trails above 0x7E move down one more because 0x7F is no character. Code 0x82A0 is
    // row 1, column 95, so 283.
    const s32 lead = (code >> 8) & 0xFF, trail = code & 0xFF;
    const s32 row = lead - 0x81;
    const s32 column = trail <= 0x7E ? trail - 0x40 : trail - 0x41;
    if (row < 0 || column < 0 || column >= 188) return -1;
    s32 i = row * 188 + column;
    // The bitmaps leave out ranges of the code table, so later indices move down: 283 becomes 279,
    // and 1410 (code 0x889F) becomes 458. The larger range is tested first because the second test
    // would also match it.
    if (i >= 1410)
        i -= 952;
    else if (i >= 282)
        i -= 4;
    return i < MSG_DOUBLE_GLYPH_COUNT ? i : -1;
}

s32 MsgGlyphWidth(s32 code, s32 font) {
    // Without fonts there are no measured advances, so a full cell is assumed.
    if (!MsgFontsLoaded) return MSG_GLYPH_SIDE;
    const MsgFontRecord& f = Font(font);
    if (code < 256) {
        //! codes beyond the 96-entry tables (128-255 outside Japanese text) count as spaces
        if (code < 32 || code > 127) code = 32;
        const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
        // In Japanese text a Latin letter takes the advance of its full-width form: 'A' is 65 +
        // 155 = 220, the index of code 0x8260, and 'a' is 252, the index of 0x8281. No extra texel
        // is added here, unlike the returns below.
        if (&f == &MsgFontRecords[0] && letter) return f.doubleWidths[code + 155];
        return f.singleWidths[code - 32] + 1;
    }
    const s32 i = MsgDoubleIndex(code);
    if (i < 0) return MSG_GLYPH_SIDE;
    return f.doubleWidths[i] + 1;
}

const u8* MsgGlyphAddr(s32 code, s32 font) {
    const MsgFontRecord& f = Font(font);
    s32 glyph;
    const u8* block;
    s32 file;
    if (code < 256) {
        // Codes outside 32 to 127 use the space glyph, matching the width MsgGlyphWidth gives
        // them.
        glyph = code < 32 || code > 127 ? 0 : code - 32;
        block = f.singleGlyphs;
        file = f.singleFile;
    } else {
        glyph = MsgDoubleIndex(code);
        block = f.doubleGlyphs;
        file = f.doubleFile;
    }
    // The size test below is only valid for the block the file table holds now, so a record
    // pointing at another block yields no glyph.
    if (!block || glyph < 0 || block != MsgFontFiles[file].block) return nullptr;
    if ((u32)(glyph + 1) * MSG_GLYPH_BYTES > MsgFontFiles[file].size) return nullptr;
    return block + (u32)glyph * MSG_GLYPH_BYTES;
}

// Reads up to n hex digits and stops at the first other character, returning where it stopped:
// "12G" with n = 6 gives 0x12 and points at 'G'. No digits give 0, and the terminator is never
// passed.
const char* MsgHexParse(s32 n, const char* text, u32* value) {
    u32 v = 0;
    for (s32 k = 0; k < n; ++k, ++text) {
        const char c = *text;
        u32 d;
        if (c >= '0' && c <= '9')
            d = (u32)(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = (u32)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = (u32)(c - 'A' + 10);
        else
            break;
        v = v << 4 | d;
    }
    *value = v;
    return text;
}

u16 MsgColourTo555(u32 rgb) {
    u16 out = 0;
    for (s32 k = 0; k < 3; ++k) {
        const f32 channel = (f32)((rgb >> (8 * k)) & 0xFF);
        // The factor is 32 / 255, so 128 gives 16 while 255 gives 32 and needs the clamp to 31.
        // The lowest byte goes to the lowest five bits: 0xFF0000 becomes 0x7C00. The top bit is
        // left for the caller to set.
        s32 v = (s32)(channel * 0.1254902f);
        if (v > 31) v = 31;
        if (v < 0) v = 0;
        out |= (u16)(v << (5 * k));
    }
    return out;
}

// Returns the bytes an item takes, backspace included, or 0 when the text does not start with one.
// The style word holds the colour in its low 16 bits and the i/u switch in bit 16. None of the
// letters i, u, r and p is a hex digit, so they cannot be confused with a bare colour.
s32 MsgMarkupParse(const char* text, u32* styleWord) {
    if (!text || text[0] != '\b') return 0;
    const char c = text[1];
    switch (c) {
    case 'I':
    case 'i':
        *styleWord &= ~0x10000u;
        return 2;
    case 'U':
    case 'u':
        *styleWord |= 0x10000u;
        return 2;
    case 'R':
    case 'r':
        *styleWord = 0x8000FFFF;
        return 2;
    case 'P':
    case 'p': {
        u32 d = 0;
        // The digit is optional: "p1" picks 0xFC00, while "p" alone picks entry 0 and takes two
        // bytes.
        const char* end = MsgHexParse(1, text + 2, &d);
        *styleWord = (*styleWord & 0x10000u) | kPalette[d & 15];
        return (s32)(end - text);
    }
    default: {
        u32 rgb = 0;
        // A backspace right before the terminator takes one byte, so the reader still meets the
        // end of the text.
        const char* end = MsgHexParse(6, text + 1, &rgb);
        *styleWord = (*styleWord & 0x10000u) | MsgColourTo555(rgb) | 0x8000u;
        return (s32)(end - text);
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Measuring and rendering

void MsgTextMeasure(const char* text, MsgCanvas* canvas, s32 font, u16* width, u16* height) {
    // The spacings come from the canvas, so they must be set up before measuring; without a canvas
    // both sizes are 0.
    if (!canvas) {
        if (width) *width = 0;
        if (height) *height = 0;
        return;
    }
    const MsgFontRecord& f = Font(font);
    s32 widest = 0, line = 0, lines = 1;
    const char* p = text ? text : "";
    // A leading tab or bell is an alignment mark that MsgTextRender acts on, so it has no width.
    if (*p == '\t' || *p == '\a') ++p;
    u32 style = 0x8000FFFF;
    bool any = false;
    for (;;) {
        const s32 code = StreamCode(p, f, &style);
        if (code == 0 || code == '\n') {
            // Takes back the spacing after the line's last character; an empty line has none to
            // take back.
            if (any) line -= canvas->charSpacing;
            if (line > widest) widest = line;
            if (code == 0) break;
            ++lines;
            line = 0;
            any = false;
            continue;
        }
        line += MsgGlyphWidth(code, font) + canvas->charSpacing;
        canvas->glyphCount += 1;
        any = true;
    }
    // Lines start at 1, so even an empty text is one line high, and a trailing line break adds
    // another.
    const s32 h = lines * LinePitch(canvas);
    if (width) *width = (u16)(widest < 0xFFFF ? widest : 0xFFFF);
    if (height) *height = (u16)(h < 0xFFFF ? h : 0xFFFF);
}

void MsgGlyphPut(s32 font, s32 code, MsgCanvas* c) {
    if (!c || !c->pixels) return;
    // Of the control codes only the line break has an effect; the others neither draw nor move the
    // pen.
    if (code < 32) {
        if (code == '\n') {
            c->penY = (s16)(c->penY + LinePitch(c));
            c->penX = 0;
        }
        return;
    }
    const u8* glyph = MsgGlyphAddr(code, font);
    const s32 advance = MsgGlyphWidth(code, font);
    // Wraps when the glyph would reach the right edge: in a 128-wide texture an advance of 14
    // still fits at 113 but wraps at 114. A line that fills the width exactly therefore needs one
    // spare column.
    if (c->penX >= c->texWidth - advance) {
        c->penY = (s16)(c->penY + LinePitch(c));
        c->penX = 0;
    }
    // Skips cells wholly above or below the texture; a cell partly outside is clipped texel by
    // texel below.
    if (glyph && c->penY < c->texHeight && c->penY + (MSG_GLYPH_SIDE - 1) >= 0) {
        const u32* texels = reinterpret_cast<const u32*>(glyph);
        for (s32 row = 0; row < MSG_GLYPH_SIDE; ++row) {
            const s32 y = c->penY + row;
            if (y < 0 || y >= c->texHeight) continue;
            for (s32 col = 0; col < MSG_GLYPH_SIDE; ++col) {
                const s32 x = c->penX + col;
                if (x < 0 || x >= c->texWidth) continue;
                // Texels are copied, not blended, so the transparent part of a cell also replaces
                // what was there.
                c->pixels[y * c->texWidth + x] = texels[row * MSG_GLYPH_SIDE + col];
            }
        }
    }
    // The pen moves even when the glyph is missing, which leaves a gap of its width.
    c->penX = (s16)(c->penX + advance);
}

// Renders through the next line break and returns the start of the following line, or the
// terminator, so that callers can loop line by line.
const char* MsgTextRenderLine(const char* text, s32 font, MsgCanvas* c) {
    if (!c || !text) return text;
    const char* p = text;
    RenderCodes(p, font, c, true);
    return p;
}

void MsgTextRenderCentredLines(const char* text, s32 font, MsgCanvas* c) {
    if (!c || !text) return;
    for (const char* p = text; *p;) {
        // Centres on the text width, not on the rounded-up texture: a line of 60 in a width of 200
        // starts at 70.
        c->penX = (s16)((c->width - RawLineSum(p, c, font)) / 2);
        p = MsgTextRenderLine(p, font, c);
    }
}

void MsgTextRenderCentredBlock(const char* text, s32 font, MsgCanvas* c) {
    if (!c || !text) return;
    // Finds the widest line first; each line then starts at the same x, so the block is centred
    // while its lines stay left-aligned.
    s32 d = 0;
    for (const char* q = text;; ++q) {
        const s32 sum = RawLineSum(q, c, font);
        if (sum > d) d = sum;
        q = LineEnd(q);
        if (!*q) break;
    }
    for (const char* p = text; *p;) {
        c->penX = (s16)((c->width - d) / 2);
        p = MsgTextRenderLine(p, font, c);
    }
}

void MsgTextRender(const char* text, s32 font, MsgCanvas* c) {
    if (!c || !text) return;
    // The mark itself is not rendered, hence text + 1. Text without a mark starts at the pen's
    // present place.
    if (*text == '\t') {
        MsgTextRenderCentredLines(text + 1, font, c);
        return;
    }
    if (*text == '\a') {
        MsgTextRenderCentredBlock(text + 1, font, c);
        return;
    }
    const char* p = text;
    RenderCodes(p, font, c, false);
}

// ---------------------------------------------------------------------------------------------
// Canvas

void MsgCanvasSetup(MsgCanvas* c, s32 height, s32 x, s32 y, s32 width, s32 texSlot, u32* pixels,
                    s32 charSpacing, s32 lineSpacing, u16 colourWord) {
    // Texture sides are powers of two, so the texture is usually larger than the text; width and
    // height below keep the text's own size.
    c->texWidth = PowerOfTwoAtLeast(width);
    c->texHeight = PowerOfTwoAtLeast(height);
    if (pixels) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(pixels);
        // Rounds up to a multiple of 32, so c->pixels may differ from the pointer passed in and is
        // not the one to free.
        pixels = reinterpret_cast<u32*>((a + 31) & ~(uintptr_t)31);
        // The shared work buffer holds the pixels of the window and of made canvases: a canvas
        // taller than it is cut to fit.
        const u8* wb = FileWorkBuffer;
        const u8* pb = reinterpret_cast<const u8*>(pixels);
        if (pb >= wb && pb < wb + FILE_WORK_BUFFER_SIZE) {
            const u32 room = (u32)(wb + FILE_WORK_BUFFER_SIZE - pb) / 4;
            if ((u32)c->texWidth * c->texHeight > room) {
                // Halving keeps the height a power of two: 512 rows with room for 300 become 256.
                // The width is kept, so only lower lines are lost.
                while (c->texHeight > 8 && (u32)c->texWidth * c->texHeight > room)
                    c->texHeight >>= 1;
                if (g_cutSaid.First(width, height))
                    GameLogWarn("MsgCanvasSetup: a text of %d x %d does not fit the work buffer; cut to %d rows",
                                (int)width, (int)height, (int)c->texHeight);
                if (height > c->texHeight) height = c->texHeight;
            }
        }
        // The buffer may hold earlier data, and rendering writes only the glyph cells, so the rest
        // must start transparent.
        std::memset(pixels, 0, (u32)c->texWidth * c->texHeight * 4);
    }
    c->x = (u16)x;
    c->y = (u16)y;
    c->width = (u16)width;
    c->height = (u16)height;
    c->panelX = 0;
    c->panelY = (u16)y;
    c->panelHeight = (u16)height;
    c->penX = c->penY = 0;
    c->hidden = 0;
    c->scaleX = c->scaleY = 1.0f;
    c->shadowOffset = 2.5f;
    // A negative spacing asks for the default: 1 between characters for language 0 and 0 for the
    // others, and 4 between lines.
    c->charSpacing = (s16)(charSpacing >= 0 ? charSpacing : (TextLanguage == 0 ? 1 : 0));
    c->lineSpacing = (s16)(lineSpacing >= 0 ? lineSpacing : 4);
    c->colourWord = colourWord ? colourWord : 0xFFFF;
    c->textColour = 0xFFFFFFFF;
    c->shadowColour = 0xFF000000;
    c->panelColour = 0;
    c->pixels = pixels;
    c->texSlot = texSlot;
    // Forgets a texture without releasing it, so a canvas that has one must go through
    // MsgCanvasClear before being set up again.
    c->texList.entries = nullptr;
    c->texList.count = 0;
}

// Allocates after the setup because the texture size is only known then. The caller must keep the
// returned pointer to free it, since MsgCanvasClear drops the canvas's copy without freeing it.
u32* MsgCanvasSetupOwnPixels(MsgCanvas* c, s32 width, s32 height, s32 texSlot, u16 colourWord) {
    MsgCanvasSetup(c, height, 0, 0, width, texSlot, nullptr, -1, -1, colourWord);
    // Counted as texels of four bytes: the largest texture's byte count does not fit 32 bits, and
    // the allocator refuses a count it cannot hold.
    u32* pixels = static_cast<u32*>(MemCallocG((u32)c->texWidth * c->texHeight, 4, kMessageFile, 2322));
    if (!pixels && g_noPixelsSaid.First(c->texWidth, c->texHeight))
        GameLogWarn("MsgCanvasSetupOwnPixels: no pixels for a %d x %d texture; the text is not drawn",
                    (int)c->texWidth, (int)c->texHeight);
    c->pixels = pixels;
    return pixels;
}

void MsgCanvasTexMake(MsgCanvas* c) {
    // A second call does nothing while the first texture exists, and neither does a canvas without
    // pixels.
    if (!c || c->texList.entries || !c->pixels) return;
    //! the description lives only for the load, as the texture copies the texels
    const KzMemoryTexture description = {c->pixels, KZ_MEMTEX_ARGB8888, {0, 0}, c->texWidth, c->texHeight};
    c->texEntry.name = reinterpret_cast<const char*>(&description);
    c->texEntry.attributes = KZ_TEXATTR_MEMORY;
    c->texEntry.slot = nullptr;
    c->texList.entries = &c->texEntry;
    c->texList.count = 1;
    kzLoadMemoryTexture(&c->texEntry, c->texSlot);
    // The name pointed at the local description, which ends with this function.
    c->texEntry.name = nullptr;
}

bool MsgCanvasHasTexture(const MsgCanvas* c) {
    // The entry's slot is set to null before loading, so a load that leaves it null counts as no
    // texture and nothing is drawn.
    return c && c->texList.entries != nullptr && c->texList.count != 0 && c->texEntry.slot != nullptr;
}

void MsgCanvasClear(MsgCanvas* c) {
    if (!c) return;
    // Also without a texture: the canvas's list may be current, and the canvas may be freed next.
    kzReleaseTextureList(&c->texList);
    c->texList.entries = nullptr;
    c->texList.count = 0;
    // Writes to the pixels, so their memory must still be valid: an owner frees them after this
    // call, through its own pointer, as the canvas's becomes null.
    if (c->pixels) std::memset(c->pixels, 0, (u32)c->texWidth * c->texHeight * 4);
    c->penX = c->penY = 0;
    c->pixels = nullptr;
}

// Hands out the lowest free slot, or 0 when all are taken. The mask has 64 bits, so the slot count
// must not exceed 64.
s32 MsgTexSlotAlloc() {
    for (s32 i = 0; i < MSG_TEX_SLOT_COUNT; ++i) {
        if (!(g_slotsInUse & (1ull << i))) {
            g_slotsInUse |= 1ull << i;
            return MSG_TEX_SLOT_FIRST + i;
        }
    }
    return 0;
}

void MsgTexSlotFree(s32 id) {
    // Ids outside the range, such as the 0 of a failed allocation, are ignored.
    if (id < MSG_TEX_SLOT_FIRST || id >= MSG_TEX_SLOT_FIRST + MSG_TEX_SLOT_COUNT) return;
    g_slotsInUse &= ~(1ull << (id - MSG_TEX_SLOT_FIRST));
}

MsgCanvas* MsgCanvasCreate(const char* text, s32 font, s32 charSpacing, s32 lineSpacing) {
    if (!text) return nullptr;
    MsgCanvas* c = static_cast<MsgCanvas*>(MemCallocG(1, sizeof(MsgCanvas), kMessageFile, 3695));
    if (!c) return nullptr;
    const s32 slot = MsgTexSlotAlloc();
    if (slot == 0) {
        MemFreeG(c, kMessageFile, 3733);
        return nullptr;
    }
    // A first setup without pixels only supplies the spacings that measuring needs.
    MsgCanvasSetup(c, 0, 0, 0, 0, slot, nullptr, charSpacing, lineSpacing, 0);
    u16 w = 0, h = 0;
    MsgTextMeasure(text, c, font, &w, &h);
    // The extra column keeps the last glyph of the widest line from wrapping in MsgGlyphPut. This
    // setup clears the start of the work buffer before the text is rendered, so the text must not
    // lie there.
    MsgCanvasSetup(c, h, 0, 0, w + 1, slot, reinterpret_cast<u32*>(FileWorkBuffer), charSpacing, lineSpacing,
                   0);
    MsgTextRender(text, font, c);
    MsgCanvasTexMake(c);
    return c;
}

// Takes a new slot and new pixels without releasing earlier ones, so the canvas must hold none
// when this is called. The pixels stay in c->pixels for the caller to free.
void MsgCanvasSetText(MsgCanvas* c, const char* text, s32 font) {
    if (!c || !text) return;
    const s32 slot = MsgTexSlotAlloc();
    if (slot == 0) return;
    MsgCanvasSetup(c, 0, 0, 0, 0, slot, nullptr, -1, -1, 0);
    u16 w = 0, h = 0;
    MsgTextMeasure(text, c, font, &w, &h);
    if (!MsgCanvasSetupOwnPixels(c, w, h, slot, 0)) return;
    MsgTextRender(text, font, c);
    MsgCanvasTexMake(c);
}

void MsgCanvasCentreOn(MsgCanvas* c, s32 cx, s32 cy) {
    if (!c) return;
    const s32 x = cx - c->width / 2, y = cy - c->height / 2;
    // The fields are unsigned, so a negative corner is clamped to 0 instead of wrapping to a huge
    // value.
    c->x = static_cast<u16>(x > 0 ? x : 0);
    c->y = static_cast<u16>(y > 0 ? y : 0);
}

// For canvases allocated as MsgCanvasCreate does it. Pixels of the canvas's own are not freed here
// and must be taken from it beforehand.
void MsgCanvasFree(MsgCanvas* c) {
    if (!c) return;
    MsgTexSlotFree(c->texSlot);
    MsgCanvasClear(c);
    MemFreeG(c, kMessageFile, 3733);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {
// The canvas's texture at (x, y), scaled, with the screen vertices' q word.
void CanvasQuad(MsgCanvas* c, const u32* colour, f32 x, f32 y, f32 scaleX, f32 scaleY, f32 q) {
    if (!c || !MsgCanvasHasTexture(c)) return;
    // The quad has the size of the texture, not of the text, because the whole texture is mapped;
    // the surplus is transparent.
    ScreenQuad(c->texSlot, x, y, x + c->texWidth * scaleX, y + c->texHeight * scaleY, q,
               colour ? *colour : c->textColour);
}
} // namespace

void MsgCanvasDraw(MsgCanvas* c, const u32* colour, f32 x, f32 y, f32 scaleX, f32 scaleY) {
    CanvasQuad(c, colour, x, y, scaleX, scaleY, 0.9090909f);
}

void MsgCanvasDrawAtDepth(MsgCanvas* c, const u32* colour, f32 x, f32 y, f32 scaleX, f32 scaleY, f32 depth) {
    // Only depths ahead of the eye, which are negative, can be drawn; a depth of -2 gives q = 0.5.
    if (depth >= 0.0f) return;
    CanvasQuad(c, colour, x, y, scaleX, scaleY, 1.0f / -depth);
}

void MsgCanvasDrawPanel(MsgCanvas* c) {
    if (!c || c->hidden == 1) return;
    const u32 savedFlags = DrawCtrlFlags;
    DrawCtrlFlags = (DrawCtrlFlags & ~DRAWCTRL_ADD_MATERIAL) | DRAWCTRL_CONST_MATERIAL;
    const f32 a = WindowAspect();
    const f32 windowWidth = KzWindowWidth > 0.0f ? KzWindowWidth : 640.0f;
    const bool split = CameraScreenCount > 1;
    // In split screen x is doubled and the second screen is moved back by one width, so with a 4:3
    // window x = 400 lands at 800 - 640 = 160 there.
    const f32 doubling = split ? 2.0f : 1.0f;
    const f32 bandShift = split && CameraCurScreen == 1 ? 640.0f : 0.0f;
    const f32 textShift = split && CameraCurScreen == 1 ? a * 640.0f : 0.0f;
    const f32 x0 = c->x, y0 = c->y;
    const f32 right = x0 + c->texWidth * c->scaleX, bottom = y0 + c->texHeight * c->scaleY;
    // The top byte is alpha; a fully transparent part is skipped, here and for the shadow and the
    // text.
    if (c->panelColour >> 24) {
        // Moves the left edge outward on wide windows: with a = 1.33 a panelX of 0 becomes about
        // -107.
        const f32 left = c->panelX + (a - 1.0f) * (c->panelX - 320.0f);
        const f32 bandRight = c->panelX + windowWidth * c->scaleX;
        BandQuad(left * doubling - bandShift, c->panelY - 4.0f * c->scaleY, bandRight * doubling - bandShift,
                 c->panelY + (c->panelHeight + 4.0f) * c->scaleY, -1.3f, c->panelColour);
    }
    f32 twoPlayer = 0.0f;
    if (TwoPlayerMode) twoPlayer = a <= 1.6f ? 12.0f : 54.0f;
    if ((c->shadowColour >> 24) && MsgCanvasHasTexture(c)) {
        const f32 dx = c->shadowOffset * c->scaleX, dy = c->shadowOffset * c->scaleY;
        // The band lies at distance 1.3, the shadow at 1 / 0.8333 = 1.2 and the text at 1.1, so
        // each part is in front of the one before.
        ScreenQuad(c->texSlot, (x0 + dx + twoPlayer) * doubling - textShift, y0 + dy,
                   (right + dx + twoPlayer) * doubling - textShift, bottom + dy, 0.8333333f, c->shadowColour);
    }
    if ((c->textColour >> 24) && MsgCanvasHasTexture(c)) {
        // In two-player play the text gets the shadow's x offset too, for example 12 + 2.5 at
        // scale 1, so the shadow falls straight below it.
        const f32 shift = TwoPlayerMode ? twoPlayer + c->shadowOffset * c->scaleX : 0.0f;
        const f32 zero[4] = {0.0f, 0.0f, 0.0f, 0.0f}, one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // These constants are zero for the text quad only; they are set to ones afterwards, not to
        // values read beforehand.
        kzShaderConstantsSet(1, 74, zero, 4);
        ScreenQuad(c->texSlot, (x0 + shift) * doubling - textShift, y0,
                   (right + shift) * doubling - textShift, bottom, 0.9090909f, c->textColour);
        kzShaderConstantsSet(1, 74, one, 4);
    }
    DrawCtrlFlags = savedFlags;
}

void MsgCanvasDrawPanelAtDepth(MsgCanvas* c, f32 depth) {
    if (!c || c->hidden == 1) return;
    const bool nearPlane = -depth < 1.0f;
    // The near plane is normally at 1 and would cut off closer text. For depth -0.8 it moves to
    // 0.69, just in front of the text at 0.7, with the shadow at 0.8 and the band at 0.9. The
    // depth must be below -0.11 for the plane to stay ahead of the eye.
    if (nearPlane) kzSetPerspective(KzAspectFactor, -depth - 0.11f, 100000.0f);
    const f32 a = WindowAspect();
    const f32 windowWidth = KzWindowWidth > 0.0f ? KzWindowWidth : 640.0f;
    const f32 x0 = c->x, y0 = c->y;
    const f32 right = x0 + c->texWidth * c->scaleX, bottom = y0 + c->texHeight * c->scaleY;
    if (c->panelColour >> 24) {
        const f32 left = c->panelX - (a - 1.0f) * (c->panelX - 320.0f);
        BandQuad(left, c->panelY - 4.0f * c->scaleY, c->panelX + windowWidth * c->scaleX,
                 c->panelY + (c->panelHeight + 4.0f) * c->scaleY, depth - 0.1f, c->panelColour);
    }
    if ((c->shadowColour >> 24) && MsgCanvasHasTexture(c)) {
        const f32 dx = c->shadowOffset * c->scaleX, dy = c->shadowOffset * c->scaleY;
        ScreenQuad(c->texSlot, x0 + dx, y0 + dy, right + dx, bottom + dy, 1.0f / -depth, c->shadowColour);
    }
    if ((c->textColour >> 24) && MsgCanvasHasTexture(c))
        ScreenQuad(c->texSlot, x0, y0, right, bottom, -1.0f / (depth + 0.1f), c->textColour);
    // Later draws expect the usual near plane of 1, so it is put back only after the last quad.
    if (nearPlane) kzSetPerspective(KzAspectFactor, 1.0f, 100000.0f);
}
