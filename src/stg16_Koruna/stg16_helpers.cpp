// MINIMAL STAND-IN: the treasure hunter's attack test (see stg16_helpers.h).
#include "src/stg16_Koruna/stg16_helpers.h"

#include "src/player.h"
#include "src/task.h"

s32 HunterAttackCheck(const Task* task) {
    const s32 p = TaskPlayerNumber(task);
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || !PlayerData1Tbl[p]) return 0;
    const s32 base = PlayerWorkTbl[p]->baseChar;
    if (base != 4 && base != 5 && base != 15 && base != 16) return 0;
    const s32 action = PlayerData1Tbl[p]->action;
    return (action == 59 || (action >= 71 && action <= 78)) ? 1 : 0;
}
