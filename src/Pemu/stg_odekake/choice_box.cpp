// The garden's yes/no choice box (minimal stand-in, see the header).
#include "src/Pemu/stg_odekake/choice_box.h"

#include "src/pad.h"
#include "src/sound.h"

ChoiceBox ChoiceBoxes[4] = {};
s32 ChoiceBoxMade = 0;

namespace {
enum : u32 { BTN_DECIDE = 0x4, BTN_CANCEL = 0x2, BTN_LEFT = 0x40, BTN_RIGHT = 0x80 };
}

void ChoiceBoxOpen(f32 x, f32 y, f32 width) {
    ChoiceBoxes[0] = {1, 1, 1, 0, x, y, width};
    ChoiceBoxMade = 0;
}

void ChoiceBoxClose() {
    ChoiceBoxes[0] = {};
}

void ChoiceBoxStep() {
    ChoiceBox& b = ChoiceBoxes[0];
    if (!b.open || !b.inputOn || ChoiceBoxMade) return;
    const u32 press = PadPress[0];
    if (press & (BTN_LEFT | BTN_RIGHT)) {
        b.answer ^= 1;
        SeStart(32768, nullptr, 0, 0);
    }
    if (press & BTN_DECIDE) {
        ChoiceBoxMade = 1;
        SeStart(4110, nullptr, 0, 0);
    } else if (press & BTN_CANCEL) {
        b.answer = 1;
        ChoiceBoxMade = 1;
        SeStart(32787, nullptr, 0, 0);
    }
}
