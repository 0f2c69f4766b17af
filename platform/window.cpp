// Headless windows and event queue.
#include "platform/window.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "platform/desktop.h"
#include "platform/record.h"
#include "platform/video.h"

namespace plat {

namespace {
// What WindowClassRegister stores under a class name for WindowCreate to look up.
struct WindowClass {
    WindowProc proc;
    int iconId;
};

struct Window {
    WindowState state;
    // Copied from the class at creation, so registering the class again leaves existing windows
    // with their old procedure.
    WindowProc proc;
    void* native = nullptr; // the desktop window, when the video back end is "window"
};

// Guards the class and window maps, the main window's id and the event queue. It isn't recursive:
// no function that takes it may be called while it is held, and window procedures are called
// without it.
std::mutex g_mutex;
std::map<std::string, WindowClass> g_classes;
std::map<WindowId, Window> g_windows;
// Counts upwards and is left alone by WindowHeadlessReset, so an id from before a reset isn't
// given to a new window. Starting above 0 keeps it apart from 0, which means no window.
WindowId g_nextId = 0x100;
// The first window created after start or reset; closes from signals and from the frame limit are
// addressed to it.
WindowId g_main = 0;
std::deque<Event> g_events;
int g_cursorCount = 0;
// Indexed by the numeric value of Metric, so the order must follow that enum. WindowHeadlessReset
// repeats these defaults, and a change has to be made in both places.
int g_metrics[5] = {1920, 1080, 4, 4, 23};
bool g_failRegister = false;
bool g_failCreate = false;

int g_closeAfter = 0;
int g_framesPresented = 0;
int g_pacingFps = 0;
std::chrono::steady_clock::time_point g_lastPresent;

// Close signals received so far (counted by the watcher thread) and turned into events.
std::atomic<int> g_signalCloses{0};
// How many of the counted signals have become events. The watcher thread only raises
// g_signalCloses, so it needs no mutex; this one is changed with g_mutex held.
int g_signalClosesTaken = 0;
bool g_signalWatcherStarted = false;

// SIGINT and SIGTERM are blocked in every thread and taken here with sigwait, so no signal
// handler ever interrupts the program's own code.
void* SignalWatcher(void* raw) {
    sigset_t* set = static_cast<sigset_t*>(raw);
    for (;;) {
        int received = 0;
        // sigwait takes a pending signal only if it is blocked, which HeadlessControlsInstall has
        // done before starting this thread. The set is read on each round, so it must live as long
        // as the process.
        if (sigwait(set, &received) == 0) g_signalCloses.fetch_add(1);
    }
    return nullptr;
}

const char* StyleName(WindowStyle style) {
    return style == WindowStyle::Popup ? "popup" : "captioned";
}

const char* KindName(EventKind kind) {
    switch (kind) {
    case EventKind::Close:
        return "close";
    case EventKind::ActivateApp:
        return "activate_app";
    case EventKind::Quit:
        return "quit";
    case EventKind::KeyDown:
        return "key_down";
    case EventKind::KeyUp:
        return "key_up";
    case EventKind::SysKeyDown:
        return "sys_key_down";
    case EventKind::SysKeyUp:
        return "sys_key_up";
    default:
        return "other";
    }
}

// Turns signals received since the last look into Close events for the main window.
// Called with g_mutex held.
void TakeSignalCloses() {
    int received = g_signalCloses.load();
    // One event is made per signal: with 3 received and 1 taken, two are added. Without a main
    // window the loop does nothing, and the signals wait until there is one.
    while (g_signalClosesTaken < received && g_main) {
        ++g_signalClosesTaken;
        g_events.push_back(Event{g_main, EventKind::Close, CLOSE_SCRIPTED});
        Record("event.signal_close");
    }
}
} // namespace

int MetricGet(Metric metric) {
    return g_metrics[static_cast<int>(metric)];
}
void MetricSet(Metric metric, int value) {
    g_metrics[static_cast<int>(metric)] = value;
}

bool WindowClassRegister(InstanceId, const char* className, WindowProc proc, int iconId) {
    std::lock_guard<std::mutex> hold(g_mutex);
    // The null tests also protect the map key and the later call through proc. A refused class is
    // recorded, and WindowCreate then fails for it as well, unless the name was registered before.
    if (g_failRegister || !className || !proc) {
        Record(std::string("window.class_failed ") + (className ? className : ""));
        return false;
    }
    // Registering a name again replaces its entry.
    g_classes[className] = WindowClass{proc, iconId};
    Record(std::string("window.class ") + className + " icon " + std::to_string(iconId));
    return true;
}

WindowId WindowCreate(const char* className, const char* title, WindowStyle style, int x, int y, int width,
                      int height) {
    std::lock_guard<std::mutex> hold(g_mutex);
    // A null class name is treated like an unknown one, since a map of strings can't be searched
    // with null.
    auto found = className ? g_classes.find(className) : g_classes.end();
    if (g_failCreate || found == g_classes.end()) {
        Record(std::string("window.create_failed ") + (title ? title : ""));
        return 0;
    }
    WindowId id = g_nextId++;
    Window window;
    window.state =
        WindowState{className, title ? title : "", style, x, y, width, height, false, false, false};
    window.proc = found->second.proc;
    // VideoModeCurrent takes its own mutex while g_mutex is held. The order is window mutex first,
    // then video mutex; video.cpp doesn't call back into the windows, so the two can't block each
    // other.
    if (VideoModeCurrent() == VideoMode::Window) {
        // A captioned window is asked for by its outer size, frame and caption included as the
        // metrics give them; the desktop makes a window by its inner size and draws its own frame,
        // so the inner size is what is left inside that frame (the picture then fills the window
        // unscaled).
        int innerWidth = width, innerHeight = height;
        if (style == WindowStyle::Captioned) {
            // With the default metrics an outer size of 808 by 631 leaves 808 - 2*4 = 800 by 631 -
            // (23 + 2*4) = 600.
            innerWidth -= 2 * g_metrics[static_cast<int>(Metric::FrameWidth)];
            innerHeight -= g_metrics[static_cast<int>(Metric::CaptionHeight)] +
                           2 * g_metrics[static_cast<int>(Metric::FrameHeight)];
            // A window smaller than its frame would get a size of zero or less, so the outer size
            // is used as it stands.
            if (innerWidth < 1 || innerHeight < 1) innerWidth = width, innerHeight = height;
        }
        window.native = DesktopWindowCreate(title, style == WindowStyle::Popup, innerWidth, innerHeight);
        // When the desktop can't give a window, the whole process turns headless. This call still
        // succeeds, with a window that has no native handle, and later windows don't try the
        // desktop again.
        if (!window.native) VideoModeSet(VideoMode::Headless);
    }
    g_windows[id] = window;
    if (!g_main) g_main = id;
    Record(std::string("window.create ") + window.state.title + " " + StyleName(style) + " " +
           std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height));
    return id;
}

