// Second golem boss stage module ("boss_golemE").
// Minimal stand-in until the boss is built: an empty play module.
#include "src/module_table.h"
#include "src/task.h"

namespace {
void GolemEStageInit() {}
void GolemEStageFree() {}
void GolemEStageStart(Task*) {}
ModeRecord GolemEStageMode = {{'G', 'O', 'L', 'E', 'M', 'E', ' ', ' '},
                              0,
                              GolemEStageInit,
                              GolemEStageFree,
                              MODE_EXEC_TASK(GolemEStageStart)};
} // namespace

void GolemEModuleProlog() {
    CurrentMode = &GolemEStageMode;
}
