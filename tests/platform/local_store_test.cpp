// The headless store: persistence through a temporary file, defensive reading, results on the
// next pump, leaderboard ranges and the failing and offline switches; the metrics library.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/local_store.h"
#include "platform/record.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"

namespace {
// Exercises the headless store through its public calls and checks its return values, its file on
// disk and its log output. Each store test gets its own temporary folder as current directory,
// which is where the store puts SAVEDATA/localstore.txt; a restart is played by letting one store
// leave scope and opening another in the same folder. A leaderboard call returns a handle, the
// handle is registered with a Catcher, and RunCallbacks delivers the outcome, so a test must pump
// before it reads results. The metrics test at the end needs no folder and checks the process-wide
// record instead.
class LocalStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { plat::CurrentDirectorySet(root.Path()); }
    void TearDown() override { plat::CurrentDirectorySet(""); }
    TempFolder root;
};

// Keeps a copy of everything delivered, in order of arrival, so a test can look at it after the
// pump.
struct Catcher : plat::StoreListener, plat::StoreCallResultHandler {
    std::vector<plat::StoreCallback> callbacks;
    std::vector<plat::StoreCallResult> results;
    plat::Store* store = nullptr;
    bool callFromHandler = false;
    void OnStoreCallback(const plat::StoreCallback& c) override { callbacks.push_back(c); }
    void OnStoreCallResult(const plat::StoreCallResult& r) override {
        results.push_back(r);
        if (callFromHandler && store) {
            // Cleared before the new call is made, so the chain stops after one extra download;
            // left set, every delivery would queue another.
            callFromHandler = false;
            store->CallResultRegister(
                this, store->LeaderboardDownload(r.board, plat::STORE_DOWNLOAD_GLOBAL, 1, 10));
        }
    }
};

// Turns the two-step lookup into one call by pumping at once. The pump serves the whole store, so
// results already pending for other handlers would be delivered here too. Returns 0 when no result
// came.
plat::StoreHandle FindBoard(plat::LocalStore& s, const char* name, int sort) {
    Catcher c;
    s.CallResultRegister(&c, s.LeaderboardFindOrCreate(name, sort, plat::STORE_DISPLAY_NUMERIC));
    s.RunCallbacks();
    return c.results.empty() ? 0 : c.results[0].board;
}
} // namespace

TEST_F(LocalStoreTest, AchievementsAndRowsSurviveARestartAndNoTemporaryFileStays) {
    {
        plat::LocalStore s;
        ASSERT_TRUE(s.Init());
        EXPECT_TRUE(s.AchievementSet("achievement03"));
        EXPECT_TRUE(s.StatsStore());
        plat::StoreHandle b = FindBoard(s, "LBBOARD_FINAL", plat::STORE_SORT_DESCENDING);
        ASSERT_NE(b, 0u);
        int32_t d[2] = {4567, 8900};
        // Neither StatsStore nor RunCallbacks follows this upload, so the row has to reach the
        // file without them.
        s.LeaderboardUpload(b, plat::STORE_UPLOAD_KEEP_BEST, 8900, d, 2);
    }
    EXPECT_TRUE(PathExists(root / "SAVEDATA/localstore.txt"));
    EXPECT_FALSE(PathExists(root / "SAVEDATA/localstore.txt.tmp"));
    plat::LocalStore again;
    ASSERT_TRUE(again.Init());
    bool achieved = false;
    EXPECT_TRUE(again.AchievementGet("achievement03", &achieved));
    EXPECT_TRUE(achieved);
    // Read by name, with no find call on the second store: the board itself must have come back
    // from the file.
    auto rows = again.Rows("LBBOARD_FINAL");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 8900);
    EXPECT_EQ(rows[0].details[0], 4567);
    EXPECT_EQ(rows[0].user, plat::LocalStore::kLocalUser);
}

