// Karate menus and bout displays: letterbox, title bar, panel fade, mode and class panels with
// their item plates, the two-player plate, the help ticker, and the bout frame, name plates,
// gauges, clock, opponent plate, announcement, end-of-bout caption, result and champion banners.
// Each is a child task of the main task that animates by its own steps, holds the flow's busy
// while it moves and retires on the phase that ends it.
//
// Everything is drawn from the caption texture list through the sprite table below; the
// letterbox bars, the bands and the gauges' bars are plain rectangles; the ticker lays its
// messages out on three text canvases.
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzsprite.h"
#include "src/OBJECT/ef_message.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/menu/al_select_menu.h"
#include "src/menu/menu.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_karate/karate.h"
#include "src/Pemu/stg_karate/karate_select.h"
#include "src/Text.h"
#include "src/figure/tarvo/time_stop.h"

KarateShownLog KarateShown = {};

namespace {
enum : u8 {
    E_LETTERBOX,
    E_TITLE,
    E_PANEL_FADE,
    E_PANEL,
    E_ITEMS,
    E_TWO_PLATE,
    E_FRAME,
    E_NAME,
    E_HEALTH,
    E_SPIRIT,
    E_CLOCK,
    E_OPPONENTS,
    E_ANNOUNCE,
    E_CAPTION,
    E_BANNER,
    E_CHAMPION,
};

// ---- The caption textures' sprite table (256 x 256 texels an entry): entry 0 the menu parts,
// entry 1 the bout parts, entries 2 and 3 the 32-px captions 19-44 (two 128 x 32 to a row),
// entry 4 the 21-px announcement captions 19-28 (two 128 x 21 to a row). Captions 19 + 2 n and
// 20 + 2 n are the two halves of bout n's announcement. ----
enum : s32 {
    F_TITLE_TILE,                    // 36 x 32
    F_PANEL_TILE,                    // 8 x 64
    F_TITLE,                         // 160 x 32
    F_PANEL_HEAD,                    // 128 x 16
    F_PANEL_KIND,                    // + kind 0-2, 128 x 16
    F_ITEM = F_PANEL_KIND + 3,       // + item 0-6 (mode 0-1, class 0-3, back), 192 x 16
    F_TWO_PLATE = F_ITEM + 7,        // 128 x 32
    F_FRAME,                         // + piece 0-5, 128 x 32
    F_CAP_LEFT = F_FRAME + 6,        // 8 x 16
    F_CAP_RIGHT,                     // 8 x 16
    F_GAUGE_FRAME,                   // 256 x 24
    F_DIGIT,                         // + 0-9, 16 x 24
    F_MARK = F_DIGIT + 10,           // 24 x 24
    F_MARK_LIT,                      // 24 x 24
    F_CAPTION,                       // + caption - 19 (19-44), 128 x 32
    F_CAPTION_SMALL = F_CAPTION + 26, // + caption - 19 (19-28), 128 x 21
    F_COUNT = F_CAPTION_SMALL + 10,
};
KZS_SPRITE_FRAME g_frames[F_COUNT];
bool g_framesMade = false;

void Frame(s32 n, s32 entry, s32 u, s32 v, s32 w, s32 h) {
    g_frames[n] = {static_cast<s16>(w), static_cast<s16>(h), 0, 0, static_cast<s16>(u), static_cast<s16>(v),
                   static_cast<s16>(u + w), static_cast<s16>(v + h), static_cast<s16>(entry), 0};
}

const KZS_SPRITE_FRAME* Frames() {
    if (g_framesMade) return g_frames;
    g_framesMade = true;
    Frame(F_TITLE_TILE, 0, 0, 0, 36, 32);
    Frame(F_PANEL_TILE, 0, 36, 0, 8, 64);
    Frame(F_TITLE, 0, 0, 64, 160, 32);
    Frame(F_PANEL_HEAD, 0, 128, 96, 128, 16);
    for (s32 k = 0; k < 3; ++k)
        Frame(F_PANEL_KIND + k, 0, 0, 96 + 16 * k, 128, 16);
    for (s32 i = 0; i < 7; ++i)
        Frame(F_ITEM + i, 0, 0, 144 + 16 * i, 192, 16);
    Frame(F_TWO_PLATE, 1, 0, 160, 128, 32);
    for (s32 i = 0; i < 6; ++i)
        Frame(F_FRAME + i, 1, 128 * (i % 2), 32 * (i / 2), 128, 32);
    Frame(F_CAP_LEFT, 1, 0, 96, 8, 16);
    Frame(F_CAP_RIGHT, 1, 8, 96, 8, 16);
    Frame(F_GAUGE_FRAME, 1, 0, 112, 256, 24);
    for (s32 i = 0; i < 10; ++i)
        Frame(F_DIGIT + i, 1, 16 * i, 136, 16, 24);
    Frame(F_MARK, 1, 160, 136, 24, 24);
    Frame(F_MARK_LIT, 1, 184, 136, 24, 24);
    for (s32 c = 0; c < 26; ++c)
        Frame(F_CAPTION + c, 2 + c / 16, 128 * (c % 2), 32 * (c % 16 / 2), 128, 32);
    for (s32 c = 0; c < 10; ++c)
        Frame(F_CAPTION_SMALL + c, 4, 128 * (c % 2), 21 * (c / 2), 128, 21);
    return g_frames;
}

// A frame of the table with its point aligned as AlSpriteDraw aligns (0 centre, 1 right or
// bottom, -1 left or top), in the alpha (white otherwise).
void Sprite(s32 n, f32 x, f32 y, f32 alpha, f32 scaleX = 1.0f, f32 scaleY = 1.0f, s32 alignX = -1,
            s32 alignY = -1) {
    if (n < 0 || n >= F_COUNT || alpha <= 0.0f) return;
    AlSpriteColourSet(alpha > 1.0f ? 1.0f : alpha, 1.0f, 1.0f, 1.0f);
    AlSpriteDraw(KarateCaptionTexList(), Frames(), n, x, y, -1.0f, scaleX, scaleY, alignX, alignY);
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
}

// A caption (19-44) of the 32-px set, or of the 21-px set for an announcement in Japanese.
s32 CaptionFrame(s32 caption, bool announcement) {
    if (caption < 19 || caption > 44) return -1;
    if (announcement && TextLanguage == 0 && caption <= 28) return F_CAPTION_SMALL + caption - 19;
    return F_CAPTION + caption - 19;
}

// Ticker script: message number, next entry (-1 end, 127 the following entry).
const s8 kTicker[30][2] = {{7, -1},  {8, 2},   {9, -1},  {10, -1}, {11, 5},  {12, -1}, {13, -1}, {24, 8},
                           {25, 9},  {26, 10}, {27, 11}, {28, -1}, {19, 13}, {20, 14}, {21, 15}, {22, -1},
                           {23, -1}, {17, -1}, {18, -1}, {19, -1}, {20, -1}, {24, 22}, {25, 23}, {26, 24},
                           {27, 25}, {28, 26}, {29, -1}, {30, 28}, {31, 29}, {32, -1}};
// The ticker's work: the band, the text's alpha, the queue of entries, and three text canvases
// used in turn, each with its x on the screen and its width.
struct Ticker {
    u8 state; // 0 waiting to appear, 1 band fading in, 2 idle, 3 scrolling, 4 fading the text, 5 leaving
    u8 alpha; // band
    u8 textAlpha;
    s8 newest;   // the canvas laid out last, -1 none
    s8 queue[4]; // entries, the one shown first; -1 none
    s8 next;     // the chain's next entry to lay out, -1 none left
    u8 ranOut;   // the line ran through with nothing further queued
    s16 wait;
    f32 lineEnd; // screen x where the next text joins the line
    MsgCanvas* canvas[3];
    f32 x[3];
    u16 width[3];
};
static_assert(sizeof(Ticker) <= sizeof(TaskWork56));
Task* g_ticker = nullptr;

TaskData1* D(Task* t) {
    return t->data1;
}

KarateWork* K() {
    return KarateWorkPtr;
}

void Busy() {
    if (K()) K()->busy = 1;
}

bool PhaseIs(u8 p) {
    return K() && K()->phase == p;
}

// Latches: a phase lasts one frame, the element remembers it in its step's high bits.
void Latch(Task* t, u8 phase) {
    if (PhaseIs(phase)) t->userWord |= 1u << phase;
}
bool Seen(Task* t, u8 phase) {
    return (t->userWord >> phase) & 1u;
}

bool RetireOn7(Task* t) {
    if (PhaseIs(7)) {
        TaskRetire(t);
        return true;
    }
    return false;
}

s32 SlideStep(f32 x, f32 to, f32 span, f32 k, f32 base) {
    return static_cast<s32>((x - to) / span * k + base);
}

// A horizontal slide: in from the right to `to` (steps of SlideStep over the span), out to the
// right past x 700.
struct Slide {
    f32 to, span, k, base;
};
constexpr Slide kTitleSlide = {68.0f, 632.0f, 18.0f, 6.0f};
constexpr Slide kPanelSlide = {384.0f, 316.0f, 13.0f, 5.0f};

// One frame of sliding in; in place, the element moves on to action 1.
void SlideIn(Task* t, const Slide& s) {
    TaskData1* d = D(t);
    Busy();
    d->pos.x -= static_cast<f32>(SlideStep(d->pos.x, s.to, s.span, s.k, s.base));
    if (d->pos.x <= s.to) {
        d->pos.x = s.to;
        d->action = 1;
    }
}

// One frame of sliding out; the element goes once off the screen.
void SlideOut(Task* t, const Slide& s) {
    TaskData1* d = D(t);
    Busy();
    d->pos.x += static_cast<f32>(SlideStep(d->pos.x, s.to, s.span, s.k, s.base));
    if (d->pos.x > 700.0f) TaskRetire(t);
}

// An element in place (action 1) waits for the introduction's end (phase 3), holds `hold`
// frames (action 2, busy while it holds when asked) and then leaves: 1 from then on.
bool HeldUntilLeaving(Task* t, s16 hold, bool busyHolding) {
    TaskData1* d = D(t);
    switch (d->action) {
    case 1:
        if (Seen(t, 3)) {
            d->timer = hold;
            d->action = 2;
        }
        return false;
    case 2:
        if (busyHolding) Busy();
        if (--d->timer <= 0) d->action = 3;
        return false;
    default: return true;
    }
}

void Letterbox(Task* t) {
    TaskData1* d = D(t);
    Latch(t, 3);
    if (d->action == 0) {
        d->pos.y += 15.0f;
        Busy();
        if (d->pos.y >= 72.0f) {
            d->pos.y = 72.0f;
            d->action = 1;
        }
        return;
    }
    if (!HeldUntilLeaving(t, 60, true)) return;
    Busy();
    d->pos.y -= 15.0f;
    if (d->pos.y <= 0.0f) TaskRetire(t);
}

void TitleBar(Task* t) {
    Latch(t, 3);
    if (D(t)->action == 0) {
        SlideIn(t, kTitleSlide);
    } else if (HeldUntilLeaving(t, 20, false)) {
        SlideOut(t, kTitleSlide);
    }
}

void PanelFade(Task* t) {
    TaskData1* d = D(t);
    Latch(t, 3);
    if (!Seen(t, 3)) {
        if (d->scale.y < 1.0f) d->scale.y += 0.05f;
        return;
    }
    d->scale.y -= 0.05f;
    if (d->scale.y < 0.0f) TaskRetire(t);
}

void Panel(Task* t) {
    TaskData1* d = D(t);
    // Any phase ends the panel, one decided on the frame the panel came too: before it has
    // slid in it leaves from off the screen at once.
    if (K() && K()->phase != 0) d->action = 2;
    switch (d->action) {
    case 0:
        if (++d->timer > 10) SlideIn(t, kPanelSlide);
        break;
    case 1: break;
    default: SlideOut(t, kPanelSlide); break;
    }
}

// A plate's pulse phase turns 1536 a frame, kept within one turn so that a menu left open for
// hours never carries it past the integer range.
void PulseStep(TaskData1* d) {
    d->ang[2] = static_cast<KZS_ANGLE>(static_cast<u16>(static_cast<u32>(d->ang[2]) + 1536u));
}

// The item list keeps its plates' x offsets in a small array of its own (in work56).
void Items(Task* t) {
    TaskData1* d = D(t);
    f32* x = reinterpret_cast<f32*>(t->work56);
    const s32 count = d->ang[0];
    if (!x) return;
    // While the plates wait for the phase the count stops well past their slide-in: a menu left
    // open for minutes must not wrap it negative and miss the phase that sends them off.
    if (d->action != 0 || d->timer < 1000) ++d->timer;
    // A phase of the list's first two frames (the menu decided on the frame it opened) is kept
    // in the user word and followed once they are over: a phase lasts one frame.
    if (d->action == 0 && K() && K()->phase >= 1 && K()->phase <= 3 && d->timer <= 2) t->userWord = K()->phase;
    if (d->action == 0 && d->timer > 2 && K()) {
        const u8 p = K()->phase ? K()->phase : static_cast<u8>(t->userWord);
        if (p == 1) {
            d->action = 1;
            d->ang[1] = d->timer + 12;
        } else if (p == 2 || p == 3) {
            d->action = 1;
            d->ang[1] = d->timer;
        }
    }
    PulseStep(d); // the cursor's plate pulse
    bool moving = false, gone = true;
    for (s32 i = 0; i < count; ++i) {
        if (d->action == 0) {
            if (d->timer >= 10 * i + 15 && x[i] < 0.0f) {
                f32 v = x[i] < -100.0f ? -100.0f : x[i];
                x[i] += static_cast<f32>(static_cast<s32>(v / -100.0f * 7.0f + 4.0f));
                if (x[i] > 0.0f) x[i] = 0.0f;
                moving = true;
            }
            gone = false;
        } else if (d->timer >= d->ang[1] + 10 * i + 1) {
            if (x[i] > -100.0f) {
                x[i] -= 7.0f;
                moving = true;
                gone = false;
            }
        } else {
            gone = false;
        }
    }
    if (moving) Busy();
    if (d->action == 1 && gone) TaskRetire(t);
}

// The height shrinks by k a frame; the element goes at zero.
void Shrink(Task* t, f32 k) {
    TaskData1* d = D(t);
    d->scale.y -= k;
    if (d->scale.y <= 0.0f) TaskRetire(t);
}

// After its arrival the element holds for its timer's frames (action 1), then shrinks away.
void HeldThenShrink(Task* t, f32 k) {
    TaskData1* d = D(t);
    if (d->action == 1) {
        if (--d->timer <= 0) d->action = 2;
    } else {
        Shrink(t, k);
    }
}

void TwoPlate(Task* t) {
    TaskData1* d = D(t);
    PulseStep(d);
    if (K() && K()->phase != 0) d->action = 1;
    if (d->action == 0) {
        if (d->scale.y < 1.0f) d->scale.y += 0.05f;
    } else {
        Shrink(t, 0.05f);
    }
}

void Announce(Task* t) {
    TaskData1* d = D(t);
    Busy();
    if (d->action != 0) {
        HeldThenShrink(t, 0.05f);
    } else if (++d->timer >= 20) { // two halves meet at the centre (20 steps of (half width + 320) / 20)
        d->timer = 48;
        d->action = 1;
    }
}

void Caption(Task* t) {
    TaskData1* d = D(t);
    Busy();
    if (d->action != 0) {
        HeldThenShrink(t, 0.1f);
        return;
    }
    if (d->scale.x > 1.0f) d->scale.x -= 0.02f;
    if (d->scale.y < 1.0f) d->scale.y += 0.1f;
    if (d->scale.x <= 1.0f) {
        d->scale.x = 1.0f;
        d->scale.y = 1.0f;
        d->timer = 60;
        d->action = 1;
    }
}

void Banner(Task* t) {
    TaskData1* d = D(t);
    if (PhaseIs(7) || PhaseIs(8)) {
        TaskRetire(t);
        return;
    }
    if (d->action == 0) {
        if (++d->timer >= 120) d->action = 1;
    } else if (d->scale.y > 0.0f) {
        d->scale.y -= 0.05f;
    }
}

void Champion(Task* t) {
    TaskData1* d = D(t);
    if (PhaseIs(7) || PhaseIs(9)) {
        TaskRetire(t);
        return;
    }
    if (d->scale.x < 1.0f) d->scale.x += 0.05f;
    if (d->scale.y < 1.0f) d->scale.y += 0.045f;
}

void Clock(Task* t) {
    if (RetireOn7(t)) return;
    ++D(t)->timer;
}

void BoutElement(Task* t) {
    TaskData1* d = D(t);
    if (RetireOn7(t)) return;
    if (d->byte3 == E_FRAME && d->scale.y < 1.0f) d->scale.y += 0.1f;
}

// ---- Drawing ----
constexpr f32 kDepth = -1.0f;

u32 Argb(f32 alpha, u32 rgb) {
    const f32 a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    return static_cast<u32>(a * 255.0f) << 24 | (rgb & 0xFFFFFF);
}

// A gauge bar of a length grown from x to the left (side 0) or to the right (side 1).
void GaugeBar(s32 side, f32 x, f32 y1, f32 y2, f32 length, u32 colour) {
    if (length <= 0.0f) return;
    if (side == 0) AlRectFill(colour, x - length, y1, x, y2, kDepth);
    else AlRectFill(colour, x, y1, x + length, y2, kDepth);
}

// A gauge: its bar of length value / full x span, the end caps at both ends of the span.
void Gauge(s32 side, f32 x, f32 y1, f32 y2, f32 span, f32 value, f32 full, u32 back, u32 bar) {
    const f32 fill = full > 0.0f ? (value < 0.0f ? 0.0f : value > full ? 1.0f : value / full) : 0.0f;
    GaugeBar(side, x, y1, y2, span, back);
    GaugeBar(side, x, y1, y2, fill * span, bar);
    const f32 far = side == 0 ? x - span : x + span;
    Sprite(F_CAP_LEFT, side == 0 ? far - 8.0f : x - 8.0f, y1, 1.0f);
    Sprite(F_CAP_RIGHT, side == 0 ? x : far, y1, 1.0f);
}

// The item a plate shows: the class panel without class 3 shows classes 0-2 and the back item.
s32 PlateItem(s32 kind, s32 count, s32 plate) {
    if (kind == 0) return plate;
    return 2 + (count == 4 && plate == 3 ? 4 : plate);
}

// The cursor's item (the back item is 6).
s32 CursorItem(s32 kind) {
    const u8 c = K() ? K()->cursor : 0;
    if (c == 255) return 6;
    return kind == 0 ? c : 2 + c;
}

f32 Pulse(s32 t) {
    return 1.0f + 0.02f * (kzSin(t) + 1.0f);
}

// The title bar's strip height: raised while the creature selection is still opening.
f32 TitleStripY() {
    const u8 flow = KarateMainTask && KarateMainTask->data1 ? KarateMainTask->data1->action : 0;
    const bool picking = flow == KARATE_FLOW_PICK1 || flow == KARATE_FLOW_PICK2;
    return picking && PemuSelect && !PemuSelect->ready ? -34.0f : 40.0f;
}

void MenuDisplay(Task* t) {
    TaskData1* d = t->data1;
    switch (d->byte3) {
    case E_TITLE: {
        const f32 y = TitleStripY();
        for (f32 x = d->pos.x; x <= 853.0f; x += 36.0f)
            Sprite(F_TITLE_TILE, x, y, 1.0f);
        Sprite(F_TITLE, d->pos.x - 20.0f, y, 1.0f);
        break;
    }
    case E_PANEL_FADE:
        if (d->scale.y > 0.0f) AlRectFill(Argb(d->scale.y * 0.5f, 0), 0.0f, 0.0f, 640.0f, 480.0f, kDepth);
        break;
    case E_PANEL: {
        for (f32 x = d->pos.x; x <= 853.0f; x += 8.0f)
            Sprite(F_PANEL_TILE, x, d->pos.y, 1.0f);
        Sprite(F_PANEL_HEAD, d->pos.x + 18.0f, d->pos.y + 8.0f, 1.0f);
        const s32 kind = d->ang[0] >= 0 && d->ang[0] < 3 ? d->ang[0] : 0;
        Sprite(F_PANEL_KIND + kind, d->pos.x + 18.0f, d->pos.y + 32.0f, 1.0f);
        break;
    }
    case E_ITEMS: {
        const f32* x = reinterpret_cast<const f32*>(t->work56);
        if (!x) break;
        const s32 count = d->ang[0], kind = count <= 2 ? 0 : 1;
        for (s32 p = 0; p < count; ++p) {
            const s32 item = PlateItem(kind, count, p);
            const f32 at = 402.0f + x[p], y = 141.0f + 36.0f * static_cast<f32>(p);
            if (item == CursorItem(kind)) {
                const f32 s = Pulse(d->ang[2]);
                Sprite(F_ITEM + item, at + 96.0f, y + 8.0f, 1.0f, s, s, 0, 0);
            } else {
                Sprite(F_ITEM + item, at, y, 0.7f);
            }
        }
        break;
    }
    case E_TWO_PLATE: {
        const bool pulsing = KarateMainTask && (KarateMainTask->data1->status & KARATE_SELECT_LOW);
        const f32 s = pulsing ? Pulse(d->ang[2]) : 1.0f;
        Sprite(F_TWO_PLATE, d->pos.x, d->pos.y, d->scale.y, s, s, 0, 0);
        break;
    }
    default: break;
    }
}

void BoutDisplay(Task* t, KarateWork* k) {
    TaskData1* d = t->data1;
    const s32 side = d->ang[0] == 1 ? 1 : 0;
    switch (d->byte3) {
    case E_FRAME: {
        static const f32 kAt[6][2] = {{0, 0}, {128, 0}, {384, 0}, {512, 0}, {0, 400}, {512, 400}};
        for (s32 i = 0; i < 6; ++i)
            Sprite(F_FRAME + i, kAt[i][0], kAt[i][1], d->scale.y);
        break;
    }
    case E_HEALTH: {
        const KarateFighter* f = KarateFighterOf(k->fighter[side]);
        if (!f) break;
        Gauge(side, side == 0 ? 261.0f : 379.0f, 36.0f, 50.0f, 225.0f, f->health, f->healthMax, 0xFF402020u,
              0xFFF0D020u);
        break;
    }
    case E_SPIRIT: {
        const KarateFighter* f = KarateFighterOf(k->fighter[side]);
        if (!f) break;
        Gauge(side, side == 0 ? 267.0f : 374.0f, 414.0f, 430.0f, 238.0f, f->spirit, 1000.0f, 0xFF202040u,
              0xFF40A0F0u);
        if (side == 1) Sprite(F_GAUGE_FRAME, 320.0f, 422.0f, 1.0f, 2.0f, 1.0f, 0, 0);
        break;
    }
    case E_NAME: {
        const KarateFighter* f = KarateFighterOf(k->fighter[side]);
        if (!f || !f->pemu) break;
        PemuNameDraw(side == 0 ? 2 : 1, d->pos.x, d->pos.y, 19.2f, 19.2f, 0xFFFFFFFFu, PemuSlotOf(f->pemu)->name, 0);
        break;
    }
    case E_CLOCK: {
        if (!KarateClockShown(t)) break;
        const s32 v = k->timeLeft < 0 ? 0 : (k->timeLeft > 99 ? 99 : k->timeLeft);
        Sprite(F_DIGIT + v / 10, 296.0f, 65.0f, 1.0f);
        Sprite(F_DIGIT + v % 10, 317.0f, 65.0f, 1.0f);
        break;
    }
    case E_OPPONENTS:
        for (s32 n = 0; n < 5; ++n)
            Sprite(n == k->opponent ? F_MARK_LIT : F_MARK, 31.0f + 28.0f * static_cast<f32>(n), 83.0f, 1.0f);
        break;
    case E_ANNOUNCE: {
        // The halves meet at the centre after 20 frames, each having come (half width + 320) / 20
        // a frame from its screen edge.
        const s32 n = d->ang[0] < 0 ? 0 : d->ang[0];
        const s32 left = CaptionFrame(19 + 2 * n, true), right = CaptionFrame(20 + 2 * n, true);
        if (left < 0 || right < 0) break;
        const f32 half = Frames()[left].width;
        const f32 rest = d->action == 0 ? static_cast<f32>(20 - d->timer) / 20.0f : 0.0f;
        const f32 off = (half + 320.0f) * rest;
        const f32 a = d->scale.y;
        Sprite(left, 320.0f - off, 240.0f, a, 1.0f, 1.0f, 1, 0);
        Sprite(right, 320.0f + off, 240.0f, a, 1.0f, 1.0f, -1, 0);
        break;
    }
    case E_CAPTION: {
        const s32 first = CaptionFrame(d->ang[0], false), second = CaptionFrame(d->ang[0] + 1, false);
        if (first < 0 || second < 0) break;
        Sprite(first, 320.0f, 240.0f, d->scale.y, d->scale.x, d->scale.x, 1, 0);
        Sprite(second, 320.0f, 240.0f, d->scale.y, d->scale.x, d->scale.x, -1, 0);
        break;
    }
    case E_BANNER:
        Sprite(CaptionFrame(d->ang[0], false), d->pos.x, d->pos.y, d->scale.y, d->scale.x, d->scale.x, 0, 0);
        break;
    case E_CHAMPION:
        Sprite(CaptionFrame(44, false), 320.0f, 180.0f, d->scale.y, d->scale.x, d->scale.x, 0, 0);
        break;
    default: break;
    }
}

void ElementDisplay(Task* t) {
    KarateWork* k = K();
    TaskData1* d = t->data1;
    if (!k || !d) return;
    if (d->byte3 == E_LETTERBOX) {
        AlRectFill(0xFF000000u, 0.0f, 0.0f, 640.0f, d->pos.y, kDepth);
        AlRectFill(0xFF000000u, 0.0f, 480.0f - d->pos.y, 640.0f, 480.0f, kDepth);
    } else if (d->byte3 <= E_TWO_PLATE) {
        MenuDisplay(t);
    } else {
        BoutDisplay(t, k);
    }
}

void ElementExec(Task* t) {
    if (TimeStopMask || !t->data1) return;
    if (!K()) {
        TaskRetire(t);
        return;
    }
    switch (t->data1->byte3) {
    case E_LETTERBOX: Letterbox(t); break;
    case E_TITLE: TitleBar(t); break;
    case E_PANEL_FADE: PanelFade(t); break;
    case E_PANEL: Panel(t); break;
    case E_ITEMS: Items(t); break;
    case E_TWO_PLATE: TwoPlate(t); break;
    case E_ANNOUNCE: Announce(t); break;
    case E_CAPTION: Caption(t); break;
    case E_BANNER: Banner(t); break;
    case E_CHAMPION: Champion(t); break;
    case E_CLOCK: Clock(t); break;
    default: BoutElement(t); break;
    }
}

Task* Element(Task* main, u8 kind, f32 x, f32 y) {
    if (!main) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, ElementExec, main);
    if (!t || !t->data1) return nullptr;
    t->data1->byte3 = kind;
    t->disp = ElementDisplay;
    t->data1->pos = {x, y, 0.0f};
    t->data1->scale = {1.0f, 0.0f, 0.0f};
    return t;
}

