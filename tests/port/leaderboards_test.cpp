// Leaderboards: best values from the save image, the board-by-board upload, and the screen's
// pages, range modes, cursor and board moves and its pictures' loading.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/local_store.h"
#include "platform/record.h"
#include "platform/system.h"
#include "port/leaderboards.h"
#include "port/steam_client.h"
#include "src/card.h"
#include "src/menu/port_screens.h"
#include "src/store_hooks.h"
#include "tests/support/temp_folder.h"

namespace {
SaveImage g_image;
u32 g_press = 0;
std::vector<s32> g_sounds;

void StageSet(s32 stage, s32 score, u8 m, u8 s, u8 h) {
    StageResultEntry& e = g_image.stages[stage].best[0][0];
    e.score = score;
    e.minutes = m;
    e.seconds = s;
    e.hundredths = h;
}

class LeaderboardsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::CurrentDirectorySet(root.Path());
        plat::StoreSet(&store);
        ASSERT_TRUE(store.Init());
        std::memset(&g_image, 0, sizeof(g_image));
        g_press = 0;
        g_sounds.clear();
        StoreGameSvc = StoreGameSvcDefault;
        StoreGameSvc.saveImage = [] { return const_cast<const SaveImage*>(&g_image); };
        StoreGameSvc.bestRead = LeaderboardBestRead;
        StoreGameSvc.padPressed = [](s32 pad) { return pad == 0 ? g_press : 0u; };
        StoreGameSvc.onePlayerMode = [] { return 1; };
        StoreGameSvc.padReadAll = [] {};
        StoreGameSvc.seStart = [](s32 id) { g_sounds.push_back(id); };
        LeaderboardRelease();
    }
    void TearDown() override {
        LeaderboardRelease();
        StoreGameSvc = StoreGameSvcDefault;
        plat::StoreSet(nullptr);
        plat::CurrentDirectorySet("");
    }
    // Finds all boards.
    QELLB* Ready() {
        QELLB* m = QELLB::Instance();
        for (int i = 0; i < 40 && m->findIndex < LEADERBOARD_COUNT; ++i)
            store.RunCallbacks();
        EXPECT_EQ(m->findIndex, LEADERBOARD_COUNT);
        return m;
    }
    void SyncFrames(QELLB* m, int n) {
        for (int i = 0; i < n; ++i) {
            LeaderboardSync(m);
            store.RunCallbacks();
        }
    }
    // Screen frames with a press in the last one.
    s32 Screen(QELLB* m, int n, u32 press = 0) {
        s32 r = 0;
        for (int i = 0; i < n; ++i) {
            g_press = i == n - 1 ? press : 0;
            LeaderboardSync(m); // the frame step runs beside the screen
            r = m->RunScreen();
            store.RunCallbacks();
            if (r) break;
        }
        g_press = 0;
        return r;
    }
    TempFolder root;
    plat::LocalStore store;
};
} // namespace

// First of the file's tests, so that no reset has loaded the screen's pictures yet: a reset with
// no loader installed loads nothing, and the first reset that finds one loads them once.
TEST_F(LeaderboardsTest, ThePicturesLoadAtTheFirstResetThatFindsTheirLoader) {
    static int loads = 0;
    StoreGameSvc.screenPicturesLoad = nullptr;
    LeaderboardScreenReset(nullptr);
    StoreGameSvc.screenPicturesLoad = [] { ++loads; };
    LeaderboardScreenReset(nullptr);
    LeaderboardScreenReset(nullptr);
    EXPECT_EQ(loads, 1);
}

// The game's pictures go when the port releases the manager at shutdown, before the device does,
// and a later start in the same process loads them again for its own device.
TEST_F(LeaderboardsTest, ReleasingTheManagerFreesThePicturesAndTheNextResetLoadsThemAgain) {
    StoreGameHooksInstall();
    LeaderboardScreenReset(nullptr); // no picture files here: the four load as missing
    EXPECT_EQ(LeaderboardTextures.loaded, 1);
    LeaderboardRelease();
    EXPECT_EQ(LeaderboardTextures.loaded, 0);
    LeaderboardScreenReset(nullptr);
    EXPECT_EQ(LeaderboardTextures.loaded, 1);
    LeaderboardRelease();
}

