// The kindergarten's texts (see the header).
#include "src/Pemu/stg_kinder/kinder_msg.h"

#include <cstring>

#include "engine/vertex_batch.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Pemu/al_draw2d.h"
#include "src/OBJECT/ef_message.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/Text.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/memmgr.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Message number runs -> file entries.
struct Run {
    // Both ends are inclusive, and entries count up along with the messages: in the run 30 to 54
    // from entry 23, message 32 has entry 25.
    s16 first, last, entry;
};
// The runs cover 0 to 146 without a gap, and a new message must be added here too, or MakeChain
// leaves its entry at the default. Runs may share entries: messages 85 and 86 use the same two as
// 123 and 124.
constexpr Run kRuns[] = {
    {0, 21, 0},      {22, 25, 50},    {26, 27, 58},    {28, 29, 55},    {30, 54, 23},    {55, 56, 62},
    {57, 58, 67},    {59, 62, 86},    {63, 64, 96},    {65, 67, 161},   {68, 71, 189},   {72, 79, 168},
    {80, 84, 180},   {85, 86, 194},   {87, 87, 187},   {88, 98, 197},   {99, 99, 210},   {100, 100, 209},
    {101, 101, 212}, {102, 102, 211}, {103, 103, 213}, {104, 104, 215}, {105, 105, 220}, {106, 106, 222},
    {107, 107, 216}, {108, 108, 221}, {109, 109, 219}, {110, 110, 218}, {111, 111, 217}, {112, 114, 223},
    {115, 115, 214}, {116, 120, 227}, {121, 122, 177}, {123, 124, 194}, {125, 127, 156}, {128, 132, 235},
    {133, 140, 239}, {141, 146, 277},
};
// Messages whose text goes on in the message after them. Neighbours in this list make longer
// chains: 68, 69 and 70 join with 71 into one text of four entries.
constexpr s16 kContinue[] = {9,  12, 13, 23, 28, 55, 57, 59, 61, 66, 68,  69,  70,  72,  74,  76,  78,
                             81, 82, 83, 85, 88, 89, 91, 93, 95, 97, 121, 123, 128, 131, 133, 135, 141};

struct ChainTable {
    KinderMsgChainEntry e[KINDER_MSG_COUNT];
};
// Builds the table at compile time. The runs must come first, because they write whole entries
// with next at -1 and would wipe out the continue marks.
constexpr ChainTable MakeChain() {
    ChainTable t{};
    for (const Run& r : kRuns)
        for (s32 n = r.first; n <= r.last; n++)
            t.e[n] = {static_cast<s16>(r.entry + (n - r.first)), -1};
    for (s16 n : kContinue)
        t.e[n].next = KINDER_MSG_CONTINUE;
    return t;
}
constexpr ChainTable kChain = MakeChain();
} // namespace

// Spells the elements out because an array cannot be initialised from another array. The list
// holds 147 elements, so a change of KINDER_MSG_COUNT has to be matched here.
const KinderMsgChainEntry KinderMsgChain[KINDER_MSG_COUNT] = {
#define E(i) kChain.e[i]
#define E10(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7), E(i + 8), E(i + 9)
    E10(0),   E10(10),  E10(20),  E10(30),  E10(40),  E10(50),  E10(60),  E10(70),
    E10(80),  E10(90),  E10(100), E10(110), E10(120), E10(130), E(140),   E(141),
    E(142),   E(143),   E(144),   E(145),   E(146),
#undef E10
#undef E
};

u8* KinderWholeMsg = nullptr;
const KinderMsgChainEntry* KinderMsgChainPtr = nullptr;
KinderMsgBar* KinderBar = nullptr;
// The last 16 room messages by number, oldest first, kept by KinderMsgNote.
s32 KinderMsgShown[16] = {};
s32 KinderMsgShownCount = 0;

// Frees the old file first, so it can be called again, for example after a change of language. The
// chain pointer is set even if the load fails, which is why the text functions test the file as
// well.
void KinderWholeMsgLoad() {
    KinderWholeMsgFree();
    KinderWholeMsg = AlMsgFileLoad(TextLanguage, "msgPemuKinWhole");
    KinderMsgChainPtr = KinderMsgChain;
}