void LetterboxDestruct(Task* t) {
    if (K() && K()->letterboxTask == t) K()->letterboxTask = nullptr;
}

// ---- Ticker ----
Ticker* TickerOf(Task* t) {
    return t ? reinterpret_cast<Ticker*>(t->work56) : nullptr;
}

s32 ChainNext(s32 entry) {
    const s8 next = kTicker[entry][1];
    return next == 127 ? entry + 1 : next;
}

// The width of a text in the text language's font, as a canvas of default spacing lays it out.
u16 TextWidth(const char* text) {
    MsgCanvas probe{};
    MsgCanvasSetup(&probe, 0, 0, 0, 0, 0, nullptr, -1, -1, 0);
    u16 w = 0, h = 0;
    MsgTextMeasure(text, &probe, TextLanguage, &w, &h);
    return w;
}

// How far the line's end moves on past a text, by text language.
f32 LanguageSpacing() {
    switch (TextLanguage) {
    case 0: return -25.0f;
    case 2: return -80.0f;
    case 5: return -75.0f;
    case 1:
    case 3:
    case 4: return -60.0f;
    default: return -50.0f;
    }
}

void CanvasFree(Ticker* w, s32 i) {
    if (w->canvas[i]) MsgCanvasFree(w->canvas[i]);
    w->canvas[i] = nullptr;
    w->width[i] = 0;
    if (w->newest == i) w->newest = -1;
}

