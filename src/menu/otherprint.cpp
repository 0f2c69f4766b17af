// Logo mode (module "OTHERPRINT"). Minimal stand-in until the logo screens are built: the mode
// ends on its first frame.
#include "src/menu/otherprint.h"

#include "src/module_table.h"

u8 OtherPrintKind = 0;

namespace {
void LogoModeInit() {}
void LogoModeFree() {}
s32 LogoModeExec() {
    return 1;
}
ModeRecord LogoMode = {
    {'O', 'T', 'H', 'E', 'R', 'P', 'R', 'I'}, 4, LogoModeInit, LogoModeFree, MODE_EXEC_FRAME(LogoModeExec)};
} // namespace

void LogoModeProlog() {
    CurrentMode = &LogoMode;
}
