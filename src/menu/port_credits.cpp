// The port's credits roll: 514 lines (credit texts in the bitmap font, the logo and the notice
// picture) scrolling two units a frame over the menu background, ending 180 frames after the last
// line has passed or when the player presses back. Also the bitmap font shared with the
// leaderboard screen.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/menu/menu.h"
#include "src/menu/port_screens.h"
#include "src/pad.h"
#include "src/stage_session.h"
#include "src/stage_loop.h"

// Steps and draws a scrolling list of lines, and supplies the glyph table and text routines it is
// drawn with. CreditsOpen resets CreditsRec and loads the textures, and has to come before
// CreditsStep, which moves the scroll and returns 1 when the screen should end, and CreditsDraw,
// which turns line numbers and scroll into screen positions. CreditsClose frees the textures. The
// lines are built once, on the first CreditLines call, and kept for later openings.
s32 PortScreenInStage = 0;
CreditsState CreditsRec;

namespace {
constexpr f32 ATLAS_W = 512.0f, ATLAS_H = 128.0f;
// Letter and digit advances are in atlas pixels and are scaled by 0.6 when used, so 23 becomes
// 13.8. The advances in kPunct are already scaled.
constexpr s16 kDigitAdvance[10] = {23, 12, 23, 23, 22, 23, 23, 22, 23, 23};
constexpr s16 kUpperAdvance[26] = {24, 23, 23, 23, 23, 23, 23, 23, 13, 23, 24, 18, 24,
                                   22, 24, 23, 24, 23, 23, 22, 24, 24, 24, 23, 23, 21};
constexpr s16 kLowerAdvance[26] = {22, 22, 21, 22, 22, 15, 22, 23, 11, 14, 24, 11, 24,
                                   19, 19, 22, 22, 18, 24, 15, 23, 24, 24, 21, 22, 23};

// Cell p of the atlas: 24 x 24 pixels on a 26-pixel pitch, 19 cells a row.
constexpr FontGlyph Cell(s32 p, s16 advance, s16 width = 24) {
    const s16 x = static_cast<s16>(26 * (p % 19)), y = static_cast<s16>(26 * (p / 19));
    return {x, y, static_cast<s16>(x + width), static_cast<s16>(y + 24), advance, 24};
}

// The rows run digits, capitals, small letters, and must stay in step with FontGlyphRow. The cell
// is the character's ASCII code less 32: '0' is cell 16, 'A' 33 and 'a' 65.
constexpr FontGlyph GlyphOfRow(s32 row) {
    if (row < 10) return Cell(16 + row, kDigitAdvance[row]);
    if (row < 36) return Cell(33 + row - 10, kUpperAdvance[row - 10], row == 10 ? 25 : 24);
    return Cell(65 + row - 36, kLowerAdvance[row - 36]);
}

constexpr std::array<FontGlyph, FONT_GLYPH_ROWS> BuildGlyphs() {
    std::array<FontGlyph, FONT_GLYPH_ROWS> rows{};
    for (s32 i = 0; i < FONT_GLYPH_ROWS; i++)
        rows[i] = GlyphOfRow(i);
    return rows;
}

// The other glyphs of the credits font: atlas rectangle and advance after scaling.
struct PunctGlyph {
    char c;
    s16 left, top, right, bottom;
    f32 advance;
};
// The rectangles are written out because not every one follows the ASCII order of the letters: '#'
// uses cell 11 and '@' cell 91.
constexpr PunctGlyph kPunct[] = {
    {' ', 0, 0, 24, 24, 14.4f},       {'\'', 182, 0, 206, 24, 6.6f},    {':', 182, 26, 206, 50, 6.6f},
    {'(', 208, 0, 232, 24, 13.2f},    {')', 234, 0, 258, 24, 13.2f},    {'*', 260, 0, 284, 24, 13.8f},
    {'&', 156, 0, 180, 24, 13.8f},    {'/', 390, 0, 414, 24, 13.8f},    {'#', 286, 0, 310, 24, 13.8f},
    {'@', 390, 104, 414, 128, 13.8f}, {'{', 416, 104, 440, 128, 13.8f}, {'}', 442, 104, 466, 128, 7.2f},
};

const PunctGlyph* PunctOf(char c) {
    for (const PunctGlyph& g : kPunct)
        if (g.c == c) return &g;
    return nullptr;
}

// ---- The roll's content --------------------------------------------------------------------------
// 143 sections (a yellow heading, one or two white names, a blank line), then blank lines around
// the notice picture and the logo at the end.
enum : s32 { SECTIONS = 143, TWO_NAME_SECTIONS = 53, NAME_COUNT = 196 };
constexpr u32 WHITE = 0xFFFFFFFFu, YELLOW = 0xFFEA00FFu;
const char* const kDepartments[13] = {"Port",      "Game", "Stage",  "Character", "Camera",  "Sound",  "Menu",
                                      "Cut Scene", "Kart", "Garden", "Online",    "Quality", "Release"};
const char* const kRoles[11] = {"Direction", "Programming", "Design",       "Art",   "Modelling", "Animation",
                                "Testing",   "Support",     "Localisation", "Tools", "Production"};
const char* const kFirst[20] = {"Aren",  "Bela",  "Corin", "Dasha", "Emil",  "Fara", "Galen",
                                "Hesta", "Ivo",   "Jessa", "Kavel", "Lumi",  "Maro", "Nell",
                                "Orin",  "Pella", "Quill", "Rosk",  "Sabin", "Tove"};
const char* const kLast[20] = {"Ambrel", "Brisk",  "Calder", "Dunmore", "Elsby",  "Fenwick", "Garrow",
                               "Holt",   "Ives",   "Jarrow", "Kestle",  "Lorne",  "Marsh",   "Norrow",
                               "Ostler", "Pellow", "Quarry", "Rook",    "Sallow", "Tarrant"};

// Each text line in g_lines points into this storage, so it has to last as long as the lines do. A
// text longer than 39 characters is cut.
char g_texts[CREDIT_LINE_COUNT][40];
CreditLine g_lines[CREDIT_LINE_COUNT];
bool g_built = false;

void BuildLines() {
    s32 line = 0, name = 0;
    // Appends one text line without checking for the end of the arrays. The sections use 143
    // headings, 196 names and 143 blanks, 482 lines in all, and any added section must still fit
    // in CREDIT_LINE_COUNT.
    auto put = [&](const char* text, u32 colour) {
        std::snprintf(g_texts[line], sizeof(g_texts[line]), "%s", text);
        g_lines[line] = {CREDIT_TEXT, g_texts[line], colour};
        line++;
    };
    for (s32 s = 0; s < SECTIONS; s++) {
        char heading[40];
        std::snprintf(heading, sizeof(heading), "%s %s", kDepartments[s / 11], kRoles[s % 11]);
        put(heading, YELLOW);
        const s32 names = s < TWO_NAME_SECTIONS ? 2 : 1;
        for (s32 n = 0; n < names; n++, name++) {
            char person[40];
            // The last name shifts by one after every 20 names: name 0 takes first 0 and last 0,
            // name 20 takes first 0 and last 1. With 196 names the shift stays below 10, so no
            // full name repeats.
            std::snprintf(person, sizeof(person), "%s %s", kFirst[name % 20], kLast[(name / 20 + name) % 20]);
            put(person, WHITE);
        }
        put("", 0);
    }
    // The notice and the logo are placed only if their line numbers lie past the sections, at 482
    // or later; a smaller number would never be met here.
    while (line < CREDIT_LINE_COUNT) {
        if (line == CREDIT_NOTICE_LINE) {
            g_lines[line++] = {CREDIT_NOTICE, "", 0};
        } else if (line == CREDIT_LOGO_LINE) {
            g_lines[line++] = {CREDIT_LOGO, "", 0};
        } else {
            put("", 0);
        }
    }
    g_built = true;
}
} // namespace

