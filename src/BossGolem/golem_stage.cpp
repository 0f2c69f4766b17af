// Golem boss stage module ("boss_golem").
// Minimal stand-in until the boss is built: an empty play module.
#include "src/module_table.h"
#include "src/task.h"

namespace {
void GolemStageInit() {}
void GolemStageFree() {}
void GolemStageStart(Task*) {}
ModeRecord GolemStageMode = {{'G', 'O', 'L', 'E', 'M', ' ', ' ', ' '},
                             0,
                             GolemStageInit,
                             GolemStageFree,
                             MODE_EXEC_TASK(GolemStageStart)};
} // namespace

void GolemModuleProlog() {
    CurrentMode = &GolemStageMode;
}