TEST_F(LeaderboardsTest, BestValuesComeFromTheSaveImageOffsets) {
    StageSet(13, 12345, 1, 2, 3);                     // board 0
    StageSet(60, 0, 2, 0, 50);                        // board 8: separate time record
    StageSet(61, 0, 0, 59, 99);                       // board 25
    g_image.karts[2].best[0] = KartEntry{3, 4, 5, 0}; // board 33
    g_image.bossAttack[1].best[0][0].minutes = 9;     // board 35
    const u8* raw = reinterpret_cast<const u8*>(&g_image);
    EXPECT_EQ(raw[76 + 13 * 196 + 4], 1);
    EXPECT_EQ(raw[11840], 2);
    EXPECT_EQ(raw[12036 + 1], 59);
    EXPECT_EQ(raw[12234], 3);
    EXPECT_EQ(raw[12468], 9);
    struct Case {
        s32 board, score, time;
    } cases[] = {{0, 12345, 6203}, {8, 0, 12050}, {25, 0, 5999}, {33, 0, 18405}, {35, 0, 54000}, {30, 0, 0}};
    for (const Case& c : cases) {
        s32 score = -1, time = -1;
        ASSERT_TRUE(LeaderboardBestRead(g_image, c.board, &score, &time));
        EXPECT_EQ(score, c.score) << c.board;
        EXPECT_EQ(time, c.time) << c.board;
    }
    s32 s, t;
    EXPECT_FALSE(LeaderboardBestRead(g_image, 37, &s, &t));
    EXPECT_FALSE(LeaderboardBestRead(g_image, -1, &s, &t));
    EXPECT_EQ(LeaderboardBoardKind(8), 1);
    EXPECT_EQ(LeaderboardBoardKind(31), 2);
}

TEST_F(LeaderboardsTest, SyncUploadsBoardsWithTimesUpTo179999) {
    StageSet(13, 500, 29, 59, 99);                    // board 0: 179999 hundredths: uploaded
    StageSet(16, 700, 30, 0, 0);                      // board 1: 180000: skipped
    StageSet(9, 900, 0, 0, 0);                        // board 2: no time: skipped
    g_image.karts[0].best[0] = KartEntry{1, 0, 0, 0}; // board 31: a time board
    QELLB* m = Ready();
    LeaderboardSyncStart(m);
    LeaderboardSyncStart(m); // nothing while running
    SyncFrames(m, 200);
    EXPECT_EQ(m->syncState, 0);
    auto hero1 = store.Rows("LBBOARD_HERO1");
    ASSERT_EQ(hero1.size(), 1u);
    EXPECT_EQ(hero1[0].score, 500);
    EXPECT_EQ(hero1[0].details[0], 179999);
    EXPECT_EQ(hero1[0].details[1], 500);
    EXPECT_TRUE(store.Rows("LBBOARD_HERO2").empty());
    EXPECT_TRUE(store.Rows("LBBOARD_HERO3").empty());
    auto kart = store.Rows("LBBOARD_KART_BEGIN");
    ASSERT_EQ(kart.size(), 1u);
    EXPECT_EQ(kart[0].score, 6000);
    EXPECT_EQ(kart[0].details[1], 0);
}

// A record whose minutes byte reads below zero (a damaged save) would post a time below any real
// one to an ascending board and stay its best for good; such boards are passed over.
TEST_F(LeaderboardsTest, ABestTimeBelowZeroIsNotUploaded) {
    StageSet(13, 500, 0x80, 0, 0);                       // board 0: a score board
    g_image.karts[0].best[0] = KartEntry{0xFF, 0, 0, 0}; // board 31: a time board
    g_image.karts[1].best[0] = KartEntry{1, 2, 3, 0};    // board 32: uploaded
    QELLB* m = Ready();
    LeaderboardSyncStart(m);
    SyncFrames(m, 200);
    EXPECT_EQ(m->syncState, 0);
    EXPECT_TRUE(store.Rows("LBBOARD_HERO1").empty());
    EXPECT_TRUE(store.Rows("LBBOARD_KART_BEGIN").empty());
    auto standard = store.Rows("LBBOARD_KART_STANDARD");
    ASSERT_EQ(standard.size(), 1u);
    EXPECT_EQ(standard[0].score, 6203);
}

