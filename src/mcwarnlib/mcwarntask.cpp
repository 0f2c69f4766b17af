// Memory-card warning screens: the text holder "ManTxt" that keeps the language's warning text
// file, the text lookup by request kind, the four single-message screens and the multi screen
// that follows the current request. Each screen owns one centred canvas that it fades in, holds
// and fades out.
#include <cstdio>
#include <cstring>

#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/mcwarnlib/mcwarnlib.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/task.h"

// Loads the warning texts and shows them through screen tasks. A create function makes sure the
// text holder exists, fills in the wording and lets ScreenMake spawn a task whose exec routine
// steps the canvas alphas. The task's destructor frees the canvas and clears CardWarnScreen, which
// tells the waiting warning task that the screen has closed. The texts live in g_holder, which the
// holder task reloads when TextLanguage changes; with no file loaded, lookups give the load error
// text instead of null.
Task* CardWarnTextHolder = nullptr;
s32 CardWarnSlot = -1;
s32 CardWarnPort = 0;
s32 CardWarnPendingSlot = 0;

namespace {
const char kLoadError[] = "TEXT LOAD ERROR";
const char kLanguageLetters[] = "jefsgi";

// The entries of texts point into file, so both are replaced together, and a pointer from
// CardWarnWord is good only until the next reload or HolderDestroy.
struct TextHolder {
    u8* file; // the expanded text file (owned)
    const char* texts[CARD_WARN_TEXTS];
    s32 language;
    s32 failed; // the language whose file could not be loaded since the last change, -1 none
};
TextHolder g_holder = {nullptr, {}, -1, -1};

bool LoadFile(s32 language) {
    char name[20];
    // Language picks the letter by position; a value outside 0 to 5 takes index 1, so language 9
    // loads mcwarn_e.prs.
    std::snprintf(name, sizeof(name), "mcwarn_%c.prs",
                  kLanguageLetters[language >= 0 && language <= 5 ? language : 1]);
    u32 size = 0;
    u8* file = static_cast<u8*>(FilePrsLoadNewSized(name, &size));
    // Parsed into a local table first, so that a failed load leaves the old file and its texts in
    // use.
    const char* texts[CARD_WARN_TEXTS];
    if (!file || !CardWarnTextsParse(file, size, texts)) {
        if (file) {
            GameLogWarn("card warnings: %s has a broken text table", name);
            FileFree(file);
        }
        return false;
    }
    if (g_holder.file) FileFree(g_holder.file);
    g_holder.file = file;
    std::memcpy(g_holder.texts, texts, sizeof(texts));
    // Kept as given, not as the index used for the letter, or HolderExec would reload an
    // out-of-range language on every run.
    g_holder.language = language;
    return true;
}

void HolderDestroy(Task*) {
    if (g_holder.file) FileFree(g_holder.file);
    g_holder = {nullptr, {}, -1, -1};
    CardWarnTextHolder = nullptr;
}

// A file that could not be loaded is tried again only after the language has changed once more:
// every frame it would be read and reported again.
void HolderExec(Task*) {
    // With language 1 loaded and 3 failing, failed becomes 3 and the texts of 1 stay in use; going
    // back to 1 clears the mark, so a later change to 3 tries the file again.
    if (TextLanguage == g_holder.language) {
        g_holder.failed = -1;
        return;
    }
    if (TextLanguage == g_holder.failed) return;
    g_holder.failed = LoadFile(TextLanguage) ? -1 : TextLanguage;
}

// ---- Screens ---------------------------------------------------------------------------------------
enum : u32 { FIRST = 0xB8C0C0u, TEXT = 0x503010u, PANEL = 0xB46C28u };
// Same order as Colours and same values as the shown alphas in AlphasSet; change the three
// together.
constexpr u32 kCap[3] = {0xE0, 0xFF, 0xA0};

u32* Colours(MsgCanvas* c, s32 i) {
    return i == 0 ? &c->shadowColour : i == 1 ? &c->textColour : &c->panelColour;
}

void AlphasSet(MsgCanvas* c, bool shown) {
    if (!c) return;
    c->shadowColour = (shown ? 0xE0000000u : 0) | FIRST;
    c->textColour = (shown ? 0xFF000000u : 0) | TEXT;
    c->panelColour = (shown ? 0xA0000000u : 0) | PANEL;
}

// Every alpha by delta, within 0 and its cap.
void AlphasStep(MsgCanvas* c, s32 delta) {
    if (!c) return;
    for (s32 i = 0; i < 3; i++) {
        u32* w = Colours(c, i);
        s32 a = static_cast<s32>(*w >> 24) + delta;
        a = a < 0 ? 0 : (a > static_cast<s32>(kCap[i]) ? static_cast<s32>(kCap[i]) : a);
        *w = (*w & 0x00FFFFFFu) | (static_cast<u32>(a) << 24);
    }
}

// A screen keeps its canvas in its task's spare word.
MsgCanvas* CanvasOf(Task* t) {
    return SlotAs<MsgCanvas*>(t->spare);
}
void CanvasSet(Task* t, MsgCanvas* c) {
    SlotSet(t->spare, c);
}

void CanvasFree(Task* t) {
    MsgCanvas* c = CanvasOf(t);
    if (!c) return;
    MsgCanvasFree(c);
    CanvasSet(t, nullptr);
}

void CanvasMake(Task* t, const char* text, bool shown) {
    // The old canvas goes first, so a failed create leaves the slot empty; the screen then still
    // runs its steps but draws nothing.
    CanvasFree(t);
    MsgCanvas* c = CardWarnCanvasCentred(text, 240);
    if (!c) {
        GameLogWarn("card warnings: no canvas for the warning text");
        return;
    }
    AlphasSet(c, shown);
    CanvasSet(t, c);
}

void ScreenDisplay(Task* t) {
    if (MsgCanvas* c = CanvasOf(t)) MsgCanvasDrawPanel(c);
}

void ScreenDestroy(Task* t) {
    CanvasFree(t);
    // Compared with t first, so that destroying an older screen does not wipe the pointer to a
    // newer one.
    if (CardWarnScreen == t) CardWarnScreen = nullptr;
}

// The slot letter of the problem: the pending slot of the card layer when none was given.
const char* SlotLetter() {
    s32 slot = CardWarnSlot;
    if (slot == -1) {
        slot = 0;
        CardWarnPendingSlot = 0;
    } else {
        // A given slot is used up by one call: with 1 set, the first call returns "B" and a second
        // returns "A".
        CardWarnSlot = -1;
    }
    return slot == 1 ? "B" : "A";
}

bool AnyPress() {
    return ((PadPress[0] | PadPress[1]) & 0x306FEu) != 0;
}

void SingleExec(Task* t) {
    TaskData1* d = t->data1;
    MsgCanvas* c = CanvasOf(t);
    switch (d->action) {
    case 0:
        // Sixty steps of 4 add up to 240: the shadow is full at 224 after 56 steps, the panel at
        // 160 after 40. A canvas made shown is already at its caps and does not change.
        AlphasStep(c, 4);
        if (++d->timer >= 60) {
            d->action = 1;
            d->timer = 0;
        }
        break;
    case 1:
        d->timer++;
        if (d->timer >= 1200 || (d->timer > 180 && AnyPress())) d->action = 2;
        break;
    case 2:
        AlphasStep(c, -4);
        // The shadow alpha alone decides the end, 56 steps down from 224; a screen without a
        // canvas ends at once.
        if (!c || (c->shadowColour >> 24) == 0) {
            d->action = 3;
            TaskRelease(t);
        }
        break;
    default:
        break;
    }
}

Task* ScreenMake(const char* name, TaskRoutine exec, const char* text, bool shown) {
    CardWarnTextLoad();
    Task* t = TaskSpawn(TASK_DATA1, 0, exec, name);
    if (!t) return nullptr;
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    t->disp5 = ScreenDisplay;
    t->dest = ScreenDestroy;
    // Must come before CanvasMake, which begins by freeing whatever the spare word points to.
    CanvasSet(t, nullptr);
    if (text) CanvasMake(t, text, shown);
    return t;
}

void MultiText(Task* t, s32 kind) {
    char text[CARD_WARN_TEXT_MAX];
    static const char* const kPorts[4] = {"A", "B", "C", "D"};
    const char* source = CardWarnText(kind);
    // The mask keeps the port inside kPorts: kind 5 with CardWarnPort 2 puts "C" into word 3.
    if (kind == 2 || kind == 5)
        CardWarnFormat(text, source, kPorts[CardWarnPort & 3]);
    else if (kind == 6)
        CardWarnFormat(text, source, "3");
    else
        std::snprintf(text, sizeof(text), "%s", source);
    CanvasMake(t, text, false);
}

void MultiExec(Task* t) {
    TaskData1* d = t->data1;
    switch (d->action) {
    case 0:
        d->index = CardWarnRequest;
        MultiText(t, d->index);
        if (d->index != 2 && d->index != 5 && d->index != 6 && d->index != 7) TaskRetire(t);
        d->action = 1;
        d->timer = 0;
        break;
    case 1:
        AlphasStep(CanvasOf(t), 4);
        if (++d->timer >= 60) d->action = 2;
        break;
    case 2:
        // Zero is tested first because it also differs from index. It fades the screen out for
        // good, whereas a change to another request goes to step 4, which drops the canvas without
        // a fade and starts again at step 0 with the new text.
        if (CardWarnRequest == 0) {
            d->action = 3;
        } else if (PlayerPort[0] != -1 && d->index != 4 && d->index != 0 && (PadPress[0] & 0xE)) {
            d->action = 3;
        } else if (CardWarnRequest != d->index) {
            d->action = 4;
        }
        break;
    case 3: {
        MsgCanvas* c = CanvasOf(t);
        AlphasStep(c, -4);
        if (!c || (c->shadowColour >> 24) == 0) {
            d->action = 5;
            TaskRelease(t);
        }
        break;
    }
    case 4:
        CanvasFree(t);
        d->action = 0;
        break;
    default:
        break;
    }
}

void MultiDisplay(Task* t) {
    const u8 step = t->data1 ? t->data1->action : 0;
    // Step 0 has no canvas for the current text yet and step 4 is about to free the old one, so
    // neither is drawn.
    if (step >= 1 && step <= 3) ScreenDisplay(t);
}
} // namespace