void KinderWholeMsgFree() {
    if (KinderWholeMsg) FileFree(KinderWholeMsg);
    KinderWholeMsg = nullptr;
    KinderMsgChainPtr = nullptr;
}

MsgCanvas* KinderDummyCanvas = nullptr;

void KinderDummyCanvasMake() {
    KinderDummyCanvasFree();
    // Each line is ten words of five letters and a line break, 51 characters; seven lines and the
    // terminator need 358.
    char text[7 * 51 + 1];
    char* at = text;
    for (s32 line = 0; line < 7; line++) {
        for (s32 word = 0; word < 10; word++, at += 5)
            std::memcpy(at, "DUMMY", 5);
        *at++ = '\n';
    }
    *at = '\0';
    KinderDummyCanvas = KinderCanvasMake(text, nullptr, nullptr);
}

void KinderDummyCanvasFree() {
    if (KinderDummyCanvas) MsgCanvasFree(KinderDummyCanvas);
    KinderDummyCanvas = nullptr;
}

// Follows the chain from message n and writes its file entries to out. From 68 it writes 189, 190,
// 191 and 192 and stops, as 71 has no follower. A next of 0 or more, other than 8192, jumps to
// that message.
s32 KinderMsgEntries(s32 n, s16* out, s32 max) {
    s32 count = 0;
    if (!KinderMsgChainPtr) return 0;
    // A chain that keeps continuing ends at the table's end or after max entries.
    while (n >= 0 && n < KINDER_MSG_COUNT && count < max) {
        const KinderMsgChainEntry& c = KinderMsgChainPtr[n];
        out[count++] = c.entry;
        if (c.next == KINDER_MSG_CONTINUE) {
            n++;
        } else if (c.next >= 0 && c.next != 8192) {
            n = c.next;
        } else {
            break;
        }
    }
    return count;
}

// Gives the text of this one message and does not follow its chain; KinderMsgJoin does that.
const char* KinderMsgText(s32 n, s32) {
    if (!KinderWholeMsg || !KinderMsgChainPtr || n < 0 || n >= KINDER_MSG_COUNT) return nullptr;
    return AlMsgTableGet(KinderWholeMsg, KinderMsgChainPtr[n].entry);
}

// Joins a chain's texts with line breaks into a new buffer that the caller must free with
// MEM_FREE. One chain gives at most 16 entries. An entry without text still gets its break and
// shows as an empty line.
char* KinderMsgJoin(s32 n, s32) {
    if (!KinderWholeMsg) return nullptr;
    s16 entries[16];
    const s32 count = KinderMsgEntries(n, entries, 16);
    u32 total = 0;
    for (s32 i = 0; i < count; i++) {
        const char* t = AlMsgTableGet(KinderWholeMsg, entries[i]);
        // One byte more per text covers the breaks, and the allocation adds one for the
        // terminator. Texts of 5 and 3 characters reserve 11 bytes and use 10. The copying loop
        // must look up the same entries, or the size no longer fits.
        total += (t ? static_cast<u32>(std::strlen(t)) : 0u) + 1u;
    }
    if (count == 0) return nullptr;
    char* out = static_cast<char*>(MEM_ALLOC(total + 1));
    if (!out) return nullptr;
    char* p = out;
    for (s32 i = 0; i < count; i++) {
        const char* t = AlMsgTableGet(KinderWholeMsg, entries[i]);
        if (i > 0) *p++ = '\n';
        if (t) {
            const size_t len = std::strlen(t);
            std::memcpy(p, t, len);
            p += len;
        }
    }
    *p = 0;
    return out;
}

