// The message window: one task at a time that shows a text page by page in a translucent band,
// with fade in and out, page voices, page times and waits for a button. Its pages are rendered
// into the shared work buffer and made into the fixed texture id of the window.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/OBJECT/ef_message.h"
#include "src/adx.h"
#include "src/file_ctl.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/stage_loop.h"

// Shows one text window as a task. Open ends the previous window, copies the text into a record
// kept in the task's work64 slot and renders the first page. Each frame the exec routine runs
// WindowStep, which moves the fade byte in data1->index and the page timer, and calls NextPage at
// a page end. The display routine draws the canvas at that fade, and the destroy routine frees the
// record and its text.
Task* MsgWinCurrent = nullptr;
s32 MsgWinBlink = 0;

namespace {
const char* const kMessageFile = "..\\..\\src\\OBJECT\\ef_message.c";

bool PageEndChar(char c) {
    return c == ' ' || c == ':';
}

// Sets up, measures, sets up again and renders one page (cut at its following '\f' by the
// caller), then makes its texture: the window's page rendering.
void PageRender(MsgWindow* w, const char* page, s32 charSpacing, s32 lineSpacing, u16 colourWord) {
    MsgCanvas* c = &w->canvas;
    // The first setup has no pixels and only gives measuring its spacings; the second uses the
    // measured size. A text 320 wide still gets a canvas 500 wide, one 620 wide gets 620. Both
    // pass y as 352, so a shift made by BandSet for an earlier page does not add up.
    MsgCanvasSetup(c, MSGWIN_BAND_MIN, 70, 352, 500, MSG_WINDOW_TEX_SLOT, nullptr, charSpacing, lineSpacing,
                   colourWord);
    u16 mw = 0, mh = 0;
    MsgTextMeasure(page, c, w->fontIndex, &mw, &mh);
    MsgCanvasSetup(c, mh, 70, 352, mw > 500 ? mw : 500, MSG_WINDOW_TEX_SLOT,
                   reinterpret_cast<u32*>(FileWorkBuffer), charSpacing, lineSpacing, colourWord);
    MsgTextRender(page, w->fontIndex, c);
    MsgCanvasTexMake(c);
    c->textColour = 0xFFFFFFFF;
    c->panelColour = 0x60003090;
    c->shadowColour = 0xFF000000;
}

// The band of a page by window type: at least 52 high except for types 3 and 4; a short type 2
// page moves down to the band's bottom.
void BandSet(MsgWindow* w) {
    MsgCanvas* c = &w->canvas;
    const s32 h = c->height;
    if (w->windowType == 3 || w->windowType == 4) {
        c->panelHeight = (u16)h;
        return;
    }
    // Runs after PageRender, since it needs the measured height. A type 2 page 24 high moves from
    // y 352 to 380, so its text ends at 404, the bottom of a 52-high band starting at 352.
    if (h < MSGWIN_BAND_MIN) {
        c->panelHeight = MSGWIN_BAND_MIN;
        if (w->windowType == 2) c->y = (u16)(c->y + (MSGWIN_BAND_MIN - h));
    }
}

s32 PageTime(const MsgWindow* w, s32 headerTime) {
    // Button windows ignore the W item: the 15 frames only delay the moment the button is first
    // looked at.
    if (w->displayTime < 0) return 15;
    return headerTime >= 0 ? headerTime : w->displayTime;
}

Task* Open(s32 type, const char* text, s32 displayTime, s32 font, Task** ownerSlot, s32 execChoice) {
    bool replaced = false;
    if (MsgWinCurrent) {
        TaskRelease(MsgWinCurrent);
        MsgWinCurrent = nullptr;
        // A window that takes over from an open one starts opaque instead of fading in again.
        replaced = true;
    }
    const TaskRoutine exec = execChoice == 1 ? EfMsgWnd0Exec_LevelUpDai : EfMsgWnd0Exec;
    Task* task =
        TaskSpawn(TASK_DATA1, 3, exec, execChoice == 1 ? "EfMsgWnd0Exec_LevelUpDai" : "EfMsgWnd0Exec");
    if (!task) return nullptr;
    const s32 line = execChoice == 1 ? 3010 : 2662;
    MsgWindow* w = static_cast<MsgWindow*>(MemCallocG(1, sizeof(MsgWindow), kMessageFile, line));
    if (!w) {
        TaskRelease(task);
        return nullptr;
    }
    if (!text) text = "";
    const u32 length = (u32)std::strlen(text);
    w->textCopy = static_cast<char*>(MemAllocG(length + 1, kMessageFile, line + 3));
    if (!w->textCopy) {
        // MsgWinDestroy is not installed yet at this point, so the record has to be freed here by
        // hand.
        MemFreeG(w, kMessageFile, 3159);
        TaskRelease(task);
        MsgWinCurrent = nullptr;
        return nullptr;
    }
    std::memcpy(w->textCopy, text, length + 1);
    w->fontIndex = font;
    w->windowType = type;
    w->displayTime = displayTime;
    w->voiceHandle = -1;
    w->pageColour = -1;
    w->pageCharSpacing = w->pageLineSpacing = -1;
    w->ownerSlot = ownerSlot;
    SlotSet(task->work64, w);
    // NextPage adds userWord to the voice numbers of A items. The first page is parsed with offset
    // 0, so a value stored here after opening affects later pages only.
    task->userWord = 0;

    s32 voice = -1, pageTime = -1;
    char* start = w->textCopy;
    MsgPageHeaderParse(w->textCopy, 0, &voice, &start, &pageTime, &w->nextPage);
    // The page is cut so that measuring and rendering stop at its end. The '\f' must come back
    // afterwards, because MsgPageHeaderParse recognises a header only by it.
    if (w->nextPage) *w->nextPage = 0;
    PageRender(w, start, -1, -1, 0);
    if (w->nextPage) *w->nextPage = '\f';
    w->pageTimer = PageTime(w, pageTime);

    task->dest = MsgWinDestroy;
    task->disp5 = MsgWinDisplay;
    task->data1->index = (u8)(replaced || type == 0 ? 255 : 0);
    BandSet(w);
    if (voice >= 0) w->voiceHandle = VoiceStart(0, voice);
    MsgWinCurrent = task;
    if (ownerSlot) *ownerSlot = task;
    return task;
}

// Needs a non-null nextPage. The fade byte is left alone, so the new page appears at the opacity
// of the old one.
void NextPage(Task* task, MsgWindow* w) {
    MsgCanvasClear(&w->canvas);
    s32 voice = -1, pageTime = -1;
    char* start = w->nextPage;
    char* following = nullptr;
    MsgPageHeaderParse(w->nextPage, (s32)task->userWord, &voice, &start, &pageTime, &following);
    w->nextPage = following;
    if (following) *following = 0;
    // Bit 15 keeps a chosen black apart from 0, which stands for no page colour.
    const u16 colourWord = w->pageColour != -1 ? (u16)(MsgColourTo555((u32)w->pageColour) | 0x8000) : 0;
    PageRender(w, start, w->pageCharSpacing, w->pageLineSpacing, colourWord);
    if (following) *following = '\f';
    BandSet(w);
    w->pageTimer = PageTime(w, pageTime);
    // A page without a voice item lets the previous page's voice go on.
    if (voice >= 0) {
        if (w->voiceHandle != -1) VoiceStop(w->voiceHandle);
        w->voiceHandle = VoiceStart(0, voice);
    }
}

// One frame of the window; true when the frame handled the page end (for the page marker).
bool WindowStep(Task* task) {
    MsgWindow* w = MsgWinRecord(task);
    if (!w) return false;
    u8& alpha = task->data1->index;
    if (w->pageTimer > 0) {
        // Type 0 is opaque at once and its timer does not count down here. Other types add 40 a
        // frame, reaching 255 from 0 in seven frames, and only then does the page time start to
        // run.
        if (w->windowType == 0)
            alpha = 255;
        else if (alpha == 255)
            w->pageTimer -= 1;
        else
            alpha = (u8)(alpha + 40 > 255 ? 255 : alpha + 40);
        return false;
    }
    if (w->pageTimer < 0) {
        if (w->windowType == 0 || alpha - 24 < 0) {
            // The zero tells MsgWinDestroy that the window closed by itself, so the voice may play
            // out. It must be set before the release.
            alpha = 0;
            TaskRelease(task);
        } else {
            alpha = (u8)(alpha - 24);
        }
        return false;
    }
    if (w->displayTime < 0) {
        // The button is read from the pad itself: the object that opens such a window (the
        // upgrade stand) switches its player's controller off, which idles the player's record.
        const s32 pad = -w->displayTime - 1;
        // A displayTime of -1 reads pad 0 and -4 reads pad 3. With a higher number or no pad the
        // window keeps waiting. The timer stays 0, so the test repeats every frame.
        if (pad >= 4 || !PortPad[pad] || !(PortPad[pad]->press & 0x4)) return true;
    }
    if (!w->nextPage)
        w->pageTimer = -1;
    else
        NextPage(task, w);
    return true;
}

void PageMarkerDraw(const MsgWindow* w) {
    // A 52-high band gives y 398, so the marker spans 400 to 408. A triangle pointing down means
    // another page follows, a square marks the last one.
    const f32 y = w->canvas.panelHeight + 346.0f;
    const u32 white = 0xFFFFFFFF;
    const f32 d = 0.9090909f;
    if (w->nextPage) {
        const KzScreenColVertex tri[3] = {
            {532.0f, y + 2.0f, d, white}, {548.0f, y + 2.0f, d, white}, {540.0f, y + 10.0f, d, white}};
        kzDrawPolygon2D(0, 3, tri);
    } else {
        const KzScreenColVertex sq[4] = {{536.0f, y + 2.0f, d, white},
                                         {536.0f, y + 10.0f, d, white},
                                         {544.0f, y + 2.0f, d, white},
                                         {544.0f, y + 10.0f, d, white}};
        kzDrawPolygon2D(0, 4, sq);
    }
}
} // namespace

