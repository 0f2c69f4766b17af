// The real program in a desktop window under a virtual X display (Xvfb): the window appears,
// takes Return and Escape, saves a screenshot of a chosen frame, survives a resize (the device
// is reset at the render device's first check and the program goes on), and a window-manager
// close (the "delete window" request) asks the quit question in a box of the desktop: Esc leaves
// it open, Return answers "No" and the game goes on; closed again, "Yes" runs the shutdown order
// and ends the program with status 0. The window draws in its own OpenGL context; with that context refused the program draws
// with EGL and copies its frames to the window, and saves the same picture. Skipped with a
// message where Xvfb, xdotool or the program's desktop back ends are missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/x11_windows.h"

namespace {

// A desktop window's inner size through xdotool (its output kept in logs); false when it could
// not be read.
bool WindowSizeRead(const std::string& xdotool, const std::string& display, unsigned long window,
                    const TempFolder& logs, int* width, int* height) {
    ChildProcess size(xdotool, {"getwindowgeometry", "--shell", std::to_string(window)}, logs.Path(),
                      {{"DISPLAY", display}}, logs / "size.log");
    if (size.Wait(30000) != 0) return false;
    const std::string geometry = FileText(logs / "size.log");
    const size_t w = geometry.find("WIDTH="), h = geometry.find("HEIGHT=");
    if (w == std::string::npos || h == std::string::npos) return false;
    *width = std::atoi(geometry.c_str() + w + 6);
    *height = std::atoi(geometry.c_str() + h + 7);
    return true;
}

// A small window: every frame the program shows is drawn over the window's pixels by the
// software rasteriser, which costs seconds a frame under emulation at the default size.
void SmallWindowConfig(const TempFolder& folder) {
    folder.Write("Config/UserConfig.cfg", "<Config Width=\"320\" Height=\"180\"/>");
}

TEST(DesktopWindow, WindowTakesKeysSavesAFrameAndClosesInOrder) {
    const char* program = std::getenv("ZEL_PROGRAM");
    std::string xvfb = ToolPath("Xvfb"), xdotool = ToolPath("xdotool");
    if (!program || xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "needs ZEL_PROGRAM, Xvfb and xdotool";
    TempFolder folder, logs, locks;
    VirtualDisplay server("800x600x24");
    ASSERT_TRUE(server.Ready()) << server.Log();
    const std::string display = server.Name();

    SmallWindowConfig(folder);
    const std::string shot = logs / "window.png";
    ChildProcess run(program, {}, folder.Path(),
                     {{"DISPLAY", display},
                      {"ZELVARO2_VIDEO", "window"},
                      {"ZELVARO2_FRAMES", ""},
                      {"ZELVARO2_SCREENSHOT", "10:" + shot},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"TMPDIR", locks.Path()}},
                     logs / "run.log");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForText(logs / "run.log", "step message_loop", 120000)) << FileText(logs / "run.log");
    std::string log = FileText(logs / "run.log");
    if (log.find("running headless") != std::string::npos ||
        log.find("no OpenGL device") != std::string::npos)
        GTEST_SKIP() << "the program has no desktop window or no OpenGL device here";
    // Xvfb's OpenGL (GLX over Mesa) gives the window a context of its own: no EGL copy.
    EXPECT_NE(log.find("[video] the window draws through its own OpenGL 3.3 core context"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("copied to the window"), std::string::npos) << log;
    // The window appears under the program's title.
    ChildProcess search(xdotool, {"search", "--sync", "--name", "ZELVARO"}, logs.Path(),
                        {{"DISPLAY", display}}, logs / "search.log");
    ASSERT_EQ(search.Wait(60000), 0) << FileText(logs / "run.log");
    unsigned long window = std::strtoul(FileText(logs / "search.log").c_str(), nullptr, 10);
    ASSERT_NE(window, 0u) << FileText(logs / "search.log");
    // Inside its frame the window is the configured size: the frame and caption added to make
    // its outer size are not left inside it as well.
    int width = 0, height = 0;
    ASSERT_TRUE(WindowSizeRead(xdotool, display, window, logs, &width, &height)) << FileText(logs / "size.log");
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 180);

    for (const char* key : {"Return", "Escape"}) {
        ChildProcess press(xdotool, {"key", "--window", std::to_string(window), key}, logs.Path(),
                           {{"DISPLAY", display}}, logs / "key.log");
        EXPECT_EQ(press.Wait(30000), 0) << key << ": " << FileText(logs / "key.log");
    }
    ASSERT_TRUE(WaitForText(logs / "run.log", "[video] frame 10 saved to " + shot, 120000))
        << FileText(logs / "run.log");
    EXPECT_TRUE(PathExists(shot));

    // A resize goes through the device's lost and reset path; the program goes on.
    ChildProcess resize(xdotool, {"windowsize", std::to_string(window), "400", "240"}, logs.Path(),
                        {{"DISPLAY", display}}, logs / "resize.log");
    EXPECT_EQ(resize.Wait(30000), 0) << FileText(logs / "resize.log");
    EXPECT_TRUE(WaitForText(logs / "run.log", "the window changed size; the device is reset", 60000))
        << FileText(logs / "run.log");
    EXPECT_TRUE(WaitForText(logs / "run.log", "check device lost!", 60000)) << FileText(logs / "run.log");

