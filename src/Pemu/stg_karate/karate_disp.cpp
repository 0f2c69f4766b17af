// Karate menus and bout displays: letterbox, title bar, panel fade, mode and class panels with
// their item plates, the two-player plate, the help ticker, and the bout frame, name plates,
// gauges, clock, opponent plate, announcement, end-of-bout caption, result and champion banners.
// Each is a child task of the main task that animates by its own steps, holds the flow's busy
// while it moves and retires on the phase that ends it.
//
// Minimal stand-in for the sprite drawing: the caption textures' sprite table is not made yet, so
// the title bar, panels, plates, digits and captions keep their positions, scales and alphas
// and draw nothing; the letterbox bars, the ticker's band, the gauges and the name plates are
// drawn as plain rectangles and name glyphs. The ticker measures each message as a fixed width
// instead of laying its text out.
#include <cmath>

#include "src/Pemu/al_draw2d.h"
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

// Ticker script: message number, next entry (-1 end, 127 the following entry).
const s8 kTicker[30][2] = {{7, -1},  {8, 2},   {9, -1},  {10, -1}, {11, 5},  {12, -1}, {13, -1}, {24, 8},
                           {25, 9},  {26, 10}, {27, 11}, {28, -1}, {19, 13}, {20, 14}, {21, 15}, {22, -1},
                           {23, -1}, {17, -1}, {18, -1}, {19, -1}, {20, -1}, {24, 22}, {25, 23}, {26, 24},
                           {27, 25}, {28, 26}, {29, -1}, {30, 28}, {31, 29}, {32, -1}};
constexpr f32 kMessageWidth = 320.0f; // the stand-in's width of one laid-out message

struct Ticker {
    u8 state; // 0 waiting to appear, 1 band fading in, 2 idle, 3 scrolling, 4 fading the text, 5 leaving
    u8 step;
    u8 alpha; // band
    u8 textAlpha;
    s32 wait;
    s8 queue[4]; // current first, -1 none
    f32 scroll;
    f32 lineEnd;
    f32 lineLength;
};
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

void Letterbox(Task* t) {
    TaskData1* d = D(t);
    Latch(t, 3);
    switch (d->action) {
    case 0:
        d->pos.y += 15.0f;
        Busy();
        if (d->pos.y >= 72.0f) {
            d->pos.y = 72.0f;
            d->action = 1;
        }
        break;
    case 1:
        if (Seen(t, 3)) {
            d->timer = 60;
            d->action = 2;
        }
        break;
    case 2:
        Busy();
        if (--d->timer <= 0) d->action = 3;
        break;
    default:
        Busy();
        d->pos.y -= 15.0f;
        if (d->pos.y <= 0.0f) TaskRetire(t);
        break;
    }
}

