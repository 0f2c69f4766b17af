// The activities' pad history (see al_joyinput.h).
#include "src/Pemu/al_joyinput.h"

#include <cstring>

#include "src/pad.h"
#include "src/stage_frame.h"
#include "src/task.h"

PadHistoryEntry PadHistory[PAD_HISTORY_ENTRIES] = {};
Task* PadHistoryTask = nullptr;

namespace {
void PadHistoryExec(Task*) {
    for (s32 i = 0; i < 2; ++i)
        PadHistory[i] = {PlayerPad[i].on, PlayerPad[i].press, PlayerPad[i].release};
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
