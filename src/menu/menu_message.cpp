// Menu help texts: the menu message table, and text canvases drawn by the menu screens. Indexed
// help texts are cached for 120 frames; free texts get a fresh canvas that lives for 2 frames.
// A short-lived "keepMessage" task owns each canvas and frees it in its destructor.

#include "port/launch_config.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/gamelog.h"
#include "src/menu/menu.h"
#include "src/task.h"

MenuMessageSlot MenuMessageCache[MENU_MESSAGE_CACHE] = {
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}};
s32 MenuMessageAutoFree = 1;
MsgCanvas* MenuMessageLast = nullptr;

namespace {
constexpr s32 LIFE_CACHED = 120, LIFE_ONCE = 2, NO_SLOT = 0xFF;

// The texts this menu code uses. Both wordings are given where they differ (keyboard, pad).
struct MenuMessageRow {
    s16 index;
    const char* keyboard;
    const char* pad; // null: as the keyboard wording
};
const MenuMessageRow kMessages[] = {
    {0, "\tSingle player mode.", nullptr},
    {1, "\t2P versus mode.", nullptr},
    {2, "\tView Leaderboards.", nullptr},
    {3, "\tView Achievements.", nullptr},
    {4, "\tView help or set options.", nullptr},
    {6, "\tQuit game.", nullptr},
    {7, "\tView extra game contents.", nullptr},
    {8, "\tBonus video.", nullptr},
    {9, "\tView description of how to play.", nullptr},
    {10, "\tView Control Mapping.", nullptr},
    {11, "\tConfigure game settings.", nullptr},
    {12, "\tView credits.", nullptr},
    {13, "\tPlay along with the story.", nullptr},
    {15, "\tPlay the stages you cleared.", nullptr},
    {17, "\tThis is the Kart racing game.", nullptr},
    {21, "\tDisplay the list of emblems collected.", nullptr},
    {23, "\tSelect a Memory Card.", nullptr},
    {25, "\tSelect a file.", nullptr},
    {27, "\tLoad a file.", nullptr},
    {28, "\tDo you want to delete this file?", nullptr},
    {30, "\tListen to BGM.", nullptr},
    {31, "\tSwitch between stereo and monaural sound.", nullptr},
    {32, "\tSwitch the vibration feature on or off.", nullptr},
    {33, "\tSelect the language of the narration.", nullptr},
    {34, "\tSave or load game data.", nullptr},
    {35, "\tChange the menu theme.", nullptr},
    {37, "\tChange sound to stereo.", nullptr},
    {38, "\tChange sound to monaural.", nullptr},
    {39, "\tVibration Feature ON.", nullptr},
    {40, "\tVibration Feature OFF.", nullptr},
    {41, "\tEnglish narration.", nullptr},
    {42, "\tJapanese narration.", nullptr},
    {51, "\tSelect a theme.", nullptr},
    {56, "\tCompatibility test for  60Hz TV.", nullptr},
    {57, "\tTarvo image displayed in 5 seconds.", nullptr},
    {58, "\tIf image is correct, 60Hz compatible.", nullptr},
    {59, "\t50Hz display.", nullptr},
    {60, "\tPicture displayed on all PAL TV's.", nullptr},
    {61, "\t60Hz display.", nullptr},
    {62, "\t60Hz compatible TV required.", nullptr},
    {64, "NEW", nullptr},
    {65, "10%CLEAR", nullptr},
    {66, "20%CLEAR", nullptr},
    {67, "30%CLEAR", nullptr},
    {68, "40%CLEAR", nullptr},
    {69, "50%CLEAR", nullptr},
    {70, "60%CLEAR", nullptr},
    {71, "70%CLEAR", nullptr},
    {72, "80%CLEAR", nullptr},
    {73, "90%CLEAR", nullptr},
    {74, "\tSelect a story.", nullptr},
    {76, "\tSelect a stage.", nullptr},
    {77, "\tSelect a mission.", nullptr},
    {78, "\tSelect a character.", nullptr},
    {79, "\tPlay boss stages in each Story.", nullptr},
    {80, "\tSelect a group using the Movement Keys.", "\tSelect a group using the + Control Pad."},
    {705, "\tMaximum number of files exceeded.", nullptr},
    {707, "\tThis file is defective. Do you want to format?", nullptr},
    {85, "\tSelect a driver.", nullptr},
    {86, "\tSelect a course.", nullptr},
    {673, "\tClear the 2P battle record.", nullptr},
    {674, "\t2P battle record will be deleted. Are you sure?", nullptr},
};

bool Centred(const char* text) {
    return text && (text[0] == 7 || text[0] == 9);
}

// A "keepMessage" task owning canvas (and cache slot, or NO_SLOT). Null when it cannot be made.
Task* KeepTaskCreate(MsgCanvas* canvas, s32 life, s32 slot) {
    Task* task = TaskSpawn(TASK_DATA1, 2, KeepMessageExec, "keepMessage");
    if (!task) return nullptr;
    task->data1->action = static_cast<u8>(static_cast<s8>(life));
    task->data1->byte3 = static_cast<u8>(slot);
    SlotSet(task->work64, canvas);
    task->dest = KeepMessageFree;
    return task;
}

void Draw(MsgCanvas* canvas, f32 x, f32 y, f32 scale, u32 colour) {
    if (canvas) MsgCanvasDraw(canvas, x, y, scale, scale, colour);
}

u32 CanvasColour(const MsgCanvas* canvas) {
    return canvas ? canvas->textColour : 0xFFFFFFFFu;
}

// Draws a canvas once (at a depth, or at the canvas's own with 0) and hands it to a 2-frame
// task; a canvas without a task is freed at once.
void DrawOnce(MsgCanvas* canvas, f32 x, f32 y, f32 scale, u32 colour, f32 depth = 0.0f) {
    if (!canvas) return;
    if (depth < 0.0f)
        MsgCanvasDrawAtDepth(canvas, &colour, x, y, scale, scale, depth);
    else
        Draw(canvas, x, y, scale, colour);
    if (!KeepTaskCreate(canvas, LIFE_ONCE, NO_SLOT)) MsgCanvasFree(canvas);
}

// The left edge of a centred text drawn at scale with its middle at centre; x for other texts.
f32 CentredX(const char* text, const MsgCanvas* canvas, f32 x, f32 scale, f32 centre = 320.0f) {
    if (!Centred(text) || !canvas) return x;
    return centre - static_cast<f32>(canvas->width) * scale * 0.5f;
}
} // namespace

