// Store achievements: the game queues unlock requests; the manager, stepped once per frame,
// fetches the user's achievement state from the store once, then sends one request at a time,
// waits for the store's confirmation and stores the stats. Already achieved requests are
// dropped without a store call.
#pragma once
#include <deque>

#include "platform/store.h"
#include "port/steam_client.h"
#include "base/types.h"

constexpr s32 ACHIEVEMENT_COUNT = 15;

struct AchievementRecord {
    const char* apiName;   // "achievement01" .. "achievement15"
    char displayName[128]; // from the store
    char description[256]; // from the store
    u8 achieved;           // reported by the store or set by the game
    s32 progress;
};
extern AchievementRecord AchievementTable[ACHIEVEMENT_COUNT];

struct AchievementRequest {
    s32 value; // travels with the request; not sent to the store
    s32 index; // 0-14
};

class QELWAchievement : public plat::StoreListener {
  public:
    enum State : s32 {
        STATE_NOT_REQUESTED = 0,
        STATE_WAIT_STATS = 1,
        STATE_STATS_RECEIVED = 2,
        STATE_IDLE = 3,
        STATE_WAIT_STORED = 4,
        STATE_ERROR = 5,
    };

    // The manager, made on first use.
    static QELWAchievement* Instance();
    // Drops the manager (tests); the next Instance() makes a fresh one.
    static void InstanceReset();

    QELWAchievement();
    ~QELWAchievement() override;
    void OnStoreCallback(const plat::StoreCallback& callback) override;
    void OnUserStatsReceived(const plat::StoreCallback& callback);
    void OnAchievementStored(const plat::StoreCallback& callback);

    StoreCallbackSlot statsReceived, achievementStored;
    std::deque<AchievementRequest> queue;
    s32 state = STATE_NOT_REQUESTED;
    u32 gameId[2] = {}; // application id (low 24 bits), 0
    u8 statsReady = 0;
    u8 statsArrived = 0;
    u8 storePending = 0; // the stats still have to be stored
};

// Queues the unlock of achievement number (1-15) with a value; other numbers are refused.
void AchievementUnlock(s32 number, s32 value);
// Appends {value, index 0-14} to the manager's queue; other indices are refused.
void AchievementQueueUnlock(s32 value, s32 index, QELWAchievement* manager);
// The per-frame step (before the leaderboard step).
void AchievementUpdate(QELWAchievement* manager);
// Marks the achievement at index in the store, or drops the front request when already achieved.
void AchievementSet(QELWAchievement* manager, s32 index);
// Opens the store overlay on its achievements page; 0.
s32 AchievementOverlayOpen();
// The store was started (again): a manager an earlier start left waiting for an answer that
// store's shutdown dropped asks for the stats again, its queue kept; nothing else changes.
void AchievementsStoreStarted();