// The caller owns the canvas and frees it with MsgCanvasFree. Width and height may be null; if no
// canvas is made they are not written, so callers set them beforehand.
MsgCanvas* KinderCanvasMake(const char* text, s32* width, s32* height) {
    if (!text) return nullptr;
    MsgCanvas* c = MsgCanvasCreate(text, TextLanguage, -1, -1);
    if (!c) return nullptr;
    u16 w = 0, h = 0;
    MsgTextMeasure(text, c, TextLanguage, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return c;
}

MsgCanvas* KinderMsgCanvas(s32 n, s32 bank, s32* width, s32* height) {
    if (n < 0) return nullptr;
    char* text = KinderMsgJoin(n, bank);
    if (!text) return nullptr;
    MsgCanvas* c = KinderCanvasMake(text, width, height);
    // The joined text is freed as soon as the canvas is made, so the canvas must not depend on
    // this buffer afterwards.
    MEM_FREE(text);
    return c;
}

// Puts insert in place of the first '<' and the character after it: "Hi <a!" with "Bo" becomes "Hi
// Bo!". The caller frees the result with MEM_FREE. On failure out is null and the return 0; a null
// insert just removes the mark.
s32 KinderMsgInsert(const char* text, const char* insert, char** out) {
    if (!out) return 0;
    *out = nullptr;
    if (!text) return 0;
    const char* mark = std::strchr(text, '<');
    if (!mark) {
        GameLogWarn("kindergarten: a text without its placeholder");
        return 0;
    }
    // A '<' at the very end has no second character, so only one is skipped and the pointer stays
    // on the terminator.
    const char* rest = mark[1] ? mark + 2 : mark + 1;
    const size_t head = static_cast<size_t>(mark - text);
    const size_t ins = insert ? std::strlen(insert) : 0;
    const size_t tail = std::strlen(rest);
    char* s = static_cast<char*>(MEM_ALLOC(static_cast<u32>(head + ins + tail + 1)));
    if (!s) return 0;
    std::memcpy(s, text, head);
    if (ins) std::memcpy(s + head, insert, ins);
    // The extra byte copies the terminator along with the tail.
    std::memcpy(s + head + ins, rest, tail + 1);
    *out = s;
    return 1;
}

// Replaces the first '%' and the character after it, whatever that is: "Age %a." with "12" becomes
// "Age 12.". Later pairs are copied unchanged, so repeated calls fill a text in order. It returns
// 1 even if there was no placeholder or the result was cut.
s32 KinderMsgFill(char* out, s32 size, const char* text, const char* insert) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (!text) return 0;
    s32 n = 0;
    bool done = false;
    auto put = [&](char c) {
        // Leaves room for the terminator; characters that no longer fit are dropped without a sign
        // to the caller.
        if (n < size - 1) out[n++] = c;
    };
    for (const char* p = text; *p; p++) {
        // A '%' at the end of the text has nothing after it and is copied as it is.
        if (!done && p[0] == '%' && p[1]) {
            for (const char* q = insert ? insert : ""; *q; q++)
                put(*q);
            p++;
            done = true;
            continue;
        }
        put(*p);
    }
    out[n] = 0;
    return 1;
}

// ---- Labels ----
f32 KinderLabelScale(u8 flags, f32 scale, f32 maxWidth, f32 textWidth) {
    if (!(flags & KINDER_LABEL_FIT)) return scale;
    // Fitting only ever shrinks: 400 pixels of text in 200 give 0.5, but 100 in 200 stay at 1. The
    // label's own scale is multiplied on top, so 0.9 makes that 0.45; a scale of 0 counts as not
    // set.
    f32 s = (maxWidth > textWidth || textWidth <= 0.0f) ? 1.0f : maxWidth / textWidth;
    if (scale != 0.0f && scale != 1.0f) s *= scale;
    return s;
}

// Takes the unscaled text size. Centred, a text 100 wide at scale 0.9 and x 320 starts at 275;
// vertically it also sits two pixels below the true middle.
void KinderLabelPlace(u8 flags, f32 x, f32 y, f32 width, f32 height, f32 scale, f32* left, f32* top) {
    if (flags & KINDER_LABEL_CENTRED) {
        *left = x - width * scale / 2.0f;
        *top = y - height * scale / 2.0f + 2.0f;
    } else {
        *left = x;
        *top = y;
    }
}

