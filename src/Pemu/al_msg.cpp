// The garden's texts: strings, glyph cache, layout, message windows, message files and the
// warning window.
#include "src/Pemu/al_msg.h"

#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_message.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/pemu_main.h"
#include "src/Text.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/task.h"

// Turns message strings into glyph lists and draws them through a shared glyph cache, in message
// windows that reveal text step by step. Text is decoded to 16-bit codes, laid out with each glyph
// given a counted cache cell, and queued in a window. Each step works on the front queue item
// only, and a finished text moves from the queue to the window's lines. Drawing first copies
// changed cells to the texture. The font must be open before text is laid out, and each list must
// be freed so that its cells can be reused. Message tables and the shared warning window build on
// this.
AlGlyphCell AlGlyphCache[AL_GLYPH_CELLS] = {};
// ARGB colours picked by the low four bits of the codes 0xFF10 to 0xFF1F: 0xFF12 picks entry 2,
// 0xFFFF4040. Entry 0 is also the colour a text starts with.
u32 AlMsgColourTable[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFF40u,
                            0xFF40FFFFu, 0xFFFF40FFu, 0xFF000000u, 0xFF808080u, 0xFFFF8000u, 0xFF8000FFu,
                            0xFF80FF80u, 0xFFFF8080u, 0xFF8080FFu, 0xFFC0C0C0u};
// Counts AlMsgFontOpen calls not yet released. The buffer, texture slot and texture live from the
// first open to the last release.
s32 AlMsgFontUsers = 0;
// CPU copy of the cells' pixels. CellFill writes here and TexUpload passes it on, so a new glyph
// shows only after the next draw.
u32* AlGlyphPixels = nullptr;
AlWarnSlot AlWarnSlots[AL_WARN_SLOTS] = {};
s32 AlWarnUsers = 0;
Task* AlWarnTask = nullptr;
u8* AlWarnTable = nullptr;

