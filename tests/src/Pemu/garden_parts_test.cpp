// The garden's parts outside the visit: the area map, the message windows, the glyph cache and
// layout, the message files, the 2D helpers, the area protocol's edges and the link manager.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_world.h"
#include "src/OBJECT/ef_message.h"
#include "src/Pemu/al_camera.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/menu/al_select_menu.h"
#include "src/Pemu/stg_entrance/al_ent_menu.h"
#include "src/Pemu/stg_odekake/choice_box.h"
#include "src/Pemu/stg_odekake/odekake_menu.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Pemu/stg_stadium/ring_counter.h"
#include "src/Text.h"
#include "src/c_colli.h"
#include "src/file_ctl.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/screen_quads.h"
#include "tests/support/message_writer.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"

namespace {
// Asks the garden camera to frame an object (snap: at once); null ends the framing.
void AlCameraFocusSet(Task* focus, s32 snap) {
    AlNormalCameraWork* w = AlNormalCameraWorkOf(AlNormalCamera);
    if (!w) return;
    w->focus = focus;
    w->focusOn = focus ? 1 : 0;
    w->snap = snap;
}

// The rows of the neutral garden's grid that the lookups below reach (columns 0-31).
TEST(GardenAreaMap, LookupEdgesAndRegionLists) {
    GardenArea = 1;
    // Rows 10 and 35 of the neutral garden: "....99999999111111111111......." and all dots.
    const struct {
        f32 x, z;
        s32 code;
    } cases[] = {
        {-150.0f, -200.0f, 0}, // row 0, column 1
        {-105.0f, -95.0f, 9},  // column 5, row 10 (x -105 -> 89 - 84; z -95 -> 90 - 80)
        {-25.0f, -95.0f, 1},   // column 13
        {150.0f, -95.0f, 0},   // column 31
        {150.01f, -95.0f, 0},  // outside the lookup
        {-25.0f, 150.0f, 0},   // row 35
        {-25.0f, 160.0f, 0},   // z 160: outside the lookup
        {std::nanf(""), -95.0f, 0}, // a point that is not a number (a damaged save's animal)
        {-25.0f, std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        const KZS_VECTOR p = {c.x, 0.0f, c.z};
        EXPECT_EQ(PemuAreaMapRegionAt(&p), c.code) << c.x << ", " << c.z;
    }
    PemuAreaMapBuild();
    EXPECT_EQ(PemuAreaLists[1].count, 288);
    EXPECT_EQ(PemuAreaLists[8].count, 21);
    EXPECT_EQ(PemuAreaLists[9].count, 45);
    EXPECT_EQ(PemuAreaLists[2].count, 0);
    // The first walk cell is column 11 of row 2; the first water cell column 6 of row 7.
    EXPECT_EQ(PemuAreaLists[1].cells[0][0], 11);
    EXPECT_EQ(PemuAreaLists[1].cells[0][1], 2);
    EXPECT_EQ(PemuAreaLists[9].cells[0][0], 6);
    EXPECT_EQ(PemuAreaLists[9].cells[0][1], 7);

    // A random point lies in the drawn cell; an empty list leaves the point alone.
    ScriptedRandom rnd({0, 16384, 16384}); // cell 0, then the middle of the cell
    KZS_VECTOR p = {1.0f, 7.0f, 1.0f};
    EXPECT_EQ(PemuAreaMapRandomPoint(&PemuAreaLists[9], &p, PemuAreaLists[9].count), 1);
    EXPECT_NEAR(p.x, (6 - 16 + 0.5f) * 10.0f, 0.01f);
    EXPECT_NEAR(p.z, (7 - 20 + 0.5f) * 10.0f, 0.01f);
    EXPECT_FLOAT_EQ(p.y, 7.0f);
    p = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(PemuAreaMapRegion(2, &p), 0);
    EXPECT_EQ(PemuAreaMapRandomPoint(&PemuAreaLists[2], &p, 0), 1);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);

    // Outside the gardens every list is empty and every lookup gives 0.
    GardenArea = 7;
    PemuAreaMapBuild();
    EXPECT_EQ(PemuAreaLists[1].count, 0);
    const KZS_VECTOR q = {-25.0f, 0.0f, -95.0f};
    EXPECT_EQ(PemuAreaMapRegionAt(&q), 0);
    GardenArea = -1;
}

// The fonts of the text tests: glyph g a bar g % 24 + 1 texels wide.
class GardenText : public ::testing::Test {
  protected:
    void SetUp() override {
        TextLanguage = 1;
        MsgFontsFree();
        res.Put("efmsgfont_kanji24.bin", FontFileBytes(500, FontBarTexel));
        res.Put("efmsgfont_ascii24S.bin", FontFileBytes(96, FontBarTexel));
        res.Put("efmsgfont_ascii24E.bin", FontFileBytes(96, FontBarTexel));
        AlMsgFontOpen();
        std::memset(&win, 0, sizeof win);
        ASSERT_EQ(AlMsgWindowInit(&win), 1);
        win.width = 200.0f;
        win.height = 60.0f;
        PadPress[0] = PadHeld[0] = 0;
    }
    void TearDown() override {
        AlMsgWindowFree(&win);
        AlMsgFontRelease();
        MsgFontsFree();
        PadPress[0] = PadHeld[0] = 0;
        probe.flushAll();
    }
    // The advance of a single-byte code in the font's own width table.
    static s32 W(char c) { return MsgGlyphWidth(c, 1) - 1; }
    MemoryProbe probe;
    ResourceFolder res;
    AlMsgWindow win;
};

TEST_F(GardenText, LayoutWrapsEnglishAtSpacesAndColoursAndSharesCells) {
    const s32 a = W('a'), b = W('b');
    // "aa bb" fits a width of two a's, the space and two b's; a width one short wraps at the space.
    const s32 fits = 2 * a + 2 + 2 + 8 + 2 * b + 2;
    AlGlyphList* one = AlMsgTextBuild("aa bb", 0, fits);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->count, 4);
    EXPECT_EQ(one->glyphs[2].mark, 1);
    EXPECT_EQ(one->glyphs[2].x, 2 * a + 4 + 8);
    EXPECT_EQ(one->height, 24);
    AlGlyphList* two = AlMsgTextBuild("aa bb", 0, 2 * a + 2 + 2 + 8 + 2 * b);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->glyphs[2].mark, 2);
    EXPECT_EQ(two->glyphs[2].x, 0);
    EXPECT_EQ(two->glyphs[2].y, 28);
    EXPECT_EQ(two->height, 52);
    // The same text twice uses the same cells with two users; freeing both leaves none.
    const s16 cellA = one->glyphs[0].cell;
    EXPECT_EQ(two->glyphs[0].cell, cellA);
    EXPECT_EQ(AlGlyphCache[cellA].users, 4); // two a's in each
    AlMsgTextFree(one);
    AlMsgTextFree(two);
    EXPECT_EQ(AlGlyphCache[cellA].users, 0);
    // A glyph held more often than its count can say keeps its cell while any list holds it: 300
    // lists of "a", of which 299 are freed, leave the cell held.
    std::vector<AlGlyphList*> many;
    for (int i = 0; i < 300; i++)
        many.push_back(AlMsgTextBuild("a", 0, 9999));
    ASSERT_NE(many[0], nullptr);
    const s16 held = many[0]->glyphs[0].cell;
    for (int i = 1; i < 300; i++)
        AlMsgTextFree(many[i]);
    EXPECT_GT(AlGlyphCache[held].users, 0);
    AlMsgTextFree(many[0]);
    // A word longer than the width breaks at the glyph that overflows.
    AlGlyphList* word = AlMsgTextBuild("aaaa", 0, 2 * a + 3);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->glyphs[2].mark, 2);
    AlMsgTextFree(word);
    // Colour codes colour every following glyph; 177 stays white.
    AlMsgColourTable[0] = 0xFF101010u;
    const u16 codes[] = {'a', 0xFF12, 'b', 177, 'a', 0xFF10, 'b', 0};
    AlGlyphList* c = AlMsgTextLayout(codes, 9999);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->count, 5);
    const u32 want[] = {0xFF101010u, AlMsgColourTable[2], 0xFFFFFFFFu, AlMsgColourTable[2], 0xFF101010u};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(c->glyphs[i].colour, want[i]) << i;
    AlMsgTextFree(c);
    AlMsgColourTable[0] = 0xFFFFFFFFu;
}

// The glyph texture is made once at the first draw; glyphs cached later are copied into that same
// texture at their cells (cell c at x (c % 32) x 24, y (c / 32) x 24).
TEST_F(GardenText, CachedGlyphsAreCopiedIntoOneGlyphTexture) {
    GpuFixture g;
    auto glyphTexture = [&]() -> const Orvex::RenderCore::Texture* {
        for (const KZS_TEXTURE_SLOT& slot : g.slots) {
            const KZS_TEXTURE_SURFACE* s = slot.surface;
            if (s && s->id >= MSG_TEX_SLOT_FIRST && s->id < MSG_TEX_SLOT_FIRST + MSG_TEX_SLOT_COUNT &&
                s->deviceTexture && s->deviceTexture->width == 1024 && s->deviceTexture->height == 256)
                return s->deviceTexture;
        }
        return nullptr;
    };
    auto cellTexel = [&](const Orvex::RenderCore::Texture* t, s32 cell, s32 x) {
        return g.Texel32(t->handle, 0, (cell % 32) * 24 + x, (cell / 32) * 24 + 5);
    };
    AlGlyphList* a = AlMsgTextBuild("a", 0, 9999);
    ASSERT_NE(a, nullptr);
    AlMsgTextDrawClipped(1, a, 0.0f, 0.0f, -1.2f, 0.0f, 480.0f, 0.0f, 1.0f, 1.0f);
    const Orvex::RenderCore::Texture* first = glyphTexture();
    ASSERT_NE(first, nullptr);
    const uint32_t handle = first->handle;
    AlGlyphList* b = AlMsgTextBuild("b", 0, 9999);
    ASSERT_NE(b, nullptr);
    AlMsgTextDrawClipped(1, b, 0.0f, 0.0f, -1.2f, 0.0f, 480.0f, 0.0f, 1.0f, 1.0f);
    const Orvex::RenderCore::Texture* second = glyphTexture();
    ASSERT_EQ(second, first);
    EXPECT_EQ(second->handle, handle);
    // 'a' is glyph 65 of the single-byte font (a bar 18 texels wide), 'b' glyph 66 (19 wide).
    const s32 ca = a->glyphs[0].cell, cb = b->glyphs[0].cell;
    ASSERT_NE(ca, cb);
    EXPECT_EQ(cellTexel(second, ca, 17), 0xFF000041u);
    EXPECT_EQ(cellTexel(second, ca, 18), 0u);
    EXPECT_EQ(cellTexel(second, cb, 18), 0xFF000042u);
    EXPECT_EQ(cellTexel(second, cb, 19), 0u);
    AlMsgTextFree(a);
    AlMsgTextFree(b);
    AlMsgFontRelease(); // while the fixture's texture slots still exist
}

