// Achievements: one request in flight at a time, already achieved requests dropped, requests
// waiting for the user and the stats, a failed stats request emptying the queue.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/local_store.h"
#include "platform/system.h"
#include "port/achievements.h"
#include "port/steam_client.h"
#include "tests/support/temp_folder.h"

namespace {
class AchievementsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::CurrentDirectorySet(root.Path());
        plat::StoreSet(&store);
        for (AchievementRecord& r : AchievementTable)
            r.achieved = 0;
        QELWAchievement::InstanceReset();
        ASSERT_TRUE(store.Init());
    }
    void TearDown() override {
        QELWAchievement::InstanceReset();
        plat::StoreSet(nullptr);
        plat::CurrentDirectorySet("");
    }
    // One frame: the manager's step, then the store's pump.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            AchievementUpdate(QELWAchievement::Instance());
            store.RunCallbacks();
        }
    }
    TempFolder root;
    plat::LocalStore store;
};
} // namespace

TEST_F(AchievementsTest, UnlocksAreStoredOnceEachAndOneAtATime) {
    for (int n : {3, 3, 15, 1, 2})
        AchievementUnlock(n, 0);
    QELWAchievement* m = QELWAchievement::Instance();
    EXPECT_EQ(m->queue.size(), 5u);
    Frames(3); // stats requested, received, idle
    int frames = 0;
    while (!m->queue.empty() && frames < 40) {
        EXPECT_LE(m->queue.size(), 5u);
        Frames(1);
        ++frames;
    }
    EXPECT_TRUE(m->queue.empty());
    EXPECT_GE(frames, 4); // four confirmations, one frame each at least
    for (const char* name : {"achievement01", "achievement02", "achievement03", "achievement15"})
        EXPECT_TRUE(store.Achieved(name)) << name;
    EXPECT_FALSE(store.Achieved("achievement04"));
    plat::LocalStore reread;
    ASSERT_TRUE(reread.Init());
    EXPECT_TRUE(reread.Achieved("achievement15"));
}

