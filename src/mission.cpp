// Mission text and mission window (see mission.h).
#include "src/mission.h"

#include <cstdio>
#include <cstring>

#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/score.h"
#include "port/launch_config.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/stagename.h"
#include "src/task.h"

// Picks the mission text for the current stage, renders it into one shared canvas and shows it
// under a header strip in a framed window for a fixed time. MissionMessageLoad builds the file
// name, expands the file, finds the entry, fills in the time limit where needed and leaves the
// result in MissionCanvas. MissionMessageShow needs that canvas beforehand, because it sizes the
// window from the measured text. It then spawns a task whose exec routine counts the frames and
// retires the window, and whose end routine frees the canvas so that another text can be rendered.
MsgCanvas* MissionCanvas = nullptr;
u16 MissionCanvasWidth = 16;
u16 MissionCanvasHeight = 16;

namespace {

// The last file found missing: logged once, not at every retry.
char MissingLogged[64];

// Screen width of a header piece and its rectangle in the texture. Both u values come before the v
// values here, while HudQuad takes them as corner pairs.
struct PieceRec {
    f32 width, u0, u1, v0, v1;
};
const PieceRec MissionPieces[5] = {
    {30, 0.2578f, 0.4922f, 0.3828f, 0.4922f}, {44, 0.0f, 0.3438f, 0.0f, 0.1094f},
    {40, 0.0f, 0.3125f, 0.1328f, 0.2422f},    {40, 0.5078f, 0.8125f, 0.0f, 0.1094f},
    {40, 0.5078f, 0.8906f, 0.1328f, 0.2422f},
};
const PieceRec SecondPiece = {63, 0.0f, 0.4922f, 0.2578f, 0.3672f};
const PieceRec ThirdPiece = {29, 0.0f, 0.2266f, 0.375f, 0.4844f};

// These six stages read the EX_MISSION file. MissionEntryNumber maps the same six to rows 0 to 5,
// so a stage added here needs a row there too.
bool ExBase(s32 stage) {
    return stage == 47 || (stage >= 49 && stage <= 52) || stage == 54;
}

void Piece(const PieceRec& p, f32 x0, f32 x1) {
    HudQuad(x0, 318.0f, x1, 332.0f, 0.9994f, p.u0, p.v0, p.u1, p.v1, HUD_WHITE);
}

} // namespace

// Language 1 with PlayerInputWay[0] set gives "Message/MISSIONE.PRS". Language values from 6 up
// fall back to the letter E.
void MissionFileName(char* out, u32 capacity) {
    const char* folder = PlayerInputWay[0] != 0 ? "Message/" : "MessageK/";
    const char* base = ExBase(StageNumber) ? "EX_MISSION" : "MISSION";
    static const char kLetters[] = "JEFSGI";
    const char letter = TextLanguage < 6 ? kLetters[TextLanguage] : 'E';
    std::snprintf(out, capacity, "%s%s%c.PRS", folder, base, letter);
}

// Rows hold five entries, one per mission 0 to 4. Stage 13 with mission 3 gives 5 * 13 + 3 = 68;
// stage 49 uses row 2 of its own file, so mission 1 gives 11.
s32 MissionEntryNumber(s32 stage, s32 mission, s32 player1Char) {
    s32 row = stage;
    switch (stage) {
    case 47:
        row = 5;
        break;
    case 49:
        row = 2;
        break;
    case 50:
        row = 3;
        break;
    case 51:
        row = 4;
        break;
    case 52:
        row = 0;
        break;
    case 54:
        row = 1;
        break;
    // The row depends on the first player's character here; other characters have no entry.
    case 70:
        if (player1Char == 2 || player1Char == 6)
            row = 19;
        else if (player1Char == 5)
            row = 20;
        else
            return -1;
        break;
    default:
        break;
    }
    if (row < 0 || mission < 0 || mission > 4) return -1;
    return 5 * row + mission;
}

// The data starts with a table of big-endian offsets, so entry 2 needs at least 12 bytes. The
// result points into data and lasts no longer than that buffer. An empty text counts as missing
// too.
const char* MissionEntryText(const u8* data, u32 size, s32 entry) {
    if (!data || entry < 0 || (u64)(entry + 1) * 4u > size) return nullptr;
    const u8* p = data + 4 * entry;
    const u32 offset = ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
    if (offset == 0 || offset >= size) return nullptr;
    const char* text = reinterpret_cast<const char*>(data + offset);
    if (!std::memchr(text, 0, size - offset) || text[0] == 0) return nullptr;
    return text;
}