bool CardWarnTextsParse(const u8* file, u32 size, const char* out[CARD_WARN_TEXTS]) {
    if (!file || size < CARD_WARN_TEXTS * 4u) return false;
    const char* texts[CARD_WARN_TEXTS];
    for (s32 i = 0; i < CARD_WARN_TEXTS; i++) {
        const u8* p = file + 4 * i;
        const u32 off = (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
        // The table takes 108 bytes, so an offset must lie between 108 and size - 1: bytes 00 00
        // 00 6C give 108, the lowest accepted. One bad entry rejects the whole file.
        if (off < CARD_WARN_TEXTS * 4u || off >= size) return false;
        // An unterminated text reads as the load error.
        texts[i] =
            std::memchr(file + off, 0, size - off) ? reinterpret_cast<const char*>(file + off) : kLoadError;
    }
    std::memcpy(out, texts, sizeof(texts));
    return true;
}

void CardWarnTextLoad() {
    // One holder serves all screens; a new one is made only after HolderDestroy has cleared this
    // pointer.
    if (CardWarnTextHolder) return;
    Task* t = TaskNewLinked(0, HolderExec, "ManTxt");
    if (!t) return;
    t->dest = HolderDestroy;
    CardWarnTextHolder = t;
    if (!LoadFile(TextLanguage)) {
        GameLogWarn("card warnings: no warning text file for language %d", static_cast<int>(TextLanguage));
        TaskRetire(t);
    }
}

const char* CardWarnWord(s32 n) {
    if (!CardWarnTextHolder || !g_holder.file || n < 0 || n >= CARD_WARN_TEXTS) return kLoadError;
    return g_holder.texts[n];
}

const char* CardWarnText(s32 kind) {
    if (kind < 2 || kind > 28) return kLoadError;
    switch (kind) {
    case 2:
    case 5:
        return CardWarnWord(3);
    case 3:
        return CardWarnWord(1);
    case 4:
        return CardWarnWord(2);
    case 6:
        return CardWarnWord(5);
    case 7:
        return CardWarnWord(4);
    default:
        // Kinds 8 to 28 map straight on, 8 to word 6 and 28 to word 26, the last one.
        return CardWarnWord(kind - 2);
    }
}

Task* CardWarnNoCardCreate() {
    char text[CARD_WARN_TEXT_MAX];
    // Needed although ScreenMake loads too: CardWarnWord is evaluated as an argument, before
    // ScreenMake runs.
    CardWarnTextLoad();
    return ScreenMake("DisplayMCWarnNoCardExecutor", SingleExec, CardWarnFormat(text, CardWarnWord(3), "A"),
                      false);
}

Task* CardWarnNoCapacityCreate() {
    char text[CARD_WARN_TEXT_MAX];
    CardWarnTextLoad();
    // Request 3 takes a "3" in place of a slot letter and leaves CardWarnSlot unread; requests 24
    // to 28 use words 22 to 26 with the letter.
    if (CardWarnRequest == 3)
        CardWarnFormat(text, CardWarnWord(1), "3");
    else
        CardWarnFormat(text, CardWarnText(CardWarnRequest), SlotLetter());
    return ScreenMake("DisplayMCWarnNoCapacityExecutor", SingleExec, text, true);
}

Task* CardWarnNoFileNumCreate() {
    char text[CARD_WARN_TEXT_MAX];
    CardWarnTextLoad();
    return ScreenMake("DisplayMCWarnNoFileNumCapacityExecutor", SingleExec,
                      CardWarnFormat(text, CardWarnWord(12), SlotLetter()), true);
}

Task* CardWarnWrongSectorCreate() {
    char text[CARD_WARN_TEXT_MAX];
    CardWarnTextLoad();
    return ScreenMake("DisplayMCWarnWrongSectorSizeExecutor", SingleExec,
                      CardWarnFormat(text, CardWarnWord(16), SlotLetter()), true);
}

Task* CardWarnMultiScreenCreate() {
    Task* t = ScreenMake("DisplayMCWarnMultiExecutor", MultiExec, nullptr, false);
    if (t) t->disp5 = MultiDisplay;
    return t;
}

const char* CardWarnFormat(char* out, const char* text, const char* arg) {
    // The texts come from the warning file: never a format string of their own.
    u32 n = 0;
    bool used = false;
    auto put = [&](char ch) {
        // One byte is kept for the terminator, so a long result is cut at 511 characters.
        if (n + 1 < CARD_WARN_TEXT_MAX) out[n++] = ch;
    };
    // With arg "A", "Slot %s, 100%% %d" becomes "Slot A, 100% %d", as only the first placeholder
    // is filled.
    for (const char* p = text ? text : ""; *p; p++) {
        if (p[0] == '%' && p[1] == '%') {
            put('%');
            p++;
        } else if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && !used) {
            for (const char* a = arg ? arg : ""; *a; a++)
                put(*a);
            used = true;
            p++;
        } else {
            put(*p);
        }
    }
    out[n] = '\0';
    return out;
}

MsgCanvas* CardWarnCanvasCentred(const char* text, s32 centreY) {
    MsgCanvas* c = MsgCanvasCreate(text, TextLanguage, -1, -1);
    if (!c) return nullptr;
    MsgCanvasCentreOn(c, 320, centreY);
    // Must follow the centring, so that the panel takes the y of the centred text.
    c->panelY = c->y;
    return c;
}