TEST_F(LocalStoreTest, ACorruptFileIsReportedAndIgnoredAndLeftAsItIs) {
    // Several entries hold valid lines before the bad one, such as a good header and board B
    // followed by a broken row. They show that one bad line discards the whole file, not just
    // itself.
    const char* cases[] = {
        "",                                                              // empty
        "something else\nachievement achievement01\n",                   // wrong header
        "zelvaro2-localstore 1\nachievement ../../etc\n",                // a name with other characters
        "zelvaro2-localstore 1\nrow NOBOARD 1 2 3 4\n",                  // a row before its board
        "zelvaro2-localstore 1\nboard B 2 1\nrow B 1 99999999999 0 0\n", // score out of range
        "zelvaro2-localstore 1\nboard B 7 1\n",                          // unknown sort method
        "zelvaro2-localstore 1\nboard B 2 1\nrow B x 1 2 3\n",           // user not a number
        "zelvaro2-localstore 1\nboard B 2 1\nboard B 2 1\n",             // board twice
        "zelvaro2-localstore 1\nachievement achievement01 extra\n",      // extra field
        "zelvaro2-localstore 1\nachievement "
        "achievement0123456789012345678901234567890123456789012345678901234567\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        root.Write("SAVEDATA/localstore.txt", text);
        plat::DebugCaptureStart();
        plat::LocalStore s;
        // Init still succeeds on a bad file; the only sign of trouble is the log line, so the
        // capture has to start before it.
        ASSERT_TRUE(s.Init());
        std::string log = plat::DebugCaptureTake();
        EXPECT_NE(log.find("starting empty"), std::string::npos);
        EXPECT_FALSE(s.Achieved("achievement01"));
        EXPECT_TRUE(s.Rows("B").empty());
        EXPECT_EQ(FileText(root / "SAVEDATA/localstore.txt"), text);
    }
}

// The achievement01 line is valid and only the row is bad, so the copy set aside preserves data
// that the store itself refused to load.
TEST_F(LocalStoreTest, ADamagedFileIsKeptAsideByTheNextSave) {
    const std::string damaged = "zelvaro2-localstore 1\nachievement achievement01\nrow NOBOARD 1 2 3 4\n";
    root.Write("SAVEDATA/localstore.txt", damaged);
    {
        plat::LocalStore s;
        ASSERT_TRUE(s.Init());
        EXPECT_TRUE(s.AchievementSet("achievement02"));
        EXPECT_TRUE(s.StatsStore());
        EXPECT_TRUE(s.AchievementSet("achievement03"));
        // Were the file moved aside again here, the .bad copy would hold the first save's good
        // data in place of the damaged text.
        EXPECT_TRUE(s.StatsStore()); // a second save leaves what was kept aside alone
    }
    EXPECT_EQ(FileText(root / "SAVEDATA/localstore.txt.bad"), damaged);
    plat::LocalStore again;
    ASSERT_TRUE(again.Init());
    EXPECT_TRUE(again.Achieved("achievement02"));
    EXPECT_TRUE(again.Achieved("achievement03"));
}

TEST_F(LocalStoreTest, AFailingSaveIsSaidOnceUntilASaveWorks) {
    auto Count = [](const std::string& said) {
        size_t n = 0;
        for (size_t at = said.find("[store] cannot"); at != std::string::npos; at = said.find("[store] cannot", at + 1))
            ++n;
        return n;
    };
    plat::LocalStore s;
    ASSERT_TRUE(s.Init());
    ASSERT_TRUE(s.AchievementSet("achievement01"));
    // The second streak shows that a successful save re-arms the message: four failures give one
    // line, then a save works, then four more give one line again.
    for (int streak = 0; streak < 2; ++streak) {
        // Writing a file below this name turns the name into a folder, which cannot be opened as a
        // file.
        root.Write("SAVEDATA/localstore.txt.tmp/blocker", ""); // the temporary file cannot be made
        plat::DebugCaptureStart();
        for (int frame = 0; frame < 4; ++frame)
            EXPECT_FALSE(s.StatsStore());
        EXPECT_EQ(Count(plat::DebugCaptureTake()), 1u) << "streak " << streak;
        // The blocking folder must go before the next save, which then succeeds with the
        // achievement still held in memory.
        std::filesystem::remove_all(root / "SAVEDATA/localstore.txt.tmp");
        EXPECT_TRUE(s.StatsStore());
    }
}