void CanvasesFree(Ticker* w) {
    for (s32 i = 0; i < 3; ++i)
        CanvasFree(w, i);
}

// Joins as many messages of the chain from its next entry as fit within 1024 px (at least one)
// into one text, lays it out in the next canvas at the line's end and moves the end on.
void TickerLayOut(Ticker* w) {
    char joined[1024];
    joined[0] = 0;
    f32 width = 0.0f;
    s32 guard = 0;
    while (w->next >= 0 && w->next < 30 && guard++ < 30) {
        const char* text = AreaMessageGet(kTicker[w->next][0]);
        const f32 more = text ? static_cast<f32>(TextWidth(text)) : 0.0f;
        const size_t used = std::strlen(joined), len = text ? std::strlen(text) : 0;
        if (joined[0] && (width + more > 1024.0f || used + len + 1 > sizeof joined)) break;
        if (text && used + len + 1 <= sizeof joined) std::memcpy(joined + used, text, len + 1);
        width += more;
        w->next = static_cast<s8>(ChainNext(w->next));
    }
    if (!joined[0]) return;
    const s32 i = (w->newest + 1) % 3;
    CanvasFree(w, i);
    u16 measured = 0, height = 0;
    w->canvas[i] = AreaMessageCanvas(joined, &measured, &height);
    w->width[i] = measured;
    w->x[i] = w->lineEnd;
    w->newest = static_cast<s8>(i);
    w->lineEnd += static_cast<f32>(measured) + LanguageSpacing();
}