KinderLabelWork* KinderLabelWorkOf(Task* task) {
    return task ? reinterpret_cast<KinderLabelWork*>(task->work64) : nullptr;
}

// Keeps the lit flag in step with the selection every frame. The label holds a pointer to the
// selected index and not a copy, so that variable must live as long as the label. While time is
// stopped the flag stays as it was.
void KinderLabelExec(Task* task) {
    if (TimeStopMask) return;
    KinderLabelWork* w = KinderLabelWorkOf(task);
    if (!w || !(w->flags & KINDER_LABEL_FLAG_SELECTABLE) || !w->selection) return;
    if (*w->selection == w->index)
        w->flags |= KINDER_LABEL_FLAG_LIT;
    else
        w->flags &= ~static_cast<u32>(KINDER_LABEL_FLAG_LIT);
}

namespace {
void LabelDisplay(Task* task) {
    KinderLabelWork* w = KinderLabelWorkOf(task);
    if (!w || !w->canvas) return;
    const u32 c = (w->flags & KINDER_LABEL_FLAG_LIT) ? w->highlight : w->colour;
    MsgCanvasDraw(w->canvas, &c, w->x, w->y, w->scale, w->scale);
}

// The label owns its canvas, which is freed here and nowhere else once the task is set up.
void LabelDestruct(Task* task) {
    KinderLabelWork* w = KinderLabelWorkOf(task);
    if (w && w->canvas) MsgCanvasFree(w->canvas);
    if (w) w->canvas = nullptr;
}
} // namespace

Task* KinderLabelCreate(Task* parent, const KinderLabel* p) {
    if (!p) return nullptr;
    s32 width = 0, height = 0;
    // The canvas is made before the task, so a missing text leaves no empty label behind.
    MsgCanvas* canvas = (p->flags & KINDER_LABEL_LITERAL) ? KinderCanvasMake(p->text, &width, &height)
                                                           : KinderMsgCanvas(p->message, p->bank, &width, &height);
    if (!canvas) return nullptr;
    Task* t = parent ? TaskSpawnChild(TASK_WORK64 | TASK_DATA1, KinderLabelExec, parent)
                     : TaskSpawn(TASK_WORK64 | TASK_DATA1, 2, KinderLabelExec, "AL_KinderPMessageExec");
    // The destructor is not set yet at this point, so retiring the task would not free the canvas;
    // it has to be done by hand.
    if (!t || !t->work64) {
        if (t) TaskRetire(t);
        MsgCanvasFree(canvas);
        return nullptr;
    }
    KinderLabelWork* w = KinderLabelWorkOf(t);
    w->canvas = canvas;
    w->selection = p->selection;
    w->index = p->index;
    w->flags = (p->flags & KINDER_LABEL_SELECTABLE) ? static_cast<u32>(KINDER_LABEL_FLAG_SELECTABLE) : 0u;
    // Works out the lit state now, so the first picture has the right colour even before
    // KinderLabelExec has run.
    if ((w->flags & KINDER_LABEL_FLAG_SELECTABLE) && p->selection && *p->selection == p->index)
        w->flags |= KINDER_LABEL_FLAG_LIT;
    w->scale = KinderLabelScale(p->flags, p->scale, p->maxWidth, static_cast<f32>(width));
    KinderLabelPlace(p->flags, p->x, p->y, static_cast<f32>(width), static_cast<f32>(height), w->scale, &w->x, &w->y);
    w->depth = p->depth;
    w->width = static_cast<f32>(width) * w->scale;
    w->height = static_cast<f32>(height) * w->scale;
    w->colour = p->colour;
    w->highlight = p->highlight;
    t->disp = LabelDisplay;
    t->dest = LabelDestruct;
    return t;
}