TEST_F(LocalStoreTest, ResultsArriveOnTheNextPumpAndCallsFromHandlersOnTheOneAfter) {
    plat::LocalStore s;
    ASSERT_TRUE(s.Init());
    // Scripting a row is enough to make the board exist, so FindBoard finds it already filled.
    s.ScriptRow("LB", 5, 100, 0, 0);
    plat::StoreHandle b = FindBoard(s, "LB", plat::STORE_SORT_DESCENDING);
    Catcher c;
    c.store = &s;
    c.callFromHandler = true;
    s.CallResultRegister(&c, s.LeaderboardDownload(b, plat::STORE_DOWNLOAD_GLOBAL, 1, 10));
    EXPECT_TRUE(c.results.empty());
    s.RunCallbacks();
    EXPECT_EQ(c.results.size(), 1u);
    // Delivers the download that the handler started during the first pump. Had that pump also
    // served calls made while it ran, the count above would have been 2.
    s.RunCallbacks();
    EXPECT_EQ(c.results.size(), 2u);
    // An unregistered call's result is dropped.
    plat::StoreHandle h = s.LeaderboardDownload(b, plat::STORE_DOWNLOAD_GLOBAL, 1, 10);
    s.CallResultRegister(&c, h);
    // The download itself still goes ahead; only its delivery is cancelled, so the count stays at
    // 2 after the pump.
    s.CallResultUnregister(&c, h);
    s.RunCallbacks();
    EXPECT_EQ(c.results.size(), 2u);
}

TEST_F(LocalStoreTest, DownloadRangesAndKeepBestUploads) {
    plat::LocalStore s;
    ASSERT_TRUE(s.Init());
    for (int u = 1; u <= 25; ++u)
        s.ScriptRow("LB", u, 1000 - u, u, 0); // user u has rank u
    // The last argument marks a friend. The friends case below therefore expects two entries, user
    // 3 and the local user, while user 4 is left out.
    s.ScriptUser(3, "Three", true);
    s.ScriptUser(4, "Four", false);
    plat::StoreHandle b = FindBoard(s, "LB", plat::STORE_SORT_DESCENDING);
    int32_t d[2] = {0, 0};
    Catcher c;
    // User 20 scored 1000 - 20 = 980 too and has the lower id, so the local user lands on rank 21
    // and users 21 to 25 move down to ranks 22 to 26.
    s.CallResultRegister(
        &c, s.LeaderboardUpload(b, plat::STORE_UPLOAD_KEEP_BEST, 980, d, 2)); // ties with user 20
    s.RunCallbacks();
    s.CallResultRegister(&c, s.LeaderboardUpload(b, plat::STORE_UPLOAD_KEEP_BEST, 10, d, 2)); // worse: kept
    s.RunCallbacks();
    ASSERT_EQ(c.results.size(), 2u);
    EXPECT_EQ(c.results[0].scoreChanged, 1);
    EXPECT_EQ(c.results[1].scoreChanged, 0);
    EXPECT_EQ(c.results[1].newRank, 21); // ties go to the lower user id
    // Ranges are inclusive. With 26 rows, global 21 to 30 yields 6 entries and 40 to 49 none;
    // around the user, -2 to 2 are offsets from rank 21, giving ranks 19 to 23. The friends case
    // starts at 3 because entries carry their global rank, not their place among friends.
    struct Case {
        int kind, start, end;
        size_t count;
        int firstRank;
    } cases[] = {
        {plat::STORE_DOWNLOAD_GLOBAL, 1, 10, 10, 1},     {plat::STORE_DOWNLOAD_GLOBAL, 21, 30, 6, 21},
        {plat::STORE_DOWNLOAD_AROUND_USER, 0, 0, 1, 21}, {plat::STORE_DOWNLOAD_AROUND_USER, -2, 2, 5, 19},
        {plat::STORE_DOWNLOAD_FRIENDS, 1, 10, 2, 3},     {plat::STORE_DOWNLOAD_GLOBAL, 40, 49, 0, 0},
    };
    for (const Case& k : cases) {
        Catcher r;
        s.CallResultRegister(&r, s.LeaderboardDownload(b, k.kind, k.start, k.end));
        s.RunCallbacks();
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_EQ(r.results[0].entries.size(), k.count) << k.kind << " " << k.start;
        // An empty range has no first entry to index.
        if (k.count) {
            EXPECT_EQ(r.results[0].entries[0].globalRank, k.firstRank);
        }
    }
    EXPECT_EQ(s.PersonaName(3), "Three");
    EXPECT_EQ(s.LeaderboardEntryCount(b), 26);
}

