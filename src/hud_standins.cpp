// What the stage flow calls of the front end: the minimal stand-ins (see hud_standins.h). Weak,
// so that the front end's own definitions take over.
#include "src/hud_standins.h"

#include "src/OBJECT/ef_message.h"

__attribute__((weak)) void PortPageOpen(s32) {}
__attribute__((weak)) s32 PortPageStep(s32) {
    return 1;
}
__attribute__((weak)) void PortPageClose(s32) {}

namespace {
s32 g_menuIdStandin = 18;
}
__attribute__((weak)) s32& MenuId = g_menuIdStandin;
__attribute__((weak)) u8 OptionsSavePending = 0;
__attribute__((weak)) f32 ScreenEffectFade = 0.0f;
__attribute__((weak)) MsgCanvas* OptionsCanvases[8];
__attribute__((weak)) void OptionsScreenReset() {}
__attribute__((weak)) void OptionsMenuStep() {}
__attribute__((weak)) void optionsExec() {}
__attribute__((weak)) void OptionsMenuDraw() {}
__attribute__((weak)) void OptionsLabelsDraw() {}
__attribute__((weak)) void ScreenEffectLoad(s32) {}
__attribute__((weak)) void ScreenEffectRelease() {}
__attribute__((weak)) void screenEffectExec() {}
__attribute__((weak)) void ButtonHintsDraw(u32, s32, s32, s32) {}

void OptionsCanvasesFree() {
    for (MsgCanvas*& c : OptionsCanvases) {
        MsgCanvasFree(c);
        c = nullptr;
    }
}