// Starts the first queued entry at the right screen edge.
void TickerShow(Ticker* w) {
    CanvasesFree(w);
    w->newest = -1;
    w->next = w->queue[0];
    w->lineEnd = 640.0f * MenuAspect();
    w->textAlpha = 255;
    w->wait = 10;
    w->state = 3;
    TickerLayOut(w);
}

// Moves every text 2.5 px left, frees those past x = -140 and lays the chain's next message out
// once the newest text's right end has come left of x = 900 (800 in Spanish). 1 when the whole
// line has scrolled out.
bool TickerScroll(Ticker* w) {
    for (s32 i = 0; i < 3; ++i)
        if (w->canvas[i]) w->x[i] -= 2.5f;
    w->lineEnd -= 2.5f;
    for (s32 i = 0; i < 3; ++i)
        if (w->canvas[i] && w->x[i] + static_cast<f32>(w->width[i]) < -140.0f) CanvasFree(w, i);
    const f32 edge = TextLanguage == 3 ? 800.0f : 900.0f;
    const bool newestIn = w->newest < 0 || w->x[w->newest] + static_cast<f32>(w->width[w->newest]) < edge;
    if (w->next >= 0 && newestIn) TickerLayOut(w);
    return w->next < 0 && w->lineEnd < -140.0f && !w->canvas[0] && !w->canvas[1] && !w->canvas[2];
}

