// Windows and their event queue, with a headless implementation: windows are records that keep
// what was asked of them (class, title, style, place, size, visibility), the screen and frame
// metrics are settable numbers, and events come from a queue that tests and the headless controls
// feed: a close after N frames (ZELVARO2_FRAMES) and a close on SIGINT or SIGTERM.
#pragma once
#include <cstdint>
#include <string>

#include "platform/system.h"

namespace plat {

enum class EventKind {
    Close,       // the user asks to close the window; param CLOSE_SCRIPTED: a run's script does
    ActivateApp, // param 1: the program became active; 0: another program did
    Quit,        // end of the message loop; param: exit code
    KeyDown,     // param: key code
    KeyUp,
    SysKeyDown, // a key held with Alt
    SysKeyUp,
    Other,
};

struct Event {
    WindowId window; // 0 for thread events (Quit)
    EventKind kind;
    intptr_t param;
};

// The param of a Close that the headless controls make (a frame count, a signal): a question it
// raises is answered by the script, never by a desktop box that nobody is there to answer.
constexpr intptr_t CLOSE_SCRIPTED = 1;

// A window's event routine; its result goes back to whoever sent the event.
using WindowProc = intptr_t (*)(WindowId window, const Event& event);

enum class WindowStyle {
    Captioned, // a fixed-size window with a caption and a close box
    Popup,     // a borderless window (full screen)
};

enum class ShowMode { Show, Hide, ShowNoActivate };

enum class Metric {
    ScreenWidth, // primary screen, pixels
    ScreenHeight,
    FrameWidth, // sizing border of a captioned window, each side
    FrameHeight,
    CaptionHeight, // caption bar
};

int MetricGet(Metric metric);
// Headless: sets a metric (defaults: screen 1920 x 1080, frame 4 x 4, caption 23).
void MetricSet(Metric metric, int value);

// Registers a window class with its event routine; false on failure.
bool WindowClassRegister(InstanceId instance, const char* className, WindowProc proc, int iconId);
// Creates a hidden window of a registered class; 0 on failure.
WindowId WindowCreate(const char* className, const char* title, WindowStyle style, int x, int y, int width,
                      int height);

struct WindowState {
    std::string className;
    std::string title;
    WindowStyle style;
    int x, y, width, height;
    bool visible;
    bool foreground;
    bool focused;
};
// A copy of the window's state; false for an unknown window.
bool WindowStateGet(WindowId window, WindowState* out);
// The first window created since start (the main window), or 0.
WindowId WindowMain();

void WindowShow(WindowId window, ShowMode mode);
void WindowForeground(WindowId window);
void WindowFocus(WindowId window);
// The desktop window behind a window (an SDL window), or null when the window is headless.
void* WindowNativeHandle(WindowId window);
// Shows (true) or hides (false) the mouse cursor; returns the display counter after the call
// (the cursor shows while it is 0 or more; it starts at 0).
int CursorShow(bool show);

// ---- Events ----------------------------------------------------------------------------------
void EventPost(const Event& event);
// Posts the Quit event that ends the message loop.
void EventPostQuit(int exitCode);
// True when an event waits (without taking it).
bool EventPeek();
// Takes the next event, waiting for one; false when it is the Quit event.
bool EventGet(Event* out);
// Turns key events into character events where a platform does (nothing headless).
void EventTranslate(const Event& event);
// Hands the event to its window's routine and returns the routine's result (0 for no window).
intptr_t EventDispatch(const Event& event);
// True on the thread that is handing a scripted Close to its window's routine.
bool ScriptedCloseDispatching();
// What a window does with an event it leaves to the system: a Close destroys the window.
intptr_t WindowDefaultProc(WindowId window, const Event& event);

// ---- Headless controls -----------------------------------------------------------------------
// After that many presented frames the main window receives a Close (0: never).
void WindowCloseAfterFrames(int frames);
// Called once per frame that the program ran; counts toward the close and paces the run.
void WindowFramePresented();
// Paces presented frames to at most this many per second, as a display's refresh would (0: none).
void WindowPacingSet(int framesPerSecond);
// The program's headless controls: ZELVARO2_FRAMES=N closes the main window after N frames
// (unpaced); without it frames are paced at 60 per second and the program runs until closed.
// SIGINT and SIGTERM close the main window. False when ZELVARO2_FRAMES is not a whole number
// from 1 to 1,000,000,000 (it is then ignored).
bool HeadlessControlsInstall();
// Fault switches: class registration or window creation fails.
void WindowFaultSet(bool failClassRegister, bool failCreate);
// Forgets every window, class and event and every control (part of HeadlessReset).
void WindowHeadlessReset();

} // namespace plat
