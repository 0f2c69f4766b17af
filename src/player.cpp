// Player registry: tables, physics rows, task lookup and position history (see player.h).
#include "src/player.h"

Task* PlayerTaskTbl[PLAYER_MAX];
TaskData1* PlayerData1Tbl[PLAYER_MAX];
PlayerWork* PlayerWorkTbl[PLAYER_MAX];
TaskWork64* PlayerWork64Tbl[PLAYER_MAX];

// Rows by character id; ids 9-11, 17 and 18 have rows but no creation routine.
const PlayerPhysics PlayerPhysicsTable[PLAYER_CHAR_COUNT] = {
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 0
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 1
    {40,     1.5f,  16.0f, 16.0f,  0.6f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  4.0f,  0.076f, 0.048f,   0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.01f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.3375f, 0.3f,   3.5f,   9.0f,   0.08f,  6.0f,    4.5f}, // 2
    {0,      3.0f,  16.0f, 16.0f,  3.0f,     1.0f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.06f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.3375f, 0.3f,   8.5f,   15.5f,  0.08f,  14.5f,   10.0f}, // 3
    {60,     2.0f,  16.0f, 16.0f,  2.5f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     3.1f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.3375f, 0.3f,   4.0f,   11.4f,  0.08f,  9.0f,    5.7f}, // 4
    {60,     2.0f,  16.0f, 16.0f,  2.5f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     3.1f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.3375f, 0.3f,   4.0f,   11.4f,  0.08f,  9.0f,    5.7f}, // 5
    {16,     3.0f,  16.0f, 16.0f, 1.0f,     1.0f,   2.6f,  3.0f,   0.23f,  0.46f,   1.39f,
     1.8f,   2.0f,  3.0f,  0.19f, 0.1f,     0.031f, -0.1f, -0.18f, -0.17f, -0.028f, -0.014f,
     -0.02f, -0.4f, -0.1f, -0.6f, -0.3375f, 0.3f,   8.0f,  21.0f,  0.2f,   20.0f,   15.0f}, // 6
    {16,     3.0f,  16.0f, 16.0f, 1.0f,     1.0f,   2.6f,  3.0f,   0.23f,  0.46f,   1.39f,
     1.8f,   2.0f,  3.0f,  0.19f, 0.1f,     0.031f, -0.1f, -0.18f, -0.17f, -0.028f, -0.014f,
     -0.02f, -0.4f, -0.1f, -0.6f, -0.3375f, 0.3f,   8.0f,  21.0f,  0.2f,   20.0f,   15.0f}, // 7
    {60,     2.0f,  16.0f, 16.0f,  1.3f,     0.6f,   1.3f,   3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.048f,   0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 8
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 9
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 10
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 11
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,  2.52f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.2f,     0.05f, -0.01f, -0.02f, -0.03f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.4f, -0.6f,  -0.2825f, 0.3f,  4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 12
    {16,     3.0f,  16.0f, 16.0f, 1.4f,     1.0f,   2.6f,  3.0f,   0.23f,  0.46f,   1.39f,
     1.8f,   2.0f,  3.0f,  0.19f, 0.2f,     0.046f, -0.1f, -0.18f, -0.17f, -0.028f, -0.014f,
     -0.02f, -0.4f, -0.4f, -0.6f, -0.3375f, 0.3f,   8.0f,  21.0f,  0.2f,   20.0f,   15.0f}, // 13
    {16,     3.0f,  16.0f,  16.0f, 0.7f,     1.0f,   2.6f,  3.0f,   0.23f,  0.46f,   1.39f,
     1.8f,   2.0f,  3.0f,   0.19f, 0.07f,    0.025f, -0.1f, -0.18f, -0.17f, -0.028f, -0.014f,
     -0.02f, -0.4f, -0.07f, -0.6f, -0.3375f, 0.3f,   8.0f,  21.0f,  0.2f,   20.0f,   15.0f}, // 14
    {60,     2.0f,  16.0f, 16.0f,  2.5f,   0.6f,   1.66f,  3.0f,  0.23f,  0.46f,   1.39f,
     3.1f,   3.7f,  5.09f, 0.076f, 0.06f,  0.031f, -0.06f, -0.2f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.3f, -0.6f,  -0.45f, 0.3f,   4.0f,   11.4f, 0.08f,  9.0f,    5.7f}, // 15
    {60,     2.0f,  16.0f,  16.0f,  1.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     3.1f,   3.7f,  5.09f,  0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.09f, -0.6f,  -0.3375f, 0.3f,   4.0f,   11.4f,  0.08f,  9.0f,    5.7f}, // 16
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,  2.52f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.2f,     0.05f, -0.01f, -0.02f, -0.03f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.4f, -0.6f,  -0.2825f, 0.3f,  4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 17
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,  2.52f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.2f,     0.05f, -0.01f, -0.02f, -0.03f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.4f, -0.6f,  -0.2825f, 0.3f,  4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 18
};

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
