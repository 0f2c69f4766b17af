// Player tables (see player.h).
#include "src/player.h"

Task* PlayerTaskTbl[PLAYER_MAX];
TaskData1* PlayerData1Tbl[PLAYER_MAX];
PlayerWork* PlayerWorkTbl[PLAYER_MAX];
TaskWork64* PlayerWork64Tbl[PLAYER_MAX];

// ---- Minimal stand-in for the player core's task lookup and position history (see player.h).
#include "src/task.h"

KZS_VECTOR PlayerHistoryPos[PLAYER_MAX][PLAYER_HISTORY_LEN];
KZS_ANGLE PlayerHistoryAng[PLAYER_MAX][PLAYER_HISTORY_LEN][3];
u8 PlayerHistoryIndex[PLAYER_MAX];

s32 TaskPlayerNumber(const Task* task) {
    if (!task) return -1;
    if (task->parent) task = task->parent;
    const TaskData1* data = task->data1;
    if (!data) return -1;
    if (data->kind >= 1 && data->kind <= 4) {
        if (!task->work16) return -1;
        return reinterpret_cast<const PlayerWork*>(task->work16)->pl;
    }
    if (data->kind == 5 && !task->parent) return data->index;
    return -1;
}

static bool PlayerHasData1(s32 player) {
    return player >= 0 && player < PLAYER_MAX && PlayerData1Tbl[player] != nullptr;
}

s32 PlayerHistoryGet(s32 player, KZS_VECTOR* posOut, KZS_ANGLE* angOut, s32 n) {
    if (!PlayerHasData1(player)) return 0;
    const u8 at = (u8)(PlayerHistoryIndex[player] - (u8)n);
    if (posOut) *posOut = PlayerHistoryPos[player][at];
    if (angOut) {
        for (int i = 0; i < 3; i++)
            angOut[i] = PlayerHistoryAng[player][at][i];
    }
    return 1;
}

s32 PlayerHistorySetPos(s32 player, const KZS_VECTOR* pos, s32 n) {
    if (!PlayerHasData1(player)) return 0;
    if (pos) PlayerHistoryPos[player][(u8)(PlayerHistoryIndex[player] - (u8)n)] = *pos;
    return 1;
}
