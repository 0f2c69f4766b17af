// Head-up display: score, stage clock, rings, lives and the two-player marks drawn over play
// each frame, the digit drawer every front-end number uses, and the stage clock's logic step.
#include "src/score.h"

#include "src/Kzutil/kzgeom.h"
#include "src/main_gc.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "port/texture_file.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/texture.h"

HudCounters HudCountersRecord;
// While this is null the clock still runs; GameClockTick and ClockSet test it before copying the
// time into the record.
HudCounters* HudRecord = nullptr;

u8 HudShown = 1, HudLivesShown = 1, HudRingsShown = 1, HudPopupsOn = 1;
f32 HudOriginX = 0.0f, HudOriginY = 7.0f;
s8 ClockTimerA, ClockTimerB;
u8 HudShowsSecondPlayer;
u8 ResultRank;
f32 HudDepth;
void (*KartDigitSpriteQuery)(f32 uv[4], KZS_TEXTURE_LIST** list) = nullptr;
DigitsRecord DigitsDrawLast;
f32 DigitsDrawDepth;
f32 DigitsDrawOriginX;
f32 DigitsDrawOriginY;
KZS_TEXTURE_LIST* DigitsDrawList;
s32 DigitsDrawCount;

namespace {

constexpr f32 kDigitDepth = 0.90909f;

// Lives icons by character row; rows 3 and 7 have a second texture.
KZS_TEXTURE_NAME IconNames[16][2] = {
    {{"zanki_tarvo", 0, nullptr}},  {{"zanki_dravik", 0, nullptr}},
    {{"zanki_pibbo", 0, nullptr}},  {{"zanki_ziv1", 0, nullptr}, {"zanki_ziv2", 0, nullptr}},
    {{"zanki_grotha", 0, nullptr}}, {{"zanki_vireen", 0, nullptr}},
    {{"zanki_pibbo", 0, nullptr}},  {{"zanki_ziv1", 0, nullptr}, {"zanki_ziv2", 0, nullptr}},
    {{"zanki_lirra", 0, nullptr}},  {{"zanki_tarvo", 0, nullptr}},
    {{"zanki_dravik", 0, nullptr}}, {{"zanki_lirra", 0, nullptr}},
    {{"zanki_metal", 0, nullptr}},  {{"zanki_pemu", 0, nullptr}},
    {{"zanki_dpemu", 0, nullptr}},  {{"zanki_oressa", 0, nullptr}},
};

// The two score records share one row of eight places, 16 units wide each (32 at scale 0.5). For a
// score of 5, max 9999999 gives seven grey zeros starting at x 16 to 112, and the white digit
// starts at 112 + 16 = 128.
DigitsRecord ScoreZeros = {0x49, 0x80, {0, 0}, 0, 0, 16.0f, 36.0f, 0, 0.5f, HUD_GREY};
DigitsRecord ScoreDigits = {0x01, 0x40, {0, 0}, 0, 0, 112.0f, 36.0f, 0, 0.5f, HUD_WHITE};
// The order is minutes, colon, seconds, colon, hundredths, and the value arrays of HudTimeDraw and
// TimeDrawAt must match it. The colon records leave out the max flag, so their value 0 yields a
// single glyph.
DigitsRecord ClockDigits[5] = {
    {0x49, 0x00, {0, 0}, 99, 0, 24.0f, 52.0f, 0, 0.5f, HUD_WHITE},
    {0x21, 0x00, {0, 0}, 0, 0, 48.0f, 52.0f, 0, 0.5f, HUD_WHITE},
    {0x49, 0x00, {0, 0}, 59, 0, 72.0f, 52.0f, 0, 0.5f, HUD_WHITE},
    {0x21, 0x00, {0, 0}, 0, 0, 96.0f, 52.0f, 0, 0.5f, HUD_WHITE},
    {0x49, 0x00, {0, 0}, 99, 0, 120.0f, 52.0f, 0, 0.5f, HUD_WHITE},
};
// Max 999 with leading zeros keeps three places whatever the count: 7 rings show as 007. Position,
// value and colour are overwritten before the draw, so the figures here are placeholders.
DigitsRecord RingDigits = {0x49, 0x00, {0, 0}, 999, 0, 64.0f, 88.0f, 0, 0.5f, HUD_WHITE};
DigitsRecord LivesDigits = {0x49, 0x00, {0, 0}, 99, 0, 64.0f, 431.0f, 0, 0.5f, HUD_WHITE};

// A 32 x 32 frame of a whole texture, centred.
KZS_SPRITE_FRAME IconFrames[2] = {
    {32, 32, 16, 16, 0, 0, 256, 256, 14, 0},
    {32, 32, 16, 16, 0, 0, 256, 256, 15, 0},
};

enum : s32 { TEX_RING = 11, TEX_VS_ON = 14, TEX_VS_OFF = 15, TEX_PEMUKEY = 17 };

// Green and blue follow the fold while red stays full, so the colour swings between pure red and
// almost white. A fold of 32 gives 32 * 4 = 0x80 and the colour 0xFFFF8080.
u32 BlinkColour() {
    const u32 v = (u32)(HudBlinkFold(GameFrameCount) * 4) & 0xFF;
    return 0xFFFF0000u | (v << 8) | v;
}

// The frame's origin is its middle, so x and y name the centre of the sprite, not a corner as with
// HudQuad. The shared frame is copied because the texture entry changes from call to call.
void SpriteAt(s32 entry, f32 x, f32 y, f32 depth) {
    if (!HudTexListSet()) return;
    KZS_TEXTURE_LIST* list = HudTexListGet();
    KZS_SPRITE_FRAME frame = IconFrames[0];
    frame.textureIndex = (s16)entry;
    KZS_SPRITE s = {};
    s.pos = {x, y, depth};
    s.scaleX = s.scaleY = 1.0f;
    s.texlist = list;
    s.frames = &frame;
    kzDrawSprite2D(0, &s, depth, SPRITE_BLEND_2D);
}

void HudScoreDraw() {
    ScoreDigits.value = (u32)Score;
    DigitsDraw(&ScoreDigits);
    static const s32 kBelow[7] = {10, 100, 1000, 10000, 100000, 1000000, 10000000};
    static const u32 kMax[7] = {9999999, 999999, 99999, 9999, 999, 99, 9};
    u32 max = 0;
    // The first bound above the score selects a max with as many nines as there are empty places.
    // Score 1234 is below 10000, so max is 9999 and four zeros stand before the four digits.
    for (s32 i = 0; i < 7; i++)
        if (Score < kBelow[i]) {
            max = kMax[i];
            break;
        }
    ScoreZeros.max = max;
    ScoreZeros.value = 0;
    // A max of 0 means the score fills all eight places. The test is needed because DigitsDraw
    // shows at least one digit, even for max 0.
    if (max != 0) DigitsDraw(&ScoreZeros);
}

void HudTimeDraw(bool noScoreLine) {
    // Without a score line the clock moves up into the score's row at y 36.
    const f32 y = noScoreLine ? 36.0f : 52.0f;
    const u32 values[5] = {TimeMinutes, 0, TimeSeconds, 0, (u32)HudHundredths(TimeFrames)};
    for (s32 i = 0; i < 5; i++) {
        ClockDigits[i].y = y;
        ClockDigits[i].value = values[i];
        DigitsDraw(&ClockDigits[i]);
    }
}

// Wider windows push the left origin outward: a 4:3 window has factor 1 and gives 40, a 16:9
// window has factor 1.333 and gives about -52.
f32 PlayerOneOrigin() {
    return 40.0f - (HudWideFactor() - 1.0f) * 276.0f;
}

// The ring icon (a 32 x 32 quad whose top is given) and a ring count, white, or the blink colour
// at 0 rings.
void RingIconAndCount(f32 iconX0, f32 iconTop, f32 countX, f32 countY, u32 blink, s32 who) {
    if (!HudTexListSet()) return;
    kzSetTexture(TEX_RING);
    HudQuad(iconX0, iconTop, iconX0 + 32.0f, iconTop + 32.0f, kDigitDepth, 0.0f, 0.0f, 1.0f, 1.0f, HUD_WHITE);
    // The record's value is unsigned, so a negative count has to become 0 first or it would be
    // clamped to 999.
    RingDigits.value = (u32)(Rings[who] < 0 ? 0 : Rings[who]);
    RingDigits.x = countX;
    RingDigits.y = countY;
    RingDigits.colour = Rings[who] == 0 ? blink : HUD_WHITE;
    DigitsDraw(&RingDigits); // right of the icon: the count is placed from the same origin
}

void HudRingsDraw(s32 layout, u32 blink, s32 player) {
    static const f32 kCountY[3] = {88.0f, 72.0f, 56.0f};
    static const f32 kIconTop[3] = {64.0f, 48.0f, 32.0f};
    if (layout < 0 || layout > 2 || player < 0 || player > 1) return;
    f32 iconX0, countX = 64.0f;
    const f32 r = HudWideFactor(), aspect = HudWindowAspect();
    if (player == 0) {
        // Player 1 sets the HUD's left origin for the window's shape; it stays for what is drawn
        // after (the second player's count, the lives, the next frame's score and clock, the
        // timers that mirror it to the right edge).
        HudOriginX = PlayerOneOrigin();
        iconX0 = HudOriginX + 12.0f;
    } else {
        // DigitsDraw adds HudOriginX to this count, while the icon's x below is used as it stands,
        // so player 1 must be drawn first to set the origin. At 4:3 the count is placed at 384 -
        // 36 = 348, which becomes 388 with origin 40, right of the icon's span from 336 to 368.
        countX = 384.0f - (r - 1.0f) * (64.0f / r - 320.0f);
        if (aspect > 1.6f) countX += 17.0f;
        if (aspect < 1.6f) countX -= 36.0f;
        iconX0 = aspect > 1.6f ? 389.0f : 336.0f;
    }
    // The icon's top takes HudOriginY here because HudQuad adds no origin; the count's y goes in
    // bare, since DigitsDraw adds it.
    RingIconAndCount(iconX0, kIconTop[layout] + HudOriginY, countX, kCountY[layout], blink,
                     HudShowsSecondPlayer ? 1 : player);
}

// The lives icon of a row and the lives count of player 1; rows outside 0-15 draw nothing.
// The lives-icon lists the characters have loaded, whose textures the rows take by name.
constexpr s32 kOfferedMax = 8;
KZS_TEXTURE_LIST* g_offered[kOfferedMax] = {};
u8 g_rowLooked[16] = {};   // the row's entries were bound or loaded this session
u8 g_owned[16][2] = {};    // the entry's texture was loaded by the HUD itself

// Loops over a row must stop at this count, because the second name of the other rows is null.
u32 RowCount(s32 row) {
    return row == 3 || row == 7 ? 2u : 1u;
}

// A slot for a texture name from an offered list or a texture the HUD loaded, or null.
KZS_TEXTURE_SLOT* SlotByName(const char* name) {
    // Offered lists come first, then textures the HUD owns. Rows that merely borrowed a slot are
    // not searched, so a match leads back to the texture's real holder.
    for (KZS_TEXTURE_LIST* l : g_offered)
        if (l && l->entries)
            for (u32 i = 0; i < l->count; i++)
                if (l->entries[i].name && l->entries[i].slot && TexNameEqualNoCase(l->entries[i].name, name))
                    return l->entries[i].slot;
    for (s32 r = 0; r < 16; r++)
        for (u32 i = 0; i < RowCount(r); i++)
            if (g_owned[r][i] && IconNames[r][i].slot && TexNameEqualNoCase(IconNames[r][i].name, name))
                return IconNames[r][i].slot;
    return nullptr;
}

// The row's list with its textures: the entries without one take it by name from what is loaded,
// and, the first time in a session, the HUD loads the names nothing has loaded.
KZS_TEXTURE_LIST* RowList(s32 row) {
    // Static storage keeps the returned pointer usable after the call; a later call for the same
    // row rewrites the same list.
    static KZS_TEXTURE_LIST lists[16];
    lists[row] = {IconNames[row], RowCount(row)};
    for (u32 i = 0; i < RowCount(row); i++) {
        KZS_TEXTURE_NAME& e = IconNames[row][i];
        if (e.slot) continue;
        e.slot = SlotByName(e.name);
        // A name gets one load attempt per session, even if that load fails. Later calls still
        // search by name, so a list offered afterwards can fill the entry.
        if (e.slot || g_rowLooked[row]) continue;
        KZS_TEXTURE_LIST one = {&e, 1};
        TexListLoadPak(&one);
        // Ownership is recorded only when the load really filled the slot, because
        // HudLifeIconsRelease releases exactly the entries marked here.
        g_owned[row][i] = e.slot ? 1 : 0;
    }
    // This is set after the loop so that both textures of row 3 or 7 get their load attempt.
    g_rowLooked[row] = 1;
    return &lists[row];
}

void LivesIconAndCount(s32 row, f32 x0, f32 y0, f32 depth, bool sprite) {
    if (row < 0 || row > 15) return;
    KZS_TEXTURE_LIST list = *RowList(row);
    const bool two = row == 3 || row == 7; //! row 14's second texture does not exist: one quad
    for (s32 i = 0; i < (two ? 2 : 1); i++) {
        // An icon whose picture did not load (its load said so) draws nothing.
        if (!list.entries[i].slot) continue;
        const f32 dx = 32.0f * (f32)i;
        if (sprite) {
            KZS_SPRITE_FRAME frame = IconFrames[0];
            frame.textureIndex = (s16)i;
            KZS_SPRITE s = {};
            s.pos = {x0 + dx, y0, depth};
            s.scaleX = s.scaleY = 1.0f;
            s.texlist = &list;
            s.frames = &frame;
            kzDrawSprite2D(0, &s, depth, SPRITE_BLEND_2D);
        } else {
            kzSetTextureList(&list);
            kzSetTexture(i);
            // Row 1's quad is stretched by 1.28 units to the left and downward; its top and right
            // edges stay where the other rows have them.
            const f32 ext = row == 1 ? 1.28f : 0.0f;
            HudQuad(x0 + dx - ext, y0, x0 + dx + 32.0f, y0 + 32.0f + ext, depth, 0.0f, 0.0f, 1.0f, 1.0f,
                    HUD_WHITE);
        }
    }
    // The HUD's list comes back after the row's (the count is drawn from it).
    if (!HudTexListSet()) return;
    // The HUD's own lives part also moves row 14's count right, where its second quad would be.
    LivesDigits.x = (two || (!sprite && row == 14)) ? 72.0f : 64.0f;
    LivesDigits.value = (u32)(Lives[0] < 0 ? 0 : Lives[0]);
    DigitsDraw(&LivesDigits);
}

void HudLivesDraw() {
    s32 row = HudShowsSecondPlayer ? 10 : PlayerCharRow(0);
    if (row == -1) return;
    LivesIconAndCount(row, HudOriginX + 16.0f, HudOriginY + 411.0f, 0.5f, false);
}

void HudWinMarksDraw(s32 player) {
    if (TwoPlayerMode == 2) return;
    const f32 e = (HudWideFactor() - 1.0f) * 288.0f;
    const f32 c = HudWindowAspect() < 1.6f ? 35.0f : 58.0f;
    // Player 2's marks mirror player 1's about the screen's middle. At 4:3 e is 0 and c is 35,
    // giving x 67 and 105 against 573 and 535, so wins light up from the outer mark inward.
    const f32 xs[2][2] = {{32.0f - e + c, 70.0f - e + c}, {608.0f + e - c, 570.0f + e - c}};
    const s32 wins = RoundWins[player];
    for (s32 i = 0; i < 2; i++)
        SpriteAt(i < wins ? TEX_VS_ON : TEX_VS_OFF, xs[player][i], 424.0f, -2.0f);
}

void HudPemuKeyDraw() {
    if (PemuKeyTaken) SpriteAt(TEX_PEMUKEY, HudOriginX + 112.0f, HudOriginY + 80.0f, -2.0f);
}

} // namespace

