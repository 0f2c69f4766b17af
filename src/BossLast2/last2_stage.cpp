// Second final-boss stage module ("boss_last2").
// Minimal stand-in until the boss is built: an empty play module.
#include "src/module_table.h"
#include "src/task.h"

namespace {
void LastBoss2StageInit() {}
void LastBoss2StageFree() {}
void LastBoss2StageStart(Task*) {}
ModeRecord LastBoss2StageMode = {{'L', 'A', 'S', 'T', 'B', 'S', '2', ' '},
                                 0,
                                 LastBoss2StageInit,
                                 LastBoss2StageFree,
                                 MODE_EXEC_TASK(LastBoss2StageStart)};
} // namespace

void LastBoss2ModuleProlog() {
    CurrentMode = &LastBoss2StageMode;
}
