// Message fonts, text canvas, markup and message tables: glyph indexes and advances, measuring
// against rendering, markup items, centring, texture sizes and slots, the work-buffer limit,
// the language and folder fallbacks of message files and their bounded conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system.h"
#include "port/launch_config.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/msg_file.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/file_ctl.h"
#include "src/memmgr.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/message_writer.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"

namespace {
// Fonts whose glyph g is a bar g % 24 + 1 texels wide with texels 0xFF000000 | g; the kanji file
// holds 500 glyphs, so the glyphs from 500 on lie past its end.
class Canvas : public ::testing::Test {
  protected:
    void SetUp() override {
        TextLanguage = 1;
        MsgFontsFree();
        res.Put("efmsgfont_kanji24.bin", FontFileBytes(500, FontBarTexel));
        res.Put("efmsgfont_ascii24S.bin", FontFileBytes(96, FontBarTexel));
        res.Put("efmsgfont_ascii24E.bin", FontFileBytes(96, FontBarTexel));
        MsgFontsLoad();
    }
    void TearDown() override {
        MsgFontsFree();
        TextLanguage = 1;
        probe.flushAll();
    }
    // A canvas set up over its own pixels at width x height, to render into.
    MsgCanvas& Blank(s32 width, s32 height, s32 charSpacing = -1) {
        std::memset(&canvas, 0, sizeof canvas);
        MsgCanvasSetup(&canvas, height, 0, 0, width, 0, pixels, charSpacing, -1, 0);
        return canvas;
    }
    u32 Texel(s32 x, s32 y) const { return canvas.pixels[y * canvas.texWidth + x]; }
    MemoryProbe probe;
    ResourceFolder res;
    MsgCanvas canvas{};
    alignas(32) u32 pixels[256 * 64 + 8] = {};
};
} // namespace