// Single-byte codes 128-255 (accented letters, the name characters) are glyph code - 32 of the
// single-byte font with their own width, where the font file holds them; beyond the file they stay
// blank and count as a space.
TEST_F(GardenText, HighSingleByteCodesTakeTheirOwnGlyphWhereTheFontHasIt) {
    auto cellTexel = [](s32 cell, s32 x) {
        return AlGlyphPixels[((cell / 32) * 24 + 5) * 768 + (cell % 32) * 24 + x];
    };
    const u16 codes[] = {0xE9, 0};
    AlGlyphList* l = AlMsgTextLayout(codes, 9999); // the fixture's font holds codes 32-127 only
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 1);
    EXPECT_EQ(cellTexel(l->glyphs[0].cell, 0), 0u);
    EXPECT_EQ(AlGlyphWidth(0xE9), W(' '));
    AlMsgTextFree(l);
    AlMsgFontRelease();
    MsgFontsFree();
    res.Put("efmsgfont_ascii24S.bin", FontFileBytes(224, FontBarTexel));
    AlMsgFontOpen();
    // 0xE9 is glyph 201: a bar 201 % 24 + 1 = 10 texels wide.
    EXPECT_EQ(AlGlyphWidth(0xE9), 10);
    l = AlMsgTextLayout(codes, 9999);
    ASSERT_NE(l, nullptr);
    const s32 cell = l->glyphs[0].cell;
    ASSERT_GE(cell, 0);
    EXPECT_EQ(cellTexel(cell, 9), 0xFF0000C9u);
    EXPECT_EQ(cellTexel(cell, 10), 0u);
    EXPECT_EQ(l->width, 10);
    AlMsgTextFree(l);
}

// The transporter's goodbye window in Japanese: its text is read in double-byte mode (two glyphs,
// not four bytes' worth) and laid out in the window's own box from y + 35, not below the screen.
TEST_F(GardenText, TheGoodbyeTextIsReadAsJapaneseAndDrawnInsideItsWindow) {
    GpuFixture g;
    TextLanguage = 0;
    std::vector<std::optional<std::string>> texts(40, std::string("x"));
    texts[39] = std::string("\x88\x9f\x88\xa0");
    std::string table = MessageTableBytes(texts);
    u8* const kept = AlWarnTable;
    AlWarnTable = reinterpret_cast<u8*>(table.data());
    OdekakeWork menu = {};
    Odekake = &menu;
    Task* window = SayounaraWindowCreate(480.0f, 248.0f);
    ASSERT_NE(window, nullptr);
    const auto* w = reinterpret_cast<const OdekakeWidgetWork*>(window->work56);
    for (int i = 0; i < 200 && w->state != 4; ++i)
        window->exec(window);
    ASSERT_EQ(w->state, 4);
    ASSERT_NE(w->text, nullptr);
    EXPECT_EQ(w->text->count, 2);
    const size_t first = g.gpu.draws.size();
    window->disp(window);
    const std::vector<plat::GpuDrawRecord> drawn(g.gpu.draws.begin() + static_cast<std::ptrdiff_t>(first),
                                                 g.gpu.draws.end());
    int glyphs = 0;
    for (const ScreenQuad& q : ScreenQuads(drawn)) {
        EXPECT_LT(q.y0, 480.0f);
        if (q.y0 == w->y + 35.0f) glyphs++;
    }
    EXPECT_EQ(glyphs, 2);
    TaskRelease(window);
    Odekake = nullptr;
    AlWarnTable = kept;
    TextLanguage = 1;
    AlMsgFontRelease(); // while the fixture's texture slots still exist
}

// The choice box's yes and no lines in Japanese are read in double-byte mode too: two glyphs
// on each line.
TEST_F(GardenText, TheChoiceBoxLinesAreReadAsJapanese) {
    GpuFixture g;
    TextLanguage = 0;
    std::vector<std::optional<std::string>> texts(3, std::string("\x88\x9f\x88\xa0"));
    std::string table = MessageTableBytes(texts);
    u8* const kept = AlWarnTable;
    AlWarnTable = reinterpret_cast<u8*>(table.data());
    ChoiceBoxOpen(80.0f, 240.0f, 120.0f);
    ASSERT_NE(ChoiceBoxTask, nullptr);
    ChoiceBoxTask->exec(ChoiceBoxTask); // its first frame installs the display
    const size_t first = g.gpu.draws.size();
    ChoiceBoxTask->disp(ChoiceBoxTask);
    const std::vector<plat::GpuDrawRecord> drawn(g.gpu.draws.begin() + static_cast<std::ptrdiff_t>(first),
                                                 g.gpu.draws.end());
    int yes = 0, no = 0;
    for (const ScreenQuad& q : ScreenQuads(drawn)) {
        yes += q.y0 == 260.0f ? 1 : 0;
        no += q.y0 == 308.0f ? 1 : 0;
    }
    EXPECT_EQ(yes, 2);
    EXPECT_EQ(no, 2);
    ChoiceBoxClose();
    TaskRelease(ChoiceBoxTask);
    AlWarnTable = kept;
    TextLanguage = 1;
    AlMsgFontRelease(); // while the fixture's texture slots still exist
}

TEST_F(GardenText, JapaneseBreaksBeforeAnyGlyphButPunctuation) {
    // Four double-byte glyphs then the full stop 0x8142; the width holds three glyphs.
    const u16 codes[] = {0x889F, 0x88A0, 0x88A1, 0x8142, 0};
    const s32 w = AlGlyphWidth(0x889F);
    AlGlyphList* l = AlMsgTextLayout(codes, 3 * (w + 2));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->glyphs[1].mark, 0);
    // The full stop may not start a line: the break falls before the glyph ahead of it.
    EXPECT_EQ(l->glyphs[3].mark, 0);
    EXPECT_EQ(l->glyphs[2].mark, 2);
    AlMsgTextFree(l);
}

TEST_F(GardenText, FullCacheGivesNoCellAndSuchGlyphsAreSkipped) {
    std::vector<AlGlyphList*> held;
    for (u16 i = 0; i < AL_GLYPH_CELLS; i++) {
        const u16 codes[] = {static_cast<u16>(0x889F + i), 0};
        held.push_back(AlMsgTextLayout(codes, 9999));
    }
    const u16 more[] = {0x8140 + 1, 0};
    AlGlyphList* l = AlMsgTextLayout(more, 9999);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->glyphs[0].cell, -1);
    AlMsgTextDrawClipped(1, l, 0.0f, 0.0f, -1.2f, 0.0f, 480.0f, 0.0f, 1.0f, 1.0f); // nothing drawn, no fault
    AlMsgTextFree(l);
    for (AlGlyphList* h : held)
        AlMsgTextFree(h);
    // With users gone, a new code compacts the cache and gets a cell.
    EXPECT_GE(AlGlyphCacheFind(0x8150), 0);
}

TEST_F(GardenText, WindowRevealsScrollsWaitsAndClears) {
    win.height = 30.0f; // one line and a bit
    AlMsgWindowShow(&win);
    ASSERT_NE(AlMsgWindowAddText("ab", &win, 0), nullptr);
    EXPECT_EQ(AlMsgWindowStep(&win), 1); // show
    EXPECT_EQ(win.visible, 1);
    AlMsgWindowStep(&win);
    EXPECT_EQ(win.counter, 1); // one glyph a frame
    AlMsgWindowStep(&win);
    EXPECT_EQ(win.lineCount, 1);
    EXPECT_FLOAT_EQ(win.nextY, 28.0f);
    // The next text does not fit: the window scrolls 2 a frame until the glyph fits, and the
    // first line goes once it has scrolled out.
    AlMsgWindowAddText("c", &win, 0);
    AlMsgWindowStep(&win);
    EXPECT_FLOAT_EQ(win.scroll, 2.0f);
    int frames = 0;
    while (win.itemCount && frames < 100) {
        AlMsgWindowStep(&win);
        frames++;
    }
    EXPECT_FLOAT_EQ(win.scroll, 22.0f); // 28 + 24 - 30
    EXPECT_EQ(win.lineCount, 2);

    // A wait takes only new presses of 0x406; a held button does not dismiss it.
    AlMsgWindowWaitA(&win);
    PadHeld[0] = 0x4;
    AlMsgWindowStep(&win);
    EXPECT_EQ(win.itemCount, 1);
    PadPress[0] = 0x1; // not in the mask
    AlMsgWindowStep(&win);
    EXPECT_EQ(win.itemCount, 1);
    PadPress[0] = 0x400;
    EXPECT_EQ(AlMsgWindowStep(&win), 0);
    EXPECT_EQ(win.itemCount, 0);
    PadPress[0] = PadHeld[0] = 0;
    // A clear frees every line and the next text starts at the top.
    AlMsgWindowClear(&win);
    AlMsgWindowStep(&win);
    EXPECT_EQ(win.lineCount, 0);
    EXPECT_FLOAT_EQ(win.nextY, 0.0f);
    EXPECT_FLOAT_EQ(win.scroll, 0.0f);
}

