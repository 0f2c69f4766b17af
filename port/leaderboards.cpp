// The leaderboard manager.
//! Placeholder: see the header.
#include "port/leaderboards.h"

#include <new>

QELLB* LeaderboardManager = nullptr;

QELLB* QELLB::Instance() {
    if (!LeaderboardManager) LeaderboardManager = new (std::nothrow) QELLB();
    return LeaderboardManager;
}

s32 QELLB::RunScreen() { return 1; }

void LeaderboardSync(QELLB*) {}
void LeaderboardSyncStart(QELLB*) {}
void LeaderboardSyncStart() { LeaderboardSyncStart(QELLB::Instance()); }

void LeaderboardRelease() {
    delete LeaderboardManager;
    LeaderboardManager = nullptr;
}