// This builds a second list header with count 1 over the row's own entries, so a caller sees just
// the first picture while the slot bindings stay shared with the HUD.
KZS_TEXTURE_LIST* HudLifeIconList(s32 row) {
    static KZS_TEXTURE_LIST lists[16];
    if (row < 0 || row > 15) return nullptr;
    lists[row] = {RowList(row)->entries, 1};
    return &lists[row];
}

void HudLifeIconsOffer(KZS_TEXTURE_LIST* list) {
    if (!list) return;
    // The whole table is checked for the list before a free place is taken, because a withdrawn
    // list may have left a gap in front of an existing entry and the list would then be stored
    // twice.
    for (KZS_TEXTURE_LIST*& l : g_offered)
        if (l == list) return;
    for (KZS_TEXTURE_LIST*& l : g_offered)
        if (!l) {
            l = list;
            return;
        }
    GameLogWarn("HUD: no room for another lives-icon list");
}

// Call this while the list's slots are still filled, since borrowed bindings are found by
// comparing slot pointers. The list leaves the table first, so a later lookup cannot bind to it
// again. Textures the HUD loaded itself are left alone.
void HudLifeIconsWithdraw(KZS_TEXTURE_LIST* list) {
    if (!list) return;
    for (KZS_TEXTURE_LIST*& l : g_offered)
        if (l == list) l = nullptr;
    if (!list->entries) return;
    // The rows that took this list's textures give them back before they are released.
    for (s32 r = 0; r < 16; r++)
        for (u32 i = 0; i < RowCount(r); i++)
            for (u32 k = 0; k < list->count; k++)
                if (!g_owned[r][i] && IconNames[r][i].slot && IconNames[r][i].slot == list->entries[k].slot)
                    IconNames[r][i].slot = nullptr;
}