TEST_F(GardenText, QueueAndLinesAreBounded) {
    win.height = 10000.0f;
    for (int i = 0; i < AL_MSG_ITEMS; i++)
        ASSERT_NE(AlMsgWindowAddText("a", &win, 0), nullptr);
    EXPECT_EQ(AlMsgWindowAddText("a", &win, 0), nullptr); // the 33rd is refused
    for (int i = 0; i < 200 && win.itemCount; i++)
        AlMsgWindowStep(&win);
    EXPECT_EQ(win.itemCount, 0);
    EXPECT_EQ(win.lineCount, AL_MSG_LINES); // the oldest lines gave way
    EXPECT_FLOAT_EQ(win.lines[AL_MSG_LINES - 1].y, 31 * 28.0f);
}

TEST_F(GardenText, MessageFilesByInputWayAndMalformedTablesRefused) {
    TextLanguage = 1;
    res.Put("Message/MsgAlWarn_e.prs", MessageTablePrs({std::string("pad"), std::nullopt, std::string("end")}));
    res.Put("MessageK/MsgAlWarn_e.prs", MessageTablePrs({std::string("keys")}));
    PlayerInputWay[0] = 1;
    u8* t = AlMsgFileLoad(TextLanguage, "MsgAlWarn");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(AlMsgTableGet(t, 0), "pad");
    EXPECT_EQ(AlMsgTableGet(t, 1), nullptr);
    EXPECT_STREQ(AlMsgTableGet(t, 2), "end");
    EXPECT_EQ(AlMsgTableGet(t, 3), nullptr);
    FileFree(t);
    PlayerInputWay[0] = 0;
    t = AlMsgFileLoad(TextLanguage, "MsgAlWarn");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(AlMsgTableGet(t, 0), "keys");
    FileFree(t);
    PlayerInputWay[0] = 1;
    // An offset past the table's end, or no end word: refused.
    std::string bad = MessageTableBytes({std::string("x")});
    bad[3] = 100;
    res.Put("Message/Bad_e.prs", PrsBytes(bad));
    EXPECT_EQ(AlMsgFileLoad(1, "Bad"), nullptr);
    res.Put("Message/Cut_e.prs", PrsBytes(std::string("\0\0\0\x08", 4)));
    EXPECT_EQ(AlMsgFileLoad(1, "Cut"), nullptr);
    EXPECT_EQ(AlMsgFileLoad(1, "Missing"), nullptr);
}

// An area text canvas in the English font (no spacing between glyphs, lines 24 + 4 apart): the
// widest line and the line count, the glyphs counted once; no text gives none.
TEST_F(GardenText, AreaMessageCanvasMeasuresItsText) {
    u16 w = 7, h = 7;
    MsgCanvas* c = AreaMessageCanvas("Hi\nHiH", &w, &h);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(w, 2 * MsgGlyphWidth('H', 1) + MsgGlyphWidth('i', 1));
    EXPECT_EQ(h, 2 * 28);
    EXPECT_EQ(c->width, w + 1);
    EXPECT_EQ(c->height, h);
    EXPECT_EQ(c->glyphCount, 5);
    MsgCanvasFree(c);
    w = h = 7;
    EXPECT_EQ(AreaMessageCanvas(nullptr, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// With every text canvas slot taken no canvas is made, and a room asking again each frame is told
// so once.
TEST_F(GardenText, AreaMessageCanvasWithoutAFreeSlotIsSaidOnce) {
    std::vector<s32> taken;
    for (s32 id; (id = MsgTexSlotAlloc()) != 0;)
        taken.push_back(id);
    plat::DebugCaptureStart();
    for (s32 frame = 0; frame < 30; ++frame)
        EXPECT_EQ(AreaMessageCanvas("Hi", nullptr, nullptr), nullptr);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "no free text canvas"), 1u);
    for (s32 id : taken)
        MsgTexSlotFree(id);
}

TEST(GardenStrings, DecodeEncodeAndNameCodes) {
    u16 codes[16];
    // Byte 14 turns double-byte mode on, 15 off.
    EXPECT_EQ(AlMsgDecode(codes, 16, 0, "a\x0e\x88\x9f\x0f\xb1"), 3);
    EXPECT_EQ(codes[0], 'a');
    EXPECT_EQ(codes[1], 0x889F);
    EXPECT_EQ(codes[2], 0xB1);
    char out[16];
    EXPECT_EQ(AlMsgEncode(out, 16, codes, 0), 6);
    EXPECT_EQ(std::string(out), std::string("a\x0e\x88\x9f\x0f\xb1"));
    const u8 name[] = {'A' - 32, 0x5F, 0x77, 0xC2, 0xE0, 0xF3, 0};
    EXPECT_EQ(AlMsgFromAscii(name, codes, 16), 6);
    const u16 want[] = {'A', 32, 191, 0x8363, 0x8381, 0x8142};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(codes[i], want[i]) << i;
}

TEST(GardenDraw, DigitsGaugesBarsNamesAndTitles) {
    s32 d[4];
    PemuDigits4(12345, d);
    EXPECT_EQ(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3], 2345);
    u32 back = 0, bar = 0;
    f32 fill = 0.0f;
    PemuStatGaugeColours(3500, &back, &bar, &fill);
    EXPECT_EQ(back, 0xFF0000FFu);
    EXPECT_EQ(bar, 0xFFC47FFFu);
    EXPECT_FLOAT_EQ(fill, 0.5f);
    PemuStatGaugeColours(12000, &back, &bar, &fill); // past the table: a full level-10 gauge
    EXPECT_EQ(back, 0xFF0000FFu);
    EXPECT_EQ(bar, 0xFF0000FFu);
    EXPECT_EQ(PemuStatBarCellColour(1, 3, 2), 0xFFFF5A5Au);
    EXPECT_EQ(PemuStatBarCellColour(2, 3, 2), 0xFF0000FFu);
    EXPECT_EQ(PemuStatBarCellColour(2, 1, 3), 0xFF00FFFFu);
    EXPECT_EQ(PemuStatBarCellColour(5, 3, 2), 0xFF7F7F7Fu);
    const u8 longName[] = "ABCDEFGHIJ";
    EXPECT_EQ(PemuNameLength(longName, 0), 7);
    EXPECT_EQ(PemuNameLength(longName, 1), 10);
    EXPECT_EQ(PemuNameCell(1), 0);
    EXPECT_EQ(PemuNameCell(95), -1);
    EXPECT_EQ(PemuNameCell(96), 94);
    EXPECT_EQ(PemuNameCell(255), -1);
    char name[64];
    TextLanguage = 0;
    AreaTitleArchiveName(3, name, sizeof name);
    EXPECT_STREQ(name, "al_stagetitle_gdark_j_tex");
    TextLanguage = 1;
    // One title at a time.
    ASSERT_EQ(AreaTitleShow(0, 60), 1);
    EXPECT_EQ(AreaTitleShow(1, 60), 0);
    TaskRelease(AreaTitleTask);
    EXPECT_EQ(AreaTitleActive, 0);
    EXPECT_EQ(AreaTitleShow(1, 60), 1);
    TaskRelease(AreaTitleTask);
}

TEST(GardenAreas, TablesOfTheAreaProtocol) {
    const struct {
        s32 area, previous, style, frames;
        const char* module;
        const char* bank;
    } rows[] = {
        {1, 7, 1, 60, "PemuStgNeut", "bank12_n_garden.mpb"}, {4, 5, -1, 0, "PemuStgRace", "bank12_race.mpb"},
        {5, 4, -1, 30, "PemuStgEntrance", "bank12_r_ent.mpb"}, {8, 9, 4, 30, "PemuStgEntrance", "bank12_r_ent.mpb"},
        {7, -1, 0, 60, "PemuStgLobby", "bank12_race.mpb"},     {0, -1, 0, 60, "PemuStgLobby", "bank12_n_garden.mpb"},
        {11, 9, -1, 0, "PemuStgKarate", "bank12_karate.mpb"},
    };
    for (const auto& r : rows) {
        s32 style = 9, frames = 9;
        GardenAreaTitle(r.area, r.previous, &style, &frames);
        EXPECT_EQ(style, r.style) << r.area;
        if (style >= 0) {
            EXPECT_EQ(frames, r.frames) << r.area;
        }
        EXPECT_STREQ(GardenAreaModuleName(r.area), r.module) << r.area;
        EXPECT_STREQ(GardenAreaBankName(r.area), r.bank) << r.area;
    }
    const struct {
        u32 open;
        const char* module;
    } lobbies[] = {{0, "PemuStgLobby000"}, {0x04, "PemuStgLobby00K"}, {0x10, "PemuStgLobbyH0K"},
                   {0x40, "PemuStgLobby0DK"}, {0x50, "PemuStgLobbyHDK"}, {0x54, "PemuStgLobbyHDK"}};
    for (const auto& l : lobbies)
        EXPECT_STREQ(LobbyVariantModule(LobbyVariant(l.open)), l.module) << l.open;
    f32 pos[3];
    s32 angle = 0;
    EXPECT_EQ(GardenStartPoint(1, 8, pos, &angle), 1);
    EXPECT_FLOAT_EQ(pos[0], -127.7f);
    EXPECT_EQ(angle, 2799);
    EXPECT_EQ(GardenStartPoint(3, 2, pos, &angle), 1);
    EXPECT_EQ(angle, 0xF000);
    EXPECT_EQ(GardenStartPoint(7, 4, pos, &angle), 0);
    EXPECT_EQ(GardenStartPoint(9, 7, pos, &angle), 0);
}

