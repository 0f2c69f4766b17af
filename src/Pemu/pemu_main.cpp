// Garden module ("PEMUMAIN", stage 90). Minimal stand-in until the garden's areas are built: the
// visit reads the garden save (a new garden when it is missing or damaged), plays the neutral
// garden (area 1) on the stage's land with the world registry and the resident creatures, and
// stores and saves the garden when it is left.
#include "src/Pemu/pemu_main.h"

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_world.h"
#include "src/module_table.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/task.h"

s32 GardenIdNoiseState = 0;
s32 GardenMotionLoaded = 0;
s32 GardenArea = -1;
s32 GardenAreaRequested = -1;

namespace {
StageFrame GardenFrame() {
    StageFrame f{};
    f.landKind = STAGE_LAND_PLAIN;
    return f;
}

void PemuMainInit() {
    GardenLoadConfirm();
    GardenArea = 1;
    GardenAreaRequested = 1;
    StageFrameInit(GardenFrame());
    ALW_ControlCreate();
    GardenResidentsSpawn();
    GardenHooks[7] = [](s32) { return GardenQuickSave(SelectedCardSlot); };
}

void PemuMainFree() {
    GardenObjectsStore();
    GardenSaveConfirm();
    StageFrameFree(GardenFrame());
}

void PemuMainExec(Task*) {}
ModeRecord PemuMainMode = {
    {'A', 'L', 'M', 'A', 'I', 'N', ' ', ' '}, 0, PemuMainInit, PemuMainFree, MODE_EXEC_TASK(PemuMainExec)};
} // namespace

void PemuMainProlog() {
    CurrentMode = &PemuMainMode;
    GardenMotionLoaded = 1;
}

void PemuMainEpilog() {
    GardenMotionLoaded = 0;
}
