// Two-player versus menu screen (row 4): two group cards that turn over as the group changes, a
// list of five game types and, from its last row, the list of battle stages, each a character
// pairing, with both players' win counts. The versus flow (menu id 4) drives it through its record.
#include <cstring>

#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/card.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/task.h"
#include "src/texture.h"

// The versus flow writes switches and cursors into TwoPVSRec; TwoPVSExec turns them into moving
// values in TwoPVSWork, and TwoPVSDisplay draws from both. The exec reports motion back through
// h.busy, with separate flags for the game type fade and the stage list's slide. Both lists hang
// on one listOffset, so sliding it moves the game types out as the stages come in. TwoPVSReset
// restores the starting state and the pairing tables without touching the sprite frames, which
// TwoPVSCreate fills.
TwoPVSState TwoPVSRec;
TwoPVSWorkRecord TwoPVSWork;

namespace {
enum : s32 { FRAMES = 96, TEXTURES = 19, BG_TEXTURES = 8, WIN_SHOWN = 99, STAGE_WINDOW = 4 };
constexpr f32 FADE_STEP = 1.0f / 30.0f;
constexpr s32 FRONT = 50, BACK = 54;

KZS_TEXTURE_NAME g_names[TEXTURES];
KZS_TEXTURE_LIST g_list = {g_names, TEXTURES};
KZS_TEXTURE_NAME g_bgNames[BG_TEXTURES];
KZS_TEXTURE_LIST g_bgList = {g_bgNames, BG_TEXTURES};
KZS_SPRITE_FRAME g_frames[FRAMES];
KZS_SPRITE_FRAME g_bgFrames[BG_TEXTURES];

const u8 kGameTypePairs[3][2] = {{0, 1}, {2, 3}, {4, 5}};
// One row per stage, in the order of the stage list's cursor, 0 to 9.
const u8 kStagePairs[10][2] = {{0, 1}, {0, 1}, {0, 1}, {4, 5}, {4, 5},
                               {4, 5}, {2, 3}, {2, 3}, {2, 3}, {0, 1}};

// A frame turned by its record's last value, read as degrees, and an extra angle.
void Sprite(s32 frame, f32 x, f32 y, f32 depth, f32 sx, f32 sy, f32 alpha, u32 flags = 0x22, s32 turn = 0) {
    // The range check keeps a frame number worked out from a cursor or a count inside g_frames.
    if (!TwoPVSRec.h.loaded || frame < 0 || frame >= FRAMES) return;
    KZS_SPRITE sprite = {};
    sprite.pos = {x, y, depth};
    sprite.scaleX = sx;
    sprite.scaleY = sy;
    // A full turn is 65536, so an attribute of 90 becomes 16384, or 0x4000.
    sprite.angle = static_cast<s32>(g_frames[frame].attribute * 65536 / 360) + turn;
    sprite.texlist = &g_list;
    sprite.frames = g_frames;
    const KzColourF keep = MenuFadeSet(alpha);
    // Bit 0 of the flags is added only when the final angle is not zero.
    MenuSpriteDraw(frame, &sprite, depth, sprite.angle ? flags | 1 : flags);
    MenuFadeRestore(keep);
}

// Digits are frames 30-39. A count of 7 is one double-width digit, frame 37, at x + 50; 42 is
// frames 34 and 32 at x and x + 80. A negative count would pick frames below 30, which the exec's
// clamp to 0 prevents.
void WinsDraw(s32 wins, f32 x, f32 a) {
    if (wins > WIN_SHOWN) wins = WIN_SHOWN;
    if (wins < 10) {
        Sprite(30 + wins, x + 50.0f, 400.0f, -400.0f, 2.0f, 2.0f, a);
    } else {
        Sprite(30 + wins / 10, x, 400.0f, -400.0f, 1.0f, 2.0f, a);
        Sprite(30 + wins % 10, x + 80.0f, 400.0f, -400.0f, 1.0f, 2.0f, a);
    }
}

// A left or right of 0 means 200 units either side of x, so 0 itself can't be asked for as a
// position. The selected row's plates are half as large again and 10 units nearer.
void Plates(f32 x, f32 y, f32 depth, bool selected, f32 a, f32 left, f32 right) {
    const f32 s = selected ? 1.5f : 1.0f;
    const f32 d = selected ? depth + 10.0f : depth;
    Sprite(0, left != 0.0f ? left : x - 200.0f, y, d, s, s, a);
    Sprite(0, right != 0.0f ? right : x + 200.0f, y, d, s, s, a);
}

void ListsDraw() {
    const TwoPVSState& r = TwoPVSRec;
    const TwoPVSWorkRecord& w = TwoPVSWork;
    const f32 a = w.gameTypeAlpha;
    Sprite(17, 80.0f, 80.0f, -400.0f, 1.0f, 1.0f, a, 0x32);
    Sprite(18, 208.0f, 80.0f, -400.0f, 1.0f, 1.0f, a, 0x32);
    // Frame 12 lies over frame 18; the queue's sort leaves equal depths in no set order, so it
    // stands a tenth of a unit nearer.
    Sprite(12, 208.0f, 80.0f, -399.9f, 1.0f, 1.0f, a);
    for (s32 i = 0; i < 5; i++) {
        // The rows spread out from y 250 as the list fades in: row 0 is at 250 with alpha 0, at
        // 200 with 0.5 and at 150 with 1. With listOffset at -480 all five rows lie above the
        // screen.
        const f32 y = ((i + 3) * 50.0f + w.listOffset - 250.0f) * a + 250.0f;
        const bool on = i == r.gameTypeCursor;
        Sprite(on ? 7 + i : 12 + i, 320.0f, y, -400.0f - i, 1.0f, 1.0f, a);
        Sprite(on ? 28 : 29, 320.0f, y, -401.0f - i, 1.0f, 1.0f, a);
        Plates(320.0f, y, -400.0f, on, a, 0.0f, 0.0f);
    }
    WinsDraw(r.wins[0], 50.0f, a);
    WinsDraw(r.wins[1], 490.0f, a);
    f32 hx = 320.0f;
    for (s32 f = 85; f <= 87; f++) {
        // Neighbours touch when their centres are half the sum of their widths apart; with widths
        // of 128 the centres are 320, 448 and 576.
        if (f > 85) hx += (g_frames[f - 1].width + g_frames[f].width) / 2.0f;
        Sprite(f, hx, w.listOffset + 560.0f, -500.0f, 1.0f, 1.0f, a, 0x32);
    }
    // The other languages' stage names follow 22 frames on: 40-61 become 62-83.
    const s32 shift = r.nonJapanese ? 22 : 0;
    for (s32 row = 0; row < STAGE_WINDOW; row++) {
        const s32 s = w.stageTop + row;
        if (s > 9) break;
        const bool on = s == r.stageCursor;
        s32 frame = on ? 40 + s : 51 + s;
        // The last stage has two looks, open and not open, each with a selected and an unselected
        // frame.
        if (s == 9) frame = on ? (r.lastStageOpen ? 49 : 50) : (r.lastStageOpen ? 60 : 61);
        // The first row waits at 650, below the screen, and stands at 170 once listOffset reaches
        // -480.
        const f32 y = w.listOffset + 650.0f + 50.0f * row;
        Sprite(frame + shift, 320.0f, y, -400.0f, 1.0f, 1.0f, a);
        Sprite(on ? 28 : 29, 320.0f, y, -398.0f, 1.0f, 1.0f, a); // two units nearer than its row
        Plates(320.0f, y, -400.0f, on, a, 120.0f, 520.0f);
    }
}

void HelpDraw(s32 text) {
    const f32 point[2] = {0.0f, 410.0f};
    KeepMessageShow(text, point, 1.0f);
}
} // namespace