// The run list runs every listed task once a frame, also the one after a task that ends itself
// (its destructor takes it off the list) and none that an earlier task's end took off.
TEST(GardenAreas, TheRunListRunsEachListedTaskOnceWhenOneEnds) {
    static int runs[3];
    static Task* victim;
    runs[0] = runs[1] = runs[2] = 0;
    const auto drop = [](Task* t) { GardenRunListRemove(t); };
    Task* ending = StageTaskCreate(2, TaskRelease, "ending");
    Task* after = StageTaskCreate(2, [](Task*) { runs[0]++; }, "after");
    Task* killer = StageTaskCreate(2, [](Task*) { runs[1]++; TaskRelease(victim); }, "killer");
    victim = StageTaskCreate(2, [](Task*) { runs[2]++; }, "victim");
    ASSERT_TRUE(ending && after && killer && victim);
    for (Task* t : {ending, after, killer, victim}) {
        t->dest = drop;
        GardenRunListAdd(t);
    }
    GardenRunListExec();
    EXPECT_EQ(runs[0], 1);
    EXPECT_EQ(runs[1], 1);
    EXPECT_EQ(runs[2], 0);
    ASSERT_EQ(GardenRunCount, 2);
    EXPECT_EQ(GardenRunList[0], after);
    EXPECT_EQ(GardenRunList[1], killer);
    GardenRunListRemove(after);
    GardenRunListRemove(killer);
    TaskReleaseAll();
}

// A port that turns connected while the entrance (a data-mode area) is open starts sending its
// creature data at once and waits to receive; in a garden it only connects.
TEST(GardenLink, AConnectedPortInDataModeStartsSendingItsCreature) {
    const struct {
        s32 area;
        bool sends;
    } cases[] = {{5, true}, {1, false}};
    for (const auto& c : cases) {
        LinkManagerCreate();
        ASSERT_NE(LinkManager, nullptr);
        LinkSendMask = 0;
        const s32 kept = GardenArea;
        GardenArea = c.area;
        LinkManager->ports[2].conn = 3;
        LinkManager->task->exec(LinkManager->task);
        GardenArea = kept;
        const LinkPortState& s = LinkManager->link[2];
        EXPECT_EQ(LinkManager->ports[2].mode, c.sends ? 1 : 0) << c.area;
        EXPECT_EQ(s.subState, c.sends ? 5 : 0) << c.area;
        EXPECT_EQ(s.sendData, c.sends ? &LinkManager->ports[2].data : nullptr) << c.area;
        EXPECT_EQ(s.sendSize, c.sends ? 1024 : 0) << c.area;
        EXPECT_EQ(LinkSendMask, c.sends ? 4u : 0u) << c.area;
        LinkManagerRelease();
    }
    EXPECT_EQ(LinkSendStart(0, &cases), 0); // no manager
}

TEST(GardenLink, NothingConnectsAndTheQueriesTakeOnce) {
    LinkManagerCreate();
    ASSERT_NE(LinkManager, nullptr);
    EXPECT_EQ(LinkPendingAny(), 0);
    EXPECT_EQ(LinkTakeSlot(), nullptr);
    EXPECT_EQ(LinkTakeValueA(), -1);
    EXPECT_EQ(LinkTakeItems(), 0xF0);
    for (int i = 0; i < 60; i++)
        LinkManager->task->exec(LinkManager->task);
    EXPECT_EQ(LinkManager->ports[0].conn, 0);
    PemuSlot slot{};
    LinkManager->ports[2].slot = &slot;
    LinkManager->ports[2].pending[0] = 1;
    LinkManager->ports[1].items[5] = 42;
    LinkManager->ports[1].pending[3 + 5] = 1;
    EXPECT_EQ(LinkPendingAny(), 1);
    EXPECT_EQ(LinkTakeSlot(), &slot);
    EXPECT_EQ(LinkTakeSlot(), nullptr);
    EXPECT_EQ(LinkTakeItems(), 42);
    EXPECT_EQ(LinkTakeItems(), 0xF0);
    LinkManagerRelease();
    EXPECT_EQ(LinkManager, nullptr);

    u8 block[592];
    std::memset(block, 0xFF, sizeof block);
    RaceLevelRaise(block, 2, 4); // above the cap of 3
    EXPECT_EQ(block[8], 0xFF);
    RaceLevelRaise(block, 10, 12);
    EXPECT_EQ(block[16], 12);
    RaceLevelRaise2(block, 10, 12); // must stay below 12
    EXPECT_EQ(block[29], 0xFF);
    RaceLevelRaise2(block, 10, 11);
    EXPECT_EQ(block[29], 11);
    // The course records: ten of 56 bytes from byte 32; no other number is copied.
    block[32 + 9 * 56] = 1;
    block[32 + 9 * 56 + 55] = 7;
    u8 rec[56] = {};
    EXPECT_EQ(RaceRecordCopy(block, 9, rec), 1);
    EXPECT_EQ(rec[0], 1);
    EXPECT_EQ(rec[55], 7);
    std::memset(rec, 0xAB, sizeof rec);
    for (const s32 n : {-1, 10})
        EXPECT_EQ(RaceRecordCopy(block, n, rec), 0) << n;
    EXPECT_EQ(rec[0], 0xAB);
    PlayTimeCounter t = {59, 59, 99};
    PlayTimeTick(&t);
    EXPECT_EQ(t.minutes, 99);
    EXPECT_EQ(t.seconds, 59);
    EXPECT_EQ(t.frames, 59);
    t = {59, 59, 3};
    PlayTimeTick(&t);
    EXPECT_EQ(t.minutes, 4);
    EXPECT_EQ(t.seconds, 0);
}
} // namespace

namespace {
// The garden camera behind a player stand-in at the origin (no land: the camera never rests).
class GardenCamera : public ::testing::Test {
  protected:
    void SetUp() override {
        player.pos = {0.0f, 0.0f, 0.0f};
        player.ang[1] = 0x4000;
        PlayerData1Tbl[0] = &player;
        PlayerPad[0].on = 0;
        AlNormalCameraCreate();
        ASSERT_NE(AlNormalCamera, nullptr);
        w = AlNormalCameraWorkOf(AlNormalCamera);
    }
    void TearDown() override {
        if (AlNormalCamera) TaskRelease(AlNormalCamera);
        PlayerData1Tbl[0] = nullptr;
        PlayerPad[0].on = 0;
        probe.flushAll();
    }
    void Step() { AlNormalCamera->exec(AlNormalCamera); }
    f32 Angle() const { return std::atan2(w->desired.z - player.pos.z, w->desired.x - player.pos.x); }
    MemoryProbe probe;
    TaskData1 player{};
    AlNormalCameraWork* w = nullptr;
};

TEST_F(GardenCamera, ShoulderButtonsTurnItAroundThePlayerAndItCatchesUpThreeAFrame) {
    Step();
    // Placed 10 behind along the facing and heading for 25 behind (0.01 of the way this frame).
    EXPECT_NEAR(w->pos.x, 0.0f, 0.001f);
    EXPECT_NEAR(w->pos.z, -10.15f, 0.001f);
    EXPECT_NEAR(w->desired.z, -25.0f, 0.001f);
    EXPECT_FLOAT_EQ(w->desired.y, 5.0f);
    f32 turns[2] = {};
    int k = 0;
    const f32 unit = 512.0f / 65536.0f * 2.0f * 3.14159265f;
    for (u32 button : {AL_CAMERA_TURN_LEFT, AL_CAMERA_TURN_RIGHT}) {
        const f32 before = Angle();
        PlayerPad[0].on = button;
        Step();
        PlayerPad[0].on = 0;
        const f32 dx = w->desired.x - player.pos.x, dz = w->desired.z - player.pos.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 25.0f, 0.001f);
        f32 turned = Angle() - before;
        if (turned > 3.2f) turned -= 6.2831853f;
        if (turned < -3.2f) turned += 6.2831853f;
        EXPECT_NEAR(std::fabs(turned), unit, 0.0005f) << button;
        turns[k++] = turned;
    }
    EXPECT_LT(turns[0] * turns[1], 0.0f); // the two buttons turn opposite ways
    // A teleported player: the camera follows at most 3 units a frame.
    player.pos = {200.0f, 0.0f, 0.0f};
    for (int i = 0; i < 5; i++) {
        const KZS_VECTOR from = w->pos;
        Step();
        const f32 dx = w->pos.x - from.x, dy = w->pos.y - from.y, dz = w->pos.z - from.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 3.0f, 0.001f) << i;
    }
    // Carrying (action 23): the look-at point moves 0.04 of the way toward 22 above the player.
    player.pos = {0.0f, 0.0f, 0.0f};
    player.action = 23;
    const KZS_VECTOR look = w->lookAt;
    Step();
    EXPECT_NEAR(w->lookAt.y, look.y + (22.0f - look.y) * 0.04f, 0.001f);
    player.action = 0;
}

// The turn buttons are player 1's: read through the controller as the program reads it, they
// turn the camera while the controller drives player 1 and not while it is switched off (a window
// or an event holding the player), though the port still reports them held.
TEST_F(GardenCamera, TheTurnButtonsTurnItOnlyWhileTheyDrivePlayerOne) {
    ScriptedPads pads;
    pads.input.SetPadConnected(0, true);
    ASSERT_TRUE(pads.Start());
    const s32 keptInput = PadInputOn;
    PadInputOn = 1;
    Step();
    const f32 unit = 512.0f / 65536.0f * 2.0f * 3.14159265f;
    pads.input.SetPadAxis(0, plat::PadSlotAxis::RightX, -32768); // the pad's turn to the left
    for (s32 on : {0, 1}) {
        PlayerPadOn[0] = on; // as the program sets it (this test stands for that switch)
        pads.Step();
        ASSERT_NE(PadHeld[0] & (AL_CAMERA_TURN_LEFT | AL_CAMERA_TURN_RIGHT), 0u);
        const f32 before = Angle();
        Step();
        f32 turned = Angle() - before;
        if (turned > 3.2f) turned -= 6.2831853f;
        if (turned < -3.2f) turned += 6.2831853f;
        EXPECT_NEAR(std::fabs(turned), on ? unit : 0.0f, 0.0005f) << on;
    }
    pads.input.SetPadAxis(0, plat::PadSlotAxis::RightX, 0);
    pads.Step();
    PlayerPadOn[0] = 0;
    PadInputOn = keptInput;
}

