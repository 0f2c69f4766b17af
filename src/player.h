// Player tables: the least of the player core that the graphics and world code read so far
// (per-player task and record pointers). The player core proper fills and extends this file.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;
struct PlayerWork; // defined by the player core
struct TaskWork64;

enum { PLAYER_MAX = 8 };
// Per player 0-7; null while the player does not exist.
extern Task* PlayerTaskTbl[PLAYER_MAX];
extern TaskData1* PlayerData1Tbl[PLAYER_MAX];
extern PlayerWork* PlayerWorkTbl[PLAYER_MAX];
extern TaskWork64* PlayerWork64Tbl[PLAYER_MAX];

// ---- Minimal stand-in for the player core: the head of its work record as far as the
// collision tests read and write it, the player number of a task and the position history.
// The player core replaces these with its own definitions.
struct PlayerWork {
    s8 pl;       // player index 0-7
    s8 baseChar; // base character 0-7
    s8 costume;
    s8 charId;
    u8 offer[8];
    s8 offerCount;
    s8 offerExtra;
    s16 walkerWord;
    u16 status;
    s16 jumpHold, noCtrl, breath, actCount, timer2;
    u16 prevStatus;
    s16 targetCount, pathSeg, spare0;
    u32 upgrades;
    s32 requestArg;
    s32 lean;
    f32 pathDist, slope, wheelSpin, stickAccel, grip, motionRate, life;
    KZS_VECTOR carriedMove; // extra world displacement of this step; collision pushes replace it
    KZS_VECTOR accel;       // local acceleration of this step
    KZS_VECTOR spd;         // local speed; its length sets the player's share of a body push
    KZS_VECTOR wallNormal;
    KZS_VECTOR up;
};
static_assert(offsetof(PlayerWork, status) == 16);
static_assert(offsetof(PlayerWork, upgrades) == 36);
static_assert(offsetof(PlayerWork, carriedMove) == 76);
static_assert(offsetof(PlayerWork, spd) == 100);
static_assert(sizeof(PlayerWork) == 136);

enum { PLAYER_HISTORY_LEN = 256 };
// Per player a ring of recorded positions and angles; PlayerHistoryIndex names the newest entry.
extern KZS_VECTOR PlayerHistoryPos[PLAYER_MAX][PLAYER_HISTORY_LEN];
extern KZS_ANGLE PlayerHistoryAng[PLAYER_MAX][PLAYER_HISTORY_LEN][3];
extern u8 PlayerHistoryIndex[PLAYER_MAX];

// The player behind a task (judged by its parent when it has one): kinds 1-4 give the first byte
// of the record in the task's 16-byte slot, a parentless kind 5 its index byte; else -1.
s32 TaskPlayerNumber(const Task* task);
// Reads the entry recorded n steps back (n taken as a byte); 0 when the player has no TaskData1.
s32 PlayerHistoryGet(s32 player, KZS_VECTOR* posOut, KZS_ANGLE* angOut, s32 n);
// Overwrites the position recorded n steps back; 0 when the player has no TaskData1.
s32 PlayerHistorySetPos(s32 player, const KZS_VECTOR* pos, s32 n);
