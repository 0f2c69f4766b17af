// Two-player stage and settings screen (row 21): after both players have chosen their
// characters, the stage list (four levels, each with a random cell and up to three stages, and
// the preview of the stage under the cursor), the settings button and the settings panel slide
// in over the character select's backdrop. The battle flow writes the state record.
#include <cstdio>
#include <cstring>

#include "engine/render_device.h"
#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/task.h"
#include "src/texture.h"

// Moves and draws the stage list, settings button and settings panel from the switches, cursors
// and settings in BattleBRec, keeping their positions, fade and list window in BattleBWork.
// BattleBExec steps the slides and the fade and reports motion in h.busy; BattleBDisplay draws at
// the stepped positions and also scrolls the list window. One stage table serves both the drawing,
// which takes the battle kind from BattleARec, and the lookups by cell or stage number. Sprites
// appear only after BattleBLoad, and the end of the task unloads the textures.
BattleBState BattleBRec;
BattleBWorkRecord BattleBWork;
// Preview frame drawn by the latest display, or -1 when it drew none.
s32 BattlePreviewFrame = -1;

namespace {
enum : s32 { FRAMES = 117, TEXTURES = 58, WINDOW_ROWS = 3, LEVELS = 4 };
// A slide of 640 units takes 30 steps, as long as the button's full fade.
constexpr f32 SLIDE_STEP = 640.0f / 30.0f;
constexpr f32 FADE_STEP = 1.0f / 30.0f;

// A cell of the stage table: the stage, its icon and its preview for Japanese and the others.
struct StageCell {
    s16 stage, icon, previewJ, previewE;
};
// Filler for levels with two stages; the negative stage is what marks a cell empty.
constexpr StageCell E = {-1, 0, 0, 0};
// Indexed by kind - 1, level and column - 1, since column 0 is the random cell and has no entry
// here.
const StageCell kCells[3][LEVELS][3] = {
    {{{52, 8, 39, 49}, {54, 9, 40, 50}, E},
     {{13, 10, 41, 51}, {57, 11, 42, 52}, {4, 12, 43, 53}},
     {{3, 13, 44, 54}, {6, 14, 45, 55}, {14, 15, 46, 56}},
     {{30, 16, 47, 57}, {40, 17, 48, 58}, E}},
    {{{49, 18, 59, 69}, {50, 19, 60, 70}, E},
     {{46, 20, 61, 71}, {26, 21, 62, 72}, {8, 22, 63, 73}},
     {{41, 23, 64, 74}, {5, 24, 65, 75}, {32, 25, 66, 76}},
     {{59, 27, 68, 78}, {44, 26, 67, 77}, E}},
    {{{51, 28, 79, 89}, {47, 29, 80, 90}, E},
     {{15, 30, 81, 91}, {58, 31, 82, 92}, {48, 32, 83, 93}},
     {{39, 33, 84, 94}, {45, 34, 85, 95}, {53, 35, 86, 96}},
     {{56, 36, 87, 97}, {55, 37, 88, 98}, E}},
};

KZS_TEXTURE_NAME g_names[TEXTURES];
KZS_TEXTURE_LIST g_list = {g_names, TEXTURES};
KZS_SPRITE_FRAME g_frames[FRAMES];
TextureBinding* g_picture = nullptr; // the settings texts of text languages 2 and above

// Null for a kind outside 1..3, a level outside 0..3, the random column 0 and a filler cell, so
// callers need one test. Kind 1, level 1, column 1 reads kCells[0][1][0], stage 13; kind 1, level
// 0, column 3 is filler and gives null.
const StageCell* CellOf(s32 kind, s32 level, s32 column) {
    if (kind < 1 || kind > 3 || level < 0 || level >= LEVELS || column < 1 || column > 3) return nullptr;
    const StageCell* c = &kCells[kind - 1][level][column - 1];
    return c->stage >= 0 ? c : nullptr;
}

void Sprite(s32 frame, f32 x, f32 y, f32 depth, f32 scale, f32 alpha, u32 flags = 0x22) {
    if (!BattleBRec.h.loaded || frame < 0 || frame >= FRAMES) return;
    MenuFrameDraw(&g_list, g_frames, frame, x, y, depth, scale, scale, alpha, flags);
}

// Puts an alpha of 0..1 into the low byte under white: 0.5 gives 127, so 0xFFFFFF7F.
u32 Colour(f32 alpha) {
    return 0xFFFFFF00u | (static_cast<u32>(alpha * 255.0f) & 0xFF);
}

bool LanguagePicture() {
    return TextLanguage >= 2;
}

void StageListDraw(f32 dx) {
    const BattleBState& r = BattleBRec;
    BattleBWorkRecord& w = BattleBWork;
    MenuListCursor c = {&w.listTop, &w.listRow, r.stageRow, WINDOW_ROWS};
    // The window scrolls here and not in BattleBExec, so listTop and listRow stand still while the
    // list is off-screen and not drawn.
    MenuListScroll(&c);
    const s32 kind = BattleARec.battleKind;
    // Highlight and preview wait until the slide ends at exactly 0, and both go while the settings
    // button has the cursor.
    const bool atRest = w.stageListX == 0.0f && !r.buttonSelected;
    for (s32 row = 0; row < WINDOW_ROWS; row++) {
        const s32 level = w.listTop + row;
        if (level >= LEVELS) break;
        const f32 y = 150.0f + 90.0f * row;
        Sprite(38, 320.0f + dx, y, -300.0f, 1.0f, 1.0f);
        Sprite(115, 100.0f + dx, y, -300.0f, 1.0f, 1.0f);
        Sprite(115, 540.0f + dx, y, -300.0f, 1.0f, 1.0f, 0x26);
        for (s32 col = 0; col <= 3; col++) {
            const StageCell* cell = col == 0 ? nullptr : CellOf(kind, level, col);
            if (col > 0 && !cell) break; //! a level stops at its first empty cell
            const bool lit = atRest && level == r.stageRow && col == r.stageColumn;
            const f32 x = 140.0f + 120.0f * col + dx;
            // Random cells take frames 0..3 for text language 0 and 4..7 for the others, one per
            // level. The cell pointer is null only for column 0 here, so the icon read is valid.
            const s32 frame = col == 0 ? (TextLanguage == 0 ? 0 : 4) + level : cell->icon;
            Sprite(frame, x, y, -250.0f, lit && col > 0 ? 1.1f : 1.0f, lit ? 1.0f : 0.5f);
            // The glow lies over its cell: 20 units nearer over an icon, a tenth of a unit over the
            // random cell (equal depths leave the queue's order unset).
            if (lit) Sprite(114, x, y, col > 0 ? -230.0f : -249.9f, col > 0 ? 1.1f : 1.0f, 1.0f, 0x32);
        }
    }
    // On the random column this is null, so no preview is drawn and BattlePreviewFrame keeps the
    // -1 set by BattleBDisplay.
    const StageCell* cell = CellOf(kind, r.stageRow, r.stageColumn);
    if (atRest && cell) {
        BattlePreviewFrame = TextLanguage == 0 ? cell->previewJ : cell->previewE;
        Sprite(BattlePreviewFrame, MenuAspect() < 1.0f ? 500.0f : 530.0f, 240.0f, -200.0f, 0.5f, 1.0f);
    }
    // With four rows the window top is 0 or 1: the lower arrow shows at 0, the upper one at 1.
    if (w.listTop > 0) Sprite(109, 320.0f + dx, 100.0f, -200.0f, 1.0f, 1.0f, 0x2A);
    if (w.listTop < r.rowCount - WINDOW_ROWS) Sprite(109, 320.0f + dx, 420.0f, -200.0f, 1.0f, 1.0f);
}

void ButtonDraw(f32 a) {
    const BattleBState& r = BattleBRec;
    if (LanguagePicture()) {
        if (g_picture) {
            // The button's two states are strips in the left half of the picture, each an eighth
            // of its height, the selected one on top. The return button uses the same strips in
            // the right half.
            const f32 v0 = r.buttonSelected ? 0.0f : 0.125f;
            MenuRectQueue(g_picture, 535.0f - 64.0f, 45.0f - 16.0f, 128.0f, 32.0f, -100.0f, 0.0f, v0, 0.5f,
                          v0 + 0.125f, Colour(a));
        }
    } else {
        const s32 base = TextLanguage == 0 ? 100 : 105;
        Sprite(r.buttonSelected ? base - 1 : base, 535.0f, 45.0f, -100.0f, 1.0f, a);
    }
    if (r.buttonSelected) Sprite(112, 535.0f, 45.0f, -90.0f, 1.0f, a, 0x32);
}

// The settings title of the language picture, depth-tested and depth-written, drawn at once.
void TitlePictureDraw(f32 dx) {
    Orvex::RenderCore::RenderDevice* dev = CurrentRenderDevice();
    if (dev) {
        using namespace Orvex::RenderCore;
        dev->SetRenderState(RS_ZENABLE, 1);
        dev->SetRenderState(RS_ZFUNC, CMP_LESS);
        dev->SetRenderState(RS_ZWRITEENABLE, 1);
    }
    TextureRectDraw(g_picture, 192.0f + dx, 60.0f, 256.0f, 96.0f, -100.0f, 0.0f, 0.25f, 1.0f, 1.0f,
                    0xFFFFFFFFu);
    // Depth writing is switched off again so that later draws which leave this state alone do not
    // write depth. The caller has already checked that the picture exists.
    if (dev) dev->SetRenderState(Orvex::RenderCore::RS_ZWRITEENABLE, 0);
}

void SettingsDraw(f32 dx) {
    const BattleBState& r = BattleBRec;
    if (LanguagePicture()) {
        if (g_picture) TitlePictureDraw(dx);
    } else {
        Sprite(TextLanguage == 0 ? 103 : 108, 320.0f + dx, 80.0f, -100.0f, 1.0f, 1.0f);
    }
    for (s32 row = 0; row < 4; row++) {
        const f32 y = 150.0f + 60.0f * row;
        if (row == r.settingsCursor && !r.onReturn) Sprite(110, 320.0f + dx, y, -110.0f, 1.0f, 1.0f);
        if (row == 1 && r.settings[0] == 1) {
            Sprite(58 + 2 * row, 320.0f + dx, y, -100.0f, 1.0f, 0.5f); //! auto handicap off: dimmed
            continue;
        }
        // Frames go in pairs by row, the second for a nonzero setting: row 2 with its setting on
        // gives 56 + 4 + 1 = 61.
        Sprite(56 + 2 * row + (r.settings[row] ? 1 : 0), 320.0f + dx, y, -100.0f, 1.0f, 1.0f);
    }
    const f32 ry = 400.0f;
    if (LanguagePicture()) {
        if (g_picture) {
            const f32 v0 = r.onReturn ? 0.0f : 0.125f;
            MenuRectQueue(g_picture, 320.0f - 64.0f + dx, ry - 16.0f, 128.0f, 32.0f, -100.0f, 0.5f, v0, 1.0f,
                          v0 + 0.125f, 0xFFFFFFFFu);
        }
    } else {
        Sprite(TextLanguage == 0 ? 101 : 106, 320.0f + dx, ry, -100.0f, 1.0f, 1.0f);
    }
    if (r.onReturn) Sprite(112, 320.0f + dx, ry, -90.0f, 1.0f, 1.0f, 0x32);
}
} // namespace