u32 MissionFormat(char* out, u32 capacity, const char* text, s32 a, s32 b) {
    if (!out || capacity == 0) return 0;
    u32 n = 0;
    s32 slot = 0;
    auto put = [&](char c) {
        // One byte stays reserved for the ending zero; characters beyond the capacity are dropped.
        if (n + 1 < capacity) out[n++] = c;
    };
    for (const char* p = text ? text : ""; *p;) {
        if (*p != '%') {
            put(*p++);
            continue;
        }
        if (p[1] == '%') {
            put('%');
            p += 2;
            continue;
        }
        // %[0][width]d with a width of at most two digits.
        const char* q = p + 1;
        const bool zero = *q == '0';
        if (zero) q++;
        s32 width = 0;
        for (s32 i = 0; i < 2 && *q >= '0' && *q <= '9'; i++, q++)
            width = width * 10 + (*q - '0');
        // Not a slot, or both values are used up: the '%' alone is copied and the following
        // characters go through the loop as plain text. With a = 2 and b = 5, "%d:%02d" becomes
        // "2:05".
        if (*q != 'd' || slot >= 2) {
            put(*p++);
            continue;
        }
        char digits[16];
        std::snprintf(digits, sizeof digits, zero ? "%0*d" : "%*d", width, slot == 0 ? a : b);
        for (const char* d = digits; *d; d++)
            put(*d);
        slot++;
        p = q + 1;
    }
    out[n] = 0;
    return n;
}

void MissionMessageLoad() {
    if (StageNumber > 60 && StageNumber != 70) return;
    // Of the two-player modes, BattleKind 1 alone has a mission text.
    if (TwoPlayerMode && BattleKind != 1) return;
    char name[64];
    MissionFileName(name, sizeof name);
    u8* buffer = static_cast<u8*>(MemAllocG(MISSION_FILE_BUFFER, __FILE__, __LINE__));
    if (!buffer) return;
    s32 fileSize = 0;
    s32 expanded = -1;
    if (FileLoadWhole(name, &fileSize, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) == 0)
        expanded = PrsExpand(FileWorkBuffer, (u32)fileSize, buffer, MISSION_FILE_BUFFER);
    if (expanded < 0) {
        // The remembered name is replaced at a failure, so a different missing file is logged
        // again.
        if (std::strcmp(MissingLogged, name) != 0) GameLogWarn("mission text: %s cannot be read", name);
        std::snprintf(MissingLogged, sizeof MissingLogged, "%s", name);
        MemFreeG(buffer, __FILE__, __LINE__);
        return;
    }
    const char* text =
        MissionEntryText(buffer, (u32)expanded, MissionEntryNumber(StageNumber, Mission, Player1Char));
    char* formatted = nullptr;
    // Mission 3 in one-player mode has its limit in the text. If the allocation fails, the text is
    // shown with its slots unfilled.
    if (text && TwoPlayerMode == 0 && Mission == 3) {
        formatted = static_cast<char*>(MemAllocG(MISSION_TEXT_MAX, __FILE__, __LINE__));
        if (formatted) {
            s32 m = 0, s = 0;
            MissionTimeLimitGet(StageNumber, &m, &s); //! the timer's own limit, also for 34-38
            MissionFormat(formatted, MISSION_TEXT_MAX, text, m, s);
            text = formatted;
        }
    }
    // An existing canvas is kept, so MissionCanvasFree has to run before another text can appear.
    if (text && !MissionCanvas) {
        MissionCanvas = MsgCanvasCreate(text, TextLanguage, -1, -1);
        MissionCanvasWidth = MissionCanvasHeight = 16;
        if (MissionCanvas)
            MsgTextMeasure(text, MissionCanvas, TextLanguage, &MissionCanvasWidth, &MissionCanvasHeight);
    }
    if (formatted) MemFreeG(formatted, __FILE__, __LINE__);
    // Freed last, since text points into this buffer or the formatted copy until it has been
    // rendered and measured.
    MemFreeG(buffer, __FILE__, __LINE__);
}

