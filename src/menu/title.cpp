// Title module ("TITLE"): an entry of the module table that nothing starts (the title screen is
// the menu mode's first menu). Its init and free are empty; its exec ends it at once.
#include "src/module_table.h"

namespace {
void TitleModeInit() {}
s32 TitleModeExec() {
    return 1;
}
ModeRecord TitleMode = {
    {'T', 'I', 'T', 'L', 'E', ' ', ' ', ' '}, 1, TitleModeInit, NullRoutine, MODE_EXEC_FRAME(TitleModeExec)};
} // namespace

void TitleModeProlog() {
    CurrentMode = &TitleMode;
}
