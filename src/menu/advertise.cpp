// Menu mode (module "ADVERTISE"): title, main menu and menu screens.
// Minimal stand-in until the menu mode is built: the init installs an exec that keeps the mode
// running without screens, so the game waits on the title.
#include "src/module_table.h"

namespace {
void MenuModeInit();
void MenuModeFree() {}
s32 MenuModeExec() {
    return 0;
}

ModeRecord ADVERTIZ = {{'A', 'D', 'V', 'E', 'R', 'T', 'I', 'Z'}, 3, MenuModeInit, MenuModeFree, NullRoutine};

void MenuModeInit() {
    ModeExecSet(&ADVERTIZ, MenuModeExec);
}
} // namespace

void AdvertiseProlog() {
    CurrentMode = &ADVERTIZ;
}
