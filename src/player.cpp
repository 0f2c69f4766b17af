// Player tables (see player.h).
#include "src/player.h"

Task* PlayerTaskTbl[PLAYER_MAX];
TaskData1* PlayerData1Tbl[PLAYER_MAX];
PlayerWork* PlayerWorkTbl[PLAYER_MAX];
TaskWork64* PlayerWork64Tbl[PLAYER_MAX];
