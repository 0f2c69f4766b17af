// The activities' pad history (see al_joyinput.h).
#include "src/Pemu/al_joyinput.h"

#include <cstring>

#include "src/pad.h"
#include "src/stage_frame.h"
#include "src/task.h"

PadHistoryEntry PadHistory[PAD_HISTORY_ENTRIES] = {};
Task* PadHistoryTask = nullptr;

namespace {
// Player 2's controller switch as the history found it. The garden is one-player play, whose
// start leaves player 2's record idle; the history's readers (the multi-player race, the
// two-player bout) read player 2's own controller, so it is switched on while the history runs.
s32 g_keptPadTwo = 0;

void PadHistoryExec(Task*) {
    for (s32 i = 0; i < 2; ++i)
        PadHistory[i] = {PlayerPad[i].on, PlayerPad[i].press, PlayerPad[i].release};
}

void PadHistoryDestruct(Task* task) {
    if (PadHistoryTask != task) return;
    PadHistoryTask = nullptr;
    PlayerPadOn[1] = g_keptPadTwo;
}
} // namespace

Task* PadHistoryCreate() {
    if (PadHistoryTask) return PadHistoryTask;
    std::memset(PadHistory, 0, sizeof PadHistory);
    Task* t = StageTaskCreate(2, PadHistoryExec, "FExec");
    if (!t) return nullptr;
    t->dest = PadHistoryDestruct;
    PadHistoryTask = t;
    g_keptPadTwo = PlayerPadOn[1];
    PlayerPadOn[1] = 1;
    return t;
}

u32 PadHistoryPress(s32 player) {
    return player >= 0 && player < 2 ? PadHistory[player].press : 0u;
}