// ---- The message bar ----
namespace {
// Also frees a literal text that was handed over but never laid out. The owner check keeps another
// task from taking down the current bar.
void BarDestruct(Task* task) {
    if (!KinderBar || KinderBar->task != task) return;
    if (KinderBar->canvas) MsgCanvasFree(KinderBar->canvas);
    if (KinderBar->text) MEM_FREE(KinderBar->text);
    MEM_FREE(KinderBar);
    KinderBar = nullptr;
}

void BarDisplay(Task* task) {
    KinderMsgBar* b = KinderBar;
    if (!b || b->task != task) return;
    // The bar's alpha alone is the lowest byte of an RGBA colour, so this is black at that
    // opacity.
    KinderRectFill(static_cast<u32>(b->alpha), 0.0f, 640.0f, 368.0f, 438.0f, -1.1f);
    if (b->canvas) {
        const u32 c = static_cast<u32>(b->textAlpha > 255 ? 255 : b->textAlpha) << 24 | 0xFFFFFFu;
        // Narrower than 16:10, the text stands 30 pixels further in.
        const f32 x = b->textX + (MenuAspect() * 4.0f / 3.0f < 1.6f ? 30.0f : 0.0f);
        MsgCanvasDraw(b->canvas, &c, x, 373.0f, 1.0f, 1.0f);
    }
    // The mark shows for 15 of every 30 frames, and only under a text at full opacity, so it
    // disappears as soon as a fade begins.
    if (b->textAlpha == 255 && b->blink == 1 && RealFrameCount % 30 < 15)
        KinderNextMarkDraw(580.0f, 404.0f, 1);
}
} // namespace

Task* KinderMsgBarCreate(Task* room) {
    // There is one bar at a time: a second call returns the task of the first, whatever room it is
    // given.
    if (KinderBar) return KinderBar->task;
    if (!room) return nullptr;
    auto* b = static_cast<KinderMsgBar*>(MEM_ALLOC(sizeof(KinderMsgBar)));
    if (!b) return nullptr;
    std::memset(b, 0, sizeof *b);
    Task* t = TaskSpawnChild(0, KinderMsgBarExec, room);
    if (!t) {
        MEM_FREE(b);
        return nullptr;
    }
    b->state = 2;
    // An index outside the four items means nothing to show; the bar stays without text until
    // KinderMsgBarSet puts it back to 0.
    b->current = 255;
    for (s16& i : b->items)
        i = -1;
    b->alpha = 255;
    b->task = t;
    KinderBar = b;
    t->disp = BarDisplay;
    t->dest = BarDestruct;
    return t;
}

// Replaces the list with one message. A text on show is first faded out, and state 3 then lays out
// the new one; in states 2 and 3 it is picked up without a fade. A negative number frees the text
// at once and leaves the bar empty.
void KinderMsgBarSet(s32 n) {
    KinderMsgBar* b = KinderBar;
    if (!b) return;
    for (s16& i : b->items)
        i = -1;
    b->items[0] = static_cast<s16>(n);
    b->count = n >= 0 ? 1 : 0;
    b->current = 0;
    b->change = 1;
    if (b->state == 4) b->state = 5;
    if (n < 0 && b->canvas) {
        MsgCanvasFree(b->canvas);
        b->canvas = nullptr;
    }
}