namespace {
const char kFile[] = "al_msg.cpp";
constexpr s32 kTexWidth = 1024, kTexHeight = 256; // the glyph texture; the cells fill 768 x 192
constexpr s32 kCacheWidth = kGlyphCacheWidth, kCacheHeight = kGlyphCacheHeight; // the pixel buffer
constexpr s32 kFontRecord = 1; // the single-byte font "efmsgfont_ascii24S.bin" and the kanji font

// Zero means that no slot is held; drawing and uploading both stop on it.
s32 g_texSlot = 0;
// Set when a cell's pixels change and cleared by TexUpload, so frames without new glyphs cost no
// upload.
bool g_texDirty = false;
// A non-null entries pointer also serves as the sign that the texture has been made.
KZS_TEXTURE_LIST g_texList = {nullptr, 0};
KZS_TEXTURE_NAME g_texEntry = {};
u8* g_areaTable = nullptr;

u16 SwapCode(u8 hi, u8 lo) {
    return static_cast<u16>((hi << 8) | lo);
}

// Codes from 0xFF00 up fall outside, which keeps the colour codes from being counted as glyphs.
// Spaces and control codes fall below the range.
bool Drawable(u32 code) {
    return code >= 33 && code <= 0xFEFF;
}

// The wrap does not take these codes as break points unless a space stands before them. When one
// overflows, the line breaks at an earlier point if there is one; otherwise it still breaks here.
bool NoBreakBefore(u16 code) {
    return code == 0x8141 || code == 0x8142 || code == 0x8148 || code == 0x8149 || code == 0x8169 ||
           code == 0x8175;
}

AlGlyphList* ListAlloc(s32 count) {
    // 8 bytes of header and 12 for each glyph, but at least the size of the struct, so an empty
    // text still gets a valid list.
    const u32 bytes = 8u + 12u * static_cast<u32>(count > 0 ? count : 0);
    auto* l = static_cast<AlGlyphList*>(MemAllocG(bytes < sizeof(AlGlyphList) ? sizeof(AlGlyphList) : bytes, kFile, 60));
    if (l) std::memset(l, 0, bytes < sizeof(AlGlyphList) ? sizeof(AlGlyphList) : bytes);
    return l;
}

// The garden's single-byte glyphs run to code 255 (accented letters and the name characters):
// glyph code - 32 of the single-byte font, where its file holds that glyph; null otherwise.
const u8* SingleGlyph(u16 code) {
    if (code < 32 || code > 255 || !MsgFontsLoaded) return nullptr;
    const MsgFontFile& f = MsgFontFiles[MsgFontRecords[kFontRecord].singleFile];
    const u32 at = static_cast<u32>(code - 32) * MSG_GLYPH_BYTES;
    // The whole glyph must lie inside the file, since CellFill copies all its rows and
    // AlGlyphWidth scans all its texels.
    if (!f.block || at + MSG_GLYPH_BYTES > f.size) return nullptr;
    return f.block + at;
}

const u8* GlyphAddr(u16 code) {
    return code <= 255 ? SingleGlyph(code) : MsgGlyphAddr(code, kFontRecord);
}

// Overwrites the cell whatever it held, so it may only be given a free one. The user count starts
// at zero; the caller that keeps the cell has to raise it.
void CellFill(s32 cell, u16 code) {
    AlGlyphCell& c = AlGlyphCache[cell];
    c.code = code;
    c.width = static_cast<u8>(AlGlyphWidth(code));
    c.users = 0;
    if (!AlGlyphPixels) return;
    const u8* glyph = GlyphAddr(code);
    // Cells run 32 to a row: cell 33 is column 1 of row 1, one glyph size in from the left and
    // from the top.
    const s32 ox = (cell % 32) * AL_GLYPH_SIZE, oy = (cell / 32) * AL_GLYPH_SIZE;
    for (s32 y = 0; y < AL_GLYPH_SIZE; y++) {
        u32* row = AlGlyphPixels + (oy + y) * kCacheWidth + ox;
        // A code without a glyph still gets its cell cleared, else the pixels of the cell's
        // previous glyph would show in its place.
        if (glyph)
            std::memcpy(row, glyph + y * AL_GLYPH_SIZE * 4, AL_GLYPH_SIZE * 4);
        else
            std::memset(row, 0, AL_GLYPH_SIZE * 4);
    }
    g_texDirty = true;
}

// The glyph texture: made blank once while the font is open, then the cells' pixels are copied
// into it whenever a cell has changed.
void TexUpload() {
    if (!g_texDirty || !AlGlyphPixels || !g_texSlot) return;
    if (!g_texList.entries) {
        u32* blank = static_cast<u32*>(MemAllocG(kTexWidth * kTexHeight * 4, kFile, 86));
        // The dirty flag stays set on this return, so the next draw tries again.
        if (!blank) return;
        std::memset(blank, 0, kTexWidth * kTexHeight * 4);
        const KzMemoryTexture description = {blank, KZ_MEMTEX_ARGB8888, {0, 0}, kTexWidth, kTexHeight};
        // With the memory attribute, the name field carries the address of this description
        // instead of a file name. The description is a local, which is why the field is cleared
        // again right after the load.
        g_texEntry.name = reinterpret_cast<const char*>(&description);
        g_texEntry.attributes = KZ_TEXATTR_MEMORY;
        g_texEntry.slot = nullptr;
        g_texList.entries = &g_texEntry;
        g_texList.count = 1;
        kzLoadMemoryTexture(&g_texEntry, g_texSlot);
        g_texEntry.name = nullptr;
        MemFreeG(blank, kFile, 86);
    }
    if (const KZS_TEXTURE_SLOT* slot = g_texEntry.slot)
        if (slot->surface) AlGlyphTexUpload(slot->surface->deviceTexture, AlGlyphPixels);
    g_texDirty = false;
}

// For a text item word1 holds the address of its glyph list; for a wait item the same word is a
// button mask. Check the type before calling this.
AlGlyphList* ItemList(const AlMsgItem& it) {
    return reinterpret_cast<AlGlyphList*>(static_cast<uintptr_t>(it.word1));
}

// Returns a zeroed item at the end of the queue for the caller to fill, or null when there is no
// queue or no room.
AlMsgItem* Append(AlMsgWindow* w, s32 type) {
    if (!w || !w->items) return nullptr;
    //! The queue holds 32 items: a further one is refused.
    if (w->itemCount >= AL_MSG_ITEMS) {
        GameLogWarn("garden message window: the queue is full, an item is refused");
        return nullptr;
    }
    AlMsgItem* it = &w->items[w->itemCount++];
    std::memset(it, 0, sizeof *it);
    it->type = type;
    return it;
}

// Shifts the queue down over its front item and frees nothing, so a text's list must already have
// a new owner. References to items[0] refer to the next item afterwards.
void ItemRemove(AlMsgWindow* w) {
    if (w->itemCount <= 0) return;
    for (s32 i = 0; i + 1 < w->itemCount; i++)
        w->items[i] = w->items[i + 1];
    w->itemCount--;
    std::memset(&w->items[w->itemCount], 0, sizeof(AlMsgItem));
    // The counter belongs to the front item, as glyphs shown or blink phase, and must start afresh
    // for the next one.
    w->counter = 0;
}

// Frees the oldest line's glyphs and closes the gap. The other lines keep their y, so nothing
// moves on screen; only scroll moves text.
void LineDropFirst(AlMsgWindow* w) {
    if (w->lineCount <= 0) return;
    AlMsgTextFree(w->lines[0].list);
    for (s32 i = 0; i + 1 < w->lineCount; i++)
        w->lines[i] = w->lines[i + 1];
    w->lineCount--;
    std::memset(&w->lines[w->lineCount], 0, sizeof(AlMsgLine));
}

void LinesClear(AlMsgWindow* w) {
    while (w->lineCount > 0)
        LineDropFirst(w);
    w->scroll = 0.0f;
    w->nextY = 0.0f;
}

// word2 of a text item holds the bits of a float, copied in and out with memcpy rather than
// converted.
f32 ItemX(const AlMsgItem& it) {
    f32 x;
    std::memcpy(&x, &it.word2, 4);
    return x;
}

const char* LanguageSuffix() {
    static const char* const kSuffix[6] = {"_j", "_e", "_f", "_s", "_g", "_i"};
    return kSuffix[TextLanguage < 6 ? TextLanguage : 1];
}

// ---- The warning window task ----
void WarnExec(Task*) {
    for (AlWarnSlot& s : AlWarnSlots)
        if (s.open && s.window) AlMsgWindowStep(s.window);
}

// Clears the global if the task is destroyed from elsewhere, so that AlWarnUsersRelease does not
// retire a task that is gone.
void WarnDestruct(Task* task) {
    GardenRunListRemove(task);
    if (task == AlWarnTask) AlWarnTask = nullptr;
}

// The frame of a warning window: the garden's window frame about its box.
void WarnFrameDraw(const AlWarnSlot& s) {
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    // Depths are negative in front of the camera, so -1.3 puts the frame behind the text, which is
    // drawn at -1.2.
    AlFrameDraw(s.x, s.y, s.width, s.height, -1.3f);
}

void WarnDisplay(Task*) {
    for (AlWarnSlot& s : AlWarnSlots) {
        if (!s.open || !s.window) continue;
        if (s.window->visible) WarnFrameDraw(s);
        AlMsgWindowDraw(s.window);
    }
}
} // namespace