TEST(MsgGlyphs, DoubleByteCodesMapToTheirGlyphs) {
    const struct {
        s32 code, index;
    } cases[] = {{0x8140, 0},  {0x829F, 278}, {0x889F, 458}, {0x9872, 3422}, {0x8180, 63},
                 {0x9873, -1}, {0x8040, -1},  {0x813F, -1},  {0xFFFF, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(MsgDoubleIndex(c.code), c.index) << std::hex << c.code;
}

TEST(MsgGlyphs, BeforeTheFontsEveryCharacterIsTwentyFourWide) {
    MsgFontsFree();
    EXPECT_EQ(MsgGlyphWidth('A', 1), 24);
    EXPECT_EQ(MsgGlyphWidth(0x889F, 0), 24);
}

TEST(MsgMarkup, ItemsSetTheStyleWordAndConsumeTheirBytes) {
    const struct {
        const char* text;
        u32 before, after;
        s32 consumed;
    } cases[] = {
        {"\bFF0000X", 0x8000FFFF, 0xFC00, 7}, // red: the colour bits, bit 15 set, bit 16 kept (clear)
        {"\bP3", 0x8001FFFF, 0x1801F, 3},     // palette entry 3, bit 16 kept
        {"\bp", 0x8000FFFF, 0xFFFF, 2},       // no digit: entry 0
        {"\bR", 0x1234, 0x8000FFFF, 2},
        {"\bU", 0x8000FFFF, 0x8001FFFF, 2},
        {"\bi", 0x8001FFFF, 0x8000FFFF, 2},
        {"\bQ", 0x8000FFFF, 0x8000, 1}, // no hex digit: colour 0x8000, only the '\b' consumed
        {"A", 0x8000FFFF, 0x8000FFFF, 0},
    };
    for (const auto& c : cases) {
        u32 style = c.before;
        EXPECT_EQ(MsgMarkupParse(c.text, &style), c.consumed) << c.text + 1;
        EXPECT_EQ(style, c.after) << c.text + 1;
    }
    EXPECT_EQ(MsgColourTo555(0x00FF00), 0x3E0);
    EXPECT_EQ(MsgColourTo555(0x0000FF), 0x1F);
    EXPECT_EQ(MsgColourTo555(0x808080), 16 << 10 | 16 << 5 | 16);
}

TEST_F(Canvas, AdvancesFollowTheFontRecords) {
    EXPECT_EQ(MsgGlyphWidth('A', 1), 17 + 1);
    EXPECT_EQ(MsgGlyphWidth(' ', 1), 9 + 1);
    EXPECT_EQ(MsgGlyphWidth(7, 1), 9 + 1);          // control codes count as spaces
    EXPECT_EQ(MsgGlyphWidth(0xC4, 2), 9 + 1);       // beyond the single-byte table: a space
    EXPECT_EQ(MsgGlyphWidth('1', 0), 7 + 1);        // table J
    EXPECT_EQ(MsgGlyphWidth('A', 0), 220 % 24 + 1); // the full-width letter's advance, no + 1
    EXPECT_EQ(MsgGlyphWidth(0x829F, 0), 278 % 24 + 1 + 1);
    EXPECT_EQ(MsgGlyphWidth(0x9872, 0), 1 + 1); // past the kanji file's end: the least advance
    EXPECT_EQ(MsgGlyphWidth(0x8040, 0), 24);    // no glyph at all

    // In record 0 the pair 0x82 0xA0 is one character, in records 1-5 two.
    const char pair[] = {char(0x82), char(0xA0), 0};
    for (s32 font = 0; font < 6; ++font) {
        Blank(64, 28).glyphCount = 0;
        MsgTextMeasure(pair, &canvas, font, nullptr, nullptr);
        EXPECT_EQ(canvas.glyphCount, font == 0 ? 1 : 2) << font;
    }
}

TEST_F(Canvas, MeasuringCountsTheSpacingThatRenderingLeavesOut) {
    MsgCanvas& c = Blank(256, 28, 1);
    u16 w = 0, h = 0;
    MsgTextMeasure("ABCDEFGHIJ", &c, 1, &w, &h);
    MsgTextRender("ABCDEFGHIJ", 1, &c);
    EXPECT_EQ(w, c.penX + 9);
    EXPECT_EQ(h, 28);
    MsgTextMeasure("AB\n\nC", &c, 1, &w, &h);
    EXPECT_EQ(h, 3 * 28);
    EXPECT_EQ(w, 18 + 1 + 15); // "AB" with one spacing between
}

TEST_F(Canvas, GlyphsAreCopiedAtThePenAndMarkupIsNotDrawn) {
    MsgCanvas& c = Blank(64, 28);
    MsgTextRender("\bFF0000X", 1, &c);
    const u32 x = 0xFF000000u | ('X' - 32);
    EXPECT_EQ(Texel(0, 0), x);
    EXPECT_EQ(Texel(('X' - 32) % 24, 23), x);
    EXPECT_EQ(Texel(('X' - 32) % 24 + 1, 0), 0u);
    EXPECT_EQ(c.penX, MsgGlyphWidth('X', 1));

    // "\bQ" consumes only the '\b' and the Q is drawn.
    MsgCanvas& d = Blank(64, 28);
    MsgTextRender("\bQ", 1, &d);
    EXPECT_EQ(Texel(0, 0), 0xFF000000u | ('Q' - 32));

    // A line break moves to the next line's top; a glyph past the texture's width wraps.
    MsgCanvas& e = Blank(32, 64);
    MsgTextRender("A\nBC", 1, &e);
    EXPECT_EQ(Texel(0, 28), 0xFF000000u | ('B' - 32));
    EXPECT_EQ(Texel(0, 56), 0xFF000000u | ('C' - 32)); // wrapped; cut at the bottom row 63
    EXPECT_EQ(e.penY, 56);
}

TEST_F(Canvas, CentredLinesAndCentredBlock) {
    const s32 a = MsgGlyphWidth('A', 1), b = MsgGlyphWidth('B', 1), cw = MsgGlyphWidth('C', 1);
    for (const char lead : {'\t', '\a'}) {
        MsgCanvas& c = Blank(100, 56);
        const char text[] = {lead, 'A', 'B', '\n', 'C', 0};
        MsgTextRender(text, 1, &c);
        const s32 first = (100 - (a + b)) / 2;
        const s32 second = lead == '\t' ? (100 - cw) / 2 : first;
        EXPECT_EQ(Texel(first, 0), 0xFF000000u | ('A' - 32)) << int(lead);
        EXPECT_EQ(Texel(first - 1, 0), 0u) << int(lead);
        EXPECT_EQ(Texel(second, 28), 0xFF000000u | ('C' - 32)) << int(lead);
        EXPECT_EQ(Texel(second - 1, 28), 0u) << int(lead);
    }
}

// A Japanese text that ends in a lone lead byte ends there: a line read through it stops at the
// text's end, and the centred renderers come to an end instead of reading the byte again.
TEST_F(Canvas, ALoneLeadByteAtTheEndEndsTheText) {
    const char lone[] = {'A', char(0x82), 0};
    MsgCanvas& c = Blank(100, 28);
    const char* end = MsgTextRenderLine(lone, 0, &c);
    ASSERT_EQ(end, lone + 2);
    for (const char lead : {'\t', '\a'}) {
        const char text[] = {lead, 'A', char(0x82), 0};
        MsgCanvas& d = Blank(100, 28);
        MsgTextRender(text, 0, &d);
        EXPECT_EQ(d.penX, (100 - MsgGlyphWidth('A', 0)) / 2 + MsgGlyphWidth('A', 0)) << int(lead);
    }
}

TEST_F(Canvas, TextureSizesSlotsAndTheWorkBufferLimit) {
    MsgCanvas& c = Blank(300, 28);
    EXPECT_EQ(c.texWidth, 512);
    EXPECT_EQ(c.texHeight, 32);
    Blank(0, 0);
    EXPECT_EQ(canvas.texWidth, 8);
    EXPECT_EQ(canvas.charSpacing, 0);
    EXPECT_EQ(canvas.lineSpacing, 4);
    EXPECT_EQ(canvas.shadowOffset, 2.5f);

    // A canvas that would not fit the work buffer is cut to fit.
    MsgCanvas big{};
    MsgCanvasSetup(&big, 4000, 0, 0, 1000, 0, reinterpret_cast<u32*>(FileWorkBuffer), -1, -1, 0);
    EXPECT_EQ(big.texWidth, 1024);
    EXPECT_LE(big.texWidth * big.texHeight * 4u, (u32)FILE_WORK_BUFFER_SIZE);
    EXPECT_GE(big.texHeight, 256);
    EXPECT_EQ(big.height, big.texHeight);

    GpuFixture fx;
    MsgCanvas* made[65] = {};
    for (s32 i = 0; i < 64; ++i) {
        made[i] = MsgCanvasCreate("Hi", 1, -1, -1);
        ASSERT_NE(made[i], nullptr) << i;
    }
    EXPECT_EQ(MsgCanvasCreate("Hi", 1, -1, -1), nullptr);
    EXPECT_EQ(made[0]->texSlot, MSG_TEX_SLOT_FIRST);
    EXPECT_EQ(made[0]->width, MsgGlyphWidth('H', 1) + MsgGlyphWidth('i', 1) + 1);
    ASSERT_GE(kzFindTextureByIndex(made[0]->texSlot), 0);

    // The canvas draws its whole texture at its scale with the given colour.
    fx.gpu.draws.clear();
    const u32 colour = 0x80FF0000;
    MsgCanvasDraw(made[0], &colour, 10.0f, 20.0f, 2.0f, 1.0f);
    const auto quads = ScreenQuads(fx.gpu.draws);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].x1 - quads[0].x0, made[0]->texWidth * 2.0f, 1e-3f);
    EXPECT_EQ(quads[0].colour, colour);
    const u32 tex = fx.gpu.draws[0].textures[0];
    ASSERT_NE(tex, 0u);
    EXPECT_EQ(fx.Texel32(tex, 0, 0, 0), 0xFF000000u | ('H' - 32));

    for (MsgCanvas* m : made)
        MsgCanvasFree(m);
    EXPECT_EQ(MsgTexSlotAlloc(), MSG_TEX_SLOT_FIRST);
    MsgTexSlotFree(MSG_TEX_SLOT_FIRST);
}

