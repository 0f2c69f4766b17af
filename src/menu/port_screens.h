// The port's own screens: the credits roll with its bitmap font, the leaderboard screen drawing,
// the how-to-play pages, the control map and the bonus video. The main menu opens them, and the
// stage loop opens the roll, the pages and the control map over a paused stage.
#pragma once
#include <array>

#include "src/gametypes.h"
#include "src/menu/menu.h"

struct TextureBinding;
class QELLB;

// 1 while a port screen was opened from a paused stage (the stage loop sets and clears it).
extern s32 PortScreenInStage;

// The port's own pages opened from the pause menu: open, one step (1 when the page has ended),
// close.
enum : s32 { PORT_PAGE_STAFF_ROLL = 0, PORT_PAGE_CONTROL_MAP = 1, PORT_PAGE_HOW_TO_PLAY = 2 };
void PortPageOpen(s32 page);
s32 PortPageStep(s32 page);
void PortPageClose(s32 page);

// The menu screen effect's fade step (its task's exec) and drawing (its display); the port's
// screens also run them over a paused stage.
void screenEffectExec();
void ScreenEffectDisplay();

// The screens' fade colour: the byte [fade x 255] (0-255) in all four bytes.
u32 PortFadeColour(f32 fade);
// One fade step of a screen toward 1 while its show word is set, else toward 0, by 1/30; busy
// is 1 while the level moves.
void PortFadeStep(MenuFlowHeader* h, f32* fade);
// Back to the main menu's help-and-options panel, once the screen has stopped animating.
void PortBackToHelpPanel(const MenuFlowHeader& h);
// The steps of a page over the help panel around its own step 2: it opens (steps 0 and 1, as
// MenuFlowOpening) and, at step 3, goes back to the panel once closed. True when step 2 is due.
bool PortPageStepDue(MenuFlowHeader& h);

// ---- Bitmap font ("leaderboard_font.png", 512 x 128) -------------------------------------------

// One glyph cell of the font atlas, in pixels, with its advance width.
struct FontGlyph {
    s16 left, top, right, bottom;
    s16 advance;
    s16 height;
};
enum : s32 { FONT_GLYPH_ROWS = 62 };
// Rows 0-9 digits, 10-35 'A'-'Z', 36-61 'a'-'z'.
extern const std::array<FontGlyph, FONT_GLYPH_ROWS> FontGlyphs;
// The row of a digit or letter, or -1.
s32 FontGlyphRow(char c);

// ---- Credits roll ------------------------------------------------------------------------------

enum : s32 { CREDIT_LINE_COUNT = 514, CREDIT_LOGO_LINE = 513, CREDIT_NOTICE_LINE = 503 };
enum : s32 { CREDIT_TEXT = 0, CREDIT_LOGO = 1, CREDIT_NOTICE = 2 };
struct CreditLine {
    s32 kind;
    const char* text;
    u32 colour; // 0xRRGGBBAA; 0 for a blank line
};
// The roll's line table.
const CreditLine* CreditLines();

struct CreditsState {
    s32 scroll;
    s32 holdCount; // frames held at the end
    s32 lineCount;
    TextureBinding* font;
    TextureBinding* logo;
    TextureBinding* notice;
};
extern CreditsState CreditsRec;

void CreditsOpen();
// One frame of the roll; 1 when it is done.
s32 CreditsStep();
void CreditsDraw();
void CreditsClose();
void CreditsText(u32 colour, const char* text, f32 x, f32 y);
f32 CreditsTextWidth(const char* text);

// ---- Leaderboard screen --------------------------------------------------------------------------

struct LeaderboardScreenTextures {
    s32 loaded;
    TextureBinding* background;
    TextureBinding* font;
    TextureBinding* text;
    TextureBinding* message;
};
extern LeaderboardScreenTextures LeaderboardTextures;

// Loads the four pictures once (the manager's first screen reset asks for them).
void LeaderboardPicturesLoad();
// Frees the four pictures; the next load loads them again.
void LeaderboardPicturesFree();
void LeaderboardScreenDraw();
f32 LeaderboardText(f32 x, const char* text, u32 colour, QELLB* manager, f32 y);
void LeaderboardNumber(QELLB* manager, s32 value, f32 x, f32 y, u32 colour, s32 pad, s32 width);
// The time column's text of a time in hundredths of a second ("mm:ss:hh").
void LeaderboardTimeText(s32 time, char* out, u32 size);
// The name column's text: names of 16 characters or more are cut to 14 and "...".
void LeaderboardNameText(const char* name, char* out, u32 size);

// ---- How-to-play pages and control map ------------------------------------------------------------

enum : s32 { PORT_PAGE_COUNT = 23, ROW_CONTROL_MAP_PAGES = 22, ROW_HOW_TO_PLAY_PAGES = 24 };
// The flow record of a page screen (records 22 control map, 24 how-to-play) with its own words.
struct PortPageRecord {
    MenuFlowHeader h;
    f32 fade;
    s32 page;           // how-to-play: the page shown, 0-22
    s32 inStage;        // how-to-play: opened over a paused stage
    s32 mapActive;      // control map: 1 while open
    f32 savedColour[3]; // control map: the theme colour put back on closing
    TextureBinding* pages[PORT_PAGE_COUNT];
    TextureBinding* map;
    TextureBinding* title;
    TextureBinding* titlePage; // languages 2-5
};
extern PortPageRecord HowToPlayRec;
extern PortPageRecord ControlMapRec;

void HowToPlayPagesLoad();
void HowToPlayPagesFree();
void HowToPlayOpen();
void HowToPlayClose();
void HowToPlayFade();
void HowToPlayDraw();
// Menu 23's flow; over a paused stage 1 when the player has left the pages.
s32 HowToPlayStep();
s32 HowToPlayMenuHandler();
void ControlMapLoad();
void ControlMapTitleLoad();
void ControlMapFree();
void ControlMapScreenLoad();
void ControlMapScreenFree();
void ControlMapOpen();
void ControlMapClose();
void ControlMapRestoreColour();
void ControlMapFade();
void ControlMapDraw();
s32 ControlMapStep();
s32 ControlMapMenuHandler();

// ---- Bonus video -------------------------------------------------------------------------------

struct SubtitleEntry {
    s32 first; // frames at 60 a second from the opening of the video
    s32 last;
    const char* text;
};
// The table of the current text language (null for languages without one).
const SubtitleEntry* InterviewSubtitles();
// The table of a language, and its entry count without the end entry.
const SubtitleEntry* InterviewSubtitlesOf(s32 language, s32* count);

struct InterviewRecord {
    MenuFlowHeader h;
    f32 fade;
    f64 openMs;
    f64 nowMs;
    s32 subtitle; // index of the current entry
};
extern InterviewRecord InterviewRec;
void InterviewOpen();
s32 InterviewStep();
void InterviewUpdate();
void InterviewDraw();
void InterviewClose();
s32 InterviewMenuHandler();