TEST_F(LeaderboardsTest, AFailedUploadEndsTheSync) {
    StageSet(13, 500, 1, 0, 0);
    StageSet(16, 700, 1, 0, 0);
    QELLB* m = Ready();
    store.FailingSet(true);
    LeaderboardSyncStart(m);
    SyncFrames(m, 50);
    EXPECT_EQ(m->syncState, 0);
    EXPECT_EQ(m->syncIndex, 0);
    store.FailingSet(false);
    LeaderboardSyncStart(m);
    SyncFrames(m, 200);
    EXPECT_EQ(store.Rows("LBBOARD_HERO2").size(), 1u);
}

TEST_F(LeaderboardsTest, AroundTheUserThePageHoldsTheUsersRank) {
    struct Case {
        s32 rank, pageStart, cursor;
    } cases[] = {{37, 31, 6}, {40, 31, 9}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        LeaderboardRelease();
        plat::LocalStore s("SAVEDATA/rank" + std::to_string(c.rank) + ".txt");
        plat::StoreSet(&s);
        ASSERT_TRUE(s.Init());
        for (s32 u = 1; u <= 45; ++u)
            s.ScriptRow("LBBOARD_HERO1", u, 1000 - u * 10, 0, 0);
        s.ScriptRow("LBBOARD_HERO1", plat::LocalStore::kLocalUser, 1000 - c.rank * 10 + 5, 0, 0);
        QELLB* m = QELLB::Instance();
        for (int i = 0; i < 40; ++i)
            s.RunCallbacks();
        m->rangeMode = QELLB::RANGE_AROUND_USER;
        for (int i = 0; i < 10 && m->screenState < QELLB::SCREEN_PAGE; ++i) {
            m->RunScreen();
            if (m->screenState == QELLB::SCREEN_STOP_SYNC) m->rangeMode = QELLB::RANGE_AROUND_USER;
            s.RunCallbacks();
        }
        ASSERT_EQ(m->screenState, QELLB::SCREEN_PAGE);
        EXPECT_EQ(m->userRank, c.rank);
        EXPECT_EQ(m->pageStart, c.pageStart);
        EXPECT_EQ(m->cursor, c.cursor);
        EXPECT_EQ(m->entries.at(static_cast<size_t>(m->cursor)).userId, plat::LocalStore::kLocalUser);
        EXPECT_EQ(m->total, 46);
        plat::StoreSet(&store);
        LeaderboardRelease();
    }
}

TEST_F(LeaderboardsTest, ScreenMovesWrapAndLeaving) {
    for (s32 u = 1; u <= 15; ++u)
        store.ScriptRow("LBBOARD_HERO1", u, 100 - u, 0, 0);
    QELLB* m = Ready();
    LeaderboardSyncStart(m); // a running sync is stopped by the screen
    Screen(m, 8);
    ASSERT_EQ(m->screenState, QELLB::SCREEN_PAGE);
    EXPECT_EQ(LeaderboardScreenActive, 1);
    EXPECT_EQ(m->syncState, 0);
    EXPECT_EQ(m->pageRows, 10);
    EXPECT_EQ(m->total, 15);

    Screen(m, 1, 0x10); // up on the first row of the first page
    EXPECT_EQ(m->cursor, 0);
    EXPECT_EQ(g_sounds.back(), 0x800A);
    for (int i = 0; i < 9; ++i)
        Screen(m, 1, 0x20);
    EXPECT_EQ(m->cursor, 9);
    Screen(m, 1, 0x20); // next page
    EXPECT_EQ(m->pageStart, 11);
    Screen(m, 4);
    EXPECT_EQ(m->pageRows, 5);
    EXPECT_EQ(m->pageEnd, 15);
    Screen(m, 1, 0x40); // left on board 0 wraps to 36
    EXPECT_EQ(m->board, 36);
    EXPECT_EQ(m->pageStart, 1);
    Screen(m, 4);
    EXPECT_EQ(m->screenState, QELLB::SCREEN_EMPTY); // nobody on that board
    Screen(m, 1, 0x80);
    EXPECT_EQ(m->board, 0);
    Screen(m, 4);
    Screen(m, 1, 0x4); // A: the overlay on the row's user
    plat::RecordClear();
    Screen(m, 1, 0x4);
    EXPECT_EQ(plat::RecordedWith("store.overlay_user steamid").size(), 1u);
    EXPECT_EQ(Screen(m, 1, 0x2), 1); // B leaves and starts a sync
    EXPECT_EQ(LeaderboardScreenActive, 0);
    EXPECT_EQ(m->screenOpen, 0);
    EXPECT_EQ(m->syncState, 1);
    EXPECT_EQ(g_sounds.back(), 0x8009);
}