// The menus and the device warning make their text canvases afresh on every frame: a text too big
// for the work buffer, for any pixel block, or for any texture, is said once, not once a frame; a
// text of another size is said again.
TEST_F(Canvas, ATextTooBigIsSaidOnceWhileItIsMadeEveryFrame) {
    GpuFixture fx;
    // 30 characters of 20 pixels and 21 lines of 28: a 1024 x 1024 texture, twice the buffer.
    const std::string tall = std::string(30, '@') + std::string(20, '\n');
    const std::string taller = tall + std::string(20, '\n');
    plat::DebugCaptureStart();
    for (const std::string* text : {&tall, &tall, &tall, &taller, &taller}) {
        MsgCanvas* c = MsgCanvasCreate(text->c_str(), 1, -1, -1);
        ASSERT_NE(c, nullptr);
        EXPECT_LE(c->texWidth * c->texHeight * 4u, (u32)FILE_WORK_BUFFER_SIZE);
        MsgCanvasFree(c);
    }
    for (int frame = 0; frame < 3; frame++) {
        MsgCanvas own{};
        EXPECT_EQ(MsgCanvasSetupOwnPixels(&own, 20000, 20000, 0, 0), nullptr);
    }
    const std::string wide(400, '@'); // a texture 8192 texels wide, which the graphics layer refuses
    for (int frame = 0; frame < 3; frame++) {
        MsgCanvas* c = MsgCanvasCreate(wide.c_str(), 1, -1, -1);
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(MsgCanvasHasTexture(c));
        MsgCanvasFree(c);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "does not fit the work buffer"), 2u) << log;
    EXPECT_EQ(Occurrences(log, "no pixels for"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "not made"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "memory texture"), 1u) << log;
}