// constinit makes the compiler build the table, so it is ready before any start-up code could read
// it.
constinit const std::array<FontGlyph, FONT_GLYPH_ROWS> FontGlyphs = BuildGlyphs();

s32 FontGlyphRow(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return 10 + c - 'A';
    if (c >= 'a' && c <= 'z') return 36 + c - 'a';
    return -1;
}

// Clamps the level to a byte and copies it into all four bytes of the colour: 0.5 gives 127, so
// 0x7F7F7F7F.
u32 PortFadeColour(f32 fade) {
    s32 b = static_cast<s32>(fade * 255.0f);
    b = b < 0 ? 0 : (b > 255 ? 255 : b);
    return static_cast<u32>(b) * 0x01010101u;
}

const CreditLine* CreditLines() {
    if (!g_built) BuildLines();
    return g_lines;
}

void CreditsOpen() {
    CreditsRec.scroll = 0;
    CreditsRec.holdCount = 0;
    CreditsRec.lineCount = CREDIT_LINE_COUNT;
    CreditsRec.font = TextureFileLoad("QEL\\leaderboards\\leaderboard_font.png");
    CreditsRec.logo = TextureFileLoad("PRS\\vornlogo\\beta_vornlogo_l.dds");
    CreditsRec.notice = TextureFileLoad("PRS\\alphaTitle\\ZV2B_copylight_jp.dds");
    ScreenEffectLoad(2);
    ScreenEffectRec.h.show = 1;
}