// Gives 1 at x 200, 0 at 320 and -1 at 440: the card narrows to its edge halfway across, and the
// negative scale then shows it turned over.
f32 TwoPVSCardScale(f32 cardX) {
    return 1.0f - 2.0f * (cardX - 200.0f) / 240.0f;
}

void TwoPVSReset() {
    // The clear comes first, as it would wipe the tables copied below.
    MenuRecordClear(TwoPVSRec);
    TwoPVSWork = {};
    std::memcpy(TwoPVSRec.gameTypePairs, kGameTypePairs, sizeof(kGameTypePairs));
    std::memcpy(TwoPVSRec.stagePairs, kStagePairs, sizeof(kStagePairs));
}

void TwoPVSCreate() {
    MenuScreenTaskCreate("twoPVSExec", TwoPVSExec, TwoPVSDisplay, [](Task*) { TwoPVSUnload(); });
    std::memset(&TwoPVSRec, 0, sizeof(TwoPVSRec));
    TwoPVSReset();
    for (s32 i = 0; i < FRAMES; i++) {
        // The 96 frames share 19 textures in turn, so frame 19 uses texture 0 again.
        g_frames[i] = {128, 32, 64, 16, 0, 0, 256, 256, static_cast<s16>(i % TEXTURES), 0};
        g_frames[i].centreX = static_cast<s16>(g_frames[i].width / 2);
        g_frames[i].centreY = static_cast<s16>(g_frames[i].height / 2);
    }
    for (s32 i = 0; i < BG_TEXTURES; i++)
        g_bgFrames[i] = {256, 256, 0, 0, 0, 0, 256, 256, static_cast<s16>(i), 0};
}

void TwoPVSLoad() {
    // One mark covers both archives, so they are loaded and released together.
    if (TwoPVSRec.h.loaded) return;
    TexArchiveLoad("twoPVS", &g_list);
    TexArchiveLoad("twoPVSBG", &g_bgList);
    TwoPVSRec.h.loaded = 1;
}

