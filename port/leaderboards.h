// The leaderboard manager: finding the store's boards and uploading the best records.
//! Placeholder: the manager exists and its steps do nothing; the boards come with the store
//! services.
#pragma once
#include "src/gametypes.h"

class QELLB {
  public:
    // The manager, made on first use.
    static QELLB* Instance();
    // One frame of the leaderboard screen; 1 when the screen is finished.
    s32 RunScreen();
};

// The manager, or null.
extern QELLB* LeaderboardManager;
// The per-frame upload step (after the achievement step).
void LeaderboardSync(QELLB* manager);
// Starts an upload of the best values (the form without arguments uses the instance).
void LeaderboardSyncStart(QELLB* manager);
void LeaderboardSyncStart();
// Destroys and frees the manager and clears its pointer.
void LeaderboardRelease();