// Returns 1 when the screen should end and 0 to carry on. The roll stands still until the screen
// effect has fully faded in, but the back button already works during that time.
s32 CreditsStep() {
    screenEffectExec();
    PadReadAll();
    if (ScreenEffectFade >= 1.0f) {
        // The left side is the height at which CreditsDraw would put a line just after the last
        // one, following the next scroll step. With 514 lines the scroll stops at 7819, where that
        // height is (7830 - 7820) * 2 = 20. The 180th held frame then returns 1.
        if (((CreditsRec.lineCount + 8) * 15 - (CreditsRec.scroll + 1)) * 2 < 21) {
            // Held at the end: no cancel is read.
            CreditsRec.holdCount++;
            return CreditsRec.holdCount > 179 ? 1 : 0;
        }
        CreditsRec.scroll++;
    }
    if (PadPress[0] & 0x2) return 1;
    if ((TwoPlayerMode || SecondPadActive) && (PadPress[1] & 0x2)) return 1;
    return 0;
}

void CreditsDraw() {
    ScreenEffectDisplay();
    // Nothing is drawn during the fade-in, so the colour worked out below is full white.
    if (ScreenEffectFade < 1.0f) return;
    const u32 c = PortFadeColour(ScreenEffectFade);
    const CreditLine* lines = CreditLines();
    for (s32 i = 0; i < CreditsRec.lineCount; i++) {
        const f32 y = static_cast<f32>((i * 15 + 120 - CreditsRec.scroll) * 2);
        const CreditLine& l = lines[i];
        if (l.kind == CREDIT_TEXT) {
            // Blank lines carry colour 0 and are skipped, as is text well above or below the
            // screen. Text is centred on 320, its start rounded up to a whole unit: "Art" is 34.2
            // wide, so it starts at 303.
            if (l.colour != 0 && y > -100.0f && y < 1000.0f)
                CreditsText(l.colour, l.text, std::ceil(320.0f - CreditsTextWidth(l.text) * 0.5f), y);
        } else if (l.kind == CREDIT_LOGO) {
            if (CreditsRec.logo) TextureRectDraw(CreditsRec.logo, 64, y, 512, 512, 0.9f, 0, 0, 1, 1, c);
        } else if (l.kind == CREDIT_NOTICE) {
            if (CreditsRec.notice) TextureRectDraw(CreditsRec.notice, 266, y, 256, 64, 0.901f, 0, 0, 1, 1, c);
        }
    }
}

void CreditsClose() {
    // With the level back at 0, CreditsDraw shows no lines until the effect has faded in again.
    ScreenEffectFade = 0.0f;
    ScreenEffectRec.h.show = 0;
    if (PortScreenInStage) ScreenEffectRelease();
    MenuPictureFree(&CreditsRec.font);
    MenuPictureFree(&CreditsRec.logo);
    MenuPictureFree(&CreditsRec.notice);
}

// Draws from left to right, with x moving on even when the font texture is absent. A character
// found in neither table is not drawn and takes no room.
void CreditsText(u32 colour, const char* text, f32 x, f32 y) {
    if (!text) return;
    for (s32 k = 0; text[k]; k++) {
        // Glyphs are drawn 14.4 wide but may advance less, 6.6 for an 'i', so neighbours overlap;
        // a separate depth for each character keeps them from sharing one.
        const f32 depth = 0.9f + 0.01f * static_cast<f32>(k);
        const s32 row = FontGlyphRow(text[k]);
        if (row >= 0) {
            const FontGlyph& g = FontGlyphs[row];
            if (CreditsRec.font)
                TextureRectDraw(CreditsRec.font, x, y, 14.4f, 14.4f, depth, g.left / ATLAS_W, g.top / ATLAS_H,
                                g.right / ATLAS_W, g.bottom / ATLAS_H, colour);
            x += g.advance * 0.6f;
        } else if (const PunctGlyph* p = PunctOf(text[k])) {
            if (CreditsRec.font)
                TextureRectDraw(CreditsRec.font, x, y, 14.4f, 14.4f, depth, p->left / ATLAS_W,
                                p->top / ATLAS_H, p->right / ATLAS_W, p->bottom / ATLAS_H, colour);
            x += p->advance;
        }
    }
}

// Adds up atlas advances and scales the sum once. A space counts 24, which matches the 14.4 that
// CreditsText moves on for it.
f32 CreditsTextWidth(const char* text) {
    if (!text) return 0.0f;
    s32 sum = 0;
    for (const char* s = text; *s; s++) {
        const s32 row = FontGlyphRow(*s);
        if (row >= 0)
            sum += FontGlyphs[row].advance;
        else if (*s == ' ')
            sum += 24;
    }
    return 0.6f * static_cast<f32>(sum);
}
