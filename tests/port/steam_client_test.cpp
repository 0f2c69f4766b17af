// The store client: start-up states, the connection-lost notice, the controller question and
// the frames in which a notice cannot be answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/local_store.h"
#include "platform/system.h"
#include "port/steam_client.h"
#include "tests/support/temp_folder.h"

namespace {
// The services below are plain lambdas without captures, so what they return and what they log
// must sit in an object reached through g_fake. The log keeps call order, and a test clears it
// when only later calls should count.
struct Fake {
    s32 noticeReady = 1;
    u32 press[2] = {};
    s32 onePlayer = 1;
    s32 padsChanged = 0;
    std::vector<std::string> calls;
};
// The fake services use this pointer without a null check, so it must be set for as long as they
// are installed.
Fake* g_fake = nullptr;

// Starts from the defaults, so a service that is not replaced here keeps its default routine.
StoreGameServices FakeServices() {
    StoreGameServices s = StoreGameSvcDefault;
    s.noticeReady = [] { return g_fake->noticeReady; };
    s.soundPauseAll = [] { g_fake->calls.push_back("pause"); };
    s.vibStopAll = [] {};
    s.padReadAll = [] {};
    // The index check keeps reads inside the two entries of press; another pad number reports no
    // buttons. The value is not cleared by reading, so a press is held until the test changes it.
    s.padPressed = [](s32 pad) { return (pad == 0 || pad == 1) ? g_fake->press[pad] : 0u; };
    s.onePlayerMode = [] { return g_fake->onePlayer; };
    s.backBufferCapture = [] { g_fake->calls.push_back("capture"); };
    s.capturedFrameDraw = [](u8 alpha) { g_fake->calls.push_back("frame " + std::to_string(alpha)); };
    s.noticeDraw = [] { g_fake->calls.push_back("notice"); };
    s.choiceDraw = [](s32, s32 sel) { g_fake->calls.push_back("choice " + std::to_string(sel)); };
    s.seStart = [](s32 id) { g_fake->calls.push_back("se " + std::to_string(id)); };
    s.soundFocusRegained = [] { g_fake->calls.push_back("focus"); };
    // Reading clears the flag, so one change set by a test is reported once and not again on the
    // next poll.
    s.padsChanged = [] {
        s32 c = g_fake->padsChanged;
        g_fake->padsChanged = 0;
        return c;
    };
    s.launcherRestart = [] { g_fake->calls.push_back("launcher"); };
    return s;
}

class SteamClientTest : public ::testing::Test {
  protected:
    // g_fake is set before the services that read it are installed, and the client is reset last,
    // when its store and services are in place.
    void SetUp() override {
        plat::CurrentDirectorySet(root.Path());
        g_fake = &fake;
        StoreGameSvc = FakeServices();
        plat::StoreSet(&store);
        TarvoSteamClient::InstanceReset();
    }
    // The client goes first, while the store and the fake services are still installed; g_fake is
    // cleared only after the default services are back.
    void TearDown() override {
        TarvoSteamClient::InstanceReset();
        plat::StoreSet(nullptr);
        StoreGameSvc = StoreGameSvcDefault;
        g_fake = nullptr;
        plat::CurrentDirectorySet("");
    }
    TarvoSteamClient* Start() {
        SteamApiInit();
        return TarvoSteamClient::Instance();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            TarvoSteamClient::Instance()->Update();
    }
    // Compares whole entries, so "frame 128" also checks the alpha value that was passed.
    bool Called(const std::string& what) const {
        for (const auto& c : fake.calls)
            if (c == what) return true;
        return false;
    }
    TempFolder root;
    plat::LocalStore store{"SAVEDATA/localstore.txt"};
    Fake fake;
};
} // namespace

TEST_F(SteamClientTest, StartsOnlineOfflineOrWithoutAStore) {
    struct Case {
        bool running, loggedOn;
        // A store that is not running gives state 1 even with loggedOn true, the same result as a
        // running store without a login.
        s32 state, offline;
    } cases[] = {{true, true, 0, 0}, {true, false, 1, 1}, {false, true, 1, 1}};
    for (const Case& c : cases) {
        TarvoSteamClient::InstanceReset();
        plat::LocalStore s;
        s.RunningSet(c.running);
        s.LoggedOnSet(c.loggedOn);
        plat::StoreSet(&s);
        TarvoSteamClient* client = Start();
        EXPECT_EQ(client->state, c.state);
        EXPECT_EQ(client->offline, c.offline);
        EXPECT_EQ(client->IsInterrupted(), c.state != 0);
        // The store s ends with this pass of the loop, so the client is reset while s still
        // exists.
        TarvoSteamClient::InstanceReset();
    }
}

TEST_F(SteamClientTest, LostConnectionFreezesUntilAcknowledgedThenStaysOffline) {
    TarvoSteamClient* client = Start();
    store.ScriptDisconnect();
    Frames(1); // the callback arrives during the pump and the notice starts in the same step
    EXPECT_EQ(client->state, 2);
    EXPECT_EQ(client->IsShowingNotice(), 1);
    EXPECT_TRUE(Called("capture"));
    // The button stays down through the frames that follow: 30 frames leave the notice up, and the
    // 31st accepts it without a new press.
    fake.press[0] = 0x4;
    Frames(30); // A is ignored in the first 30 frames
    EXPECT_EQ(client->state, 2);
    EXPECT_TRUE(Called("notice") && Called("frame 128") && Called("pause"));
    EXPECT_FALSE(Called("focus"));
    Frames(1);
    EXPECT_EQ(client->state, 1);
    EXPECT_EQ(client->IsShowingNotice(), 0);
    EXPECT_TRUE(Called("focus")); // the sound the notice paused comes back
    fake.press[0] = 0;
    Frames(5);
    EXPECT_EQ(client->state, 1); // no further notice while offline
    store.ScriptConnect();
    Frames(2);
    EXPECT_EQ(client->state, 0); // back silently
    EXPECT_EQ(client->offline, 0);
}