// A focus object frames the camera: with the snap it jumps 45 from the object (16 above) and looks
// 10 above it at once; without, it heads for 37 away (12 above) and eases its look 0.04 a frame.
TEST_F(GardenCamera, AFocusObjectFramesTheCamera) {
    Step();
    Task* focus = StageTaskCreate(2, [](Task*) {}, "focus");
    ASSERT_NE(focus, nullptr);
    focus->data1->pos = {40.0f, 2.0f, -30.0f};
    focus->data1->ang[1] = 0x1234;
    const struct {
        s32 snap;
        f32 distance, above;
    } rows[] = {{1, 45.0f, 16.0f}, {0, 37.0f, 12.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.snap);
        AlCameraFocusSet(focus, r.snap);
        const KZS_VECTOR look = w->lookAt;
        Step();
        const KZS_VECTOR& f = focus->data1->pos;
        EXPECT_NEAR(std::hypot(w->desired.x - f.x, w->desired.z - f.z), r.distance, 0.01f);
        EXPECT_NEAR(w->desired.y, f.y + r.above, 0.001f);
        if (r.snap) {
            EXPECT_NEAR(w->pos.x, w->desired.x, 0.001f);
            EXPECT_NEAR(w->pos.z, w->desired.z, 0.001f);
            EXPECT_NEAR(w->lookAt.x, f.x, 0.001f);
            EXPECT_NEAR(w->lookAt.y, f.y + 10.0f, 0.001f);
        } else {
            EXPECT_NEAR(w->lookAt.x, look.x + (f.x - look.x) * 0.04f, 0.001f);
            EXPECT_NEAR(w->lookAt.y, look.y + (f.y + 10.0f - look.y) * 0.04f, 0.001f);
            EXPECT_FLOAT_EQ(w->rate, 0.05f);
        }
    }
    AlCameraFocusSet(nullptr, 0);
    TaskRelease(focus);
}
} // namespace

namespace {
TEST(GardenScenery, SolidPiecesCarryTheirShapeAndTheParameterGrowsTheModel) {
    MemoryProbe probe;
    const struct {
        void (*create)(Task*);
        bool solid;
        u8 tag;
        f32 a, b, c;
    } rows[] = {{FenceL, true, 204, 14.25f, 10.0f, 0.8f}, {HakaB, true, 204, 4.0f, 7.0f, 1.5f},
                {Skull, true, 0, 3.4f, 0.0f, 0.0f},       {Hasira, true, 204, 5.0f, 20.0f, 0.0f},
                {KusaB, false, 0, 0, 0, 0},               {PlantC01, false, 0, 0, 0, 0}};
    for (const auto& r : rows) {
        Task* t = TaskSpawn(TASK_DATA1, 2, r.create, "scenery");
        ASSERT_NE(t, nullptr);
        r.create(t);
        ASSERT_EQ(t->data1->colli != nullptr, r.solid);
        if (r.solid) {
            const ColliShape& s = t->data1->colli->shapes[0];
            EXPECT_EQ(s.tag, r.tag);
            EXPECT_FLOAT_EQ(s.a, r.a);
            EXPECT_FLOAT_EQ(s.b, r.b);
            EXPECT_FLOAT_EQ(s.c, r.c);
            EXPECT_EQ(t->data1->colli->kind, 4);
        }
        EXPECT_NE(t->exec, r.create);
        const struct {
            f32 param, scale;
        } scales[] = {{0.0f, 1.0f}, {1.0f, 2.0f}, {0.5f, 1.5f},    {-0.5f, 0.5f},
                      {3.0f, 4.0f}, {NAN, 1.0f},  {INFINITY, 1.0f}};
        for (const auto& s : scales) {
            t->data1->scale.x = s.param;
            EXPECT_FLOAT_EQ(GardenSetObjectScale(t), s.scale) << s.param;
        }
        TaskRelease(t);
    }
    probe.flushAll();
}

// The display asks for the scale every frame: a placement's bad parameter is said once, not a
// line a frame.
TEST(GardenScenery, ABadSetParameterIsSaidOnceWhileItIsDrawn) {
    MemoryProbe probe;
    Task* t = TaskSpawn(TASK_DATA1, 2, KusaB, "scenery");
    ASSERT_NE(t, nullptr);
    KusaB(t);
    t->data1->scale.x = INFINITY;
    plat::DebugCaptureStart();
    for (s32 frame = 0; frame < 30; ++frame)
        EXPECT_FLOAT_EQ(GardenSetObjectScale(t), 1.0f);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "SET parameter inf is no number"), 1u);
    TaskRelease(t);
    probe.flushAll();
}

TEST(GardenAreas, AnUnknownAreaNameStartsTheLobby) {
    MemoryProbe probe;
    EXPECT_EQ(GardenModuleLoad("PemuStgNowhere"), 0);
    EXPECT_EQ(TaskCountByName("AL_LobbyMaster"), 1);
    if (GardenAreaMaster) TaskRelease(GardenAreaMaster);
    EXPECT_EQ(GardenModuleLoad("PemuStgRaceHero"), 1); // a variant: only named
    EXPECT_STREQ(GardenModuleRunning->name, "PemuStgRaceHero");
    probe.flushAll();
}
} // namespace

namespace {
// The ring money's setter clamps; the odometer rolls several places a step, one unit each.
TEST(GardenRingCounter, ClampAndRollSteps) {
    for (const auto& c : {std::pair<s32, u32>{-5, 0}, {10000000, 9999999}, {1234, 1234}}) {
        RingStoreSet(c.first);
        EXPECT_EQ(RingStore, c.second) << c.first;
    }
    const struct {
        s32 from, to;
        std::vector<s32> steps;   // the shown value after each roll step
        std::vector<s8> firstTo;  // toDigits (up) or fromDigits (down) after the first step, units first
    } rows[] = {
        {100, 350, {211, 322, 333, 344, 345, 346, 347, 348, 349, 350}, {1, 1, 2, -1, -1, -1, -1}},
        {0, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, -1, -1, -1, -1, -1, -1}},
        {0, 12, {11, 12}, {1, 1, -1, -1, -1, -1, -1}},
        {10, 9, {9}, {9, -1, -1, -1, -1, -1, -1}},
        {9, 10, {10}, {0, 1, -1, -1, -1, -1, -1}},
    };
    for (const auto& r : rows) {
        RingCounter = {};
        RingStore = static_cast<u32>(r.from);
        RingCounterExec(nullptr);
        ASSERT_EQ(RingCounter.shown, r.from);
        RingStoreSet(r.to);
        for (size_t i = 0; i < r.steps.size(); ++i) {
            RingCounterExec(nullptr);
            EXPECT_EQ(RingCounter.shown, r.steps[i]) << r.from << "->" << r.to << " step " << i;
            if (i == 0) {
                const s8* d = r.to > r.from ? RingCounter.toDigits : RingCounter.fromDigits;
                EXPECT_EQ(std::vector<s8>(d, d + 7), r.firstTo) << r.from << "->" << r.to;
            }
            RingCounterExec(nullptr); // the step's slide
            RingCounterExec(nullptr);
        }
        RingCounterExec(nullptr);
        EXPECT_EQ(RingCounter.phase, 0);
        EXPECT_EQ(RingCounter.shown, r.to);
    }
    // Hidden mid-roll: the money is the target.
    RingCounterShow(320.0f, 40.0f, 1 | 8);
    EXPECT_FLOAT_EQ(RingCounter.x, 226.0f);
    EXPECT_FLOAT_EQ(RingCounter.y, 0.0f);
    RingStoreSet(500);
    RingCounterExec(nullptr);
    RingStoreSet(77);
    RingCounterExec(nullptr);
    RingCounterHide();
    EXPECT_EQ(RingCounterTask, nullptr);
    EXPECT_EQ(RingStore, 77u);
    TaskReleaseAll();
}
} // namespace