const char* MenuMessageText(s32 index) {
    if (TextLanguage >= TEXT_LANGUAGE_COUNT) return nullptr;
    if (index < 0 || index >= MENU_MESSAGE_COUNT) return nullptr;
    const bool pad = PlayerInputWay[0] != 0;
    for (const MenuMessageRow& row : kMessages)
        if (row.index == index) return pad && row.pad ? row.pad : row.keyboard;
    return "";
}

MsgCanvas* MenuMessageCanvas(s32 index) {
    const char* text = MenuMessageText(index);
    if (!text) return nullptr;
    return MsgCanvasCreate(text, TextLanguage, -1, -1);
}

void MenuCanvasDraw(MsgCanvas* canvas, f32 x, f32 y, f32 scale) {
    Draw(canvas, x, y, scale, CanvasColour(canvas));
}

void MenuMessageCacheReset() {
    for (MenuMessageSlot& s : MenuMessageCache)
        s = {-1, nullptr};
}

void KeepMessageShow(s32 index, const f32* point, f32 scale) {
    const char* text = MenuMessageText(index);
    if (!text) return;
    s32 slot = -1;
    for (s32 i = 0; i < MENU_MESSAGE_CACHE; i++)
        if (MenuMessageCache[i].index == index && MenuMessageCache[i].canvas) {
            slot = i;
            break;
        }
    if (slot >= 0) {
        MsgCanvas* canvas = MenuMessageCache[slot].canvas;
        Draw(canvas, CentredX(text, canvas, point[0], scale), point[1], scale, CanvasColour(canvas));
        return;
    }
    MsgCanvas* canvas = MsgCanvasCreate(text, TextLanguage, -1, -1);
    if (!canvas) return;
    const f32 x = CentredX(text, canvas, point[0], scale);
    for (s32 i = 0; i < MENU_MESSAGE_CACHE; i++)
        if (MenuMessageCache[i].index < 0) {
            slot = i;
            break;
        }
    if (slot < 0) {
        // Every cache slot is taken: the text is drawn this once and freed with a 2-frame task.
        DrawOnce(canvas, x, point[1], scale, CanvasColour(canvas));
        return;
    }
    Draw(canvas, x, point[1], scale, CanvasColour(canvas));
    MenuMessageCache[slot] = {index, canvas};
    if (!KeepTaskCreate(canvas, LIFE_CACHED, slot)) {
        MsgCanvasFree(canvas);
        MenuMessageCache[slot] = {-1, nullptr};
    }
}

