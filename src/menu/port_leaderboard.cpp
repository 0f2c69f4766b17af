// Drawing of the store leaderboard screen: the frame, the board title and range tab, and by the
// manager's screen state the page of rows, the "no entries" messages or the loading strip, all in
// the port's bitmap font over the menu background. The manager (port/leaderboards) owns the
// boards, the rows and the input.
#include <cstdio>
#include <cstring>

#include "engine/render_device.h"
#include "port/leaderboards.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzrender.h"
#include "src/Text.h"
#include "src/menu/menu.h"
#include "src/menu/port_screens.h"

// Draws the leaderboard screen from the manager's state and four pictures held in
// LeaderboardTextures. LeaderboardPicturesLoad must have filled these; a picture that is null is
// left out of the drawing. LeaderboardScreenDraw switches the depth test off, so the order of the
// calls decides what covers what: background, frame, then the rows, message or loading strip. Text
// passes from the time, name and number formatters to LeaderboardText, which sets it glyph by
// glyph. One fade colour, taken from the menu's screen effect, is used throughout.
LeaderboardScreenTextures LeaderboardTextures;

namespace {
constexpr f32 FONT_W = 512.0f, FONT_H = 128.0f, DEPTH = 0.9f;

// Indexed by text language, as kMessageAtlas and kLoadingWidth are; the three must keep the same
// order.
const char* const kTextAtlas[6] = {
    "QEL\\leaderboards\\leaderboard_text_j.png", "QEL\\leaderboards\\leaderboard_text_e.png",
    "QEL\\leaderboards\\leaderboard_text_f.png", "QEL\\leaderboards\\leaderboard_text_s.png",
    "QEL\\leaderboards\\leaderboard_text_g.png", "QEL\\leaderboards\\leaderboard_text_i.png",
};
const char* const kMessageAtlas[6] = {
    "QEL\\leaderboards\\leaderboard_message_j.png", "QEL\\leaderboards\\leaderboard_message_e.png",
    "QEL\\leaderboards\\leaderboard_message_f.png", "QEL\\leaderboards\\leaderboard_message_s.png",
    "QEL\\leaderboards\\leaderboard_message_g.png", "QEL\\leaderboards\\leaderboard_message_i.png",
};

// Width in pixels of the loading strip's text by language (before the growing dots).
constexpr f32 kLoadingWidth[6] = {142, 142, 200, 164, 107, 206};

// Places and sizes are in screen units, while u and v are fractions of the texture from 0 to 1.
void Piece(TextureBinding* t, f32 x, f32 y, f32 w, f32 h, f32 u0, f32 v0, f32 u1, f32 v1, u32 c) {
    if (t) TextureRectDraw(t, x, y, w, h, DEPTH, u0, v0, u1, v1, c);
}

// The cell's edges are in atlas pixels. The drawn size is fixed at 12.8064, which is a 24-pixel
// cell times the 0.5336 that LeaderboardText applies to the advances.
void Glyph(f32 x, f32 y, f32 l, f32 t, f32 r, f32 b, u32 c) {
    Piece(LeaderboardTextures.font, x, y, 12.8064f, 12.8064f, l / FONT_W, t / FONT_H, r / FONT_W, b / FONT_H,
          c);
}

// Boards 8 and 25 have no score column, nor does a board number outside 0 to 30.
bool ShowsValue(s32 board) {
    return board >= 0 && board <= 30 && board != 8 && board != 25;
}

void Frame(const QELLB& m, u32 c) {
    const LeaderboardScreenTextures& t = LeaderboardTextures;
    Piece(t.text, 48, 32, 415.54f, 37.35f, 0, 0.00586f, 0.61816f, 0.06055f, c);
    if (m.blink <= 30) {
        Piece(t.background, 97, 75, 21.34f, 24.68f, 0.00977f, 0.01953f, 0.04102f, 0.05566f, c);
        Piece(t.background, 522, 75, 21.34f, 24.68f, 0.63281f, 0.01953f, 0.66406f, 0.05566f, c);
    }
    Piece(t.background, 122, 70, 396.87f, 35.35f, 0.04688f, 0.01172f, 0.62793f, 0.06348f, c);
    Piece(t.background, 47, 110, 545.6f, 280.14f, 0.00977f, 0.07813f, 0.80859f, 0.48828f, c);
    Piece(t.text, 531, 57, 98.65f, 13.93f, 0.25098f, 0.10059f, 0.5f, 0.13574f, c);
    // The four column headings stand at x 81, 164, 367 and 468, the same places
    // LeaderboardScreenDraw uses for rank, name, time and score, so the two must move together.
    Piece(t.text, 81, 113, 133.4f, 24.68f, 0, 0.13672f, 0.19531f, 0.17285f, c);
    Piece(t.text, 164, 113, 172.09f, 24.68f, 0.24414f, 0.13672f, 0.5f, 0.17285f, c);
    Piece(t.text, 367, 113, 133.4f, 24.68f, 0, 0.17480f, 0.19531f, 0.21094f, c);
    Piece(t.text, 468, 113, 172.09f, 24.68f, 0.24805f, 0.17480f, 0.5f, 0.21094f, c);
    // The board's title row of the 1024 x 1024 text atlas.
    const s32 b = m.board < 0 ? 0 : (m.board >= LEADERBOARD_COUNT ? LEADERBOARD_COUNT - 1 : m.board);
    f32 l, top;
    // Titles are 512 x 40 cells in two columns. Boards 0 to 19 fill the left one from y 220, the
    // last ending at 1020; the rest continue on the right from y 60. Board 3 is at (0, 340) and
    // board 22 at (512, 140). The clamp above gives an out-of-range board the first or last title.
    if (b < 20) {
        l = 0;
        top = 220.0f + 40.0f * b;
    } else {
        l = 512;
        top = 60.0f + 40.0f * (b - 20);
    }
    Piece(t.text, 150, 73, 341.5f, 26.68f, l / 1024.0f, top / 1024.0f, (l + 512) / 1024.0f,
          (top + 40) / 1024.0f, c);
    // The range tab.
    struct Tab {
        // Width of the picture, then its left, top, right and bottom edges, in atlas pixels.
        f32 w, l, t, r, b;
    };
    static const Tab kTabs[3] = {
        {200, 0, 103, 200, 139},
        {200, 0, 63, 200, 99},
        {255, 257, 63, 512, 99},
    };
    // A range mode outside the table draws no tab. The pixel sizes are scaled by 0.667, so 200 x
    // 36 becomes 133.4 x 24.
    if (m.rangeMode >= 0 && m.rangeMode < 3) {
        const Tab& tab = kTabs[m.rangeMode];
        Piece(t.text, 458, 35, tab.w * 0.667f, 36 * 0.667f, tab.l / 1024.0f, tab.t / 1024.0f, tab.r / 1024.0f,
              tab.b / 1024.0f, c);
    }
}

void MessageStrip(f32 v0, f32 v1, u32 c) {
    Piece(LeaderboardTextures.message, 81, 149, 683.008f, 45.44f, 0, v0, 1, v1, c);
}
} // namespace