MsgWinOpenFn MsgWinOpenHook() {
    return SlotAs<MsgWinOpenFn>(GardenHooks[MSGWIN_HOOK_SLOT]);
}

MsgWindow* MsgWinRecord(Task* task) {
    // The exec routine identifies a window task before its slot is read as a MsgWindow. A further
    // exec routine for windows must be added to this test.
    if (!task || !task->work64 || (task->exec != EfMsgWnd0Exec && task->exec != EfMsgWnd0Exec_LevelUpDai))
        return nullptr;
    return SlotAs<MsgWindow*>(task->work64);
}

// A run longer than a word holds stops at the largest word.
const char* MsgHeaderNumber(const char* text, s32* value) {
    int64_t v = 0;
    s32 n = 0;
    while (n < 127 && text[n] >= '0' && text[n] <= '9') {
        v = v * 10 + (text[n] - '0');
        // Clamping at each digit also keeps the 64-bit product from overflowing: 3000000000
        // becomes 2147483647 at its tenth digit.
        if (v > INT32_MAX) v = INT32_MAX;
        ++n;
    }
    if (n > 0) *value = (s32)v;
    return text + n;
}

void MsgPageHeaderParse(char* text, s32 voiceOffset, s32* voice, char** textStart, s32* pageTime,
                        char** nextPage) {
    char* p = text;
    // After a '\f' everything up to the first ' ' or ':' is taken as header, even plain words, so
    // a page without items still needs that end mark. With voiceOffset 100, "\fA12W90:Text" gives
    // voice 112, page time 90 and a start at "Text"; S12 would give voice 12.
    if (*p == '\f') {
        ++p;
        for (;;) {
            const char c = *p;
            if (c == 0 || c == '\f') break; // an unended header leaves an empty page
            ++p;
            if (PageEndChar(c)) break;
            s32 n = -1;
            if (c == 'A' || c == 'a') {
                p = const_cast<char*>(MsgHeaderNumber(p, &n));
                if (n >= 0) *voice = (s32)std::clamp<int64_t>((int64_t)n + voiceOffset, INT32_MIN, INT32_MAX);
            } else if (c == 'S' || c == 's') {
                p = const_cast<char*>(MsgHeaderNumber(p, &n));
                if (n >= 0) *voice = n;
            } else if (c == 'W' || c == 'w') {
                p = const_cast<char*>(MsgHeaderNumber(p, &n));
                if (n >= 0) *pageTime = n;
            }
        }
    }
    *textStart = p;
    char* q = p;
    while (*q && *q != '\f')
        ++q;
    *nextPage = *q == '\f' ? q : nullptr;
}

