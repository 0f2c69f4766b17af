// Memory-card warning mode (module "MCWARN"). Minimal stand-in until the warning screens are
// built: the mode ends on its first frame as if the warning had been confirmed.
#include "src/module_table.h"

namespace {
void CardWarnInit() {}
void CardWarnFree() {}
s32 CardWarnExec() {
    return 1;
}
ModeRecord CardWarnMode = {
    {'M', 'C', 'W', 'A', 'R', 'N', ' ', ' '}, 1, CardWarnInit, CardWarnFree, MODE_EXEC_FRAME(CardWarnExec)};
} // namespace

void CardWarnPrologue() {
    CurrentMode = &CardWarnMode;
}