bool WindowStateGet(WindowId window, WindowState* out) {
    std::lock_guard<std::mutex> hold(g_mutex);
    auto found = g_windows.find(window);
    if (found == g_windows.end()) return false;
    *out = found->second.state;
    // The caller gets a copy of the state; later changes to the window don't show in it.
    return true;
}

WindowId WindowMain() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return g_main;
}

void WindowShow(WindowId window, ShowMode mode) {
    std::lock_guard<std::mutex> hold(g_mutex);
    auto found = g_windows.find(window);
    if (found == g_windows.end()) return;
    found->second.state.visible = (mode != ShowMode::Hide);
    DesktopWindowShow(found->second.native, mode != ShowMode::Hide);
    // Both showing modes make the window visible in the same way here; they differ in the recorded
    // name.
    const char* name = mode == ShowMode::Hide ? "hide" : mode == ShowMode::Show ? "show" : "show_no_activate";
    Record(std::string("window.show ") + name);
}

void WindowForeground(WindowId window) {
    std::lock_guard<std::mutex> hold(g_mutex);
    auto found = g_windows.find(window);
    if (found == g_windows.end()) return;
    found->second.state.foreground = true;
    Record("window.foreground");
}

void WindowFocus(WindowId window) {
    std::lock_guard<std::mutex> hold(g_mutex);
    auto found = g_windows.find(window);
    if (found == g_windows.end()) return;
    found->second.state.focused = true;
    Record("window.focus");
}

void* WindowNativeHandle(WindowId window) {
    std::lock_guard<std::mutex> hold(g_mutex);
    auto found = g_windows.find(window);
    // The mutex is released on return, so the handle is good just until the window is destroyed,
    // as WindowDefaultProc does on Close.
    return found == g_windows.end() ? nullptr : found->second.native;
}

