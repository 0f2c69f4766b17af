// The activities' pad history (see al_joyinput.h).
#include "src/Pemu/al_joyinput.h"

#include <cstring>

#include "src/pad.h"
#include "src/stage_frame.h"
#include "src/task.h"

PadHistoryEntry PadHistory[PAD_HISTORY_ENTRIES] = {};
Task* PadHistoryTask = nullptr;

namespace {
// Player 2's entry comes from its own pad record: the garden is one-player play, whose
// per-player record of player 2 stays idle, and the history's readers (the multi-player race,
// the two-player bout) read player 2's own controller.
void PadHistoryExec(Task*) {
    const KZS_PAD* pads[2] = {&PlayerPad[0], PortPad[1] ? PortPad[1] : &EmptyPad};
    for (s32 i = 0; i < 2; ++i)
        PadHistory[i] = {pads[i]->on, pads[i]->press, pads[i]->release};
}

void PadHistoryDestruct(Task* task) {
    if (PadHistoryTask == task) PadHistoryTask = nullptr;
}
} // namespace

Task* PadHistoryCreate() {
    if (PadHistoryTask) return PadHistoryTask;
    std::memset(PadHistory, 0, sizeof PadHistory);
    Task* t = StageTaskCreate(2, PadHistoryExec, "FExec");
    if (!t) return nullptr;
    t->dest = PadHistoryDestruct;
    PadHistoryTask = t;
    return t;
}

u32 PadHistoryPress(s32 player) {
    return player >= 0 && player < 2 ? PadHistory[player].press : 0u;
}