namespace {
// Race entrants on bare tasks whose creature work holds the lane's course progress.
struct RaceLanes {
    Task tasks[RACE_ENTRANTS]{};
    std::vector<PemuWork> work = std::vector<PemuWork>(RACE_ENTRANTS);
    RaceLanes() {
        for (int i = 0; i < RACE_ENTRANTS; i++) {
            tasks[i].data1 = &work[i].common;
            RaceEntrants[i] = {i + 1, 0, i + 1, 0, &tasks[i]};
        }
    }
    ~RaceLanes() {
        for (RaceEntrant& e : RaceEntrants)
            e = {};
        RaceMasterTask = nullptr;
        RaceResults = {};
        RaceClockRunning = 0;
    }
    PemuWork* W(int i) {
        return &work[i];
    }
};

TEST(Race, RankingTiesShownRanksAndTheGoal) {
    RaceLanes lanes;
    const f32 progress[8] = {10, 30, 30, 5, 0, 0, 0, 50};
    for (int i = 0; i < 8; i++)
        lanes.W(i)->stripProgress = progress[i];
    RaceEntrants[4].task = nullptr; // an empty lane
    RaceEntrants[4].finished = 1;
    RaceEntrants[4].rank = 8;
    RaceRankUpdate();
    // 50 first; the two at 30 by slot (1 before 2); 10; 5; the two at 0 by slot (5 before 6).
    const s32 want[8] = {4, 2, 3, 5, 8, 6, 7, 1};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(RaceEntrants[i].rank, want[i]) << i;
    EXPECT_EQ(RaceEntrants[7].shownRank, 1);
    EXPECT_EQ(RaceEntrants[7].shownTimer, 20);
    // Lane 3 overtakes lane 0: the shown place follows only once the 20 frames ran out.
    RaceEntrants[0].shownTimer = 0;
    RaceEntrants[3].shownTimer = 0;
    lanes.W(3)->stripProgress = 20;
    RaceRankUpdate();
    EXPECT_EQ(RaceEntrants[3].shownRank, 4);
    lanes.W(3)->stripProgress = 40;
    int updates = 0;
    while (updates < 40 && RaceEntrants[3].shownRank != 2) {
        RaceRankUpdate();
        updates++;
    }
    EXPECT_EQ(updates, 20);
    // The goal: only with a master below state 4 and the clock running.
    RaceGoalReached(RaceEntrants[3].task);
    EXPECT_EQ(RaceEntrants[3].finished, 0); // no master
    Task master{};
    RaceMasterTask = &master;
    RaceMasterStateSet(3);
    RaceClockRunning = 1;
    RaceClock = {1, 2, 3};
    RaceType = 0;
    RaceGoalReached(RaceEntrants[3].task);
    EXPECT_EQ(RaceEntrants[3].rank, 1);
    EXPECT_EQ(RaceTimeValue(RaceWinnerTime), 3600 + 120 + 3);
    EXPECT_EQ(RaceClockRunning, 1); // not the player's creature
    RaceClock = {1, 3, 0};
    RaceGoalReached(RaceEntrants[0].task);
    EXPECT_EQ(RaceEntrants[0].rank, 2);
    EXPECT_EQ(RaceTimeValue(RacePlayerTime), 3600 + 180);
    EXPECT_EQ(RaceClockRunning, 0);
    RaceClockRunning = 1;
    RaceMasterStateSet(4);
    RaceGoalReached(RaceEntrants[1].task);
    EXPECT_EQ(RaceEntrants[1].finished, 0);
    EXPECT_EQ(RaceResults.finishedCount, 2);
}

TEST(Race, ClockCourseTableAndResults) {
    RaceTime t{99, 59, 58};
    RaceClockStep(&t);
    RaceClockStep(&t);
    EXPECT_EQ(RaceTimeValue(t), 99 * 3600 + 59 * 60 + 59);
    t = {0, 59, 59};
    RaceClockStep(&t);
    EXPECT_EQ(t.minutes, 1);
    EXPECT_EQ(t.seconds, 0);
    struct Row {
        u8 type;
        s8 course, level;
        s32 land, map, prize;
    } rows[] = {{0, 0, 0, 0, 0, -1}, {0, 1, 2, 0, 1, 11}, {1, 9, 4, 0, 9, 9}, {2, 10, 3, 0, 6, 3},
                {2, 10, 11, 1, 9, 0}, {3, 11, 2, 2, 7, -1}, {4, 12, 1, 1, 9, 5}, {5, 5, 3, 0, 5, -1},
                {0, 7, 0, 0, 0, -1}}; // out of range: the first row
    for (const Row& r : rows) {
        RaceType = r.type;
        RaceCourseIndex = r.course;
        RaceLevel = r.level;
        const RaceCourse* c = RaceCourseGet();
        EXPECT_EQ(c->land, r.land) << int(r.type) << " " << int(r.course);
        EXPECT_EQ(c->map, r.map) << int(r.type) << " " << int(r.course);
        EXPECT_EQ(c->camera, r.map);
        EXPECT_EQ(c->prize, r.prize) << int(r.type) << " " << int(r.course);
    }
    // The course table is read every frame (the decorations ask for the land): a row out of range
    // is said once, not every frame.
    plat::DebugCaptureStart();
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(RaceCourseOf(2, 10, 40), nullptr);
    EXPECT_LE(Occurrences(plat::DebugCaptureTake(), "out of range, first row used"), 1u);

    // Results: a beginner win on level 2 with all four beginner courses at 2 gives medal 7;
    // an equal winning time keeps the older course record; the multi-player race records nothing.
    GardenRecord* g = GardenRecordCurrent();
    std::memset(g->raceBlock, 0, sizeof g->raceBlock);
    std::memset(g->raceBlock + 19, 0xFF, 13);
    g->raceBlock[19 + 1] = g->raceBlock[19 + 2] = g->raceBlock[19 + 3] = 2;
    PemuSlot& s = g->slots[0];
    std::memset(&s, 0, sizeof s);
    s.kind = 5;
    std::memcpy(s.name, "RACER\0\0\0", 8);
    RaceLanes lanes;
    lanes.W(0)->slot = &s;
    RaceType = 0;
    RaceCourseIndex = 0;
    RaceLevel = 2;
    RaceEntrants[0].finished = 1;
    RaceResults.places[0] = RaceEntrants[0].task;
    RacePlayerTime = RaceWinnerTime = {0, 40, 0};
    RaceResultsRecord();
    const u8* b = g->raceBlock;
    EXPECT_EQ(static_cast<s8>(b[19]), 2);
    const u8* slot = reinterpret_cast<const u8*>(&s);
    EXPECT_EQ(slot[215], 7);
    EXPECT_EQ(slot[264], 0x02);
    EXPECT_EQ(slot[224 + 1], 40); // best time of course 0: 0:40:00
    EXPECT_EQ(b[32], 1);
    EXPECT_EQ(b[34], 40);
    EXPECT_EQ(b[36], 5);
    s.kind = 6; // a new winner with the same time does not replace the record
    RaceResultsRecord();
    EXPECT_EQ(b[36], 5);
    RaceWinnerTime = {0, 39, 59};
    s.axisA = 10.0f; // a damaged record's float: the summary holds it at its 16 bits' end
    s.growth = -10.0f;
    RaceResultsRecord();
    EXPECT_EQ(b[36], 6);
    EXPECT_EQ(b[35], 59);
    s16 axisA, growth;
    std::memcpy(&axisA, b + 32 + 4 + 20, 2);
    std::memcpy(&growth, b + 32 + 4 + 26, 2);
    EXPECT_EQ(axisA, 32767);
    EXPECT_EQ(growth, -32768);
    EXPECT_EQ(std::memcmp(b + 32 + 4 + 28, "RACER\0\0\0", 8), 0);
    s.axisA = s.growth = 0.0f;
    // Level 1 of course 1 won: the level is stored, no medal.
    std::memset(reinterpret_cast<u8*>(&s) + 215, 0, 1);
    RaceCourseIndex = 1;
    RaceLevel = 1;
    g->raceBlock[20] = 0xFF;
    RaceResultsRecord();
    EXPECT_EQ(static_cast<s8>(b[20]), 1);
    EXPECT_EQ(slot[215], 0);
    RaceType = 5;
    RaceLevel = 2;
    RaceResultsRecord();
    EXPECT_EQ(static_cast<s8>(b[20]), 1);
    RaceType = 0;
}

// The course record keeps the winner's summary; a damaged save's float keeps to the end of its
// word there, as in every summary.
TEST(Race, TheCourseRecordKeepsTheWinnersSummary) {
    GardenRecord* g = GardenRecordCurrent();
    std::memset(g->raceBlock, 0, sizeof g->raceBlock);
    PemuSlot& s = g->slots[0];
    std::memset(&s, 0, sizeof s);
    s.kind = 8;
    s.lookA = 3;
    s.axisA = 5.0f;
    s.axisB = -0.25f;
    s.growth = std::nanf("");
    std::memcpy(s.name, "WINNER\0\0", 8);
    s.statPoints[6] = 1234;
    RaceLanes lanes;
    lanes.W(0)->slot = &s;
    RaceType = 0;
    RaceCourseIndex = 2;
    RaceLevel = 0;
    RaceEntrants[0].finished = 1;
    RaceResults.places[0] = RaceEntrants[0].task;
    RacePlayerTime = RaceWinnerTime = {0, 50, 0};
    RaceResultsRecord();
    PemuSummary kept;
    std::memcpy(&kept, g->raceBlock + 32 + 56 * 2 + 4, sizeof kept);
    EXPECT_EQ(kept.kind, 8);
    EXPECT_EQ(kept.look[0], 3);
    EXPECT_EQ(kept.axisA, 32767);
    EXPECT_EQ(kept.axisB, -2500);
    EXPECT_EQ(kept.growth, 0);
    EXPECT_EQ(std::memcmp(kept.name, "WINNER", 6), 0);
    EXPECT_EQ(kept.statPoints[6], 1234);
    RaceCourseIndex = 0;
}

// A course index outside the creature's thirteen best times writes no time: neither before the
// table nor into the medal bits that follow it.
TEST(Race, ACourseOutsideTheBestTimesRecordsNoTime) {
    GardenRecord* g = GardenRecordCurrent();
    std::memset(g->raceBlock, 0, sizeof g->raceBlock);
    PemuSlot& s = g->slots[0];
    std::memset(&s, 0x5A, sizeof s);
    s.kind = 5;
    const PemuSlot before = s;
    RaceLanes lanes;
    lanes.W(0)->slot = &s;
    RaceType = 0;
    RaceLevel = 0;
    RaceEntrants[0].finished = 1;
    RacePlayerTime = RaceWinnerTime = {0, 40, 0};
    for (s8 course : {s8{13}, s8{14}, s8{-1}, s8{127}}) {
        RaceCourseIndex = course;
        RaceResultsRecord();
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << int(course);
    }
    // Course 12, the last entry, is written.
    RaceCourseIndex = 12;
    RaceResultsRecord();
    EXPECT_EQ(reinterpret_cast<const u8*>(&s)[224 + 12 * 3 + 1], 40);
    RaceCourseIndex = 0;
}
} // namespace

namespace {
// The selection lists with three neutral children of record 0 (cells 0-2) and one of record 1.
class CreatureSelect : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(GardenRecords, 0, sizeof GardenRecords);
        SelectedCardSlot = 0;
        for (int i = 0; i < 3; ++i)
            Child(&GardenRecords[0].slots[i], 1);
        Child(&GardenRecords[1].slots[0], 1);
        Child(&GardenRecords[0].slots[5], 2); // hero garden: listed under tab 2 only
        PemuSelectListBuild(0);
        std::memset(PemuSelectResult, 0, sizeof PemuSelectResult);
        w = {};
        for (PemuSelectSide& s : w.side)
            s.tab[0] = s.tab[1] = 1;
    }
    void TearDown() override { std::memset(GardenRecords, 0, sizeof GardenRecords); }
    static void Child(PemuSlot* s, u8 area) {
        s->kind = 2;
        s->homeArea = area;
        s->kinderChoice = 255;
    }
    PemuSelectWork w;
};

