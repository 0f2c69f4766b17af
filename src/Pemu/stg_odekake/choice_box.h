// The garden's yes/no choice box. Minimal stand-in until the transporter menus are built: the
// box keeps its answer, turns it with left and right, and is decided by the confirm button (or
// answered "no" by cancel); nothing is drawn.
#pragma once
#include "src/gametypes.h"

struct ChoiceBox {
    u8 open;
    u8 shown;
    u8 inputOn;
    u8 answer; // 0 yes, 1 no
    f32 x, y, width;
};

extern ChoiceBox ChoiceBoxes[4];
extern s32 ChoiceBoxMade; // set once the open box was answered; cleared by its reader

// Opens the first box with the answer on yes.
void ChoiceBoxOpen(f32 x, f32 y, f32 width);
void ChoiceBoxClose();
// One frame of the open box's input.
void ChoiceBoxStep();