int CursorShow(bool show) {
    std::lock_guard<std::mutex> hold(g_mutex);
    // This is a count, not a switch: two hides from 0 give -2, and one show then gives -1. Hides
    // and shows have to be paired.
    g_cursorCount += show ? 1 : -1;
    Record(std::string("cursor.show ") + (show ? "1" : "0") + " " + std::to_string(g_cursorCount));
    return g_cursorCount;
}

// ---- Events ----------------------------------------------------------------------------------

void EventPost(const Event& event) {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_events.push_back(event);
    Record(std::string("event.post ") + KindName(event.kind) + " " + std::to_string(event.param));
}

void EventPostQuit(int exitCode) {
    // Quit belongs to no window, hence the 0. EventGet recognises it by its kind and returns false
    // for it.
    EventPost(Event{0, EventKind::Quit, exitCode});
}

// Moves the desktop's pending events (if there is a desktop) to the queue.
static void TakeDesktopEvents() {
    WindowId main;
    {
        // The main window's id is copied out so that the pump runs without g_mutex. Held across
        // the pump, the lock would stall other threads, and any call from there into this file
        // that takes it would deadlock.
        std::lock_guard<std::mutex> hold(g_mutex);
        main = g_main;
    }
    std::vector<Event> events;
    DesktopEventsPump(main, &events);
    if (events.empty()) return;
    std::lock_guard<std::mutex> hold(g_mutex);
    // Appending in order keeps the desktop's own sequence and puts these events behind those
    // already queued.
    for (const Event& e : events) {
        g_events.push_back(e);
        Record(std::string("event.desktop ") + KindName(e.kind) + " " + std::to_string(e.param));
    }
}

bool EventPeek() {
    // Must run before the lock below, because it takes g_mutex itself.
    TakeDesktopEvents();
    std::lock_guard<std::mutex> hold(g_mutex);
    TakeSignalCloses();
    return !g_events.empty();
}

// Waits until there is an event. The result is false for Quit, though *out is filled in then too
// and carries the exit code, so a loop can run while this returns true.
bool EventGet(Event* out) {
    for (;;) {
        TakeDesktopEvents();
        {
            std::lock_guard<std::mutex> hold(g_mutex);
            TakeSignalCloses();
            if (!g_events.empty()) {
                *out = g_events.front();
                g_events.pop_front();
                return out->kind != EventKind::Quit;
            }
        }
        // Desktop events and signals don't wake this thread, so it looks again about every
        // millisecond. The lock's scope has ended by now, which lets other threads post during the
        // sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void EventTranslate(const Event&) {}

namespace {
// Kept per thread, so a scripted close on one thread doesn't make a message box on another take
// the scripted answer.
thread_local bool t_scriptedClose = false; // this thread is dispatching a scripted Close
} // namespace

intptr_t EventDispatch(const Event& event) {
    // The procedure is copied out under the lock and called after its release. WindowDefaultProc
    // takes g_mutex when handling Close and would deadlock otherwise.
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        auto found = g_windows.find(event.window);
        if (found != g_windows.end()) proc = found->second.proc;
    }
    // An event for a window that is already gone is dropped with result 0, and so is one addressed
    // to window 0.
    if (!proc) return 0;
    // A procedure may dispatch further events. Saving and restoring the flag lets a nested key
    // event run with it false, while the outer scripted Close sees true again afterwards.
    const bool outer = t_scriptedClose;
    t_scriptedClose = event.kind == EventKind::Close && event.param == CLOSE_SCRIPTED;
    const intptr_t result = proc(event.window, event);
    t_scriptedClose = outer;
    return result;
}

bool ScriptedCloseDispatching() {
    return t_scriptedClose;
}

intptr_t WindowDefaultProc(WindowId window, const Event& event) {
    // A Close that a window procedure passes on here destroys the window. A procedure that keeps
    // it from coming here, after asking the user for instance, keeps the window open.
    if (event.kind == EventKind::Close) {
        std::lock_guard<std::mutex> hold(g_mutex);
        auto found = g_windows.find(window);
        if (found != g_windows.end()) {
            // The desktop window goes first, since the map entry holds its handle.
            DesktopWindowDestroy(found->second.native);
            g_windows.erase(found);
            Record("window.destroy");
        }
    }
    return 0;
}

// ---- Headless controls -----------------------------------------------------------------------

void WindowCloseAfterFrames(int frames) {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_closeAfter = frames > 0 ? frames : 0;
    // Counting starts anew, so the limit is measured from this call and not from program start. A
    // limit of 0 or less switches it off.
    g_framesPresented = 0;
}

void WindowPacingSet(int framesPerSecond) {
    g_pacingFps = framesPerSecond > 0 ? framesPerSecond : 0;
    // The first frame is measured from here, not from a present that may lie far back.
    g_lastPresent = std::chrono::steady_clock::now();
}

void WindowFramePresented() {
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        ++g_framesPresented;
        // Testing for equality posts the Close once: with a limit of 3 it comes at the third
        // present, and frames shown while the program winds down add no more.
        if (g_closeAfter && g_framesPresented == g_closeAfter && g_main) {
            g_events.push_back(Event{g_main, EventKind::Close, CLOSE_SCRIPTED});
            Record("event.frames_close " + std::to_string(g_framesPresented));
        }
    }
    if (g_pacingFps) {
        // At 60 frames a second this is 16666666 ns.
        auto period = std::chrono::nanoseconds(1000000000ll / g_pacingFps);
        auto next = g_lastPresent + period;
        auto now = std::chrono::steady_clock::now();
        if (next > now) std::this_thread::sleep_until(next);
        // An early frame moves on from its due time, so small oversleeping doesn't add up. A late
        // one restarts from now, so no burst of short frames follows. With the last present at 0
        // ms and 60 frames a second, a frame ready at 10 ms is shown near 16.7 ms, and one ready
        // at 40 ms is shown at once.
        g_lastPresent = next > now ? next : now;
    }
}