void TickerExec(Task* t) {
    Ticker* w = TickerOf(t);
    KarateWork* k = K();
    if (TimeStopMask || !w) return;
    if (!k) {
        TaskRetire(t);
        return;
    }
    if (k->phase == 3 && w->state != 5) w->state = 5;
    const bool pastConfirm = KarateMainTask && KarateMainTask->data1->action > KARATE_FLOW_CONFIRM;
    switch (w->state) {
    case 0:
        if (++w->wait >= 30) w->state = 1;
        break;
    case 1:
        w->alpha = static_cast<u8>(w->alpha + 7 > 255 ? 255 : w->alpha + 7);
        if (w->alpha == 255) w->state = 2;
        break;
    case 2:
        if (w->queue[0] >= 0) TickerShow(w);
        break;
    case 3:
        if (pastConfirm) k->busy = 1;
        if (w->wait > 0) {
            --w->wait;
            break;
        }
        if (TickerScroll(w)) {
            if (w->queue[1] >= 0) {
                for (s32 i = 0; i < 3; ++i)
                    w->queue[i] = w->queue[i + 1];
                w->queue[3] = -1;
            } else {
                w->ranOut = 1; // the last entry starts over
            }
            TickerShow(w);
        }
        break;
    case 4:
        if (pastConfirm) k->busy = 1;
        TickerScroll(w);
        w->textAlpha = static_cast<u8>(w->textAlpha > 20 ? w->textAlpha - 20 : 0);
        if (w->textAlpha == 0) TickerShow(w);
        break;
    default:
        k->busy = 1;
        TickerScroll(w);
        w->textAlpha = static_cast<u8>(w->textAlpha > 20 ? w->textAlpha - 20 : 0);
        w->alpha = static_cast<u8>(w->alpha > 8 ? w->alpha - 8 : 0);
        if (w->alpha == 0 && w->textAlpha == 0) TaskRetire(t);
        break;
    }
}