// ---- Strings ----
s32 AlMsgDecode(u16* out, s32 capacity, s32 doubleByte, const char* text) {
    if (!out || capacity <= 0) return 0;
    s32 n = 0;
    const auto* p = reinterpret_cast<const u8*>(text ? text : "");
    bool dbl = doubleByte != 0;
    // One place is kept for the closing zero. Each byte gives at most one code, so a buffer of the
    // text's length plus one always suffices.
    while (*p && n < capacity - 1) {
        const u8 b = *p++;
        if (b == 14) {
            dbl = true;
            continue;
        }
        if (b == 15) {
            dbl = false;
            continue;
        }
        // A high byte right before the end of the string has no partner and is put out as a single
        // code, so the reader does not step over the terminator.
        if (dbl && (b & 0x80) && *p) {
            out[n++] = SwapCode(b, *p++);
            continue;
        }
        out[n++] = b;
    }
    out[n] = 0;
    return n;
}

// The reverse of AlMsgDecode: it writes a switch byte only where the mode has to change. Started
// in single mode, the code 0x8141 becomes 14, 0x81, 0x41, 15. The doubleByte argument must match
// the one the text will be decoded with.
s32 AlMsgEncode(char* out, s32 capacity, const u16* codes, s32 doubleByte) {
    if (!out || capacity <= 0) return 0;
    s32 n = 0;
    const bool start = doubleByte != 0;
    bool dbl = start;
    auto put = [&](u32 b) {
        // Bytes beyond the capacity are dropped, which leaves room for the terminator below.
        if (n < capacity - 1) out[n++] = static_cast<char>(b);
    };
    for (const u16* c = codes; c && *c; c++) {
        if (*c >= 256) {
            if (!dbl) {
                put(14);
                dbl = true;
            }
            put(*c >> 8);
            put(*c & 0xFF);
        } else {
            // A single code with its high bit set would be read as the first half of a pair in
            // double-byte mode. Codes below 0x80 read the same in both modes and need no switch.
            if ((*c & 0x80) && dbl) {
                put(15);
                dbl = false;
            }
            put(*c);
        }
    }
    // Goes back to the starting mode, so text appended afterwards is read as its writer expects.
    if (dbl != start) put(dbl ? 15 : 14);
    out[n] = '\0';
    return n;
}