s32 BattleBStageNumber(s32 kind, s32 level, s32 column) {
    const StageCell* c = CellOf(kind, level, column);
    return c ? c->stage : -1;
}

// Finds the first cell holding the stage and returns 1, or returns 0 and leaves both outputs
// untouched. Either output pointer may be null. Stage 8 gives kind 2, level 1.
s32 BattleBStageFind(s32 stage, s32* kind, s32* level) {
    for (s32 k = 1; k <= 3; k++)
        for (s32 l = 0; l < LEVELS; l++)
            for (s32 column = 1; column <= 3; column++) {
                // Empty cells report -1, so without the test for a negative stage a search for -1
                // would match the first of them.
                if (BattleBStageNumber(k, l, column) != stage || stage < 0) continue;
                if (kind) *kind = k;
                if (level) *level = l;
                return 1;
            }
    return 0;
}

void BattleBReset() {
    MenuRecordClear(BattleBRec);
    // Both slides start at 640, a position BattleBDisplay does not draw.
    BattleBWork = {640.0f, 640.0f, 0.0f, 0, 0};
    for (s32 i = 0; i < FRAMES; i++) {
        // The modulo keeps each texture index within the 58 names of the list: frame 60 takes
        // texture 2.
        g_frames[i] = {96, 48, 0, 0, 0, 0, 256, 256, static_cast<s16>(i % TEXTURES), 0};
        g_frames[i].centreX = static_cast<s16>(g_frames[i].width / 2);
        g_frames[i].centreY = static_cast<s16>(g_frames[i].height / 2);
    }
}