// The band from y 415 to 447, the button hints, and the line's texts in white in the text alpha.
void TickerDisplay(Task* t) {
    const Ticker* w = TickerOf(t);
    if (!w || !w->alpha) return;
    AlRectFill(Argb(w->alpha / 255.0f * 0.6f, 0x101018u), 0.0f, 415.0f, 640.0f * MenuAspect(), 447.0f, kDepth);
    ButtonHintsDraw(static_cast<u32>(w->alpha) << 24 | 0xFFFFFFu, 1, 1, 1);
    if (!w->textAlpha) return;
    const u32 white = static_cast<u32>(w->textAlpha) << 24 | 0xFFFFFFu;
    for (s32 i = 0; i < 3; ++i)
        if (w->canvas[i]) MsgCanvasDraw(w->canvas[i], &white, w->x[i], 419.0f, 1.0f, 1.0f);
}

void TickerDestruct(Task* t) {
    if (Ticker* w = TickerOf(t)) CanvasesFree(w);
    if (g_ticker == t) g_ticker = nullptr;
    if (K() && K()->tickerTask == t) K()->tickerTask = nullptr;
}
} // namespace

Task* KarateLetterboxCreate(Task* main) {
    Task* t = Element(main, E_LETTERBOX, 0.0f, 0.0f);
    if (t && K()) {
        K()->letterboxTask = t;
        t->dest = LetterboxDestruct;
    }
    return t;
}

