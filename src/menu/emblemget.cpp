// Emblem screen (module "EMBLEMGET"). Minimal stand-in until the emblem screen is built: it
// marks the current emblem count as shown and ends on its first frame.
#include "src/card.h"
#include "src/main_gc.h"
#include "src/module_table.h"

namespace {
void EmblemGetInit() {}
void EmblemGetFree() {}
s32 EmblemGetExec() {
    EmblemCountSeen = SaveImageEmblemCount();
    return 1;
}
ModeRecord EmblemGetMode = {{'E', 'M', 'B', 'L', 'E', 'M', '_', 'G'},
                            5,
                            EmblemGetInit,
                            EmblemGetFree,
                            MODE_EXEC_FRAME(EmblemGetExec)};
} // namespace

void EmblemGetPrologue() {
    CurrentMode = &EmblemGetMode;
}
