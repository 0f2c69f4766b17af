// The real program in a desktop window under a virtual X display (Xvfb): the window appears,
// takes Return and Escape, saves a screenshot of a chosen frame, survives a resize (the device
// is reset at the render device's first check and the program goes on), and a window-manager
// close (the "delete window" request) runs the shutdown order and ends the program with status
// 0. Skipped with a message where Xvfb, xdotool or the program's desktop back ends are missing.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Which(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

// Sends the window manager's "delete window" request to a window, as a window manager's close
// button does (libX11 is loaded at run time; it comes with the desktop libraries).
bool SendDeleteWindow(const std::string& display, unsigned long window) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return false;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    bool ok = false;
    if (open && atom && send && flush && close) {
        if (Display* d = open(display.c_str())) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = window;
            e.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = (long)atom(d, "WM_DELETE_WINDOW", False);
            e.xclient.data.l[1] = CurrentTime;
            ok = send(d, window, False, NoEventMask, &e) != 0;
            flush(d);
            close(d);
        }
    }
    dlclose(x11);
    return ok;
}

TEST(DesktopWindow, WindowTakesKeysSavesAFrameAndClosesInOrder) {
    const char* program = std::getenv("ZEL_PROGRAM");
    std::string xvfb = Which("Xvfb"), xdotool = Which("xdotool");
    if (!program || xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "needs ZEL_PROGRAM, Xvfb and xdotool";
    TempFolder folder, logs, locks;
    const std::string display = ":" + std::to_string(200 + getpid() % 500);
    ChildProcess server(xvfb, {display, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, logs.Path(), {},
                        logs / "xvfb.log");
    ASSERT_TRUE(server.Started());
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; ++i)
        usleep(50000);
    ASSERT_EQ(access(socket.c_str(), F_OK), 0) << FileText(logs / "xvfb.log");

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
    // The window appears under the program's title.
    ChildProcess search(xdotool, {"search", "--sync", "--name", "ZELVARO"}, logs.Path(),
                        {{"DISPLAY", display}}, logs / "search.log");
    ASSERT_EQ(search.Wait(60000), 0) << FileText(logs / "run.log");
    unsigned long window = std::strtoul(FileText(logs / "search.log").c_str(), nullptr, 10);
    ASSERT_NE(window, 0u) << FileText(logs / "search.log");

    for (const char* key : {"Return", "Escape"}) {
        ChildProcess press(xdotool, {"key", "--window", std::to_string(window), key}, logs.Path(),
                           {{"DISPLAY", display}}, logs / "key.log");
        EXPECT_EQ(press.Wait(30000), 0) << key << ": " << FileText(logs / "key.log");
    }
    ASSERT_TRUE(WaitForText(logs / "run.log", "[video] frame 10 saved to " + shot, 120000))
        << FileText(logs / "run.log");
    EXPECT_TRUE(PathExists(shot));

    // A resize goes through the device's lost and reset path; the program goes on.
    ChildProcess resize(xdotool, {"windowsize", std::to_string(window), "700", "500"}, logs.Path(),
                        {{"DISPLAY", display}}, logs / "resize.log");
    EXPECT_EQ(resize.Wait(30000), 0) << FileText(logs / "resize.log");
    EXPECT_TRUE(WaitForText(logs / "run.log", "the window changed size; the device is reset", 60000))
        << FileText(logs / "run.log");
    EXPECT_TRUE(WaitForText(logs / "run.log", "check device lost!", 60000)) << FileText(logs / "run.log");

    ASSERT_TRUE(SendDeleteWindow(display, window));
    EXPECT_EQ(run.Wait(120000), 0) << FileText(logs / "run.log");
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
    server.Signal(SIGTERM);
    server.Wait(30000);
}

} // namespace
