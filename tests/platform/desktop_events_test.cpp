// The desktop window's events through SDL (its offscreen video driver, which needs no display):
// keys become key events of the main window and set the input's key table until released;
// focus lost and gained become the program's activation events and the close button its close
// event, in the order the desktop sent them. Skipped with a message where the build or SDL has
// no such video.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/scripted_input.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"

using namespace plat;

namespace {

intptr_t Proc(WindowId, const Event&) {
    return 0;
}

// Every event waiting in the queue.
std::vector<Event> Take() {
    std::vector<Event> out;
    Event e{};
    while (EventPeek() && EventGet(&e))
        out.push_back(e);
    return out;
}

TEST(DesktopEvents, KeysFocusAndCloseReachTheQueueAndTheKeyTable) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    HeadlessReset();
    VideoModeSet(VideoMode::Window);
    ASSERT_TRUE(WindowClassRegister(1, "C", Proc, 101));
    const WindowId window = WindowCreate("C", "T", WindowStyle::Captioned, 0, 0, 64, 48);
    ASSERT_NE(window, 0u);
    void* native = WindowNativeHandle(window);
    if (!native) {
        HeadlessReset();
        GTEST_SKIP() << "no desktop window with SDL's offscreen video driver";
    }
    Input& input = InputGet();
    ASSERT_EQ(input.Open(0), InputOpenResult::Ok);
    Take(); // whatever the desktop sent when the window was made

    ASSERT_TRUE(DesktopTestKeyPost("Return", true));
    ASSERT_TRUE(DesktopTestWindowEventPost(native, DesktopTestWindowEvent::FocusLost));
    ASSERT_TRUE(DesktopTestWindowEventPost(native, DesktopTestWindowEvent::FocusGained));
    ASSERT_TRUE(DesktopTestKeyPost("Escape", true));
    ASSERT_TRUE(DesktopTestKeyPost("Return", false));
    ASSERT_TRUE(DesktopTestWindowEventPost(native, DesktopTestWindowEvent::Close));
    const int enter = KeyScanFromName("RETURN"), escape = KeyScanFromName("ESCAPE");
    const struct {
        EventKind kind;
        intptr_t param;
    } want[] = {{EventKind::KeyDown, enter},  {EventKind::ActivateApp, 0}, {EventKind::ActivateApp, 1},
                {EventKind::KeyDown, escape}, {EventKind::KeyUp, enter},   {EventKind::Close, 0}};
    const std::vector<Event> got = Take();
    ASSERT_EQ(got.size(), sizeof(want) / sizeof(want[0]));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].window, window) << i;
        EXPECT_EQ(got[i].kind, want[i].kind) << i;
        EXPECT_EQ(got[i].param, want[i].param) << i;
    }
    uint8_t keys[kKeyStateSize] = {};
    ASSERT_EQ(input.KeyboardRead(keys), InputStatus::Ok);
    EXPECT_EQ(keys[escape] & 0x80, 0x80);
    EXPECT_EQ(keys[enter] & 0x80, 0);

    input.Close();
    HeadlessReset();
    VideoModeSet(VideoMode::Headless);
}

} // namespace