void BattleBCreate() {
    MenuScreenTaskCreate("battleBExec", BattleBExec, BattleBDisplay, [](Task*) { BattleBUnload(); });
    // This clears h.loaded as well, so textures must be unloaded before the screen is created
    // again, or BattleBUnload would return early and keep them.
    std::memset(&BattleBRec, 0, sizeof(BattleBRec));
    BattleBReset();
}

void BattleBLoad() {
    if (BattleBRec.h.loaded) return;
    TexArchiveLoad("battleB", &g_list);
    // The picture is chosen by the language at load time; a later language change needs an unload
    // and a load to show its texts.
    if (LanguagePicture() && !g_picture) {
        char path[64];
        const int lang = TextLanguage;
        std::snprintf(path, sizeof(path), "\\QEL\\2Poptions_%d\\2Poptions_%d.dds", lang, lang);
        g_picture = TextureFileLoad(path);
    }
    BattleBRec.h.loaded = 1;
}

void BattleBUnload() {
    if (!BattleBRec.h.loaded) return;
    MenuPictureFree(&g_picture);
    kzReleaseTextureList(&g_list);
    BattleBRec.h.loaded = 0;
}

void BattleBExec(Task*) {
    BattleBState& r = BattleBRec;
    BattleBWorkRecord& w = BattleBWork;
    // Hiding the screen only turns the switches off: the parts still slide and fade out, and busy
    // stays set while they move.
    if (!r.h.show) r.stageListOn = r.settingsOn = r.buttonOn = 0;
    // The list leaves and enters on the side slideLeft names. Changing it while the list waits
    // off-screen sends the list across the screen to the other side.
    const f32 out = r.slideLeft ? -640.0f : 640.0f;
    r.stageListMoving = FloatStepToward(&w.stageListX, r.stageListOn ? 0.0f : out, SLIDE_STEP) ? 1 : 0;
    r.settingsMoving = FloatStepToward(&w.settingsX, r.settingsOn ? 0.0f : 640.0f, SLIDE_STEP) ? 1 : 0;
    r.buttonMoving = FloatStepToward(&w.buttonAlpha, r.buttonOn ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    r.h.busy = r.stageListMoving | r.settingsMoving | r.buttonMoving;
}

void BattleBDisplay(Task*) {
    const BattleBWorkRecord& w = BattleBWork;
    BattlePreviewFrame = -1;
    // The bounds are exclusive, so a part resting at 640 or -640 costs no drawing.
    if (w.stageListX > -640.0f && w.stageListX < 640.0f) StageListDraw(w.stageListX);
    if (w.buttonAlpha != 0.0f) ButtonDraw(w.buttonAlpha);
    if (w.settingsX > -640.0f && w.settingsX < 640.0f) SettingsDraw(w.settingsX);
}
