// Ending mode (module "ENDING"). Minimal stand-in until the ending and staff roll are built: the
// mode ends on its first frame.
#include "src/module_table.h"

namespace {
void EndingInit() {}
void EndingFree() {}
s32 EndingExec() {
    return 1;
}
ModeRecord EndingMode = {
    {'E', 'N', 'D', 'I', 'N', 'G', ' ', ' '}, 4, EndingInit, EndingFree, MODE_EXEC_FRAME(EndingExec)};
} // namespace

void EndingProlog() {
    CurrentMode = &EndingMode;
}