void HudLifeIconsRelease() {
    for (s32 r = 0; r < 16; r++) {
        for (u32 i = 0; i < RowCount(r); i++) {
            KZS_TEXTURE_NAME& e = IconNames[r][i];
            if (g_owned[r][i] && e.slot) {
                // A row that took the same texture from this one gives it back first.
                for (s32 q = 0; q < 16; q++)
                    for (u32 j = 0; j < RowCount(q); j++)
                        if ((q != r || j != i) && !g_owned[q][j] && IconNames[q][j].slot == e.slot)
                            IconNames[q][j].slot = nullptr;
                // A one-entry list limits the release to this texture, leaving the row's other
                // entry to its own pass through the loop.
                KZS_TEXTURE_LIST one = {&e, 1};
                kzReleaseTextureList(&one);
            }
            // Borrowed slots are just forgotten here, as their lists release them. With the
            // ownership and looked flags cleared too, the next session may bind and load afresh.
            e.slot = nullptr;
            g_owned[r][i] = 0;
        }
        g_rowLooked[r] = 0;
    }
    for (KZS_TEXTURE_LIST*& l : g_offered)
        l = nullptr;
}

// The low byte is split into four runs of 64 that rise, fall, rise and fall: 40 gives 40, 100
// gives 127 - 100 = 27, 150 gives 22 and 200 gives 55. Masking first keeps negative frame counts
// in range as well.
s32 HudBlinkFold(s32 frame) {
    const s32 b = frame & 0xFF;
    if (b >= 192) return 255 - b;
    if (b >= 128) return b - 128;
    if (b >= 64) return 127 - b;
    return b;
}