void TwoPVSUnload() {
    if (!TwoPVSRec.h.loaded) return;
    kzReleaseTextureList(&g_list);
    kzReleaseTextureList(&g_bgList);
    TwoPVSRec.h.loaded = 0;
}

void TwoPVSExec(Task*) {
    TwoPVSState& r = TwoPVSRec;
    TwoPVSWorkRecord& w = TwoPVSWork;
    if (!r.h.show) {
        // With the screen hidden, the fades and the slide run back by themselves, while the
        // arrows, help texts and marks go at once.
        r.backdropOn = r.cardsOn = r.gameTypeOn = r.stageListOn = 0;
        r.groupArrows = r.groupHelp = r.gameTypeHelp = r.stageListShown = 0;
    }
    // The saved counts run to 999: a byte keeps them saturated, so that every count above 99
    // still shows 99.
    for (s32 p = 0; p < 2; p++)
        r.wins[p] = static_cast<u8>(TwoPlayerWins[p] < 0     ? 0
                                    : TwoPlayerWins[p] > 255 ? 255
                                                             : TwoPlayerWins[p]);
    s32 moved = 0;
    moved |= FloatStepToward(&w.backdropAlpha, r.backdropOn ? 1.0f : 0.0f, FADE_STEP);
    moved |= FloatStepToward(&w.cardsAlpha, r.cardsOn ? 1.0f : 0.0f, FADE_STEP);
    r.gameTypeMoving = FloatStepToward(&w.gameTypeAlpha, r.gameTypeOn ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    // The cards cross 240 units at 20 a frame, so a turn takes 12 frames.
    moved |= FloatStepToward(&w.cardX, r.group ? 440.0f : 200.0f, 20.0f);
    // 480 units at 16 a frame take 30 frames, as long as a full fade.
    r.stageListMoving = FloatStepToward(&w.listOffset, r.stageListOn ? -480.0f : 0.0f, 16.0f) ? 1 : 0;
    MenuListCursor c = {&w.stageTop, &w.stageRow, r.stageCursor, STAGE_WINDOW};
    // Kept from before the scroll, which changes both through the cursor's pointers; a difference
    // counts as motion and holds busy.
    const s32 top = w.stageTop, row = w.stageRow;
    MenuListScroll(&c);
    moved |= top != w.stageTop || row != w.stageRow;
    if (r.stageListShown) {
        w.upMark = w.stageTop > 0 ? 1 : 0;
        w.downMark = w.stageTop <= 4 ? 1 : 0;
    }
    r.h.busy = moved | r.gameTypeMoving | r.stageListMoving;
}

void TwoPVSDisplay(Task*) {
    const TwoPVSState& r = TwoPVSRec;
    const TwoPVSWorkRecord& w = TwoPVSWork;
    if (w.backdropAlpha > 0.0f && r.h.loaded) {
        // Four tiles across and two down, placed by their top left corners since their centres are
        // 0: tile 5 goes to 256, 256.
        for (s32 i = 0; i < BG_TEXTURES; i++)
            MenuFrameDraw(&g_bgList, g_bgFrames, i, 128.0f + 256.0f * (i % 4) - 128.0f,
                          128.0f + 256.0f * (i / 4) - 128.0f, -8000.0f, 1.0f, 1.0f, w.backdropAlpha, 0x22);
    }
    if (w.cardsAlpha > 0.0f) {
        const f32 s = TwoPVSCardScale(w.cardX);
        const u32 side = s >= 0.0f ? FRONT : BACK;
        Sprite(26, w.cardX, 180.0f, -500.0f, s, 1.0f, w.cardsAlpha, side);
        // The second card mirrors the first about the screen's middle with the opposite scale, so
        // the two swap places as they turn.
        Sprite(27, 640.0f - w.cardX - 1.0f, 180.0f, -500.0f, -s, 1.0f, w.cardsAlpha, side);
    }
    if (r.groupArrows) {
        Sprite(19, 200.0f, 180.0f, -450.0f, 1.0f, 1.0f, 1.0f);
        Sprite(20, 440.0f, 180.0f, -450.0f, 1.0f, 1.0f, 1.0f);
    }
    if (r.groupHelp) HelpDraw(80);
    if (w.gameTypeAlpha > 0.0f) ListsDraw();
    // Game types 0-2 share text 81; the last two have their own.
    if (r.gameTypeHelp) HelpDraw(r.gameTypeCursor == 3 ? 82 : (r.gameTypeCursor == 4 ? 83 : 81));
    if (r.stageListShown) {
        HelpDraw(84);
        // Both marks are frame 84, given a quarter turn in opposite directions. The upper one
        // slides with the list and rests at y 130; the lower one stays at 360.
        if (w.upMark) Sprite(84, 320.0f, w.listOffset + 610.0f, -400.0f, 1.0f, 1.0f, 1.0f, 0x22, 0x4000);
        if (w.downMark) Sprite(84, 320.0f, 360.0f, -400.0f, 1.0f, 1.0f, 1.0f, 0x22, -0x4000);
    }
}