Task* KarateTitleBarCreate(Task* main) {
    return Element(main, E_TITLE, 700.0f, 40.0f);
}

Task* KaratePanelFadeCreate(Task* main) {
    return Element(main, E_PANEL_FADE, 0.0f, 0.0f);
}

Task* KaratePanelCreate(Task* main, s32 kind) {
    Task* t = Element(main, E_PANEL, 700.0f, 81.0f);
    if (t) t->data1->ang[0] = kind;
    return t;
}

Task* KarateItemListCreate(Task* main, s32 kind) {
    Task* t = Element(main, E_ITEMS, 0.0f, 0.0f);
    if (!t) return nullptr;
    t->work56 = TaskWork56New();
    if (!t->work56) {
        TaskRelease(t);
        return nullptr;
    }
    s32 count = kind == 0 ? 2 : 5;
    // The class panel leaves class 3's plate out unless the flow offers class 3.
    if (kind == 1 && KarateMainTask && !(KarateMainTask->data1->status & KARATE_CLASS3)) count = 4;
    t->data1->ang[0] = count;
    f32* x = reinterpret_cast<f32*>(t->work56);
    for (s32 i = 0; i < count; ++i)
        x[i] = -100.0f;
    return t;
}

Task* KarateTwoPlayerPlateCreate(Task* main) {
    return Element(main, E_TWO_PLATE, 320.0f, 400.0f);
}

