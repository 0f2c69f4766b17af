// What the golem arena tests read of a floor platform: its current action.
#pragma once
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/task.h"

// The action of platform i of the arena's table: the one requested for its next frame (byte 3)
// when there is one, else the one it runs; ASHIBA_GONE once the platform has no task.
inline u8 AshibaAction(s32 i) {
    Task* t = i >= 0 && i < ASHIBA_COUNT ? AshibaTable[i] : nullptr;
    if (!t || !t->data1) return ASHIBA_GONE;
    return t->data1->byte3 != ASHIBA_NO_ACTION ? t->data1->byte3 : t->data1->action;
}