TEST_F(AchievementsTest, AStartAfterAnAnswerWasDroppedStoresTheRequestsAgain) {
    // The earlier start ends while the manager waits: for the stats, or for the confirmation.
    const struct {
        int frames; // whole frames before the last step, whose answer is then dropped
        s32 waiting;
    } cases[] = {{0, QELWAchievement::STATE_WAIT_STATS}, {2, QELWAchievement::STATE_WAIT_STORED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        QELWAchievement::InstanceReset();
        AchievementUnlock(c.frames == 0 ? 5 : 6, 0);
        AchievementUnlock(7, 0);
        QELWAchievement* m = QELWAchievement::Instance();
        Frames(c.frames);
        AchievementUpdate(m);
        ASSERT_EQ(m->state, c.waiting);
        SteamApiShutdown(); // its answer is dropped with the store's queue
        SteamApiInit();
        Frames(20);
        EXPECT_TRUE(m->queue.empty());
        EXPECT_TRUE(store.Achieved("achievement07"));
        plat::LocalStore reread;
        ASSERT_TRUE(reread.Init());
        EXPECT_TRUE(reread.Achieved("achievement07"));
    }
    TarvoSteamClient::InstanceReset(); // made by the start above
}

TEST_F(AchievementsTest, OutOfRangeNumbersAndIndicesAreRefused) {
    for (int n : {0, 16, -1, 1000})
        AchievementUnlock(n, 0);
    for (int i : {-1, 15, 99})
        AchievementQueueUnlock(0, i, QELWAchievement::Instance());
    EXPECT_TRUE(QELWAchievement::Instance()->queue.empty());
}

TEST_F(AchievementsTest, RequestsWaitForTheUserAndAnAchievedOneCostsNoStoreCall) {
    store.LoggedOnSet(false);
    AchievementUnlock(4, 0);
    Frames(10);
    QELWAchievement* m = QELWAchievement::Instance();
    EXPECT_EQ(m->state, 0);
    EXPECT_EQ(m->queue.size(), 1u);
    // Already reported by the store: the stats show it achieved and the request is dropped.
    store.LoggedOnSet(true);
    store.AchievementSet("achievement04");
    Frames(4);
    EXPECT_TRUE(m->queue.empty());
    EXPECT_EQ(m->state, 3);
    EXPECT_EQ(m->storePending, 0);
}

TEST_F(AchievementsTest, AFailedStatsRequestEmptiesTheQueueAndLaterRequestsGoThrough) {
    store.FailingSet(true);
    AchievementUnlock(5, 0);
    AchievementUnlock(6, 0);
    plat::DebugCaptureStart();
    Frames(3);
    EXPECT_NE(plat::DebugCaptureTake().find("RequestStats - failed, 2"), std::string::npos);
    QELWAchievement* m = QELWAchievement::Instance();
    EXPECT_TRUE(m->queue.empty());
    store.FailingSet(false);
    AchievementUnlock(7, 0);
    Frames(3);
    EXPECT_TRUE(store.Achieved("achievement07"));
    EXPECT_FALSE(store.Achieved("achievement05"));
}

TEST_F(AchievementsTest, CallbacksOfAnotherGameAreIgnored) {
    QELWAchievement* m = QELWAchievement::Instance();
    plat::StoreCallback cb;
    cb.id = plat::STORE_USER_STATS_RECEIVED;
    cb.gameId = 12345;
    cb.result = plat::STORE_RESULT_OK;
    store.ScriptCallback(cb);
    store.RunCallbacks();
    EXPECT_EQ(m->statsReady, 0);
    EXPECT_EQ(AchievementOverlayOpen(), 0);
}

TEST_F(AchievementsTest, AProgressAnswerInsteadOfAnUnlockEmptiesTheQueue) {
    for (int n : {8, 9, 10})
        AchievementUnlock(n, 0);
    QELWAchievement* m = QELWAchievement::Instance();
    Frames(2); // stats requested and received, then idle with nothing sent yet
    ASSERT_EQ(m->state, 3);
    ASSERT_EQ(m->queue.size(), 3u);
    plat::StoreCallback cb;
    cb.id = plat::STORE_USER_ACHIEVEMENT_STORED;
    cb.gameId = m->gameId[0];
    std::snprintf(cb.name, sizeof cb.name, "achievement08");
    cb.curProgress = 1;
    cb.maxProgress = 5;
    plat::DebugCaptureStart();
    m->OnAchievementStored(cb);
    EXPECT_NE(plat::DebugCaptureTake().find("Achievement 'achievement08' progress callback, (1,5)"),
              std::string::npos);
    EXPECT_EQ(m->state, 5);
    AchievementUpdate(m);
    EXPECT_TRUE(m->queue.empty());
    EXPECT_EQ(m->state, 3);
    Frames(5);
    for (const char* name : {"achievement08", "achievement09", "achievement10"})
        EXPECT_FALSE(store.Achieved(name)) << name;
}

TEST_F(AchievementsTest, AnUnlockTheStoreHoldsOrRefusesDoesNotStallTheQueue) {
    // The stats never arrived, so the table does not know that the store holds achievement04.
    store.AchievementSet("achievement04");
    ASSERT_TRUE(store.StatsStore());
    store.RunCallbacks();
    store.FailingSet(true);
    Frames(3);
    store.FailingSet(false);
    QELWAchievement* m = QELWAchievement::Instance();
    ASSERT_EQ(m->state, 3);
    AchievementUnlock(4, 0);
    AchievementUnlock(7, 0);
    Frames(6);
    EXPECT_TRUE(m->queue.empty());
    EXPECT_TRUE(store.Achieved("achievement07"));
    // A store that refuses the set: the request is dropped, and a later grant asks again.
    store.Shutdown();
    AchievementUnlock(9, 0);
    AchievementUnlock(10, 0);
    Frames(3);
    EXPECT_TRUE(m->queue.empty());
    EXPECT_EQ(m->state, 3);
    ASSERT_TRUE(store.Init());
    AchievementUnlock(9, 0);
    Frames(4);
    EXPECT_TRUE(store.Achieved("achievement09"));
}