void MenuMissionPrompt(const f32* point, f32 scale) {
    const char* text = MenuMessageText(77);
    if (!text) return;
    MsgCanvas* canvas = MsgCanvasCreate(text, TextLanguage, -1, -1);
    if (!canvas) return;
    canvas->textColour = 0x800000FFu;
    const f32 x = Centred(text) ? static_cast<f32>(320 - (canvas->width >> 1)) : point[0];
    DrawOnce(canvas, x, point[1], scale, canvas->textColour);
}

void MenuTextShow(const char* text, const u32* colour, const f32* point, f32 scale) {
    if (!text) return;
    MsgCanvas* canvas = MsgCanvasCreate(text, TextLanguage, -1, -1);
    if (!canvas) return;
    const f32 x = Centred(text) ? static_cast<f32>(320 - (canvas->width >> 1)) : point[0];
    DrawOnce(canvas, x, point[1], scale, colour ? *colour : canvas->textColour);
}

void MenuTextShowOffset(const char* text, const f32* point, f32 scale, f32 depth) {
    if (!text) return;
    MsgCanvas* canvas = MsgCanvasCreate(text, TextLanguage, -1, -1);
    if (!canvas) return;
    //! A centred text is centred on point.x. The word after the texture height is the pen, which
    //! rendering leaves at the end of the last line: offset by it, a line started at point.x and
    //! a long one ran off the right of the screen.
    const f32 x = CentredX(text, canvas, point[0], scale, point[0]);
    DrawOnce(canvas, x, point[1], scale, canvas->textColour, depth);
}

s32 MenuMessageLines(s32 index) {
    const char* text = MenuMessageText(index);
    if (!text) return 0;
    s32 n = 0;
    for (; *text; ++text)
        if (*text == '\n') n++;
    return n;
}

MsgCanvas* MenuMessageShow(s32 index, const f32* point, f32 scale) {
    const char* text = MenuMessageText(index);
    MsgCanvas* canvas = text ? MsgCanvasCreate(text, TextLanguage, -1, -1) : nullptr;
    MenuMessageLast = canvas;
    if (!canvas) return nullptr;
    const f32 x = CentredX(text, canvas, point[0], scale);
    if (!MenuMessageAutoFree) {
        Draw(canvas, x, point[1], scale, canvas->textColour);
        return canvas;
    }
    Draw(canvas, x, point[1], scale, canvas->textColour);
    if (!KeepTaskCreate(canvas, LIFE_ONCE, NO_SLOT)) {
        MsgCanvasFree(canvas);
        MenuMessageLast = nullptr;
        return nullptr;
    }
    return canvas;
}

void KeepMessageExec(Task* task) {
    s8 life = static_cast<s8>(task->data1->action);
    life--;
    task->data1->action = static_cast<u8>(life);
    if (life <= 0) TaskRelease(task);
}

void KeepMessageFree(Task* task) {
    MsgCanvas* canvas = SlotAs<MsgCanvas*>(task->work64);
    if (!canvas) return;
    MsgCanvasFree(canvas);
    task->work64 = nullptr;
    const u8 slot = task->data1 ? task->data1->byte3 : NO_SLOT;
    if (slot < MENU_MESSAGE_CACHE && MenuMessageCache[slot].canvas == canvas)
        MenuMessageCache[slot] = {-1, nullptr};
}