TEST_F(LeaderboardsTest, LoggedOffOrALateAnswerAfterLeaving) {
    QELLB* m = Ready();
    store.LoggedOnSet(false);
    EXPECT_EQ(m->RunScreen(), 1);
    store.LoggedOnSet(true);
    m->RunScreen(); // set-up
    m->RunScreen(); // stop sync
    m->RunScreen(); // idle
    m->RunScreen(); // own entry requested
    ASSERT_EQ(m->screenState, QELLB::SCREEN_WAIT_USER);
    LeaderboardScreenReset(m);
    store.RunCallbacks();
    EXPECT_EQ(m->screenState, QELLB::SCREEN_SETUP);
}

// A screen left by logging off while its own entry is on its way, and opened again before the
// answer comes: the late answer belongs to the closed screen and does not move the new one on.
TEST_F(LeaderboardsTest, ALateAnswerDoesNotReachTheScreenOpenedAgain) {
    QELLB* m = Ready();
    for (int i = 0; i < 4; ++i)
        m->RunScreen(); // set-up, stop sync, idle, own entry requested
    ASSERT_EQ(m->screenState, QELLB::SCREEN_WAIT_USER);
    store.LoggedOnSet(false);
    EXPECT_EQ(m->RunScreen(), 1);
    store.LoggedOnSet(true);
    m->RunScreen(); // opened again: set-up
    ASSERT_EQ(m->screenState, QELLB::SCREEN_STOP_SYNC);
    store.RunCallbacks();
    EXPECT_EQ(m->screenState, QELLB::SCREEN_STOP_SYNC);
    for (int i = 0; i < 8 && m->screenState < QELLB::SCREEN_PAGE; ++i) {
        m->RunScreen();
        store.RunCallbacks();
    }
    EXPECT_GE(m->screenState, QELLB::SCREEN_PAGE); // its own requests are answered
}

// An upload's answer still on its way when the sync is stopped by the screen, or when a new sync
// starts from board 0, belongs to the abandoned sync: it neither resumes the sync under the open
// screen nor moves the new one past a board.
TEST_F(LeaderboardsTest, AnUploadAnswerAfterTheSyncWasStoppedOrStartedAgain) {
    StageSet(13, 500, 1, 0, 0); // board 0
    StageSet(16, 700, 1, 0, 0); // board 1
    for (const bool screen : {true, false}) {
        SCOPED_TRACE(screen ? "screen opened" : "sync started again");
        LeaderboardRelease();
        plat::LocalStore s(std::string("SAVEDATA/late") + (screen ? "1" : "2") + ".txt");
        plat::StoreSet(&s);
        ASSERT_TRUE(s.Init());
        QELLB* m = QELLB::Instance();
        for (int i = 0; i < 40; ++i)
            s.RunCallbacks();
        LeaderboardSyncStart(m);
        for (int i = 0; i < 10 && m->syncState != 7; ++i)
            LeaderboardSync(m); // no answer delivered yet
        ASSERT_EQ(m->syncState, 7);
        LeaderboardSync(m); // idle until the answer comes
        ASSERT_EQ(m->syncState, 0);
        if (screen) {
            m->RunScreen(); // set-up
            m->RunScreen(); // the sync stops
            s.RunCallbacks();
            EXPECT_EQ(m->syncState, 0);
            for (int i = 0; i < 20; ++i) {
                LeaderboardSync(m);
                s.RunCallbacks();
            }
            EXPECT_TRUE(s.Rows("LBBOARD_HERO2").empty());
        } else {
            LeaderboardSyncStart(m);
            s.RunCallbacks();
            EXPECT_EQ(m->syncState, 1);
            EXPECT_EQ(m->syncIndex, 0);
            for (int i = 0; i < 200; ++i) {
                LeaderboardSync(m);
                s.RunCallbacks();
            }
            EXPECT_EQ(s.Rows("LBBOARD_HERO2").size(), 1u);
        }
        plat::StoreSet(&store);
        LeaderboardRelease();
    }
}
