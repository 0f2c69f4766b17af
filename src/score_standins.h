// Globals and services of the stage loop, the play frame and the front end that the HUD, the
// result screens, the countdowns and the name card read, for as long as their owners have not
// built them. Minimal stand-ins: weak definitions, so the owner's own definition takes over
// without a change here.
#pragma once
#include "src/gametypes.h"

extern u8 PlayOverlayFlag;      // 0 while a result screen covers play
extern u8 GameHoldFlag;         // while set boss objects make no step
extern u8 PlayFrameFrozen;      // the frozen play frame runs
extern u8 TwoPlayerTimeLimitOn; // the two-player time-limit option
extern u8 PlayModeKind;         // 12-14 boss-attack courses
extern s8 TwoPlayerRule;        // 1-4
extern s8 LastWinnerChar;       // base character of the last winner, -1 none
extern s32 LoopHoldWord;        // shared with the stage loop; 0 while a two-player result runs
extern u32 TexLoadSwitches;     // texture-loader switches set around result and card loads
extern u32 Pad2Shared;          // player 2's pad also answers shared screens
extern u8 PadInUse;             // 1 with a controller (message folder "Message/")

// The cleared stage's entry in the result log of the score display. Minimal stand-in: counts
// the calls (ResultLogAddCalls); in a boss-attack course it records the battle's time.
extern s32 ResultLogAddCalls;
void ResultLogAdd();
// Starts the boss total score display that ends a boss course (the boss-attack total screen).
void BossTotalScoreStart();