TEST_F(SteamClientTest, ANewStartOwesNoNoticeOfAnEarlierOne) {
    // Pass 0 leaves a lost connection behind, pass 1 a pad change; neither could be shown because
    // noticeReady is 0.
    for (int left = 0; left < 2; ++left) {
        SCOPED_TRACE(left);
        TarvoSteamClient* client = Start();
        fake.noticeReady = 0; // the earlier start ends before its notice could be shown
        if (left == 0) {
            store.ScriptDisconnect();
            Frames(1);
            // Puts the store back online, so that the next start has no reason of its own to be
            // offline.
            store.ScriptConnect();
            store.LoggedOnSet(true);
        } else {
            fake.padsChanged = 1;
            // 62 frames is the longest wait for a pad change that the pad test below allows, so
            // the change has been seen by then.
            Frames(62);
        }
        SteamApiShutdown();
        fake.noticeReady = 1;
        ASSERT_EQ(Start(), client); // the client lives on in the process
        EXPECT_EQ(client->state, 0);
        Frames(3);
        EXPECT_EQ(client->state, 0);
        EXPECT_EQ(client->IsShowingNotice(), 0);
    }
}

TEST_F(SteamClientTest, WithoutNoticePicturesTheNoticeWaitsAndTheGameRuns) {
    TarvoSteamClient* client = Start();
    fake.noticeReady = 0;
    client->ShowNotice();
    // Drops what ShowNotice itself logged; the empty log below then speaks for the 40 frames
    // alone.
    fake.calls.clear();
    Frames(40);
    EXPECT_EQ(client->state, 2);
    EXPECT_EQ(client->IsShowingNotice(), 0);
    EXPECT_TRUE(fake.calls.empty());
    fake.noticeReady = 1;
    // No Update runs in between, so the answer follows noticeReady at the moment of asking.
    EXPECT_EQ(client->IsShowingNotice(), 1);
}

TEST_F(SteamClientTest, PadChangeIsNoticedWithin62FramesAndTheQuestionAnswers) {
    TarvoSteamClient* client = Start();
    fake.padsChanged = 1;
    int frames = 0;
    // The limit of 100 ends the loop if the question never comes; frames is then 100 and the check
    // against 62 fails instead of the test hanging.
    while (client->state != 3 && frames < 100) {
        Frames(1);
        ++frames;
    }
    EXPECT_LE(frames, 62);
    EXPECT_EQ(client->selection, 1);
    EXPECT_EQ(client->IsShowingNotice(), 1);
    Frames(30);
    // Selection 1 is the first choice, where the question opens, and 0 the second. The steps go 1
    // to 0, back to 1 and to 0 again, so A is then pressed on the second choice.
    struct Step {
        u32 press;
        s32 selection;
        const char* sound;
    } steps[] = {{0x20, 0, "se 32768"}, {0x10, 1, "se 32768"}, {0x20, 0, "se 32768"}};
    for (const Step& s : steps) {
        fake.calls.clear();
        fake.press[0] = s.press;
        Frames(1);
        EXPECT_EQ(client->selection, s.selection);
        EXPECT_TRUE(Called(s.sound));
    }
    fake.press[0] = 0x4; // A on the second choice: back to the game
    Frames(1);
    EXPECT_EQ(client->state, 0);
    EXPECT_EQ(client->controllerChangePending, 0);
    EXPECT_TRUE(Called("focus") && Called("se 32777"));
    EXPECT_FALSE(Called("launcher"));
}

TEST_F(SteamClientTest, FirstChoiceRestartsAndOnlyTwoPlayerModeHearsPadTwo) {
    struct Case {
        s32 onePlayer;
        bool restarts;
    } cases[] = {{1, false}, {0, true}};
    for (const Case& c : cases) {
        TarvoSteamClient::InstanceReset();
        // Assigning in place keeps g_fake valid, since it points at this same object, and clears
        // the presses and log of the previous case.
        fake = Fake{};
        fake.onePlayer = c.onePlayer;
        TarvoSteamClient* client = Start();
        // Set directly, which skips the wait for the pad poll. One frame brings up the question
        // and 30 more pass before pad two presses A on the opening selection.
        client->controllerChangePending = 1;
        Frames(31);
        fake.press[1] = 0x4;
        Frames(1);
        EXPECT_EQ(Called("launcher"), c.restarts);
        EXPECT_EQ(Called("se 32769"), c.restarts);
    }
}

// The question has not been answered, so the pad change is still owed; a reconnection alone would
// lead to state 0, as in the lost connection test.
TEST_F(SteamClientTest, AReconnectionDuringTheQuestionBringsTheQuestionBack) {
    TarvoSteamClient* client = Start();
    client->controllerChangePending = 1;
    Frames(1);
    ASSERT_EQ(client->state, 3);
    store.ScriptConnect();
    Frames(1);
    EXPECT_EQ(client->state, 3);
    EXPECT_EQ(client->selection, 1);
}