s32 MsgPageHeaderTestD(const char* text) {
    if (!text || text[0] != '\f') return 0;
    bool d = false;
    for (const char* p = text + 1; *p;) {
        const char c = *p++;
        if (PageEndChar(c)) return d ? 1 : 0;
        if (c == 'D' || c == 'd') d = true;
        if (c == 'A' || c == 'a' || c == 'S' || c == 's' || c == 'W' || c == 'w') {
            s32 ignored = 0;
            p = MsgHeaderNumber(p, &ignored);
        }
    }
    // A header without its end mark counts as none, even if a D was seen.
    return 0;
}

Task* MsgWinOpen(s32 type, const char* text, s32 displayTime, s32 font) {
    return Open(type, text, displayTime, font, nullptr, 0);
}

Task* MsgWinOpenEx(s32 type, const char* text, s32 displayTime, s32 font, Task** ownerSlot, s32 execChoice) {
    return Open(type, text, displayTime, font, ownerSlot, execChoice);
}

void EfMsgWnd0Exec(Task* task) {
    WindowStep(task);
}

void EfMsgWnd0Exec_LevelUpDai(Task* task) {
    MsgWindow* w = MsgWinRecord(task);
    const bool pageEnd = WindowStep(task);
    // When WindowStep releases the task it returns false, so the record fetched before it is not
    // touched again.
    if (!pageEnd || !w) return;
    if (MsgWinBlink < 20) PageMarkerDraw(w);
    if (++MsgWinBlink >= 40) MsgWinBlink = 0;
}