// The flag gates both ends, so a guard built with false neither saves nor restores. The save has
// to come before the new rectangle is set, or the destructor would bring back the full screen
// instead of the caller's viewport.
FullScreenViewport::FullScreenViewport(bool when) : on(when) {
    if (!on) return;
    ViewportSave();
    ViewportSetRect(&ViewportDefaultRect);
    ViewportApply(VIEWPORT_FULL);
}

FullScreenViewport::~FullScreenViewport() {
    if (on) ViewportRestore();
}

KZS_TEXTURE_LIST* HudTexListGet() {
    TexTableEntry* t = SessionTextureTable;
    // The HUD relies on its archive being the first entry of the session's texture table.
    return t && t[0].list ? t[0].list : nullptr;
}

// The list is made current even when the answer is false, so a caller that goes on to draw from
// another list must select that one again.
bool HudTexListSet() {
    KZS_TEXTURE_LIST* list = HudTexListGet();
    kzSetTextureList(list);
    return TexListHoldsTexture(list);
}

// A window size of zero or less falls back to 640 by 480, which also keeps the division defined.
f32 HudWindowAspect() {
    const f32 w = KzWindowWidth > 0.0f ? KzWindowWidth : 640.0f;
    const f32 h = KzWindowHeight > 0.0f ? KzWindowHeight : 480.0f;
    return w / h;
}