// A text whose texture would be the largest in both directions needs more bytes than 32 bits
// count: the canvas gets no pixels and no texture instead of a block too short for its texels.
TEST_F(Canvas, OwnPixelsRefuseATextureNoCountCanHold) {
    const std::string text = std::string(1700, '@') + std::string(600, '\n');
    MsgCanvas c{};
    MsgCanvasSetText(&c, text.c_str(), 1);
    EXPECT_EQ(c.texWidth, 32768);
    EXPECT_EQ(c.texHeight, 32768);
    EXPECT_EQ(c.pixels, nullptr);
    EXPECT_EQ(c.texList.entries, nullptr);
    MsgTexSlotFree(c.texSlot);
    if (c.pixels) MemFreeG(c.pixels, "test", 0);
}

// A canvas drawn last keeps its list current; once freed, with or without its texture, no texture
// state names the list in the freed record.
TEST_F(Canvas, AFreedCanvasLeavesItsListInNoTextureState) {
    GpuFixture fx;
    for (bool textured : {true, false}) {
        MsgCanvas* c = MsgCanvasCreate("Hi", 1, -1, -1);
        ASSERT_NE(c, nullptr);
        if (!textured) MsgCanvasClear(c);
        kzSetTextureList(&c->texList);
        const KZS_TEXTURE_LIST* list = &c->texList;
        MsgCanvasFree(c);
        for (const KzTexState& ts : kzTexStates)
            EXPECT_NE(ts.texList, list) << textured;
    }
}

// A text whose texture the graphics layer refuses (a line of 400 characters needs one 8192 texels
// wide) has no texture: none of the draws puts its quads on the screen, where they would be plain
// white and black blocks across it. A canvas of an ordinary line still draws all three passes.
TEST_F(Canvas, ACanvasWhoseTextureWasNotMadeDrawsNothing) {
    GpuFixture fx;
    for (bool wide : {false, true}) {
        MsgCanvas* c = MsgCanvasCreate(wide ? std::string(400, '@').c_str() : "Hi", 1, -1, -1);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->texWidth, wide ? 8192 : 32);
        c->panelColour = 0;
        fx.gpu.draws.clear();
        MsgCanvasDraw(c, nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
        MsgCanvasDrawPanel(c);
        MsgCanvasDrawPanelAtDepth(c, -0.8f);
        EXPECT_EQ(ScreenQuads(fx.gpu.draws).size(), wide ? 0u : 5u) << wide;
        MsgCanvasFree(c);
    }
}

// ---------------------------------------------------------------------------------------------
// Message tables

namespace {
class Tables : public ::testing::Test {
  protected:
    void TearDown() override {
        HintTableFree();
        TextLanguage = 1;
        PlayerInputWay[0] = 0;
        probe.flushAll();
    }
    MemoryProbe probe;
    ResourceFolder res;
};
} // namespace

