// Store achievements: the unlock queue and its per-frame step.
//! Placeholder: requests are queued and counted; nothing reaches a store yet.
#pragma once
#include "src/gametypes.h"

class QELWAchievement {
  public:
    // The manager, made on first use.
    static QELWAchievement* Instance();
    s32 queued = 0; // unlock requests received
};

// Queues the unlock of achievement number (1-15) with a value.
void AchievementUnlock(s32 number, s32 value);
// Appends {value, index 0-14} to the manager's queue.
void AchievementQueueUnlock(s32 value, s32 index, QELWAchievement* manager);
// The per-frame step (before the leaderboard step).
void AchievementUpdate(QELWAchievement* manager);
// Opens the store overlay on its achievements page; 0.
s32 AchievementOverlayOpen();