// The result is 1 for a 4:3 window; 1280 by 720 gives 1.778 / 1.333 = 1.333.
f32 HudWideFactor() {
    return HudWindowAspect() / (640.0f / 480.0f);
}

s32 HudNoScoreStage(s32 stage) {
    return stage > 60 || stage == 19 || stage == 20 || stage == 29 || stage == 33 || stage == 42;
}

s32 HudHundredths(s32 frames) {
    // The factor is slightly below 1/60, so 30 frames come to just under 50; plain truncation
    // would show 49.
    return (s32)kzRoundAway((f32)frames * 100.0f * 0.0166666f);
}

void HudQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 depth, f32 u0, f32 v0, f32 u1, f32 v1, u32 colour) {
    const KzScreenTexVertex v[4] = {
        {x0, y0, depth, u0, v0, colour},
        {x1, y0, depth, u1, v0, colour},
        {x0, y1, depth, u0, v1, colour},
        {x1, y1, depth, u1, v1, colour},
    };
    kzDrawTextureQuad(v, 1);
}

void HudFog(s32 on) {
    KzFogEnable = on ? 1 : 0;
    kzUpdateFog();
}

u8 HudFogOff() {
    const u8 found = KzFogEnable;
    HudFog(0);
    return found;
}

void HudBlendNormal() {
    // The mask keeps the lower 26 bits, so only the six top bits of the attribute word are
    // replaced.
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
}