void LeaderboardPicturesLoad() {
    LeaderboardScreenTextures& t = LeaderboardTextures;
    if (t.loaded) return;
    // A language above 5 falls back to entry 1, which keeps the index inside the atlas tables.
    const s32 lang = TextLanguage <= 5 && TextLanguage != 1 ? TextLanguage : 1;
    t.background = TextureFileLoad("QEL\\leaderboards\\leaderboard_bg.png");
    t.font = TextureFileLoad("QEL\\leaderboards\\leaderboard_font.png");
    t.text = TextureFileLoad(kTextAtlas[lang]);
    t.message = TextureFileLoad(kMessageAtlas[lang]);
    // Set even when a picture came back null, so a failed load is not tried again until
    // LeaderboardPicturesFree clears it. A change of text language also needs that free and a new
    // load.
    t.loaded = 1;
}

void LeaderboardPicturesFree() {
    LeaderboardScreenTextures& t = LeaderboardTextures;
    MenuPictureFree(&t.background);
    MenuPictureFree(&t.font);
    MenuPictureFree(&t.text);
    MenuPictureFree(&t.message);
    t.loaded = 0;
}

void LeaderboardTimeText(s32 time, char* out, u32 size) {
    if (time < 0) time = 0;
    // 12345 gives 2 minutes, 3 seconds and 45 hundredths, "02:03:45". Minutes do not wrap, so from
    // 100 minutes the text grows by a digit.
    std::snprintf(out, size, "%02d:%02d:%02d", time / 6000, (time / 100) % 60, time % 100);
}

void LeaderboardNameText(const char* name, char* out, u32 size) {
    if (!out || size == 0) return;
    const char* n = name ? name : "";
    // The lengths are in bytes. A 15-byte name stays whole; a longer one becomes 14 bytes and
    // three dots, so out needs 18 bytes to hold it with its terminator.
    if (std::strlen(n) >= 16)
        std::snprintf(out, size, "%.14s...", n);
    else
        std::snprintf(out, size, "%s", n);
}

f32 LeaderboardText(f32 x, const char* text, u32 colour, QELLB*, f32 y) {
    if (!text) return x;
    for (const char* s = text; *s; s++) {
        // A character that is neither a digit, a letter, a space, a colon nor a full stop is
        // skipped without moving x, so "A_B" is set as "AB".
        const s32 row = FontGlyphRow(*s);
        if (row >= 0) {
            const FontGlyph& g = FontGlyphs[row];
            Glyph(x, y, g.left, g.top, g.right, g.bottom, colour);
            x += g.advance * 0.5336f;
        } else if (*s == ' ') {
            Glyph(x, y, 0, 0, 24, 24, colour);
            x += 12.8064f;
        } else if (*s == ':') {
            Glyph(x, y, 182, 26, 206, 50, colour);
            x += 5.8696f;
        } else if (*s == '.') {
            Glyph(x, y, 360, 0, 384, 24, colour);
            x += 12.8064f;
        }
    }
    return x;
}

