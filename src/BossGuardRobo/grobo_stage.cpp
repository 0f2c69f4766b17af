// Mech boss stage modules ("boss_brommik", "boss_varkel", "boss_skavver").
// Minimal stand-in until the boss is built: an empty play module.
#include "src/module_table.h"
#include "src/task.h"

namespace {
// Gives three boss stages a mode record each, whose init, free and start routines do nothing, so
// entering such a stage spawns nothing from here. A prolog runs none of them itself: it only
// selects a record, and the routines are reached through that record afterwards.
void GroboBrommikInit() {}
void GroboBrommikFree() {}
void GroboBrommikStart(Task*) {}
ModeRecord GroboBrommikMode = {{'B', 'R', 'O', 'M', 'M', 'I', 'K', ' '},
                               0,
                               GroboBrommikInit,
                               GroboBrommikFree,
                               MODE_EXEC_TASK(GroboBrommikStart)};
void GroboVarkelInit() {}
void GroboVarkelFree() {}
void GroboVarkelStart(Task*) {}
ModeRecord GroboVarkelMode = {{'B', 'O', 'S', 'S', '0', ' ', ' ', ' '},
                              0,
                              GroboVarkelInit,
                              GroboVarkelFree,
                              MODE_EXEC_TASK(GroboVarkelStart)};
void GroboSkavverInit() {}
void GroboSkavverFree() {}
void GroboSkavverStart(Task*) {}
ModeRecord GroboSkavverMode = {{'S', 'K', 'A', 'V', 'V', 'E', 'R', ' '},
                               0,
                               GroboSkavverInit,
                               GroboSkavverFree,
                               MODE_EXEC_TASK(GroboSkavverStart)};
} // namespace

// The records have static storage, so the pointer left in CurrentMode stays valid after the prolog
// returns; the same holds for the two prologs below.
void BossBrommikProlog() {
    CurrentMode = &GroboBrommikMode;
}
void BossVarkelProlog() {
    CurrentMode = &GroboVarkelMode;
}
void BossSkavverProlog() {
    CurrentMode = &GroboSkavverMode;
}
