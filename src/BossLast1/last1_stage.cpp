// First final-boss stage module ("boss_last1").
// Minimal stand-in until the boss is built: an empty play module.
#include "src/module_table.h"
#include "src/task.h"

namespace {
void LastBoss1StageInit() {}
void LastBoss1StageFree() {}
void LastBoss1StageStart(Task*) {}
ModeRecord LastBoss1StageMode = {{'L', 'A', 'S', 'T', 'B', 'S', '1', ' '},
                                 0,
                                 LastBoss1StageInit,
                                 LastBoss1StageFree,
                                 MODE_EXEC_TASK(LastBoss1StageStart)};
} // namespace

void LastBoss1ModuleProlog() {
    CurrentMode = &LastBoss1StageMode;
}