// Has to run before other threads are started, since a thread made earlier keeps its own signal
// mask. The result is false just when ZELVARO2_FRAMES can't be read; the signals and the pacing
// are set up even then.
bool HeadlessControlsInstall() {
    // Threads started later inherit the blocked signals; the watcher takes them.
    static sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGINT);
    sigaddset(&closeSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
    // A second call must not start another watcher, as both would wait for the same signals. If
    // the thread can't be made, the flag stays false and a later call tries again.
    if (!g_signalWatcherStarted) {
        pthread_t watcher;
        // The watcher keeps using the pointer after this function has returned, which is why the
        // set is static.
        if (pthread_create(&watcher, nullptr, SignalWatcher, &closeSignals) == 0) {
            pthread_detach(watcher);
            g_signalWatcherStarted = true;
        }
    }

    const char* text = std::getenv("ZELVARO2_FRAMES");
    if (!text || !*text) {
        WindowPacingSet(60);
        return true;
    }
    char* end = nullptr;
    // Cleared first, because strtol reports overflow through errno and doesn't reset it.
    errno = 0;
    long frames = std::strtol(text, &end, 10);
    if (errno || *end || end == text || frames < 1 || frames > 1000000000L) {
        WindowPacingSet(60);
        return false;
    }
    // A run with a frame limit isn't paced and goes as fast as it can, then gets a scripted Close
    // after that many presents.
    WindowPacingSet(0);
    WindowCloseAfterFrames(static_cast<int>(frames));
    return true;
}

void WindowFaultSet(bool failClassRegister, bool failCreate) {
    // Each flag stays in force for all later calls until it is set back here or by
    // WindowHeadlessReset.
    g_failRegister = failClassRegister;
    g_failCreate = failCreate;
}

void WindowHeadlessReset() {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_classes.clear();
    g_windows.clear();
    g_main = 0;
    g_events.clear();
    g_cursorCount = 0;
    int defaults[5] = {1920, 1080, 4, 4, 23};
    std::memcpy(g_metrics, defaults, sizeof g_metrics);
    g_failRegister = false;
    g_failCreate = false;
    g_closeAfter = 0;
    g_framesPresented = 0;
    g_pacingFps = 0;
    // Signals received so far count as taken, so one from before the reset doesn't close the next
    // main window. The counter itself isn't set to 0, as the watcher may be raising it at this
    // moment.
    g_signalClosesTaken = g_signalCloses.load();
}

} // namespace plat