void TitleBar(Task* t) {
    TaskData1* d = D(t);
    Latch(t, 3);
    switch (d->action) {
    case 0: {
        Busy();
        d->pos.x -= static_cast<f32>(SlideStep(d->pos.x, 68.0f, 632.0f, 18.0f, 6.0f));
        if (d->pos.x <= 68.0f) {
            d->pos.x = 68.0f;
            d->action = 1;
        }
        break;
    }
    case 1:
        if (Seen(t, 3)) {
            d->timer = 20;
            d->action = 2;
        }
        break;
    case 2:
        if (--d->timer <= 0) d->action = 3;
        break;
    default:
        Busy();
        d->pos.x += static_cast<f32>(SlideStep(d->pos.x, 68.0f, 632.0f, 18.0f, 6.0f));
        if (d->pos.x > 700.0f) TaskRetire(t);
        break;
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
    if (K() && K()->phase != 0 && d->timer > 10) d->action = 2;
    switch (d->action) {
    case 0:
        if (++d->timer <= 10) break;
        Busy();
        d->pos.x -= static_cast<f32>(SlideStep(d->pos.x, 384.0f, 316.0f, 13.0f, 5.0f));
        if (d->pos.x <= 384.0f) {
            d->pos.x = 384.0f;
            d->action = 1;
        }
        break;
    case 1: break;
    default:
        Busy();
        d->pos.x += static_cast<f32>(SlideStep(d->pos.x, 384.0f, 316.0f, 13.0f, 5.0f));
        if (d->pos.x > 700.0f) TaskRetire(t);
        break;
    }
}

// The item list keeps its plates' x offsets in a small array of its own (in work56).
void Items(Task* t) {
    TaskData1* d = D(t);
    f32* x = reinterpret_cast<f32*>(t->work56);
    const s32 count = d->ang[0];
    if (!x) return;
    ++d->timer;
    if (d->action == 0 && d->timer > 2 && K()) {
        const u8 p = K()->phase;
        if (p == 1) {
            d->action = 1;
            d->ang[1] = d->timer + 12;
        } else if (p == 2 || p == 3) {
            d->action = 1;
            d->ang[1] = d->timer;
        }
    }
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

void TwoPlate(Task* t) {
    TaskData1* d = D(t);
    if (K() && K()->phase != 0) d->action = 1;
    if (d->action == 0) {
        if (d->scale.y < 1.0f) d->scale.y += 0.05f;
    } else {
        d->scale.y -= 0.05f;
        if (d->scale.y <= 0.0f) TaskRetire(t);
    }
}

void Announce(Task* t) {
    TaskData1* d = D(t);
    Busy();
    switch (d->action) {
    case 0: // two halves meet at the centre (20 steps of (half width + 320) / 20)
        if (++d->timer >= 20) {
            d->timer = 48;
            d->action = 1;
        }
        break;
    case 1:
        if (--d->timer <= 0) d->action = 2;
        break;
    default:
        d->scale.y -= 0.05f;
        if (d->scale.y <= 0.0f) TaskRetire(t);
        break;
    }
}

void Caption(Task* t) {
    TaskData1* d = D(t);
    Busy();
    switch (d->action) {
    case 0:
        if (d->scale.x > 1.0f) d->scale.x -= 0.02f;
        if (d->scale.y < 1.0f) d->scale.y += 0.1f;
        if (d->scale.x <= 1.0f) {
            d->scale.x = 1.0f;
            d->scale.y = 1.0f;
            d->timer = 60;
            d->action = 1;
        }
        break;
    case 1:
        if (--d->timer <= 0) d->action = 2;
        break;
    default:
        d->scale.y -= 0.1f;
        if (d->scale.y <= 0.0f) TaskRetire(t);
        break;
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

void ElementDisplay(Task* t) {
    KarateWork* k = K();
    TaskData1* d = t->data1;
    if (!k || !d) return;
    const s32 side = d->ang[0] == 1 ? 1 : 0;
    switch (d->byte3) {
    case E_LETTERBOX:
        AlRectFill(0xFF000000u, 0.0f, 0.0f, 640.0f, d->pos.y, kDepth);
        AlRectFill(0xFF000000u, 0.0f, 480.0f - d->pos.y, 640.0f, 480.0f, kDepth);
        break;
    case E_HEALTH: {
        const KarateFighter* f = KarateFighterOf(k->fighter[side]);
        if (!f || f->healthMax <= 0.0f) break;
        const f32 x = side == 0 ? 261.0f : 379.0f;
        GaugeBar(side, x, 36.0f, 50.0f, 225.0f, 0xFF402020u);
        GaugeBar(side, x, 36.0f, 50.0f, f->health / f->healthMax * 225.0f, 0xFFF0D020u);
        break;
    }
    case E_SPIRIT: {
        const KarateFighter* f = KarateFighterOf(k->fighter[side]);
        if (!f) break;
        const f32 x = side == 0 ? 267.0f : 374.0f;
        GaugeBar(side, x, 414.0f, 430.0f, 238.0f, 0xFF202040u);
        GaugeBar(side, x, 414.0f, 430.0f, f->spirit / 1000.0f * 238.0f, 0xFF40A0F0u);
        break;
    }
    case E_NAME: {
        const KarateFighter* f = KarateFighterOf(k->fighter[side]);
        if (!f || !f->pemu) break;
        PemuNameDraw(side == 0 ? 2 : 1, d->pos.x, d->pos.y, 19.2f, 19.2f, 0xFFFFFFFFu, PemuSlotOf(f->pemu)->name, 0);
        break;
    }
    default: break;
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

f32 ChainLength(s32 entry) {
    f32 n = 0.0f;
    for (s32 guard = 0; entry >= 0 && entry < 30 && guard < 30; ++guard) {
        n += kMessageWidth;
        const s8 next = kTicker[entry][1];
        entry = next == 127 ? entry + 1 : next;
    }
    return n;
}

void TickerShow(Ticker* w) {
    w->scroll = 0.0f;
    w->lineLength = ChainLength(w->queue[0]);
    w->lineEnd = 640.0f + w->lineLength;
    w->textAlpha = 255;
    w->wait = 10;
    w->state = 3;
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
        if (w->wait > 0) {
            --w->wait;
        } else {
            w->scroll -= 2.5f;
        }
        if (pastConfirm) k->busy = 1;
        if (w->scroll < -w->lineLength - 140.0f - 640.0f) {
            if (w->queue[1] >= 0) {
                for (s32 i = 0; i < 3; ++i)
                    w->queue[i] = w->queue[i + 1];
                w->queue[3] = -1;
            } else {
                w->step = 1; // the line ran through with nothing further queued
            }
            TickerShow(w);
        }
        break;
    case 4:
        w->scroll -= 2.5f;
        if (pastConfirm) k->busy = 1;
        w->textAlpha = static_cast<u8>(w->textAlpha > 20 ? w->textAlpha - 20 : 0);
        if (w->textAlpha == 0) TickerShow(w);
        break;
    default:
        k->busy = 1;
        w->textAlpha = static_cast<u8>(w->textAlpha > 20 ? w->textAlpha - 20 : 0);
        w->alpha = static_cast<u8>(w->alpha > 8 ? w->alpha - 8 : 0);
        if (w->alpha == 0 && w->textAlpha == 0) TaskRetire(t);
        break;
    }
}

void TickerDisplay(Task* t) {
    const Ticker* w = TickerOf(t);
    if (!w || !w->alpha) return;
    AlRectFill(Argb(w->alpha / 255.0f * 0.6f, 0x101018u), 0.0f, 415.0f, 640.0f, 447.0f, kDepth);
}

void TickerDestruct(Task* t) {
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
    static_assert(sizeof(Ticker) <= sizeof(TaskWork56));
    Ticker* w = TickerOf(t);
    for (s8& q : w->queue)
        q = -1;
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
    w->step = 0;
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

s32 KarateTickerQueued() {
    const Ticker* w = TickerOf(g_ticker);
    if (!w) return 0;
    return w->step == 1 && w->queue[1] < 0 ? 0 : 1;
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
