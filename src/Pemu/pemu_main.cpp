// Garden module ("PEMUMAIN", stage 90). Minimal stand-in until the garden is built: an empty
// play module whose begin routine resets the two garden values.
#include "src/Pemu/pemu_main.h"

#include "src/module_table.h"
#include "src/task.h"

s32 GardenIdNoiseState = 0;
s32 GardenMotionLoaded = 0;
s32 GardenArea = -1;
s32 GardenAreaRequested = -1;

namespace {
void PemuMainInit() {}
void PemuMainFree() {}
void PemuMainExec(Task*) {}
ModeRecord PemuMainMode = {
    {'A', 'L', 'M', 'A', 'I', 'N', ' ', ' '}, 0, PemuMainInit, PemuMainFree, MODE_EXEC_TASK(PemuMainExec)};
} // namespace

void PemuMainProlog() {
    CurrentMode = &PemuMainMode;
    GardenIdNoiseState = 0;
    GardenMotionLoaded = 1;
}

void PemuMainEpilog() {
    GardenMotionLoaded = 0;
}