// State 0 waits, 1 fades the bar in, 2 and 3 fetch a text, 4 holds it, 5 fades it out and 6 fades
// the whole bar and retires it. A bar starts in state 2, already opaque.
void KinderMsgBarExec(Task* task) {
    KinderMsgBar* b = KinderBar;
    if (!b || b->task != task) return;
    switch (b->state) {
    case 0:
        if (b->wait > 0)
            b->wait--;
        else
            b->state = 1;
        break;
    case 1:
        // Tested before adding, so the byte cannot wrap. From 0 it reaches 245 in 35 steps, and
        // the 36th sets 255.
        if (b->alpha + 7 >= 248) {
            b->alpha = 255;
            b->state = 2;
        } else {
            b->alpha = static_cast<u8>(b->alpha + 7);
        }
        break;
    case 2:
        b->state = 3;
        break;
    case 3: {
        if (b->canvas) MsgCanvasFree(b->canvas);
        b->canvas = nullptr;
        // A literal text goes before the numbered items and is used once: it is freed and its flag
        // cleared right after the layout.
        if (b->literal && b->text) {
            b->canvas = KinderCanvasMake(b->text, nullptr, nullptr);
            MEM_FREE(b->text);
            b->text = nullptr;
            b->literal = 0;
        } else if (b->current < 4 && b->items[b->current] >= 0) {
            b->canvas = KinderMsgCanvas(b->items[b->current], b->banks[b->current], nullptr, nullptr);
        }
        if (b->current < 4) {
            b->current++;
            // Goes back to the first item at the end of the list, unless a change is still
            // pending, which is cleared only once a canvas has been made.
            if (b->current >= b->count && !b->change) b->current = 0;
        }
        if (b->canvas) {
            b->change = 0;
            b->textX = 20.0f;
            b->textAlpha = 255;
            b->countdown = 10;
            b->state = 4;
        } else {
            // Without a canvas the bar alternates between states 2 and 3, looking for a text every
            // second frame.
            b->state = 2;
        }
        break;
    }
    case 4:
        if (b->countdown > 0) b->countdown--;
        if (b->change) b->state = 5;
        break;
    case 5:
        // From 255 the text falls to 15 in 12 steps, and the 13th sets 0 and fetches the next
        // text.
        if (b->textAlpha < 20) {
            b->textAlpha = 0;
            b->state = 3;
        } else {
            b->textAlpha = static_cast<u16>(b->textAlpha - 20);
        }
        break;
    case 6:
        b->blink = 0;
        // Stops before the subtraction of 8 could wrap the byte. From 255 it takes 30 steps to
        // reach 15, and the next one retires the task; BarDestruct then frees the bar.
        if (b->alpha < 16) {
            TaskRetire(task);
            return;
        }
        b->alpha = static_cast<u8>(b->alpha - 8);
        break;
    default:
        break;
    }
}

// ---- Windows ----
AlMsgWindow* KinderWindowOpen(f32 x, f32 y, f32 width, f32 height) {
    auto* w = static_cast<AlMsgWindow*>(MEM_ALLOC(sizeof(AlMsgWindow)));
    if (!w) return nullptr;
    // Cleared before AlMsgWindowInit, while the area is set after it, so these values stand
    // whatever the call wrote. The caller frees the window with KinderWindowFree.
    std::memset(w, 0, sizeof *w);
    if (!AlMsgWindowInit(w)) {
        MEM_FREE(w);
        return nullptr;
    }
    //! The rooms give the text area itself (the warning window's frame margins are not taken off:
    //! a 52-pixel room window kept 12 pixels, less than a line of 24-pixel glyphs, and showed nothing).
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    w->scale = 1.0f;
    AlMsgWindowShow(w);
    return w;
}

void KinderWindowFree(AlMsgWindow** window) {
    if (!window || !*window) return;
    // The window's contents go first, then the struct that holds them. The caller's pointer is
    // cleared, so a second call does nothing.
    AlMsgWindowFree(*window);
    MEM_FREE(*window);
    *window = nullptr;
}

void KinderWindowText(AlMsgWindow* window, const char* text) {
    if (window && text) AlMsgWindowAddText(text, window, 0);
}

void KinderMsgNote(s32 n) {
    if (KinderMsgShownCount >= 16) {
        // Drops the oldest number to make room at the end. The ranges overlap, which memmove
        // allows and memcpy does not.
        std::memmove(KinderMsgShown, KinderMsgShown + 1, sizeof(s32) * 15);
        KinderMsgShownCount = 15;
    }
    KinderMsgShown[KinderMsgShownCount++] = n;
}

// The number is noted even if the table has no text for it, so the list shows what was asked for,
// not what was seen.
void KinderWindowMsg(AlMsgWindow* window, const u8* table, s32 n) {
    KinderMsgNote(n);
    KinderWindowText(window, AlMsgTableGet(table, n));
}

