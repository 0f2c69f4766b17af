// Big Bogy boss stage module ("boss_bigbogy").
// Minimal stand-in until the boss is built: an empty play module.
#include "src/module_table.h"
#include "src/task.h"

namespace {
void BigBogyStageInit() {}
void BigBogyStageFree() {}
void BigBogyStageStart(Task*) {}
ModeRecord BigBogyStageMode = {{'B', 'I', 'G', 'B', 'O', 'G', 'Y', ' '},
                               0,
                               BigBogyStageInit,
                               BigBogyStageFree,
                               MODE_EXEC_TASK(BigBogyStageStart)};
} // namespace

void BigBogyModuleProlog() {
    CurrentModeSet(&BigBogyStageMode);
}

void BigBogyModuleEnd() {}