TEST_F(CreatureSelect, OnePlayerTabsCursorEmptyCellsAndTheButton) {
    // Closed hero and dark gardens: the tabs do nothing.
    PemuSelectStepSingle(&w, SELECT_TAB_LEFT);
    PemuSelectStepSingle(&w, SELECT_TAB_RIGHT);
    EXPECT_EQ(w.side[0].tab[0], 1);
    GardenRecords[0].openAreas = 0x10 | 0x40;
    const struct {
        u32 press;
        s32 tab;
    } tabs[] = {{SELECT_TAB_LEFT, 2}, {SELECT_TAB_LEFT, 2}, {SELECT_TAB_RIGHT, 1}, {SELECT_TAB_RIGHT, 3},
                {SELECT_TAB_RIGHT, 3}, {SELECT_TAB_LEFT, 1}};
    for (const auto& c : tabs) {
        w.side[0].tabChanged = 0;
        PemuSelectStepSingle(&w, c.press);
        EXPECT_EQ(w.side[0].tab[0], c.tab);
    }
    EXPECT_EQ(w.side[0].tabChanged, 1);
    const struct {
        u32 press;
        s32 row, column;
    } moves[] = {{SELECT_UP, 0, 0},    {SELECT_LEFT, 0, 0},  {SELECT_RIGHT, 0, 1}, {SELECT_RIGHT, 0, 2},
                 {SELECT_RIGHT, 0, 3}, {SELECT_RIGHT, 0, 3}, {SELECT_DOWN, 1, 3},  {SELECT_LEFT, 1, 2},
                 {SELECT_DOWN, 2, 3},  {SELECT_DOWN, 2, 3},  {SELECT_UP, 1, 3},    {SELECT_UP, 0, 3}};
    for (const auto& m : moves) {
        PemuSelectStepSingle(&w, m.press);
        EXPECT_EQ(w.side[0].row, m.row) << m.press;
        EXPECT_EQ(w.side[0].column, m.column) << m.press;
    }
    // Cell 3 of the neutral tab is empty: the confirm is ignored. Cell 2 is chosen.
    PemuSelectStepSingle(&w, SELECT_CONFIRM);
    EXPECT_EQ(w.result, 0);
    PemuSelectStepSingle(&w, SELECT_LEFT | SELECT_CONFIRM);
    EXPECT_EQ(w.result, PEMU_SELECT_CHOSEN);
    EXPECT_EQ(PemuSelectResult[0], &GardenRecords[0].slots[2]);
    // The selected record is record 1 when the card slot is 1.
    SelectedCardSlot = 1;
    EXPECT_EQ(PemuSelectEntry(PemuSelectRecord(), 1, 0, 0), &GardenRecords[1].slots[0]);
    EXPECT_EQ(PemuSelectEntry(0, 2, 0, 0), &GardenRecords[0].slots[5]);
    EXPECT_EQ(PemuSelectEntry(0, 4, 0, 0), nullptr);
    EXPECT_EQ(PemuSelectEntry(2, 1, 0, 0), nullptr);
    EXPECT_EQ(PemuSelectEntry(0, 1, 2, 0), nullptr);
    SelectedCardSlot = 0;
    // Down twice puts the cursor on the button: confirming there cancels, as cancel does.
    for (u32 finish : {u32(SELECT_CONFIRM), 0x2u, 0x400u}) {
        w.result = 0;
        w.side[0].row = 1;
        PemuSelectStepSingle(&w, SELECT_DOWN);
        PemuSelectStepSingle(&w, finish);
        EXPECT_EQ(w.result, PEMU_SELECT_CANCELLED) << finish;
    }
}

// The one select window shows each half's tab: a tab turned by any player or port is the tab every
// side sees and chooses from, and the window rebuilds its cells.
TEST_F(CreatureSelect, ATabTurnedByAnySideIsTheTabEverySideSeesAndChoosesFrom) {
    GardenRecords[0].openAreas = 0x10 | 0x40;
    const struct {
        s32 type, turner, chooser;
    } cases[] = {{PEMU_SELECT_PAIR, 1, 0}, {PEMU_SELECT_PORTS, 3, 0}, {PEMU_SELECT_PORTS, 0, 2}};
    for (const auto& c : cases) {
        SetUp();
        GardenRecords[0].openAreas = 0x10 | 0x40;
        w.type = c.type;
        auto step = [&](s32 side, u32 press) {
            if (c.type == PEMU_SELECT_PAIR)
                PemuSelectStepPair(&w, side, press);
            else
                PemuSelectStepPorts(&w, side, press);
        };
        step(c.turner, SELECT_TAB_LEFT); // the left half to the hero garden
        for (const PemuSelectSide& s : w.side) {
            EXPECT_EQ(s.tab[0], 2) << c.type << " " << c.turner;
            EXPECT_EQ(s.tab[1], 1) << c.type << " " << c.turner;
        }
        EXPECT_EQ(w.side[0].tabChanged, 1) << c.type << " " << c.turner;
        step(c.chooser, SELECT_CONFIRM);
        EXPECT_EQ(w.port[c.chooser].chosen, &GardenRecords[0].slots[5]) << c.type << " " << c.turner;
    }
}

// The open menu reads each side from its own pad: player 1's record and the other ports' pad
// records. The garden is one-player play (player 2's record idle, players 3 and 4 never have one),
// so before, only player 1 could choose.
TEST_F(CreatureSelect, EverySideChoosesWithItsOwnPadInTheOpenMenu) {
    ScriptedPads pads;
    for (int i = 0; i < 4; ++i)
        pads.input.SetPadConnected(i, true);
    ASSERT_TRUE(pads.Start());
    PlayerPadOn[1] = 0;
    for (const s32 type : {s32(PEMU_SELECT_PAIR), s32(PEMU_SELECT_PORTS)}) {
        SCOPED_TRACE(type);
        PemuSelectMenuOpen(type);
        ASSERT_NE(PemuSelect, nullptr);
        for (int i = 0; i < 200 && !(PemuSelect->ready && PemuSelect->listsBuilt); ++i) {
            pads.Step();
            TaskRunLevels();
        }
        ASSERT_TRUE(PemuSelect->ready);
        const s32 last = type == PEMU_SELECT_PAIR ? 1 : 3;
        for (s32 p = 1; p <= last; ++p) {
            PemuSelect->side[p].row = 0;
            PemuSelect->side[p].column = p - 1;
            pads.input.SetPadButton(p, plat::PAD_SLOT_A, true);
            pads.Step();
            TaskRunLevels();
            pads.input.SetPadButton(p, plat::PAD_SLOT_A, false);
            pads.Step();
            TaskRunLevels();
            EXPECT_NE(PemuSelect->port[p].chosen, nullptr) << p;
        }
        TaskReleaseAll();
        PemuSelect = nullptr;
    }
    PlayerPadOn[1] = 1;
}

TEST_F(CreatureSelect, TwoPlayersCannotShareACreatureAndTheSecondChoiceDecides) {
    PemuSelectResult[5] = &GardenRecords[0].slots[9];
    PemuSelectStepPair(&w, 0, SELECT_CONFIRM); // player 1: cell 0 of record 0
    EXPECT_EQ(w.port[0].chosen, &GardenRecords[0].slots[0]);
    PemuSelectStepPair(&w, 1, SELECT_CONFIRM); // player 2 on the same creature: refused
    EXPECT_EQ(w.port[1].chosen, nullptr);
    EXPECT_EQ(w.result, 0);
    // Player 1 cancels its choice, then the cursor jumps to the button and a second cancel ends.
    PemuSelectStepPair(&w, 0, 0x2);
    EXPECT_EQ(w.port[0].chosen, nullptr);
    PemuSelectStepPair(&w, 0, 0x2);
    EXPECT_EQ(w.side[0].row, 2);
    EXPECT_EQ(w.side[0].column, 1);
    EXPECT_EQ(w.result, 0);
    w.side[0] = w.side[1];
    PemuSelectStepPair(&w, 0, SELECT_CONFIRM);
    // Player 2 moves to the right half (record 1's neutral tab) and takes its creature.
    for (int i = 0; i < 4; ++i)
        PemuSelectStepPair(&w, 1, SELECT_RIGHT);
    PemuSelectStepPair(&w, 1, SELECT_CONFIRM);
    EXPECT_EQ(w.result, PEMU_SELECT_CHOSEN);
    EXPECT_EQ(PemuSelectResult[0], &GardenRecords[0].slots[0]);
    EXPECT_EQ(PemuSelectResult[1], &GardenRecords[1].slots[0]);
    EXPECT_EQ(PemuSelectResult[5], nullptr);
}

// A creature lent to a link port is that side's choice while the port holds it.
TEST_F(CreatureSelect, ALentCreatureIsTheSidesChoiceWhileThePortHoldsIt) {
    LinkManagerCreate();
    ASSERT_NE(LinkManager, nullptr);
    LinkPortRecord& port = LinkManager->ports[1];
    port.data.kind = 7;
    port.data.name[0] = 40;
    PemuSelectStepPorts(&w, 1, 0);
    ASSERT_NE(w.port[1].chosen, nullptr);
    EXPECT_EQ(w.port[1].chosen->kind, 7);
    EXPECT_EQ(w.port[1].chosen->name[0], 40);
    EXPECT_EQ(w.port[1].changed, 1);
    // Port 0 takes a garden creature; the start button decides with the lent one as port 1's.
    PemuSelectStepPorts(&w, 0, SELECT_CONFIRM);
    EXPECT_EQ(w.result, 0);
    w.side[1].row = 2;
    w.side[1].column = 4;
    PemuSelectStepPorts(&w, 1, SELECT_CONFIRM);
    EXPECT_EQ(w.result, PEMU_SELECT_CHOSEN);
    EXPECT_EQ(PemuSelectResult[2], &GardenRecords[0].slots[0]);
    ASSERT_NE(PemuSelectResult[3], nullptr);
    EXPECT_EQ(PemuSelectResult[3]->kind, 7);
    // The port empties: the choice goes.
    port.data.kind = 255;
    w.port[1].changed = 0;
    PemuSelectStepPorts(&w, 1, 0);
    EXPECT_EQ(w.port[1].chosen, nullptr);
    EXPECT_EQ(w.port[1].changed, 1);
    LinkManagerRelease();
}

