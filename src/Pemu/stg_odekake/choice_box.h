// The garden's yes/no choice box: a table of four boxes run by the "FExec" task; the flows open
// the first box, wait until it has closed and read its answer.
#pragma once
#include "src/gametypes.h"

struct Task;

struct ChoiceBox {
    u8 open;
    u8 shown;
    u8 inputOn;
    u8 answer; // 0 yes, 1 no
    f32 x, y, width;
};

extern ChoiceBox ChoiceBoxes[4];
extern Task* ChoiceBoxTask; // "FExec", or null

// Creates the box task once (the transporter and the lobby set-ups; an open makes it when missing).
void ChoiceBoxTaskCreate();
// Opens the first box with the answer on yes.
void ChoiceBoxOpen(f32 x, f32 y, f32 width);
void ChoiceBoxClose();
// One frame of input of every open box: up answers yes, down no; decide closes the box.
void ChoiceBoxStep();
// The first box's answer once it has closed: 1 yes, 0 no, -1 still open.
s32 ChoiceBoxAnswer();