    // The close box asks the quit question in a box of the desktop: Esc leaves it open, Return
    // answers "No" (the game goes on); closed again, "Yes" ends the program.
    ASSERT_TRUE(X11DeleteWindowSend(display, window));
    unsigned long box = X11WindowNamed(display, "ZELVARO 2", window);
    ASSERT_NE(box, 0u) << FileText(logs / "run.log");
    for (const char* key : {"Escape", "Return"}) {
        ChildProcess press(xdotool, {"key", "--window", std::to_string(box), key}, logs.Path(),
                           {{"DISPLAY", display}}, logs / "key.log");
        EXPECT_EQ(press.Wait(30000), 0) << key << ": " << FileText(logs / "key.log");
    }
    ASSERT_TRUE(WaitForText(logs / "run.log", "[video] the message box was answered 7", 60000))
        << FileText(logs / "run.log");
    ASSERT_TRUE(X11DeleteWindowSend(display, window));
    box = X11WindowNamed(display, "ZELVARO 2", window); // the first box is gone: its answer is logged
    ASSERT_NE(box, 0u) << FileText(logs / "run.log");
    ASSERT_TRUE(WindowSizeRead(xdotool, display, box, logs, &width, &height)) << FileText(logs / "size.log");
    // "Yes" is the first button of the row along the bottom: clicks at its place from the bottom
    // edge up until the box answers (a click beside a button does nothing).
    for (int y = height - 2; y > height / 2; y -= 3) {
        if (FileText(logs / "run.log").find("the message box was answered 6") != std::string::npos) break;
        ChildProcess click(xdotool,
                           {"mousemove", "--window", std::to_string(box), std::to_string(width / 2 - 40),
                            std::to_string(y), "click", "1"},
                           logs.Path(), {{"DISPLAY", display}}, logs / "click.log");
        click.Wait(30000);
    }
    EXPECT_EQ(run.Wait(120000), 0) << FileText(logs / "run.log");
    EXPECT_NE(FileText(logs / "run.log").find("[video] the message box was answered 6"), std::string::npos);
    // The render device reset the device at its first check: a reset that failed would be
    // checked again every frame until the close.
    const std::string ended = FileText(logs / "run.log");
    const size_t check = ended.find("check device lost!");
    EXPECT_EQ(ended.find("check device lost!", check + 1), std::string::npos) << ended;
    std::vector<std::string> steps = LogSteps(FileText(logs / "run.log"));
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[steps.size() - 4], "display_mode_free");
    EXPECT_EQ(steps.back(), "instance_unlock");
    EXPECT_EQ(steps, ProgramRunSteps()) << ended; // the whole start-up and shutdown order
}

// The same frames with the window's own context and with it refused (drawn with EGL and copied
// to the window): the refusal is one log line, both runs save the same picture and end in order.
TEST(DesktopWindow, RefusedWindowContextCopiesFramesAndSavesTheSamePicture) {
    const char* program = std::getenv("ZEL_PROGRAM");
    if (!program || ToolPath("Xvfb").empty()) GTEST_SKIP() << "needs ZEL_PROGRAM and Xvfb";
    TempFolder logs;
    VirtualDisplay server("800x600x24");
    ASSERT_TRUE(server.Ready()) << server.Log();
    const std::string display = server.Name();
    std::string shots[2], runLogs[2];
    for (int refused = 0; refused < 2; ++refused) {
        TempFolder folder, locks;
        SmallWindowConfig(folder);
        shots[refused] = logs / (refused ? "copied.png" : "own.png");
        runLogs[refused] = logs / (refused ? "copied.log" : "own.log");
        ChildProcess run(program, {}, folder.Path(),
                         {{"DISPLAY", display},
                          {"ZELVARO2_VIDEO", "window"},
                          {"ZELVARO2_WINDOW_GL", refused ? "egl" : ""},
                          {"ZELVARO2_FRAMES", "6"},
                          {"ZELVARO2_SCREENSHOT", "4:" + shots[refused]},
                          {"SDL_AUDIODRIVER", "dummy"},
                          {"TMPDIR", locks.Path()}},
                         runLogs[refused]);
        ASSERT_TRUE(run.Started());
        const int status = run.Wait(120000);
        const std::string log = FileText(runLogs[refused]);
        if (log.find("running headless") != std::string::npos ||
            log.find("no OpenGL device") != std::string::npos)
            GTEST_SKIP() << "the program has no desktop window or no OpenGL device here";
        EXPECT_EQ(status, 0) << log;
        const std::string line =
            "[video] ZELVARO2_WINDOW_GL=egl refuses the window's OpenGL context; frames are "
            "drawn with EGL and copied to the window";
        const size_t at = log.find(line);
        EXPECT_EQ(at != std::string::npos, refused == 1) << log;
        if (at != std::string::npos) {
            EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("the window draws through its own OpenGL 3.3 core context") != std::string::npos,
                  refused == 0)
            << log;
        std::vector<std::string> steps = LogSteps(log);
        ASSERT_FALSE(steps.empty()) << log;
        EXPECT_EQ(steps.back(), "instance_unlock") << log;
    }
    const std::string own = FileText(shots[0]), copied = FileText(shots[1]);
    EXPECT_FALSE(own.empty());
    // Compared without printing the pictures' bytes.
    EXPECT_TRUE(own == copied) << "the two saved pictures differ (" << own.size() << " and " << copied.size()
                               << " bytes)";
}

} // namespace