// Maps a one-byte character set to the codes used here, by range: 0x21 becomes 0x41, 0x5F a space,
// 0x60 becomes 192. The tests run in rising order, so each range begins where the one before
// ended, and exceptions must stand ahead of their range.
s32 AlMsgFromAscii(const u8* text, u16* out, s32 capacity) {
    if (!out || capacity <= 0) return 0;
    static const u16 kHigh[17] = {0x814A, 0x814B, 0x8392, 0x8393, 0x8142, 0x8141, 0x81A7, 0x8145, 0x819A,
                                  0x818A, 0x8189, 0x81F4, 0x8163, 0x8175, 0x8176, 0x8394, 0};
    s32 n = 0;
    for (const u8* p = text; p && *p && n < capacity - 1; p++) {
        const u8 b = *p;
        u16 c;
        if (b == 0x5F) c = 32;
        else if (b <= 0x5E) c = static_cast<u16>(b + 32);
        else if (b == 0x77) c = 191;
        else if (b == 0x97) c = 161;
        else if (b <= 0x9F) c = static_cast<u16>(b + 96);
        else if (b == 0xC2) c = 0x8363;
        else if (b == 0xC3) c = 0x8362;
        else if (b <= 0xDE) c = static_cast<u16>(0x8340 + (b - 0xA0));
        else if (b <= 0xEE) c = static_cast<u16>(0x8380 + (b - 0xDF));
        else c = kHigh[b - 0xEF];
        if (c == 0) break;
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}

// ---- Font and glyph cache ----
void AlMsgFontOpen() {
    // Later users share what the first one set up. Clearing the cache again here would take cells
    // from lists still in use.
    if (AlMsgFontUsers++ > 0) return;
    MsgFontsLoad();
    AlGlyphPixels = static_cast<u32*>(MemAllocG(kCacheWidth * kCacheHeight * 4, kFile, 250));
    if (AlGlyphPixels) std::memset(AlGlyphPixels, 0, kCacheWidth * kCacheHeight * 4);
    g_texSlot = MsgTexSlotAlloc();
    // Set even though no cell is filled yet, so the first draw makes the texture.
    g_texDirty = true;
    AlGlyphCacheClear();
}

void AlMsgFontRelease() {
    if (AlMsgFontUsers <= 0) return;
    // Only the last user tears things down. The texture goes before the slot it was loaded into.
    if (--AlMsgFontUsers > 0) return;
    if (g_texList.entries) kzReleaseTextureList(&g_texList);
    g_texList = {nullptr, 0};
    if (g_texSlot) MsgTexSlotFree(g_texSlot);
    g_texSlot = 0;
    if (AlGlyphPixels) MemFreeG(AlGlyphPixels, kFile, 250);
    AlGlyphPixels = nullptr;
}

// Returns 0 for the single-byte font, 1 for the double-byte font and -1 for neither. The index is
// written in each case, so test the return value first: code 10 gives -1 with index -22.
s32 AlGlyphSource(u16 code, s32* index) {
    if (code <= 255) {
        *index = code - 32;
        return code >= 32 ? 0 : -1;
    }
    *index = MsgDoubleIndex(code);
    return *index >= 0 ? 1 : -1;
}

s32 AlGlyphWidth(u16 code) {
    // Codes 128-255 lie beyond the shared width table: their advance is the glyph's own width
    // (up to its rightmost texel with alpha); a glyph the font file lacks counts as a space.
    if (code >= 128 && code <= 255) {
        if (const u8* glyph = SingleGlyph(code)) {
            const u32* texels = reinterpret_cast<const u32*>(glyph);
            s32 w = 1;
            for (s32 y = 0; y < AL_GLYPH_SIZE; y++)
                for (s32 x = w; x < AL_GLYPH_SIZE; x++)
                    if (texels[y * AL_GLYPH_SIZE + x] >> 24) w = x + 1;
            return w;
        }
    }
    const s32 w = MsgGlyphWidth(code, kFontRecord) - 1;
    // Kept between 1 and the cell size, so a glyph never draws texels from the neighbouring cell.
    return w < 1 ? 1 : w > AL_GLYPH_SIZE ? AL_GLYPH_SIZE : w;
}

void AlGlyphCacheClear() {
    std::memset(AlGlyphCache, 0, sizeof AlGlyphCache);
}

// Finds the code's cell or fills a free one; code 0 marks a free cell and so cannot be looked up.
// Returns -1 when lists in use hold every cell. The caller should count itself a user before the
// next call, since that call may clear cells with no users.
s32 AlGlyphCacheFind(u16 code) {
    if (code == 0) return -1;
    s32 free = -1;
    for (s32 i = 0; i < AL_GLYPH_CELLS; i++) {
        if (AlGlyphCache[i].code == code) return i;
        if (free < 0 && AlGlyphCache[i].code == 0) free = i;
    }
    if (free < 0) {
        // With no free cell left, all unused glyphs are dropped at once. They stay cached until
        // then, so text that comes back soon needs no refill.
        for (AlGlyphCell& c : AlGlyphCache)
            if (c.users == 0) c = {};
        for (s32 i = 0; i < AL_GLYPH_CELLS && free < 0; i++)
            if (AlGlyphCache[i].code == 0) free = i;
    }
    if (free < 0) return -1;
    CellFill(free, code);
    return free;
}

// ---- Layout ----
AlGlyphList* AlMsgTextLayout(const u16* codes, s32 wrapWidth) {
    s32 count = 0;
    for (const u16* c = codes; c && *c; c++)
        if (Drawable(*c) && !(*c >= 0xFF00)) count++;
    AlGlyphList* l = ListAlloc(count);
    if (!l) return nullptr;
    // The codes are kept beside the list, as a glyph stores only its cell, which can be -1, while
    // both later passes need widths.
    u16* kept = count ? static_cast<u16*>(MemAllocG(static_cast<u32>(count) * 2, kFile, 330)) : nullptr;
    if (count && !kept) {
        MemFreeG(l, kFile, 60);
        return nullptr;
    }
    // Glyphs, marks and colours.
    u8 mark = 0;
    u32 colour = AlMsgColourTable[0];
    s32 n = 0;
    for (const u16* c = codes; c && *c; c++) {
        const u16 code = *c;
        if (code == 10) {
            mark = 2;
        } else if (code == 32) {
            if (mark != 2) mark = 1;
        } else if (code >= 0xFF10 && code <= 0xFF1F) {
            colour = AlMsgColourTable[code & 15];
        } else if (Drawable(code) && code < 0xFF00 && n < count) {
            AlGlyph& g = l->glyphs[n];
            g.cell = static_cast<s16>(AlGlyphCacheFind(code));
            // The count stops at 255 instead of wrapping to zero, which would let the cell be
            // cleared while in use.
            if (g.cell >= 0 && AlGlyphCache[g.cell].users < 255) AlGlyphCache[g.cell].users++;
            g.mark = mark;
            // These two codes stay white whatever colour is running.
            g.colour = code == 177 || code == 182 ? 0xFFFFFFFFu : colour;
            kept[n++] = code;
            mark = 0;
        }
    }
    l->count = static_cast<s16>(n);
    // Wrap.
    s32 x = 0, bp = -1, bpX = 0;
    for (s32 i = 0; i < n; i++) {
        AlGlyph& g = l->glyphs[i];
        const s32 w = AlGlyphWidth(kept[i]);
        if (g.mark == 2) {
            x = 0;
            bp = -1;
        } else if (g.mark == 1) {
            x += AL_GLYPH_SPACE;
            bp = i;
            bpX = x;
        } else if (kept[i] > 255 && !NoBreakBefore(kept[i])) {
            bp = i;
            bpX = x;
        }
        if (x + w > wrapWidth && x > 0) {
            // With no earlier break point, the line breaks before this very glyph, even inside a
            // word. The test x > 0 above keeps a glyph wider than the wrap width from breaking
            // again at the start of a line.
            if (bp < 0 || bp == i || l->glyphs[bp].mark == 2) {
                g.mark = 2;
                x = 0;
            } else {
                l->glyphs[bp].mark = 2;
                // The glyphs since the break point move down with it. With wrap width 100, x 90, w
                // 20 and bpX 60, the line overflows at 110, and this glyph goes on at x 30 of the
                // new line.
                x -= bpX;
            }
            bp = -1;
        }
        x += w + AL_GLYPH_SPACING;
    }
    // Positions.
    x = 0;
    s32 y = 0, width = 0;
    for (s32 i = 0; i < n; i++) {
        AlGlyph& g = l->glyphs[i];
        // A mark changed from space to new line adds no space, so wrapped lines start flush at the
        // left.
        if (g.mark == 2) {
            y += AL_GLYPH_SIZE + AL_GLYPH_LINE_GAP;
            x = 0;
        } else if (g.mark == 1) {
            x += AL_GLYPH_SPACE;
        }
        g.x = static_cast<s16>(x);
        g.y = static_cast<s16>(y);
        const s32 w = AlGlyphWidth(kept[i]);
        if (x + w > width) width = x + w;
        x += w + AL_GLYPH_SPACING;
    }
    l->width = static_cast<s16>(width);
    l->height = static_cast<s16>(n ? y + AL_GLYPH_SIZE : 0);
    if (kept) MemFreeG(kept, kFile, 330);
    return l;
}

AlGlyphList* AlMsgTextBuild(const char* text, s32 doubleByte, s32 wrapWidth) {
    const u32 len = text ? static_cast<u32>(std::strlen(text)) : 0;
    auto* codes = static_cast<u16*>(MemAllocG((len + 1) * 2, kFile, 420));
    if (!codes) return nullptr;
    AlMsgDecode(codes, static_cast<s32>(len + 1), doubleByte, text);
    AlGlyphList* l = AlMsgTextLayout(codes, wrapWidth);
    MemFreeG(codes, kFile, 420);
    return l;
}

void AlMsgTextFree(AlGlyphList* list) {
    if (!list) return;
    for (s32 i = 0; i < list->count; i++) {
        const s16 c = list->glyphs[i].cell;
        // A cell whose count reached its limit no longer knows its users: it keeps its glyph.
        if (c >= 0 && c < AL_GLYPH_CELLS && AlGlyphCache[c].users > 0 && AlGlyphCache[c].users < 255)
            AlGlyphCache[c].users--;
    }
    MemFreeG(list, kFile, 60);
}

// y, bottom and scroll are measured from the window's top edge, and top is added only when the
// corners are built. Only the first count glyphs are drawn, which is how a window reveals text bit
// by bit.
void AlMsgTextDrawClipped(s32 count, const AlGlyphList* list, f32 x, f32 y, f32 depth, f32 top, f32 bottom,
                          f32 scroll, f32 scaleX, f32 scaleY) {
    if (!list || !g_texSlot) return;
    TexUpload();
    //! The callers give the depth as the sprites take it (negative in front of the camera); the
    //! screen polygons take its negative reciprocal, else the text lay behind the camera and no
    //! garden message window showed a glyph.
    const f32 z = depth < 0.0f ? -1.0f / depth : depth;
    if (count > list->count) count = list->count;
    for (s32 i = 0; i < count; i++) {
        const AlGlyph& g = list->glyphs[i];
        //! A glyph without a cache cell has nothing to draw from: it is skipped.
        if (g.cell < 0 || g.cell >= AL_GLYPH_CELLS) continue;
        const f32 gy = y + static_cast<f32>(g.y) * scaleY - scroll;
        f32 y0 = gy, y1 = gy + static_cast<f32>(AL_GLYPH_SIZE) * scaleY;
        if (y1 <= 0.0f || y0 >= bottom) continue;
        const s32 cell = g.cell;
        // The cells cover three quarters of the texture each way, hence the 0.75. Cell 33 starts
        // at u = 1/32 * 0.75, which is 24 of 1024 texels.
        const f32 u0 = static_cast<f32>(cell % 32) / 32.0f * 0.75f;
        const f32 u1 = u0 + static_cast<f32>(AlGlyphCache[cell].width) / 768.0f * 0.75f;
        f32 v0 = static_cast<f32>(cell / 32) / 8.0f * 0.75f, v1 = v0 + 0.125f * 0.75f;
        const f32 full = y1 - y0;
        if (y0 < 0.0f) {
            // The texture is cut by the same share as the quad, so the glyph is cropped and not
            // squeezed. A 24-high glyph starting at -6 loses a quarter of its v range.
            v0 += (v1 - v0) * (-y0 / full);
            y0 = 0.0f;
        }
        if (y1 > bottom) {
            // Uses the already trimmed y0 and v0, so a glyph cut at both edges keeps its
            // proportions.
            v1 -= (v1 - v0) * ((y1 - bottom) / (y1 - y0));
            y1 = bottom;
        }
        const f32 x0 = x + static_cast<f32>(g.x) * scaleX;
        const f32 x1 = x0 + static_cast<f32>(AlGlyphCache[cell].width) * scaleX;
        const KzScreenTexVertex q[4] = {{x0, top + y0, z, u0, v0, g.colour},
                                        {x0, top + y1, z, u0, v1, g.colour},
                                        {x1, top + y0, z, u1, v0, g.colour},
                                        {x1, top + y1, z, u1, v1, g.colour}};
        kzDrawTexturePolygon(4, g_texSlot, q, 1);
    }
}

// ---- Windows ----
s32 AlMsgWindowInit(AlMsgWindow* w) {
    if (!w) return 0;
    w->lines = static_cast<AlMsgLine*>(MemAllocG(sizeof(AlMsgLine) * AL_MSG_LINES, kFile, 500));
    w->items = static_cast<AlMsgItem*>(MemAllocG(sizeof(AlMsgItem) * AL_MSG_ITEMS, kFile, 501));
    if (!w->lines || !w->items) {
        if (w->lines) MemFreeG(w->lines, kFile, 500);
        if (w->items) MemFreeG(w->items, kFile, 501);
        w->lines = nullptr;
        w->items = nullptr;
        return 0;
    }
    std::memset(w->lines, 0, sizeof(AlMsgLine) * AL_MSG_LINES);
    std::memset(w->items, 0, sizeof(AlMsgItem) * AL_MSG_ITEMS);
    w->lineCount = 0;
    w->itemCount = 0;
    w->scroll = 0.0f;
    w->nextY = 0.0f;
    w->counter = 0;
    w->visible = 0;
    // Becomes 0xFFFFFFFF, opaque white, when the cursor is drawn.
    w->cursorColour = -1;
    return 1;
}

// Frees the glyph lists of shown lines and of texts still queued, then the two tables. The window
// struct itself stays with the caller.
void AlMsgWindowFree(AlMsgWindow* w) {
    if (!w) return;
    if (w->lines) {
        for (s32 i = 0; i < w->lineCount; i++)
            AlMsgTextFree(w->lines[i].list);
        MemFreeG(w->lines, kFile, 500);
    }
    if (w->items) {
        for (s32 i = 0; i < w->itemCount; i++)
            if (w->items[i].type == AL_ITEM_TEXT) AlMsgTextFree(ItemList(w->items[i]));
        MemFreeG(w->items, kFile, 501);
    }
    w->lines = nullptr;
    w->items = nullptr;
    w->lineCount = w->itemCount = 0;
}

// This and the calls below only queue an action. It takes effect when AlMsgWindowStep reaches it,
// so actions and texts run in the order they were added.
void AlMsgWindowShow(AlMsgWindow* w) {
    Append(w, AL_ITEM_SHOW);
}
void AlMsgWindowClear(AlMsgWindow* w) {
    Append(w, AL_ITEM_CLEAR);
}
void AlMsgWindowWaitA(AlMsgWindow* w) {
    // word2 stays zero, so only a fresh press ends the wait. A caller that sets word2 also lets
    // held buttons end it.
    if (AlMsgItem* it = Append(w, AL_ITEM_WAIT_A)) it->word1 = AL_WAIT_MASK;
}
void AlMsgWindowWaitB(AlMsgWindow* w) {
    if (AlMsgItem* it = Append(w, AL_ITEM_WAIT_B)) it->word1 = AL_WAIT_MASK;
}

// Builds the glyph list and queues it, fitted and aligned by flags. The returned item may still be
// adjusted, but it points into the queue, whose entries shift as steps remove items, so it must
// not be kept.
AlMsgItem* AlMsgWindowAddTextEx(s32 flags, AlMsgWindow* w, const char* text, s32 doubleByte, f32 x, f32 yOffset,
                                f32 scale, f32 scaleY) {
    if (!w || !w->items) return nullptr;
    // Tested before the list is built, so Append below cannot refuse and leave the list without an
    // owner.
    if (w->itemCount >= AL_MSG_ITEMS) {
        GameLogWarn("garden message window: the queue is full, a text is refused");
        return nullptr;
    }
    if (scale <= 0.0f) scale = 1.0f;
    // Layout works in unscaled units: a window 200 wide at scale 0.5 wraps at 400.
    const s32 wrap = (flags & AL_TEXT_NO_WRAP) ? 9999 : static_cast<s32>(w->width / scale);
    AlGlyphList* l = AlMsgTextBuild(text, doubleByte, wrap);
    if (!l) return nullptr;
    // An unwrapped text that is too wide shrinks to fit: 400 units in a window 200 wide get scale
    // 0.5. This has to come before the square, centre and right flags, which use the final scale.
    if ((flags & AL_TEXT_NO_WRAP) && l->width > 0 && scale * l->width > w->width) scale = w->width / l->width;
    if (flags & AL_TEXT_SQUARE) scaleY = scale;
    if (flags & AL_TEXT_CENTRE) x += (w->width - scale * l->width) / 2.0f;
    if (flags & AL_TEXT_RIGHT) x += w->width - scale * l->width;
    AlMsgItem* it = Append(w, AL_ITEM_TEXT);
    it->word1 = static_cast<u32>(reinterpret_cast<uintptr_t>(l));
    std::memcpy(&it->word2, &x, 4);
    it->yOffset = yOffset;
    it->scaleX = scale;
    it->scaleY = scaleY;
    it->flags = flags;
    return it;
}

AlMsgItem* AlMsgWindowAddText(const char* text, AlMsgWindow* w, s32 doubleByte) {
    return AlMsgWindowAddTextEx(0, w, text, doubleByte, 0.0f, 0.0f, 1.0f, 1.0f);
}

// Does one step of the front item and returns 1 while items remain. It is meant to be called over
// and over: a text shows one more glyph or scrolls a little per call, and a wait holds back
// everything behind it.
s32 AlMsgWindowStep(AlMsgWindow* w) {
    if (!w || !w->items) return 0;
    if (w->itemCount <= 0) return 0;
    AlMsgItem& it = w->items[0];
    switch (it.type) {
    case AL_ITEM_SHOW:
        w->visible = 1;
        ItemRemove(w);
        break;
    case AL_ITEM_HIDE:
        w->visible = 0;
        ItemRemove(w);
        break;
    case AL_ITEM_CLEAR:
        LinesClear(w);
        ItemRemove(w);
        break;
    case AL_ITEM_WAIT_A:
    case AL_ITEM_WAIT_B: {
        // Runs through 0 to 39; the cursor is drawn below 20, so it blinks on and off for equal
        // spans.
        w->counter = static_cast<s16>(w->counter >= 39 ? 0 : w->counter + 1);
        if ((PadPress[0] & it.word1) || (PadHeld[0] & it.word2)) {
            // The sound comes before the removal because the removal changes what it.type refers
            // to.
            SeStart(it.type == AL_ITEM_WAIT_A ? 4103 : 4138, nullptr, 0, 0);
            ItemRemove(w);
        }
        break;
    }
    case AL_ITEM_TEXT: {
        AlGlyphList* l = ItemList(it);
        const s32 count = l ? l->count : 0;
        // The glyph about to appear, held at the last one. An empty text gives -1 and counts as
        // one line high, so it leaves a blank line.
        const s32 k = w->counter < count ? w->counter : count - 1;
        const f32 gy = k >= 0 ? static_cast<f32>(l->glyphs[k].y) : 0.0f;
        const f32 a = (gy + static_cast<f32>(AL_GLYPH_SIZE)) * it.scaleY + it.yOffset;
        // While the next glyph's bottom edge lies below the window, the call scrolls by 2 and
        // shows nothing new. With nextY 60, a 24 and height 72, the excess of 12 takes six calls.
        if (w->nextY + a - w->scroll > w->height) {
            w->scroll += 2.0f;
            // A line scrolled wholly above the window is dropped, which also lets its cache cells
            // go.
            if (w->lineCount > 0 && w->scroll > w->lines[0].y + w->lines[0].height) LineDropFirst(w);
            break;
        }
        w->counter++;
        if (w->counter >= count) {
            //! The lines table holds 8 lines: the oldest gives way to a ninth.
            if (w->lineCount >= AL_MSG_LINES) LineDropFirst(w);
            w->lines[w->lineCount++] = {l, ItemX(it), w->nextY + it.yOffset, it.scaleX, it.scaleY, it.flags, a};
            // nextY grows on through all texts and goes back to zero only on a clear; scroll is
            // what keeps it in view.
            w->nextY += a + 4.0f;
            // The line owns the list from here on.
            it.word1 = 0;
            ItemRemove(w);
        }
        break;
    }
    default:
        ItemRemove(w);
        break;
    }
    return w->itemCount > 0 ? 1 : 0;
}

// Draws finished lines in full, then the front text as far as it has been revealed. That text
// already stands where its finished line will be, so nothing jumps when it moves over.
void AlMsgWindowDraw(AlMsgWindow* w) {
    if (!w || !w->visible || !w->lines) return;
    for (s32 i = 0; i < w->lineCount; i++) {
        const AlMsgLine& ln = w->lines[i];
        AlMsgTextDrawClipped(ln.list ? ln.list->count : 0, ln.list, w->x + ln.x, ln.y, -1.2f, w->y, w->height,
                             w->scroll, ln.scaleX, ln.scaleY);
    }
    if (w->itemCount <= 0) return;
    const AlMsgItem& it = w->items[0];
    if (it.type == AL_ITEM_TEXT) {
        AlMsgTextDrawClipped(w->counter, ItemList(it), w->x + ItemX(it), w->nextY + it.yOffset, -1.2f, w->y,
                             w->height, w->scroll, it.scaleX, it.scaleY);
    } else if ((it.type == AL_ITEM_WAIT_A || it.type == AL_ITEM_WAIT_B) && w->counter < 20) {
        const f32 cx = w->x + w->width / 2.0f, top = w->y + w->height + 2.0f, bottom = w->y + w->height + 10.0f;
        const f32 half = it.type == AL_ITEM_WAIT_A ? 8.0f : 4.0f;
        const u32 c = static_cast<u32>(w->cursorColour);
        // A triangle pointing down, made from a quad whose bottom corner is given twice.
        const f32 pos[8] = {cx - half, top, cx, bottom, cx + half, top, cx, bottom};
        const u32 colours[4] = {c, c, c, c};
        SpriteQuadRec q = {pos, colours, nullptr};
        SpriteDrawQuad(&q, -1.2f, 0x40);
    }
}

// Counts the text still being revealed too, as it leaves the queue only when complete.
s32 AlMsgWindowTextsQueued(const AlMsgWindow* w) {
    if (!w || !w->items) return 0;
    s32 n = 0;
    for (s32 i = 0; i < w->itemCount; i++)
        if (w->items[i].type == AL_ITEM_TEXT) n++;
    return n;
}

// ---- Message files ----
const char* AlMsgFolder() {
    return PlayerInputWay[0] == 0 ? "MessageK/" : "Message/";
}

namespace {
// A PRS message table whose offsets all lie inside it and whose end word comes before its end;
// null (logged) otherwise.
u8* TableLoad(const char* path) {
    u32 size = 0;
    auto* block = static_cast<u8*>(FilePrsLoadNewSized(path, &size));
    if (!block) {
        GameLogWarn("garden: message file %s is missing", path);
        return nullptr;
    }
    bool ended = false, good = true;
    // Reads big-endian offsets up to the end word 0xFFFFFFFF. An empty file never reaches it and
    // is refused before block[size - 1] is read.
    for (u32 at = 0; at + 4 <= size; at += 4) {
        const u32 v = (u32)block[at] << 24 | (u32)block[at + 1] << 16 | (u32)block[at + 2] << 8 | block[at + 3];
        if (v == 0xFFFFFFFFu) {
            ended = true;
            break;
        }
        if (v >= size) good = false;
    }
    // The closing zero byte makes the last string end inside the block, so with the offsets
    // checked each text can be read as a C string.
    if (!ended || !good || block[size - 1] != 0) {
        GameLogWarn("garden: message file %s is malformed, refused", path);
        FileFree(block);
        return nullptr;
    }
    return block;
}
} // namespace

// An unknown language falls back to entry 1. The caller owns the table and gives it back with
// FileFree; null means a missing or malformed file.
u8* AlMsgFileLoad(s32 language, const char* name) {
    if (!name) return nullptr;
    char path[300];
    const char letter = TextLanguageLetters[language >= 0 && language < 6 ? language : 1];
    std::snprintf(path, sizeof path, "%s%s_%c.prs", AlMsgFolder(), name, letter);
    return TableLoad(path);
}

// The table carries no size, so the walk goes word by word to stop at the end word when n is too
// large; jumping straight to entry n could miss it. An offset of zero counts as no text. The
// result points into the table and lasts only as long as it does.
const char* AlMsgTableGet(const u8* table, s32 n) {
    if (!table || n < 0) return nullptr;
    for (s32 i = 0;; i++) {
        const u8* p = table + 4 * i;
        const u32 v = (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
        if (v == 0xFFFFFFFFu) return nullptr;
        if (i == n) return v ? reinterpret_cast<const char*>(table + v) : nullptr;
    }
}

void AreaMessageLoad(const char* name) {
    // The old table goes first, so after a failed load AreaMessageGet returns null and not the
    // last area's texts.
    AreaMessageFree();
    if (!name) return;
    char path[300];
    std::snprintf(path, sizeof path, "%s%s%s.prs", AlMsgFolder(), name, LanguageSuffix());
    g_areaTable = TableLoad(path);
}

void AreaMessageFree() {
    if (g_areaTable) FileFree(g_areaTable);
    g_areaTable = nullptr;
}

const char* AreaMessageGet(s32 n) {
    return AlMsgTableGet(g_areaTable, n);
}

MsgCanvas* AreaMessageCanvas(const char* text, u16* width, u16* height) {
    // Zeroed up front, so a caller that ignores a null result still gets an empty size.
    if (width) *width = 0;
    if (height) *height = 0;
    if (!text) return nullptr;
    MsgCanvas* canvas = MsgCanvasCreate(text, TextLanguage, -1, -1);
    if (!canvas) {
        // Asked again every frame by the rooms that lay their rows out anew: said once a second.
        GameLogRefuse("garden text canvas", "AreaMessageCanvas: no free text canvas");
        return nullptr;
    }
    // Measuring counts the glyphs once more; the canvas keeps the count of its making.
    const s32 glyphs = canvas->glyphCount;
    MsgTextMeasure(text, canvas, TextLanguage, width, height);
    canvas->glyphCount = glyphs;
    return canvas;
}

// ---- The warning window ----
void AlWarnUsersAdd() {
    if (AlWarnUsers++ > 0) return;
    AlWarnTask = StageTaskCreate(2, WarnExec, "FExec");
    if (AlWarnTask) {
        AlWarnTask->disp = WarnDisplay;
        AlWarnTask->dest = WarnDestruct;
        GardenRunListAdd(AlWarnTask);
    }
    AlWarnTable = AlMsgFileLoad(TextLanguage, "MsgAlWarn");
    for (AlWarnSlot& s : AlWarnSlots)
        s.open = 0;
    AlMsgFontOpen();
}

void AlWarnUsersRelease() {
    if (AlWarnUsers <= 0) return;
    if (--AlWarnUsers > 0) return;
    // Windows still open are freed here, while the font they draw with is still open.
    for (AlWarnSlot& s : AlWarnSlots) {
        if (!s.open || !s.window) continue;
        AlMsgWindowFree(s.window);
        MemFreeG(s.window, kFile, 700);
        s = {};
    }
    if (AlWarnTable) FileFree(AlWarnTable);
    AlWarnTable = nullptr;
    if (AlWarnTask) {
        GardenRunListRemove(AlWarnTask);
        Task* t = AlWarnTask;
        AlWarnTask = nullptr;
        // This function has already taken the task off the run list, so the destructor is unhooked
        // to keep that from being done twice.
        t->dest = nullptr;
        TaskRetire(t);
    }
    AlMsgFontRelease();
}

// Opens the window hidden and empty; nothing shows until AlWarnShow has been queued and stepped. A
// call while it is open changes nothing, not even the position.
void AlWarnOpen(f32 x, f32 y, f32 width, f32 height) {
    AlWarnSlot& s = AlWarnSlots[0];
    if (s.open) return;
    auto* w = static_cast<AlMsgWindow*>(MemAllocG(sizeof(AlMsgWindow), kFile, 700));
    if (!w) return;
    std::memset(w, 0, sizeof *w);
    if (!AlMsgWindowInit(w)) {
        MemFreeG(w, kFile, 700);
        return;
    }
    w->x = x + 16.0f;
    w->y = y + 16.0f;
    w->width = width - 32.0f;
    // 16 above the text and 24 below. The wait cursor reaches 10 under the text area, so it stays
    // inside the frame.
    w->height = height - 40.0f;
    w->scale = 1.0f;
    s = {1, 0, x, y, width, height, w};
}

// Takes effect at once, unlike the queued calls, and drops texts not yet shown.
void AlWarnClose() {
    AlWarnSlot& s = AlWarnSlots[0];
    if (!s.open) return;
    if (s.window) {
        AlMsgWindowFree(s.window);
        MemFreeG(s.window, kFile, 700);
    }
    s = {};
}

void AlWarnShow() {
    if (!AlWarnSlots[0].open) return;
    AlMsgWindowShow(AlWarnSlots[0].window);
    // Set when the show is queued; the window's own visible flag follows at a later step.
    AlWarnSlots[0].shown = 1;
}

void AlWarnClear() {
    if (AlWarnSlots[0].open) AlMsgWindowClear(AlWarnSlots[0].window);
}

void AlWarnWait() {
    if (AlWarnSlots[0].open) AlMsgWindowWaitA(AlWarnSlots[0].window);
}

void AlWarnText(s32 n) {
    if (!AlWarnSlots[0].open) return;
    const char* text = AlMsgTableGet(AlWarnTable, n);
    // A missing message is queued as an empty text, so a line of blank space appears in its place.
    // Language 0 starts in double-byte mode.
    AlMsgWindowAddText(text ? text : "", AlWarnSlots[0].window, TextLanguage == 0);
}
