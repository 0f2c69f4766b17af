// Player tables: the least of the player core that the graphics and world code read so far
// (per-player task and record pointers). The player core proper fills and extends this file.
#pragma once
#include "src/gametypes.h"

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