// Digits are drawn from the right: the place count and alignment fix the x of the last digit, then
// the loop peels off v % 10 and steps left by one width. Textures come from the current list, so
// the caller selects it beforehand, and the HUD origin is added here, so record positions must not
// include it.
void DigitsDraw(const DigitsRecord* record, f32 width) {
    if (!record) return;
    DigitsDrawLast = *record;
    DigitsDrawDepth = HudDepth;
    DigitsDrawOriginX = HudOriginX;
    DigitsDrawOriginY = HudOriginY;
    DigitsDrawCount++;
    const u8 flags = record->flags;
    const f32 scale = (flags & DIGITS_SCALE) ? record->scale : 1.0f;
    const f32 w = width * scale;
    u32 v = record->value;
    if ((flags & DIGITS_MAX) && v > record->max) v = record->max;
    s32 n = 1;
    // Counting places from max keeps a number's width steady as its value changes; without the max
    // flag the value itself decides, and 0 still counts as one place.
    for (u32 t = (flags & DIGITS_MAX) ? record->max : v; t >= 10; t /= 10)
        n++;
    // Glyphs from the stage's glyph routine: exactly two places, each its sprite.
    f32 strip[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    KZS_TEXTURE_LIST* stripList = nullptr;
    const bool glyphs = (flags & DIGITS_GLYPH) && KartDigitSpriteQuery;
    if (glyphs) {
        KartDigitSpriteQuery(strip, &stripList);
        n = 2;
    }
    KZS_TEXTURE_LIST* const keptList = kzCurrentTexState ? kzCurrentTexState->texList : nullptr;
    if (glyphs && stripList) kzSetTextureList(stripList);
    DigitsDrawList = kzCurrentTexState ? kzCurrentTexState->texList : nullptr;
    // The low layout bits bring the number down by tiny depth steps, so overlapping numbers can be
    // given a fixed order.
    const f32 depth = (flags & DIGITS_DEPTH1) ? 1.0f : 0.90909f - (f32)(record->layout & 7) * 0.00001f;
    // With neither flag y is the middle line: at scale 0.5 the top edge lies 8 above it, half of a
    // 16-unit digit.
    const f32 yOffset = (record->layout & LAYOUT_TOP)      ? 0.0f
                        : (record->layout & LAYOUT_BOTTOM) ? -32.0f * scale
                                                           : -16.0f * scale;
    f32 xOffset;
    // This is the offset of the last digit's left edge. For two digits 16 wide it is 16 when
    // left-aligned, and 8 when centred, which puts the left edges at x + 8 and x - 8.
    if (record->layout & LAYOUT_LEFT)
        xOffset = (f32)(n - 1) * w;
    else if (record->layout & LAYOUT_FROM_X)
        xOffset = w;
    else
        xOffset = (f32)(n - 1) * w / 2.0f;
    f32 x0 = HudOriginX + record->x + xOffset;
    const f32 y0 = HudOriginY + record->y + yOffset;
    bool stopped = false;
    for (s32 i = 0; i < n; i++) {
        s32 glyph;
        if (flags & DIGITS_COLON) {
            glyph = 10;
        } else {
            glyph = (s32)(v % 10);
            v /= 10;
        }
        if (!stopped && glyphs) {
            kzSetTexture(0);
            HudQuad(x0, y0, x0 + w, y0 + w, depth, strip[0], strip[1], strip[2], strip[3], record->colour);
        } else if (!stopped) {
            kzSetTexture(glyph);
            HudQuad(x0, y0, x0 + w, y0 + w, depth, 0.0f, 0.0f, 1.0f, 1.0f, record->colour);
        }
        // The test follows the draw, so a value of 0 still shows one digit. After it trips, the
        // remaining passes would be leading zeros and draw nothing.
        if (v == 0 && !(flags & DIGITS_ZEROS) && !glyphs) stopped = true;
        x0 -= w;
    }
    if (glyphs && stripList) kzSetTextureList(keptList);
}

// The found list is put back even when the HUD list holds no texture, because HudTexListSet has
// changed the current list by then.
void HudDigitsDraw(const DigitsRecord* record, f32 width) {
    if (!kzCurrentTexState) return;
    KZS_TEXTURE_LIST* const found = kzCurrentTexState->texList;
    if (HudTexListSet()) DigitsDraw(record, width);
    kzSetTextureList(found);
}

// A time stop freezes everything here. A stopped clock or a mini event holds back less: the frame
// count that drives the ring blink and the rival timer go on, while the time, its copy in
// HudRecord and the two clock timers stand still.
void GameClockTick() {
    if (TimeStopMask) return;
    GameFrameCount++;
    if (RivalEventTimer > 0) RivalEventTimer--;
    if (ClockStopped == 1 || MiniEventActive == 1) return;
    if (++TimeFrames >= 60) {
        TimeFrames = 0;
        if (++TimeSeconds >= 60) {
            TimeSeconds = 0;
            if (++TimeMinutes >= 100) {
                // The clock saturates at 99:59:59: the next tick carries the minutes to 100, and
                // all three parts are written back.
                TimeMinutes = 99;
                TimeSeconds = 59;
                TimeFrames = 59;
            }
        }
    }
    if (HudRecord) {
        HudRecord->minutes = TimeMinutes;
        HudRecord->seconds = TimeSeconds;
        HudRecord->frames = TimeFrames;
    }
    if (ClockTimerA > 0) ClockTimerA--;
    if (ClockTimerB > 0) ClockTimerB--;
}

bool ClockMoved(u32* seen) {
    // The parts are packed into the low 24 bits, so 1:02:03 becomes 0x010203. A starting value of
    // ~0u can therefore match no clock time, and the first look reports a move.
    const u32 now = (u32)TimeMinutes << 16 | (u32)TimeSeconds << 8 | (u32)TimeFrames;
    const bool moved = now != *seen;
    *seen = now;
    return moved;
}

// A negative part is left as it is: (-1, 30, 0) keeps the minutes and sets 30 seconds. The record
// is updated at once because GameClockTick does not copy the time while the clock is held.
void ClockSet(s8 minutes, s8 seconds, s8 frames) {
    if (minutes >= 0) TimeMinutes = (u8)minutes;
    if (seconds >= 0) TimeSeconds = (u8)seconds;
    if (frames >= 0) TimeFrames = (u8)frames;
    if (HudRecord) {
        HudRecord->minutes = TimeMinutes;
        HudRecord->seconds = TimeSeconds;
        HudRecord->frames = TimeFrames;
    }
}

// The HUD list is selected before the score and clock, since DigitsDraw takes whatever list is
// current; the later parts select it again themselves. The early return precedes the fog change,
// so once fog is off the function always reaches the line that restores it.
void HudDisplay() {
    if (!HudShown) return;
    const u8 fog = HudFogOff();
    const u32 blink = BlinkColour();
    const bool noScore = HudNoScoreStage(StageNumber) != 0;
    const bool digits = HudTexListSet();
    HudBlendNormal();
    if (TwoPlayerMode == 0) {
        if (digits && !noScore) HudScoreDraw();
        if (digits) HudTimeDraw(noScore);
        if (HudRingsShown == 1) HudRingsDraw(noScore ? 1 : 0, blink, 0);
        if (HudLivesShown == 1) HudLivesDraw();
        if (!noScore) HudPemuKeyDraw();
    } else {
        if (HudRingsShown == 1) {
            // Player 1 goes first because this call sets the origin that player 2's count is
            // placed from.
            HudRingsDraw(2, blink, 0);
            HudRingsDraw(2, blink, 1);
        }
        HudWinMarksDraw(0);
        HudWinMarksDraw(1);
    }
    HudFog(fog);
}

void TimeDrawAt(f32 x, f32 y, s32 minutes, s32 seconds, s32 hundredths) {
    const s32 values[5] = {minutes, 0, seconds, 0, hundredths};
    for (s32 i = 0; i < 5; i++) {
        // Working on a copy leaves the HUD clock's own scale and positions untouched. DigitsDraw
        // still adds the HUD origin, so x and y are relative to it.
        DigitsRecord r = ClockDigits[i];
        r.scale = 0.7f;
        r.x = x + 24.0f * (f32)i;
        r.y = y;
        r.value = (u32)(values[i] < 0 ? 0 : values[i]);
        DigitsDraw(&r);
    }
}

void RingsDrawAt(u32 blinkColour, s32 player, f32 y) {
    const f32 savedY = HudOriginY;
    // A zero origin makes y an absolute screen position for both icon and count. The old value
    // returns at the end, whereas HudOriginX keeps the newly computed one for later drawing.
    HudOriginY = 0.0f;
    // Layout 0 moved down by y - 16: icon from y + 48, count at y + 72.
    const f32 shift = y - 16.0f;
    if (player >= 0 && player <= 1) {
        HudOriginX = PlayerOneOrigin();
        RingIconAndCount(HudOriginX + 12.0f, 64.0f + shift, 64.0f, 88.0f + shift, blinkColour, player);
    }
    HudOriginY = savedY;
}

void LivesDrawAt(s32 row) {
    const f32 savedX = HudOriginX;
    // The sprite path takes the icon's centre, so 424 is its middle line and HudOriginY is not
    // added to it; the count beside it still receives both origins from DigitsDraw.
    LivesIconAndCount(row, HudOriginX + 32.0f, 424.0f, -2.0f, true);
    HudOriginX = savedX;
}

s32 PlayerCharRow(s32 player) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerWorkTbl[player]) return -1;
    return PlayerWorkTbl[player]->charId;
}
