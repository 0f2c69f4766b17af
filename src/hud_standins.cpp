// What the stage flow calls of the front end: the minimal stand-ins (see hud_standins.h). Weak,
// so that the front end's own definitions take over.
#include "src/hud_standins.h"

#include "src/OBJECT/ef_message.h"

__attribute__((weak)) u8 OptionsSavePending = 0;
__attribute__((weak)) MsgCanvas* OptionsCanvases[8];
__attribute__((weak)) void OptionsScreenReset() {}
__attribute__((weak)) void OptionsMenuStep() {}
__attribute__((weak)) void optionsExec() {}
__attribute__((weak)) void OptionsMenuDraw() {}
__attribute__((weak)) void OptionsLabelsDraw() {}

void OptionsCanvasesFree() {
    for (MsgCanvas*& c : OptionsCanvases) {
        MsgCanvasFree(c);
        c = nullptr;
    }
}
