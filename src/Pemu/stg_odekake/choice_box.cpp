// The garden's yes/no choice box.
#include "src/Pemu/stg_odekake/choice_box.h"

#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_menu_se.h"
#include "src/Pemu/al_msg.h"
#include "src/Text.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/task.h"

ChoiceBox ChoiceBoxes[4] = {};
Task* ChoiceBoxTask = nullptr;

namespace {
enum : u32 { BTN_DECIDE = 0x4, BTN_UP = 0x10, BTN_DOWN = 0x20 };
constexpr SeId SE_CHOICE_DECIDE = 4103;

// The two answer lines (texts 1 and 2 of the garden system messages), laid out once.
AlGlyphList* g_lines[2] = {};

void LinesFree() {
    for (AlGlyphList*& l : g_lines)
        if (l) {
            AlMsgTextFree(l);
            l = nullptr;
        }
}

void BoxDisplay(Task*) {
    for (s32 i = 0; i < 2; ++i)
        if (!g_lines[i] && AlWarnTable) {
            const char* text = AlMsgTableGet(AlWarnTable, 1 + i);
            if (text) g_lines[i] = AlMsgTextBuild(text, TextLanguage == 0, 400);
        }
    for (const ChoiceBox& b : ChoiceBoxes) {
        if (!b.open) continue;
        // The garden's window frame, 112 pixels tall; the chosen line lies on a gold strip.
        AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
        AlFrameDraw(b.x, b.y, b.width, 112.0f, -2.0f);
        for (s32 i = 0; i < 2; ++i) {
            const f32 cy = b.y + (i == 0 ? 20.0f : 68.0f);
            if (b.answer == i) {
                AlSpriteColourSet(0.5f, 1.0f, 0.75f, 0.0f);
                AlFrameRowDraw(1, b.x + 4.0f, cy - 2.0f, b.width - 8.0f, 28.0f, -2.5f);
                AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
            }
            if (const AlGlyphList* l = g_lines[i])
                AlMsgTextDrawClipped(l->count, l, b.x + (b.width - l->width) / 2.0f, cy, -3.0f, 0.0f, 480.0f, 0.0f, 1.0f, 1.0f);
        }
    }
}

void BoxExec(Task* task) {
    task->disp = BoxDisplay; // the first frame installs the display
    ChoiceBoxStep();
}

void BoxDestruct(Task* task) {
    LinesFree();
    if (ChoiceBoxTask != task) return;
    ChoiceBoxTask = nullptr;
    // A box left open (the garden quit mid-question) closes with its task, on no.
    for (ChoiceBox& b : ChoiceBoxes)
        b = {0, 0, 0, 1, 0.0f, 0.0f, 0.0f};
}
} // namespace

void ChoiceBoxTaskCreate() {
    if (ChoiceBoxTask) return;
    Task* t = StageTaskCreate(2, BoxExec, "FExec");
    if (!t) return;
    t->dest = BoxDestruct;
    ChoiceBoxTask = t;
}

void ChoiceBoxOpen(f32 x, f32 y, f32 width) {
    ChoiceBoxTaskCreate();
    ChoiceBoxes[0] = {1, 0, 1, 0, x, y, width}; // shown on the next frame, which takes input
}

void ChoiceBoxClose() {
    ChoiceBoxes[0] = {};
}

void ChoiceBoxStep() {
    const u32 press = PadPress[0];
    for (ChoiceBox& b : ChoiceBoxes) {
        if (!b.open || !b.inputOn) continue;
        if (!b.shown) {
            b.shown = 1; // the press that led to the box is not its answer
            continue;
        }
        const u8 before = b.answer;
        if (press & BTN_UP) b.answer = 0;
        if (press & BTN_DOWN) b.answer = 1;
        if (b.answer != before) SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
        if (press & BTN_DECIDE) {
            b.open = 0;
            SeStart(SE_CHOICE_DECIDE, nullptr, 0, 0);
        }
    }
}

s32 ChoiceBoxAnswer() {
    if (ChoiceBoxes[0].open) return -1;
    return ChoiceBoxes[0].answer == 0 ? 1 : 0;
}