void MissionCanvasFree() {
    if (!MissionCanvas) return;
    MsgCanvasFree(MissionCanvas);
    MissionCanvas = nullptr;
}

void MissionMessageShow() {
    if (!MissionCanvas) return;
    const f32 w = MissionCanvasWidth, h = MissionCanvasHeight;
    // The frame reaches 16 units past the text on both sides of the centre at 320: a width of 200
    // gives 436 and 204.
    Task* window = ResultWindowCreate(0, "MissionWindow", MissionWindowDisplay, 336.0f + w / 2.0f,
                                      304.0f - w / 2.0f, 348.0f + h, 308.0f);
    Task* task = TaskSpawn(TASK_DATA1, 0, MissionTextExec, "MissionMessageDisplayerExecutor");
    if (!task) {
        // Without the task nothing would retire the window later.
        if (window) TaskRetire(window);
        return;
    }
    task->dest = MissionTextEnd;
    task->disp4 = MissionTextDisplay;
    MissionMessageLoad();
    SlotSet(task->userWord, window);
    // The position fields carry the text size, which MissionTextDisplay reads back.
    task->data1->pos.x = w;
    task->data1->pos.y = h;
}

// Action 1 lasts 22 calls with the text hidden, action 3 holds it for 137, and action 4 retires
// the window and then the task itself.
void MissionTextExec(Task* task) {
    TaskData1* d = task->data1;
    switch (d->action) {
    case 0:
        d->action = 1;
        break;
    case 1:
        if (++d->timer > 21) {
            d->timer = 0;
            d->action = 3;
        }
        break;
    case 3:
        if (++d->timer > 136) d->action = 4;
        break;
    case 4: {
        Task* window = SlotAs<Task*>(task->userWord);
        if (window) TaskRetire(window);
        task->userWord = 0;
        TaskRetire(task);
        break;
    }
    default:
        break;
    }
}

void MissionTextDisplay(Task* task) {
    TaskData1* d = task->data1;
    if (!HudPopupsOn) return;
    // Actions 0 and 1 draw nothing, so the window stands without text at first.
    if (!(d->action >= 2 && d->action <= 4) && !(d->action & 0x80)) return;
    FullScreenViewport full(SplitScreen == 1);
    const f32 w = d->pos.x, h = d->pos.y;
    f32 x0 = 320.0f - w / 2.0f;
    const u8 fog = HudFogOff();
    if (MissionTexList) {
        kzSetTextureList(MissionTexList);
        kzSetTexture(3);
        HudBlendNormal();
        // The bound matches the five pieces. Two-player mode skips this piece and the other two
        // start at the left edge.
        if (TwoPlayerMode == 0 && Mission <= 4) {
            Piece(MissionPieces[Mission], x0, x0 + MissionPieces[Mission].width);
            x0 += MissionPieces[Mission].width;
        }
        Piece(SecondPiece, x0 + 4.0f, x0 + 67.0f);
        Piece(ThirdPiece, x0 + 67.0f, x0 + 96.0f);
    }
    if (MissionCanvas) {
        kzSetTextureList(&MissionCanvas->texList);
        kzSetTexture(0);
        const f32 left = 320.0f - w / 2.0f;
        // The light copy, two units right and down, is drawn first as a shadow for the dark text.
        HudQuad(left + 2.0f, 340.0f, left + 2.0f + w, 340.0f + h, 0.9995f, 0.0f, 0.0f, 1.0f, 1.0f,
                0xFFE0E0E0u);
        HudQuad(left, 338.0f, left + w, 338.0f + h, 0.9994f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFF000040u);
    }
    HudFog(fog);
}

void MissionTextEnd(Task*) {
    MissionCanvasFree();
}

void MissionWindowDisplay(Task* task) {
    if (!MissionTexList) return;
    FullScreenViewport full(SplitScreen == 1);
    f32 l, t, r, b;
    ResultWindowRect(task, &l, &t, &r, &b);
    const u8 fog = HudFogOff();
    kzSetTextureList(MissionTexList);
    HudBlendNormal();
    ResultFrameDraw(l, t, r, b, 1, 2, 0, 0.9993f);
    HudFog(fog);
}