void MsgWinDisplay(Task* task) {
    MsgWindow* w = MsgWinRecord(task);
    if (!w || w->windowType == 5) return;
    const u8 fog = KzFogEnable; // given back as found after the window
    KzFogEnable = 0;
    kzUpdateFog();
    const u8 alpha = task->data1->index;
    if (alpha == 255) {
        MsgCanvasDrawPanel(&w->canvas);
    } else {
        // The fade works on a copy, otherwise each frame would dim the stored colours further. The
        // white in k leaves red, green and blue as they are and scales only the alpha.
        MsgCanvas copy = w->canvas;
        const u32 k = (u32)alpha << 24 | 0xFFFFFF;
        copy.textColour = ArgbModulate(copy.textColour, k);
        copy.panelColour = ArgbModulate(copy.panelColour, k);
        copy.shadowColour = ArgbModulate(copy.shadowColour, k);
        if (w->windowType == 4) {
            const f32 a = alpha / 255.0f;
            // Type 4 unfolds in two halves: first a strip of 0.1 height grows in width, then it
            // grows in height. At a = 0.25 scaleX is about 0.71; at a = 0.75 scaleY is about 0.74.
            // Fading out runs the same way back.
            if (a > 0.5f) {
                copy.scaleX = 1.0f;
                copy.scaleY = kzSin((KZS_ANGLE)(s32)((a - 0.5f) * 180.0f * 182.04445f)) * 0.9f + 0.1f;
            } else {
                copy.scaleX = kzSin((KZS_ANGLE)(s32)(a * 180.0f * 182.04445f));
                copy.scaleY = 0.1f;
            }
        }
        MsgCanvasDrawPanel(&copy);
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

void MsgWinDestroy(Task* task) {
    MsgWindow* w = MsgWinRecord(task);
    if (!w) return;
    MsgCanvasClear(&w->canvas);
    // A window ended while still visible, for instance by a new one, cuts its voice off.
    if (w->voiceHandle != -1 && task->data1 && task->data1->index != 0) VoiceStop(w->voiceHandle);
    // The caller's slot must stay valid as long as the window lives. It is cleared only if it
    // still holds this task, so a newer entry survives; MsgWinCurrent is treated likewise.
    if (w->ownerSlot && *w->ownerSlot == task) *w->ownerSlot = nullptr;
    MemFreeG(w->textCopy, kMessageFile, 3151);
    if (MsgWinCurrent == task) MsgWinCurrent = nullptr;
    MemFreeG(w, kMessageFile, 3159);
    // With the slot emptied, a later MsgWinRecord call gets null rather than the freed record.
    SlotSet(task->work64, static_cast<MsgWindow*>(nullptr));
}
