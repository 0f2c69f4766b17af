// Stage frame loop: loads the stage module of StageNumber and plays it frame by frame.
#pragma once
#include "src/gametypes.h"

extern s16 StageLoopState;    // state of the loop
extern s16 StageEndCode;      // 0 while playing; set by the game to end play
extern s16 StageNumber;       // the stage being played
extern s16 NextStageNumber;   // the stage the loop moves to
extern u8 GardenVisitPending; // after this stage the session goes on in the garden
extern u8 SysMessageNumber;   // system message to show (device warnings 20 to 23)
extern u8 BattleKind;         // kind of a two-player match
extern u8 CardErrorFlag;      // the save device reported an error
extern u8 MiniEventActive;    // 1 while an in-stage mini event plays
extern u8 TwoPlayerMode;      // non-zero in two-player play
extern u8 Player1Char;        // character of player 1
extern u8 Mission;            // mission of the stage being played
// Routines that the garden modules and the cut-scene player install (14 entries, null = none);
// hooks without an argument are called with 0. Minimal stand-in: nothing clears the table yet.
typedef s32 (*GardenHook)(s32 argument);
enum : s32 { GARDEN_HOOK_COUNT = 14 };
extern GardenHook GardenHooks[GARDEN_HOOK_COUNT];

// One frame of a play session: 0 the session goes on, 1 a stage was left and StageNumber holds
// the next one, -1 back to the title after a result, -2 abort to the title.
s32 StageFrameLoop();
