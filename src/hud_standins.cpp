// What the stage flow calls of the HUD and the front end: the minimal stand-ins (see
// hud_standins.h). Weak, so that the HUD's own definitions take over.
#include "src/hud_standins.h"

#include "src/stage_loop.h"
#include "src/task.h"

namespace {
// The card ends in its first exec.
void NameCardStandInExec(Task* task) {
    StageEndCode = 6;
    TaskRetire(task);
}
} // namespace

__attribute__((weak)) Task* StageNameCardCreate() {
    return TaskNewLinked(1, NameCardStandInExec, "StageNameDisplayExecutor");
}
__attribute__((weak)) void MissionTimerStart() {}
__attribute__((weak)) void BonusPopupsClear() {}
__attribute__((weak)) Task* ExtraTaskCreate() {
    return nullptr;
}
__attribute__((weak)) void PortPageOpen(s32) {}
__attribute__((weak)) s32 PortPageStep(s32) {
    return 1;
}
__attribute__((weak)) void PortPageClose(s32) {}
