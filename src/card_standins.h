// Globals of the stage loop, the play frame and the front end that the save and counter code
// reads, for as long as their owners have not built them. They are weak definitions: the
// owner's own definition takes over without a change here.
#pragma once
#include "src/gametypes.h"

extern u8 StageLost;       // 1 after the stage was lost
extern u8 PausedBy;        // 0 not paused; 1 or 2 pause menu of player 1 or 2; 3 a save message
extern s32 DebugUnlockAll; // debug toggle: every unlock is granted at the next check
extern u8 KartCharacter;   // character chosen in the kart menu
extern s32 KartCourse;     // the kart course being raced, 0-2
extern s32 SavedScore;     // score restored at a restart
extern s32 RingTotal;      // rings of the stage (defined with the SET placement)
extern s32 RingTotalBase;  // RingTotal at the last check point