void LeaderboardNumber(QELLB* manager, s32 value, f32 x, f32 y, u32 colour, s32 pad, s32 width) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", value);
    char text[48] = "";
    s32 len = static_cast<s32>(std::strlen(digits));
    // At most 31 zeros can come before the digits, so with the 11 characters of the longest s32
    // the result fits in text.
    if (width > 32) width = 32;
    s32 at = 0;
    // 42 with a width of 6 gets four zeros, "000042". A number already as long as the width is
    // printed whole.
    if (pad)
        for (; len + at < width; at++)
            text[at] = '0';
    std::snprintf(text + at, sizeof(text) - at, "%s", digits);
    LeaderboardText(x, text, colour, manager, y);
}

void LeaderboardScreenDraw() {
    QELLB* m = QELLB::Instance();
    if (!m) return;
    if (Orvex::RenderCore::RenderDevice* dev = CurrentRenderDevice()) {
        using namespace Orvex::RenderCore;
        // Without a depth test, later pieces cover earlier ones at the shared DEPTH.
        dev->SetRenderState(RS_ZENABLE, 0);
        dev->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
        dev->SetRenderState(RS_ZWRITEENABLE, 0);
    }
    ScreenEffectDisplay();
    const u32 c = PortFadeColour(ScreenEffectFade);
    ButtonHintsDrawLow(c);
    Frame(*m, c);
    switch (m->screenState) {
    case QELLB::SCREEN_PAGE: {
        LeaderboardNumber(m, m->pageStart, 458, 57, c, 1, 6);
        // The cursor bar goes down before the rows so that their text lies over it. Bar and text
        // both step by 24: row 2 has its bar at y 190 and its text at 197.
        Piece(LeaderboardTextures.background, 67, 142.0f + 24.0f * m->cursor, 506.92f, 22.01f, 0.00977f,
              0.49805f, 0.75195f, 0.53027f, c);
        const s32 rows = m->pageRows < LEADERBOARD_PAGE_ROWS ? m->pageRows : LEADERBOARD_PAGE_ROWS;
        // The size test keeps the loop inside entries when the manager holds fewer rows than
        // pageRows says.
        for (s32 i = 0; i < rows && i < static_cast<s32>(m->entries.size()); i++) {
            const LeaderboardRow& e = m->entries[i];
            const f32 y = 149.0f + 24.0f * i;
            LeaderboardNumber(m, e.globalRank, 81, y, c, 0, 0);
            // One buffer serves name and time, so the name has to be drawn before the time
            // overwrites it.
            char text[32];
            LeaderboardNameText(e.name.c_str(), text, sizeof(text));
            LeaderboardText(164, text, c, m, y);
            LeaderboardTimeText(e.time, text, sizeof(text));
            LeaderboardText(367, text, c, m, y);
            if (ShowsValue(m->board)) LeaderboardNumber(m, e.score, 468, y, c, 1, 6);
        }
        break;
    }
    case QELLB::SCREEN_EMPTY: {
        LeaderboardNumber(m, 0, 458, 57, c, 1, 6);
        // Indexed by range mode; modes 1 and 2 use the strips in the reverse of their order in the
        // picture.
        static const f32 kV[3][2] = {{0.06641f, 0.19922f}, {0.33203f, 0.46484f}, {0.19922f, 0.33203f}};
        if (m->rangeMode >= 0 && m->rangeMode < 3) MessageStrip(kV[m->rangeMode][0], kV[m->rangeMode][1], c);
        break;
    }
    case 9:
        LeaderboardNumber(m, 0, 458, 57, c, 1, 6);
        MessageStrip(0.46484f, 0.59766f, c);
        break;
    default:
        if (m->screenState >= 1 && m->screenState <= 6) {
            const s32 lang = TextLanguage <= 5 ? TextLanguage : 1;
            // The strip's crop and its drawn width grow together, so the dots are uncovered
            // without stretching the text. Language 2 at blink 20 takes 200 + 20 = 220 pixels and
            // draws them 146.7 wide.
            const f32 dots = m->blink < 15 ? 0.0f : m->blink < 30 ? 20.0f : m->blink < 45 ? 40.0f : 60.0f;
            const f32 w = kLoadingWidth[lang] + dots;
            Piece(LeaderboardTextures.message, 81, 149, w * 0.667f, 22.68f, 0, 0, w / 1024.0f, 0.06641f, c);
        }
        break;
    }
    kzReapplyDrawMode(); // the screen's depth states bypassed the library's draw-mode cache
}