TEST_F(Tables, TheLanguageFileFallsBackToJapaneseThenTheBareName) {
    TextLanguage = 3;
    res.Put("bh0005j.prs", MessageTablePrs({"japanese"}));
    res.Put("bh0005.prs", MessageTablePrs({"bare", "two"}));
    HintTable = MsgFileLoadLang("bh0005");
    ASSERT_NE(HintTable, nullptr);
    EXPECT_STREQ(HintTable[0], "japanese");
    EXPECT_EQ(HintCount, 1);
    HintTableFree();
    res.Put("bh0005s.prs", MessageTablePrs({"spanish"}));
    HintTable = MsgFileLoadLang("bh0005");
    EXPECT_STREQ(HintTable[0], "spanish");
    HintTableFree();
    EXPECT_EQ(HintCount, -1);
    EXPECT_EQ(MsgFileLoadLang("bh0009"), nullptr);
    EXPECT_EQ(HintCount, -1);
}

TEST_F(Tables, TheFolderFollowsTheInputWay) {
    TextLanguage = 1;
    res.Put("MessageK/mh0030e.prs", MessageTablePrs({"keys"}));
    res.Put("Message/mh0030e.prs", MessageTablePrs({"pad"}));
    res.Put("mh0030j.prs", MessageTablePrs({"top"}));
    s32 n = -1;
    for (const s32 way : {0, 1}) {
        PlayerInputWay[0] = way;
        MsgTableEntry* t = MsgFileLoadFolder("mh0030", &n);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t[0], way ? "pad" : "keys");
        MemFreeG(t, "test", 1);
    }
    PlayerInputWay[0] = 0;
    TextLanguage = 2; // no French file: the top folder's Japanese one
    MsgTableEntry* t = MsgFileLoadFolder("mh0030", &n);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t[0], "top");
    MemFreeG(t, "test", 1);
}

TEST_F(Tables, EntriesCountWithNullStringsAndTheEndWordStays) {
    res.Put("a.prs", MessageTablePrs({}));
    res.Put("b.prs", MessageTablePrs({"one", std::nullopt, "three"}));
    s32 n = -1;
    MsgTableEntry* a = MsgTableLoad("a.prs", &n);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(n, 0);
    MemFreeG(a, "test", 1);
    MsgTableEntry* b = MsgTableLoad("b.prs", &n);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(b[0], "one");
    EXPECT_EQ(b[1], nullptr);
    EXPECT_STREQ(b[2], "three");
    EXPECT_EQ(SlotAs<u32>(b[3]), MSG_TABLE_END);
    EXPECT_EQ(MsgTableText(b, n, 3), nullptr);
    EXPECT_EQ(MsgTableText(b, n, -1), nullptr);
    MemFreeG(b, "test", 1);
}

TEST_F(Tables, BadTablesStayWithinTheirBlock) {
    // An offset past the end and one into the entry list are no text; the last string is cut
    // by a forced terminator.
    std::string bytes = MessageTableBytes({"ok", "xx", "yy", "tail"});
    auto be = [&](size_t at, u32 v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = char(v >> (24 - 8 * k));
    };
    be(4, 4000);
    be(8, 2);
    bytes.pop_back(); // "tail" without its 0
    res.Put("bad.prs", PrsBytes(bytes));
    s32 n = -1;
    MsgTableEntry* t = MsgTableLoad("bad.prs", &n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(n, 4);
    EXPECT_STREQ(t[0], "ok");
    EXPECT_EQ(t[1], nullptr);
    EXPECT_EQ(t[2], nullptr);
    EXPECT_STREQ(t[3], "tai");
    MemFreeG(t, "test", 1);

    // No end word: the walk stops at the block's end, whose last word becomes 0.
    res.Put("open.prs", PrsBytes(std::string("\0\0\0\x0c\0\0\0\0\0\0\0\0", 12)));
    t = MsgTableLoad("open.prs", &n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(t[0], nullptr);
    EXPECT_EQ(SlotAs<u32>(t[2]), 0u);
    MemFreeG(t, "test", 1);
}