// Counts the four-byte big-endian words up to the end mark 0xFFFFFFFF. Nothing else stops the
// loop, so the table must have that mark.
s32 KinderMsgCount(const u8* table) {
    if (!table) return 0;
    s32 n = 0;
    for (const u8* p = table;; p += 4, n++) {
        const u32 v = (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
        if (v == 0xFFFFFFFFu) return n;
    }
}

void KinderWindowWait(AlMsgWindow* window) {
    if (window) AlMsgWindowWaitA(window);
}

// A missing window counts as empty, so rooms that wait for their texts go on when the window could
// not be opened.
s32 KinderWindowEmpty(const AlMsgWindow* window) {
    return !window || window->itemCount <= 0;
}

u8* KinderRoomMsgLoadLanguage(s32 language, const char* name) {
    return AlMsgFileLoad(language, name);
}

u8* KinderRoomMsgLoad(const char* name) {
    return AlMsgFileLoad(TextLanguage, name);
}

// ---- Screen helpers ----
s32 KinderGlyphCell(s32 code, s16 rect[4]) {
    s32 cell = -1;
    // Codes 1 to 94 use cells 0 to 93 and 96 to 254 the cells 94 to 252. Code 95 has no cell, so
    // codes above it are shifted by one more. The rest give an empty rectangle and 0.
    if (code >= 1 && code <= 94) cell = code - 1;
    if (code >= 96 && code <= 254) cell = code - 2;
    if (cell < 0) {
        rect[0] = rect[1] = rect[2] = rect[3] = 0;
        return 0;
    }
    const s32 col = cell % 23, row = cell / 23;
    // The order is left, right, top, bottom, with margins of 4 and 8 inside a 176 x 352 cell. Code
    // 24 is cell 23, the first of row 1, and gives 4, 172, 360, 696.
    rect[0] = static_cast<s16>(col * 176 + 4);
    rect[1] = static_cast<s16>(col * 176 + 172);
    rect[2] = static_cast<s16>(row * 352 + 8);
    rect[3] = static_cast<s16>(row * 352 + 344);
    return 1;
}

// On success a matrix moved to that screen point is left on the stack, and the caller must pop it
// after drawing. On 0 nothing was pushed and nothing may be popped.
s32 KinderScreenPoint(f32 x, f32 y, f32 depth) {
    const f32 point[3] = {x, y, depth};
    f32 at[3];
    AlScreenToWorld(at, point);
    if (!kzPushMatrix()) return 0;
    kzTranslate(kzMatrixStack.current, at[0], at[1], at[2]);
    return 1;
}

namespace {
// Shared by the begin functions and QuadStrip: it picks the vertex layout, so a begin must come
// before the quads it applies to.
bool g_quadTextured = false;
// The sheet the textured quads were begun with did not load: they draw nothing until the next
// begin (plain white quads otherwise).
bool g_quadSheetMissing = false;

void QuadStrip(const f32 pos[4][2], const f32 uv[4][2], u32 argb, f32 depth) {
    struct Vertex {
        f32 x, y, z;
        u32 colour;
        f32 u, v;
    };
    // The untextured layout sends just the first 16 bytes of a vertex, so u and v have to stay
    // last.
    static_assert(sizeof(Vertex) == 24);
    if (g_quadTextured && g_quadSheetMissing) return;
    // Holds quads at depth -1 or further away: -0.5 becomes -1, while -1.3 is kept.
    const f32 d = depth < -1.0f ? depth : -1.0f;
    //! Fog stays off over the quads only: the 3D draws after them keep the fog they had.
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    kzPrimVertexLayout(g_quadTextured ? 1 : 0);
    kzPrimBatchBegin(KZPRIM_STRIP, 4);
    for (s32 i = 0; i < 4; i++) {
        // x and y are multiplied by the depth so that dividing by it gives the pixel back: x 100
        // at depth -1.3 goes out as -130. Depth then changes the sorting and not the place.
        const Vertex v = {pos[i][0] * d, pos[i][1] * d, d, argb, uv[i][0], uv[i][1]};
        VertexBatchWrite(&v, g_quadTextured ? 24 : 16);
    }
    VertexBatchDraw();
    KzFogEnable = fog;
    kzUpdateFog();
}
} // namespace

void KinderSprite2DBegin(KZS_TEXTURE_LIST* list, s32 n) {
    g_quadTextured = true;
    g_quadSheetMissing = !TexListHoldsTexture(list                ? list
                                              : kzCurrentTexState ? kzCurrentTexState->texList
                                                                  : nullptr);
    // Returns before any drawing state is changed. A null list stands for the one currently bound,
    // and a negative n keeps the current texture.
    if (g_quadSheetMissing) return;
    if (list) kzSetTextureList(list);
    if (n >= 0) kzSetTexture(n);
    kzSetScreenSpaceMatrix();
    // Bilinear filtering while the texture state is bound, the address modes as the sprites have them.
    const u8 saved = TextureOverrideFlags;
    s32 values[4];
    std::memcpy(values, TextureOverrideValues, sizeof values);
    TextureOverrideFlags |= 0xF;
    TextureOverrideValues[0] = TextureOverrideValues[1] = 0;
    TextureOverrideValues[2] = TextureOverrideValues[3] = 1;
    kzSetTranslucentState();
    kzBindTextureState();
    // The overrides are needed only while the state is bound; putting them back keeps later draws
    // from inheriting them.
    TextureOverrideFlags = saved;
    std::memcpy(TextureOverrideValues, values, sizeof values);
    g_quadTextured = true;
}

void KinderFill2DBegin() {
    kzSetScreenSpaceMatrix();
    kzSetTranslucentState();
    kzSetUntexturedState();
    g_quadTextured = false;
}

// Moves alpha from the lowest byte to the highest: 0x11223344 becomes 0x44112233.
u32 KinderQuadColour(u32 rgba) {
    return rgba >> 8 | rgba << 24;
}

// Takes only the texture part of q, in units of KINDER_QUAD_UNIT; the corners come from the
// arguments, so one quad can be drawn at any size.
void KinderQuadDrawAt(const KinderQuad& q, f32 x0, f32 x1, f32 y0, f32 y1, u32 rgba, f32 depth) {
    constexpr f32 k = 1.0f / static_cast<f32>(KINDER_QUAD_UNIT);
    const f32 u0 = q.u0 * k, u1 = q.u1 * k, v0 = q.v0 * k, v1 = q.v1 * k;
    // Strip order: top left, bottom left, top right, bottom right.
    const f32 pos[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
    const f32 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
    QuadStrip(pos, uv, KinderQuadColour(rgba), depth);
}

void KinderQuadDraw(const KinderQuad& q, u32 rgba, f32 depth) {
    KinderQuadDrawAt(q, q.x0, q.x1, q.y0, q.y1, rgba, depth);
}

void KinderQuadFamilyTile(const KinderQuad& q, f32 x, f32 y, f32 width, f32 height, u32 rgba, f32 depth) {
    const f32 w = static_cast<f32>(q.x1 - q.x0), h = static_cast<f32>(q.y1 - q.y0);
    // With a tile of no size the loops below would never advance.
    if (w <= 0.0f || h <= 0.0f) return;
    for (f32 dy = 0.0f; dy < height; dy += h)
        for (f32 dx = 0.0f; dx < width; dx += w) {
            // The last tile of a row or column is cut, not squeezed: 100 pixels of a 64-pixel tile
            // give one of 64 and one of 36, and the latter shows 36/64 of the texture's width.
            const f32 cw = width - dx < w ? width - dx : w, ch = height - dy < h ? height - dy : h;
            KinderQuad t = q;
            t.u1 = static_cast<s16>(q.u0 + (q.u1 - q.u0) * cw / w);
            t.v1 = static_cast<s16>(q.v0 + (q.v1 - q.v0) * ch / h);
            KinderQuadDrawAt(t, x + dx, x + dx + cw, y + dy, y + dy + ch, rgba, depth);
        }
}

// Begins the untextured mode itself and leaves it on, so textured quads drawn afterwards need
// KinderSprite2DBegin again.
void KinderRectFill(u32 rgba, f32 x0, f32 x1, f32 y0, f32 y1, f32 depth) {
    KinderFill2DBegin();
    KinderQuadDrawAt(KinderQuad{}, x0, x1, y0, y1, rgba, depth);
}
