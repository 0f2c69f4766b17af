// Title module ("TITLE"). Minimal stand-in until the front end is built: it ends at once.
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