TEST_F(LocalStoreTest, OfflineAndFailingStores) {
    plat::LocalStore none;
    none.RunningSet(false);
    EXPECT_FALSE(none.Init());
    // A store that is not running hands out handle 0 at once, with no failure result to wait for.
    EXPECT_EQ(none.LeaderboardFindOrCreate("LB", 1, 1), 0u);

    plat::LocalStore s;
    ASSERT_TRUE(s.Init());
    s.LoggedOnSet(false);
    // Logged off, the request is refused immediately. In failing mode below it is accepted, and
    // the failure arrives with the pump.
    EXPECT_FALSE(s.StatsRequest());
    EXPECT_FALSE(s.StatsStore());
    s.LoggedOnSet(true);
    s.FailingSet(true);
    Catcher c;
    s.CallbackRegister(&c, plat::STORE_USER_STATS_RECEIVED);
    EXPECT_TRUE(s.StatsRequest());
    s.CallResultRegister(&c, s.LeaderboardFindOrCreate("LB", 1, 1));
    s.RunCallbacks();
    ASSERT_EQ(c.callbacks.size(), 1u);
    EXPECT_EQ(c.callbacks[0].result, plat::STORE_RESULT_FAIL);
    EXPECT_EQ(c.callbacks[0].gameId, plat::LocalStore::kDefaultAppId & 0xFFFFFFu);
    ASSERT_EQ(c.results.size(), 1u);
    EXPECT_TRUE(c.results[0].ioFailure);
    EXPECT_FALSE(s.StatsStore());
    // Both StatsStore calls were refused, so nothing may have been written.
    EXPECT_FALSE(PathExists(root / "SAVEDATA/localstore.txt"));
}

TEST(LocalMetricsTest, EventsAfterInitialiseAndTheKeyIsNeverRecorded) {
    plat::RecordClear();
    plat::DebugCaptureStart();
    plat::LocalMetrics m;
    // Logged before Initialize, and so dropped; the event after Shutdown is dropped as well, which
    // leaves a count of 1.
    m.LogEvent("Started stage", "Stage No", "1");
    EXPECT_TRUE(m.Initialize("1.0", 10, "0123456789abcdef0123456789abcdef"));
    m.LogEvent("Started stage", "Stage No", "26");
    m.Shutdown();
    m.LogEvent("Player died", "Player location", "1 2 3");
    EXPECT_EQ(m.events, 1);
    auto lines = plat::Recorded();
    std::string all = plat::DebugCaptureTake();
    // Recorded lines and debug output are joined so that a single search covers both places where
    // the key could leak.
    for (const auto& l : lines)
        all += l;
    EXPECT_EQ(all.find("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(plat::RecordedWith("metrics.event").at(0), "metrics.event Started stage|Stage No|26");
}