Task* KarateTickerCreate(Task* main) {
    if (g_ticker || !main || !K()) return g_ticker;
    Task* t = TaskSpawnChild(TASK_DATA1, TickerExec, main);
    if (!t) return nullptr;
    t->work56 = TaskWork56New();
    if (!t->work56) {
        TaskRelease(t);
        return nullptr;
    }
    Ticker* w = TickerOf(t);
    for (s8& q : w->queue)
        q = -1;
    w->newest = w->next = -1;
    t->dest = TickerDestruct;
    t->disp = TickerDisplay;
    g_ticker = t;
    K()->tickerTask = t;
    return t;
}

void KarateTickerSet(s32 entry) {
    Ticker* w = TickerOf(g_ticker);
    if (!w || entry < 0 || entry >= 30) return;
    w->queue[0] = static_cast<s8>(entry);
    w->queue[1] = w->queue[2] = w->queue[3] = -1;
    w->ranOut = 0;
    if (w->state == 3) w->state = 4;
}

void KarateTickerQueue(s32 entry) {
    Ticker* w = TickerOf(g_ticker);
    if (!w || entry < 0 || entry >= 30) return;
    if (w->state < 3) {
        KarateTickerSet(entry);
        return;
    }
    for (s8& q : w->queue) {
        if (q == entry) return; // already in the queue
        if (q < 0) {
            q = static_cast<s8>(entry);
            return;
        }
    }
}

s32 KarateTickerTexts(f32* x, u16* width, s32 capacity) {
    const Ticker* w = TickerOf(g_ticker);
    if (!w || w->newest < 0) return 0;
    s32 n = 0;
    for (s32 k = 1; k <= 3; ++k) {
        const s32 i = (w->newest + k) % 3;
        if (!w->canvas[i] || n >= capacity) continue;
        if (x) x[n] = w->x[i];
        if (width) width[n] = w->width[i];
        ++n;
    }
    return n;
}

s32 KarateTickerQueued() {
    const Ticker* w = TickerOf(g_ticker);
    if (!w) return 0;
    return w->ranOut && w->queue[1] < 0 ? 0 : 1;
}

Task* KarateBoutDisplaysCreate(Task* main, s32 onePlayer) {
    KarateWork* k = K();
    if (!main || !k) return nullptr;
    Task* frame = Element(main, E_FRAME, 0.0f, 0.0f);
    for (s32 side = 0; side < 2; ++side) {
        Task* f = k->fighter[side];
        const PemuSlot* s = f && KarateFighterOf(f)->pemu ? PemuSlotOf(KarateFighterOf(f)->pemu) : nullptr;
        if (s && s->name[0]) {
            if (Task* plate = Element(main, E_NAME, side == 0 ? 33.0f : 608.0f, 60.0f)) {
                plate->data1->ang[0] = side;
                ++KarateShown.namePlates;
            }
        }
        if (Task* g = Element(main, E_HEALTH, side == 0 ? 261.0f : 379.0f, 0.0f)) g->data1->ang[0] = side;
        if (Task* g = Element(main, E_SPIRIT, side == 0 ? 267.0f : 374.0f, 414.0f)) g->data1->ang[0] = side;
    }
    if (onePlayer) Element(main, E_OPPONENTS, 31.0f, 83.0f);
    if (Task* c = Element(main, E_CLOCK, 296.0f, 65.0f)) c->userWord = 0;
    return frame;
}

s32 KarateClockShown(Task* clock) {
    KarateWork* k = K();
    if (!clock || !k) return 0;
    const bool fighting = KarateMainTask && KarateMainTask->data1->action == KARATE_FLOW_FIGHT && k->boutState == 2;
    if (!fighting || k->timeLeft > 5) return 1;
    return clock->data1->timer % 20 >= 10 ? 1 : 0;
}

Task* KarateAnnounceCreate(Task* main, s32 number) {
    Task* t = Element(main, E_ANNOUNCE, 320.0f, 240.0f);
    if (t) {
        t->data1->ang[0] = number > 4 ? 4 : number;
        t->data1->scale.y = 1.0f;
    }
    return t;
}

Task* KarateEndCaptionCreate(Task* main, s32 caption) {
    Task* t = Element(main, E_CAPTION, 320.0f, 240.0f);
    if (t) {
        t->data1->ang[0] = caption;
        t->data1->scale.x = 1.4f;
        KarateShown.endCaption = caption;
    }
    return t;
}

Task* KarateResultBannerCreate(Task* main, s32 kind, f32 x, f32 y, f32 scale) {
    if (kind < 0 || kind > 2) return nullptr;
    Task* t = Element(main, E_BANNER, x, y);
    if (t) {
        t->data1->ang[0] = 41 + kind;
        t->data1->scale = {scale, 1.0f, 0.0f};
        ++KarateShown.banners[kind];
    }
    return t;
}

Task* KarateChampionBannerCreate(Task* main) {
    Task* t = Element(main, E_CHAMPION, 320.0f, 180.0f);
    if (t) {
        t->data1->ang[0] = 44;
        t->data1->scale = {0.0f, 0.0f, 0.0f};
        ++KarateShown.champion;
    }
    return t;
}
