// Logo mode (module "OTHERPRINT"): the start-up logos and the closing picture.
#pragma once
#include "src/gametypes.h"

extern u8 OtherPrintKind; // 1 the start-up logos, 2 the closing picture; set before the module starts

struct LogoModeState {
    s32 done;    // set by the sequence task's destructor; the mode then ends
    s32 step;    // logos 12-17, closing picture 0-2
    s32 picture; // logo frame shown: 0 maker, 1 its variant, 2 studio
    s32 counter; // frames held
    f32 fade;    // 0 black to 1 full
};
extern LogoModeState LogoMode;

void LogoSequenceStart();
void DudurEndingStart();
