// The activities' pad history ("FExec"): each frame, for players 1 and 2, the held buttons, the
// newly pressed buttons and the release bits of their controllers, kept where the race and the
// karate hall read each side's own controller.
#pragma once
#include "src/gametypes.h"

struct Task;

struct PadHistoryEntry {
    u32 held;
    u32 press;
    u32 release;
};
static_assert(sizeof(PadHistoryEntry) == 12);

enum : s32 { PAD_HISTORY_ENTRIES = 4 };

extern PadHistoryEntry PadHistory[PAD_HISTORY_ENTRIES]; // entries 2 and 3 stay zero
extern Task* PadHistoryTask;                             // the "FExec" task, or null

// Creates the task once (the history zeroed); the task, or null when it cannot be made.
Task* PadHistoryCreate();
// The newly pressed buttons of player 1 or 2 (index 0 or 1) this frame; 0 for other indexes.
u32 PadHistoryPress(s32 player);
