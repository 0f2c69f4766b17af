// Headless windows: the event queue, the close after N frames and the close on a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <unistd.h>
#include <vector>

#include "platform/record.h"
#include "platform/window.h"

namespace {
std::vector<plat::EventKind> g_seen;
intptr_t Proc(plat::WindowId, const plat::Event& event) {
    g_seen.push_back(event.kind);
    return 0;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::HeadlessReset();
        g_seen.clear();
        ASSERT_TRUE(plat::WindowClassRegister(1, "C", Proc, 101));
        window = plat::WindowCreate("C", "T", plat::WindowStyle::Captioned, 1, 2, 30, 40);
        ASSERT_NE(window, 0u);
    }
    void TearDown() override { plat::HeadlessReset(); }
    plat::WindowId window = 0;
};

// Runs the queue like a message loop; returns the number of events dispatched before Quit.
int Drain() {
    int n = 0;
    plat::Event event{};
    while (plat::EventPeek()) {
        if (!plat::EventGet(&event)) return n;
        plat::EventDispatch(event);
        ++n;
    }
    return n;
}
} // namespace

TEST_F(WindowTest, EventsReachTheWindowInOrderAndQuitEndsTheLoop) {
    plat::EventPost({window, plat::EventKind::ActivateApp, 0});
    plat::EventPost({window, plat::EventKind::KeyDown, 27});
    plat::EventPostQuit(0);
    plat::EventPost({window, plat::EventKind::KeyUp, 27});
    EXPECT_EQ(Drain(), 2);
    EXPECT_EQ(g_seen, (std::vector<plat::EventKind>{plat::EventKind::ActivateApp, plat::EventKind::KeyDown}));
    EXPECT_TRUE(plat::EventPeek()); // the key-up after the quit still waits
    plat::WindowState state{};
    ASSERT_TRUE(plat::WindowStateGet(window, &state));
    EXPECT_EQ(state.title, "T");
    EXPECT_EQ(state.width, 30);
}

TEST_F(WindowTest, CloseArrivesAfterTheGivenNumberOfFrames) {
    plat::WindowCloseAfterFrames(3);
    for (int i = 0; i < 2; ++i)
        plat::WindowFramePresented();
    EXPECT_FALSE(plat::EventPeek());
    plat::WindowFramePresented();
    ASSERT_TRUE(plat::EventPeek());
    plat::Event event{};
    ASSERT_TRUE(plat::EventGet(&event));
    EXPECT_EQ(event.kind, plat::EventKind::Close);
    EXPECT_EQ(event.window, window);
    EXPECT_EQ(event.param, plat::CLOSE_SCRIPTED); // a question it raises is answered by the script
    plat::WindowFramePresented();
    EXPECT_FALSE(plat::EventPeek()); // once only
}

TEST_F(WindowTest, SignalsCloseTheMainWindow) {
    unsetenv("ZELVARO2_FRAMES");
    ASSERT_TRUE(plat::HeadlessControlsInstall());
    plat::WindowPacingSet(0);
    // Signals to the process are taken by a watcher thread; give it a moment.
    kill(getpid(), SIGTERM);
    for (int i = 0; i < 500 && !plat::EventPeek(); ++i)
        usleep(2000);
    kill(getpid(), SIGINT);
    int seen = Drain();
    for (int i = 0; i < 500 && seen < 2; ++i) {
        usleep(2000);
        seen += Drain();
    }
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(g_seen, (std::vector<plat::EventKind>{plat::EventKind::Close, plat::EventKind::Close}));
    // A window that leaves the close to the system is destroyed.
    plat::WindowDefaultProc(window, plat::Event{window, plat::EventKind::Close, 0});
    plat::WindowState state{};
    EXPECT_FALSE(plat::WindowStateGet(window, &state));
}

TEST_F(WindowTest, FrameCountFromTheEnvironmentIsCheckedStrictly) {
    const char* bad[] = {"0", "-3", "12x", "", "99999999999"};
    for (const char* text : bad) {
        setenv("ZELVARO2_FRAMES", text, 1);
        EXPECT_EQ(plat::HeadlessControlsInstall(), *text == 0) << text;
    }
    setenv("ZELVARO2_FRAMES", "2", 1);
    EXPECT_TRUE(plat::HeadlessControlsInstall());
    plat::WindowFramePresented();
    plat::WindowFramePresented();
    EXPECT_TRUE(plat::EventPeek());
    unsetenv("ZELVARO2_FRAMES");
    plat::WindowPacingSet(0);
}

TEST_F(WindowTest, FaultSwitchesFailRegistrationAndCreation) {
    plat::WindowFaultSet(true, false);
    EXPECT_FALSE(plat::WindowClassRegister(1, "D", Proc, 1));
    plat::WindowFaultSet(false, true);
    EXPECT_EQ(plat::WindowCreate("C", "T", plat::WindowStyle::Popup, 0, 0, 1, 1), 0u);
    plat::WindowFaultSet(false, false);
    EXPECT_EQ(plat::WindowCreate("unknown", "T", plat::WindowStyle::Popup, 0, 0, 1, 1), 0u);
}