TEST_F(CreatureSelect, FourPortsChooseApartAndTheStartButtonNeedsAChoice) {
    // The start button (column 4 of the button row) without a choice does nothing.
    w.side[2].row = 2;
    w.side[2].column = 4;
    PemuSelectStepPorts(&w, 2, SELECT_CONFIRM);
    EXPECT_EQ(w.result, 0);
    PemuSelectStepPorts(&w, 0, SELECT_RIGHT | SELECT_CONFIRM); // cell 1
    PemuSelectStepPorts(&w, 3, SELECT_RIGHT | SELECT_CONFIRM); // the same: refused
    EXPECT_EQ(w.port[3].chosen, nullptr);
    PemuSelectStepPorts(&w, 3, SELECT_RIGHT | SELECT_CONFIRM); // cell 2
    PemuSelectStepPorts(&w, 3, SELECT_RIGHT | SELECT_CONFIRM); // cell 3 is empty: keeps cell 2
    EXPECT_EQ(w.port[3].chosen, &GardenRecords[0].slots[2]);
    PemuSelectResult[0] = &GardenRecords[0].slots[7];
    PemuSelectStepPorts(&w, 2, SELECT_CONFIRM);
    EXPECT_EQ(w.result, PEMU_SELECT_CHOSEN);
    const PemuSlot* want[8] = {nullptr, nullptr, &GardenRecords[0].slots[1], nullptr, nullptr,
                               &GardenRecords[0].slots[2], nullptr, nullptr};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(PemuSelectResult[i], want[i]) << i;
    // Any other button cancels and clears the result.
    w.result = 0;
    w.side[1].row = 2;
    w.side[1].column = 3;
    PemuSelectStepPorts(&w, 1, SELECT_CONFIRM);
    EXPECT_EQ(w.result, PEMU_SELECT_CANCELLED);
    EXPECT_EQ(PemuSelectResult[2], nullptr);
}
} // namespace

namespace {
// The yes/no box: the press of the frame it opens is not its answer; up answers yes, down no;
// decide closes it with the answer kept.
TEST(GardenChoiceBox, UpDownAndDecide) {
    const struct {
        u32 press;
        s32 answer; // ChoiceBoxAnswer after the press: -1 still open
        u8 byte;    // the box's answer byte while open
    } steps[] = {{0x4, -1, 0}, {0x20, -1, 1}, {0x20, -1, 1}, {0x10, -1, 0}, {0x20, -1, 1}, {0x4, 0, 1}};
    ChoiceBoxOpen(80.0f, 240.0f, 120.0f);
    ASSERT_NE(ChoiceBoxTask, nullptr);
    EXPECT_EQ(ChoiceBoxes[0].answer, 0);
    for (const auto& s : steps) {
        PadPress[0] = s.press;
        ChoiceBoxStep();
        EXPECT_EQ(ChoiceBoxAnswer(), s.answer) << s.press;
        if (s.answer < 0) {
            EXPECT_EQ(ChoiceBoxes[0].answer, s.byte) << s.press;
        }
    }
    PadPress[0] = 0;
    ChoiceBoxClose();
    EXPECT_EQ(ChoiceBoxes[0].open, 0);
    TaskRelease(ChoiceBoxTask);
    EXPECT_EQ(ChoiceBoxTask, nullptr);
}

// A box still open when its task goes (the garden quit from the pause menu mid-question) is not
// found open by the next session's task.
TEST(GardenChoiceBox, AnOpenBoxGoesWithItsTask) {
    ChoiceBoxOpen(80.0f, 240.0f, 120.0f);
    ASSERT_NE(ChoiceBoxTask, nullptr);
    TaskRelease(ChoiceBoxTask);
    EXPECT_EQ(ChoiceBoxes[0].open, 0);
    EXPECT_EQ(ChoiceBoxAnswer(), 0); // closed on no: nothing was agreed to
    ChoiceBoxTaskCreate();
    ASSERT_NE(ChoiceBoxTask, nullptr);
    EXPECT_EQ(ChoiceBoxes[0].open, 0);
    TaskRelease(ChoiceBoxTask);
}
} // namespace

namespace {
// The course screens read the race progress bytes, clamped to their tables: the jewel list grows
// to six courses once 4-7 are each won once, the challenge grid to three rows once level 7 is won;
// a level is won, next (entered before or not) or locked.
TEST(RaceEntranceProgress, CourseListsGridsAndLevelStates) {
    std::memset(GardenRecords, 0, sizeof GardenRecords);
    SelectedCardSlot = 0;
    u8* b = GardenRecords[0].raceBlock;
    std::memset(b + 6, 0xFF, 26);
    EXPECT_EQ(JewelCourseCount(), 4);
    for (int c = 4; c <= 6; ++c)
        b[19 + c] = 0;
    EXPECT_EQ(JewelCourseCount(), 4);
    b[19 + 7] = 0;
    EXPECT_EQ(JewelCourseCount(), 6);
    const struct {
        s8 won;
        s32 rows;
    } grids[] = {{-1, 2}, {6, 2}, {7, 3}, {11, 3}, {127, 3}};
    for (const auto& g : grids) {
        b[19 + 10] = static_cast<u8>(g.won);
        EXPECT_EQ(CourseGridRows(10), g.rows) << int(g.won);
    }
    EXPECT_EQ(CourseGridRows(11), 1);
    // Course 0 never won: level 0 is next (never entered: 2), the rest locked.
    b[19] = 0xFF;
    b[6] = 0xFF;
    EXPECT_EQ(CourseLevelState(0, 0), 2);
    EXPECT_EQ(CourseLevelState(0, 1), 3);
    b[6] = 0; // entered once
    EXPECT_EQ(CourseLevelState(0, 0), 1);
    b[19] = 1; // levels 0 and 1 won
    const s32 states[3] = {0, 0, 2};
    b[6] = 1; // level 2 never entered
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(CourseLevelState(0, l), states[l]) << l;
    b[6] = 2;
    EXPECT_EQ(CourseLevelState(0, 2), 1);
    // Bytes past their tables: levels won at most the course's count, types only 0-3.
    b[19 + 11] = 0x7F;
    EXPECT_EQ(RaceLevelsWon(11), 4);
    b[19 + 11] = 0x80; // -128
    EXPECT_EQ(RaceLevelsWon(11), 0);
    b[6 + 12] = 0x50;
    EXPECT_EQ(RaceLevelEntered(12), 3);
    b[3] = 9;
    EXPECT_EQ(RaceKindOpen(3), 0);
    b[3] = 2;
    EXPECT_EQ(RaceKindOpen(3), 2);
    EXPECT_EQ(RaceKindOpen(6), 0);
    EXPECT_EQ(RaceLevelsWon(13), 0);
    // Course records: only courses 0-9, only when valid.
    EXPECT_EQ(RaceCourseBestGet(3), nullptr);
    b[32 + 56 * 3] = 1;
    EXPECT_EQ(RaceCourseBestGet(3), b + 32 + 56 * 3);
    EXPECT_EQ(RaceCourseBestGet(10), nullptr);
    EXPECT_EQ(RaceCourseBestGet(-1), nullptr);
    std::memset(GardenRecords, 0, sizeof GardenRecords);
}

// Race times as name glyphs: digits 16 + d, colons 26, hundredths from frames; a zero time shows
// dashes (13).
TEST(RaceEntranceProgress, TimesAsGlyphs) {
    const struct {
        u8 m, s, f;
        u8 want[8];
    } cases[] = {
        {0, 0, 0, {13, 13, 26, 13, 13, 26, 13, 13}},
        {1, 23, 30, {16, 17, 26, 18, 19, 26, 21, 16}}, // 30 frames: 50 hundredths
        {0, 0, 59, {16, 16, 26, 16, 16, 26, 25, 24}},  // 59 frames: 98
        {120, 5, 1, {25, 25, 26, 16, 21, 26, 16, 17}}, // minutes past 99 show 99
    };
    for (const auto& c : cases) {
        u8 out[9];
        RaceTimeGlyphs(c.m, c.s, c.f, out);
        EXPECT_EQ(std::vector<u8>(out, out + 8), std::vector<u8>(c.want, c.want + 8)) << int(c.m) << ":" << int(c.s);
        EXPECT_EQ(out[8], 0);
    }
}
} // namespace

namespace {
// Each frame the registry's control task aims the garden's main light (light 0, a far position
// opposite its direction) along (100000, 1000000, -100000) turned by the current matrix: straight
// with the identity, x and z reversed with a half turn about the vertical.
TEST(GardenWorld, ControlAimsTheMainLightFromAboveWithTheCamera) {
    kzLightInit();
    const LightRecord* light = kzLightRecord(0);
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(ALW_ControlCreate(), 1);
    ASSERT_NE(ALW_Control, nullptr);
    const f32 sides[2] = {1.0f, -1.0f};
    for (f32 side : sides) {
        kzInitMatrixStack();
        KZS_MATRIX turn = {{side, 0, 0, 0, 0, 1, 0, 0, 0, 0, side, 0}};
        *kzMatrixStack.current = turn;
        ALW_Control->exec(ALW_Control);
        EXPECT_LT(light->f[1], 0.0f) << side; // the position lies below: the light falls from above
        EXPECT_NEAR(light->f[0] / light->f[1], 0.1f * side, 1e-4f) << side;
        EXPECT_NEAR(light->f[2] / light->f[1], -0.1f * side, 1e-4f) << side;
    }
    TaskRelease(ALW_Control);
}
} // namespace
