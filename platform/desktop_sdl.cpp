// Desktop windows and events through SDL.
#include "platform/desktop.h"

#include <cctype>
#include <string>

#include "platform/desktop_input.h"
#include "platform/gl_context.h"
#include "platform/system.h"
#include "platform/video.h"

#if ZEL_HAVE_SDL2
#include <SDL.h>
#include <SDL_syswm.h>
#endif

namespace plat {

#if ZEL_HAVE_SDL2

namespace {
// Opens the desktop's windows and message boxes, copies frames to the windows and turns SDL's
// events into the program's own. SDL's video part starts on demand, and this flag remembers that
// it runs; while it is false the event pump and the test posts do nothing. Windows travel as
// untyped pointers, with null standing for headless, which the window calls accept. Posted test
// events join the same SDL queue as real ones, so they take effect at the next pump.
bool g_videoStarted = false;
} // namespace

// A failed start is not remembered, so a later call tries again and logs again.
bool DesktopVideoStart() {
    if (g_videoStarted) return true;
    // Frames copied to a window go as plain pictures, not through an OpenGL context of SDL's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        VideoLog(std::string("no desktop video (") + SDL_GetError() + "); running headless");
        return false;
    }
    // SDL can start with its dummy driver, which shows nothing, so that counts as no desktop. The
    // quit undoes the start just made, since SDL counts the starts of a subsystem.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "dummy") {
        VideoLog("the desktop's video driver is the dummy one; running headless");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_videoStarted = true;
    return true;
}

// The window comes back still hidden, until DesktopWindowShow. Null means headless; otherwise the
// caller keeps the window until DesktopWindowDestroy.
void* DesktopWindowCreate(const char* title, bool popup, int width, int height) {
    if (!DesktopVideoStart()) return nullptr;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (popup) flags |= SDL_WINDOW_BORDERLESS;
    const char* text = title ? title : "";
    // Each side falls back on its own: 800 by 0 gives 800 by 480.
    int wide = width > 0 ? width : 640, high = height > 0 ? height : 480;
    SDL_Window* w = nullptr;
#if !defined(__SANITIZE_ADDRESS__)
    // This may set an environment variable that Mesa reads when it picks its driver, so it has to
    // come before the window is made.
    GlSoftwareRasteriserChoose();
    // A window the OpenGL device can draw to directly; where the desktop has no OpenGL windows,
    // a plain one that frames are copied to.
    w = SDL_CreateWindow(text, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wide, high,
                         flags | SDL_WINDOW_OPENGL);
#endif
    if (!w) w = SDL_CreateWindow(text, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wide, high, flags);
    if (!w) VideoLog(std::string("the desktop refused a window (") + SDL_GetError() + "); running headless");
    return w;
}

bool DesktopWindowSize(void* native, int* width, int* height) {
    if (!native) return false;
    SDL_GetWindowSize(static_cast<SDL_Window*>(native), width, height);
    return true;
}

// Stretches the frame over the whole window, whatever the two sizes are. Pixels are 32-bit ARGB,
// and pitch is the length of a row in bytes.
void DesktopWindowPresent(void* native, const void* pixels, int width, int height, int pitch) {
    if (!native || !pixels || width <= 0 || height <= 0) return;
    SDL_Window* window = static_cast<SDL_Window*>(native);
    // Asked for again at each frame, because a resize makes SDL's earlier window surface invalid.
    // It belongs to the window and must not be freed here.
    SDL_Surface* target = SDL_GetWindowSurface(window);
    // This surface borrows the caller's pixels without a copy, so freeing it below leaves them
    // alone. The blit only reads them.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32,
                                                            pitch, SDL_PIXELFORMAT_ARGB8888);
    if (target && frame) {
        // A surface with an alpha channel blends by default, which would mix the frame with the
        // old picture wherever alpha is below 255.
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(frame, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(window);
    }
    if (frame) SDL_FreeSurface(frame);
}

void DesktopWindowShow(void* native, bool show) {
    if (!native) return;
    if (show)
        SDL_ShowWindow(static_cast<SDL_Window*>(native));
    else
        SDL_HideWindow(static_cast<SDL_Window*>(native));
}

void DesktopWindowDestroy(void* native) {
    if (native) SDL_DestroyWindow(static_cast<SDL_Window*>(native));
}

unsigned long DesktopWindowXid(void* native) {
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the struct, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!native || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(native), &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return (unsigned long)info.info.x11.window;
#endif
    return 0;
}

// Keys with a case are asked for by a fixed name, such as PRIOR for Page Up. The others go by
// SDL's own name: Home becomes HOME.
int DesktopScanOfKey(int code) {
    switch (code) {
    case SDL_SCANCODE_ESCAPE:
        return KeyScanFromName("ESCAPE");
    case SDL_SCANCODE_RETURN:
        return KeyScanFromName("RETURN");
    case SDL_SCANCODE_KP_ENTER:
        return KeyScanFromName("NUMPADENTER");
    case SDL_SCANCODE_SPACE:
        return KeyScanFromName("SPACE");
    case SDL_SCANCODE_TAB:
        return KeyScanFromName("TAB");
    case SDL_SCANCODE_BACKSPACE:
        return KeyScanFromName("BACK");
    case SDL_SCANCODE_LCTRL:
        return KeyScanFromName("LCONTROL");
    case SDL_SCANCODE_RCTRL:
        return KeyScanFromName("RCONTROL");
    case SDL_SCANCODE_LSHIFT:
        return KeyScanFromName("LSHIFT");
    case SDL_SCANCODE_RSHIFT:
        return KeyScanFromName("RSHIFT");
    case SDL_SCANCODE_LALT:
        return KeyScanFromName("LMENU");
    case SDL_SCANCODE_RALT:
        return KeyScanFromName("RMENU");
    case SDL_SCANCODE_PAGEUP:
        return KeyScanFromName("PRIOR");
    case SDL_SCANCODE_PAGEDOWN:
        return KeyScanFromName("NEXT");
    case SDL_SCANCODE_MINUS:
        return KeyScanFromName("MINUS");
    case SDL_SCANCODE_EQUALS:
        return KeyScanFromName("EQUALS");
    case SDL_SCANCODE_COMMA:
        return KeyScanFromName("COMMA");
    case SDL_SCANCODE_PERIOD:
        return KeyScanFromName("PERIOD");
    case SDL_SCANCODE_SLASH:
        return KeyScanFromName("SLASH");
    default:
        break;
    }
    // Letters, digits, arrows, F keys, Home, End, Insert, Delete: the same names upper-cased.
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    // SDL gives an empty name for a scancode it has no name for; the pump drops a negative scan.
    if (!name || !*name) return -1;
    std::string upper;
    for (const char* p = name; *p; ++p)
        upper += (char)std::toupper((unsigned char)*p);
    return KeyScanFromName(upper.c_str());
}

// Drains SDL's queue and appends to out without clearing it. Events are reported for main,
// whichever window SDL names in them.
void DesktopEventsPump(WindowId main, std::vector<Event>* out) {
    if (!g_videoStarted) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                out->push_back(Event{main, EventKind::Close, 0});
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                out->push_back(Event{main, EventKind::ActivateApp, 1});
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                out->push_back(Event{main, EventKind::ActivateApp, 0});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            int scan = DesktopScanOfKey(e.key.keysym.scancode);
            // A held key gives one press: SDL's repeats are dropped, as are keys without a scan.
            // The break leaves the switch, not the loop.
            if (scan < 0 || e.key.repeat) break;
            DesktopKeySet(scan, down);
            // With either Alt held a key counts as a system key: Alt and Enter together give
            // SysKeyDown with Return's scan.
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            EventKind kind = alt ? (down ? EventKind::SysKeyDown : EventKind::SysKeyUp)
                                 : (down ? EventKind::KeyDown : EventKind::KeyUp);
            out->push_back(Event{main, kind, scan});
            break;
        }
        default:
            break; // SDL's quit follows the window's close, which is handled above
        }
    }
}

// Waits until the box is answered. 0 means that no box could be shown; one closed without a button
// gives ANSWER_CANCEL.
int DesktopMessageBox(void* owner, const char* text, const char* caption, bool yesNo, bool warning) {
    if (!DesktopVideoStart()) return 0;
    const SDL_MessageBoxButtonData ok[1] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_OK, "OK"}};
    // The second button is the default one; no button takes Esc, so Esc leaves the question open.
    const SDL_MessageBoxButtonData yesNoButtons[2] = {{0, ANSWER_YES, "Yes"},
                                                      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_NO, "No"}};
    SDL_MessageBoxData box;
    SDL_zero(box);
    box.flags = (warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = static_cast<SDL_Window*>(owner);
    box.title = caption ? caption : "";
    box.message = text ? text : "";
    box.numbuttons = yesNo ? 2 : 1;
    box.buttons = yesNo ? yesNoButtons : ok;
    VideoLog(std::string("a message box asks: ") + box.title);
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        VideoLog(std::string("the desktop showed no message box (") + SDL_GetError() + ")");
        return 0;
    }
    const int answer = pressed < 0 ? int(ANSWER_CANCEL) : pressed;
    VideoLog("the message box was answered " + std::to_string(answer));
    return answer;
}

// Takes SDL's name for the key, such as Page Up, not the PRIOR that KeyScanFromName is given.
bool DesktopTestKeyPost(const char* name, bool down) {
    SDL_Scancode code = name ? SDL_GetScancodeFromName(name) : SDL_SCANCODE_UNKNOWN;
    if (!g_videoStarted || code == SDL_SCANCODE_UNKNOWN) return false;
    SDL_Event e;
    // The zeroed event has no modifiers and no repeat mark, so the pump reports a posted key as
    // KeyDown or KeyUp, not as a system key.
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    // SDL answers 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // an error.
    return SDL_PushEvent(&e) == 1;
}

bool DesktopTestWindowEventPost(void* native, DesktopTestWindowEvent event) {
    if (!g_videoStarted || !native) return false;
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(native));
    e.window.event = event == DesktopTestWindowEvent::Close         ? SDL_WINDOWEVENT_CLOSE
                     : event == DesktopTestWindowEvent::FocusGained ? SDL_WINDOWEVENT_FOCUS_GAINED
                                                                    : SDL_WINDOWEVENT_FOCUS_LOST;
    return SDL_PushEvent(&e) == 1;
}

#else

bool DesktopVideoStart() {
    VideoLog("this build has no desktop windows; running headless");
    return false;
}
void* DesktopWindowCreate(const char*, bool, int, int) {
    DesktopVideoStart();
    return nullptr;
}
bool DesktopWindowSize(void*, int*, int*) {
    return false;
}
void DesktopWindowPresent(void*, const void*, int, int, int) {}
void DesktopWindowShow(void*, bool) {}
void DesktopWindowDestroy(void*) {}
unsigned long DesktopWindowXid(void*) {
    return 0;
}
// Leaves out as it was, so the caller sees no events.
void DesktopEventsPump(WindowId, std::vector<Event>*) {}
int DesktopScanOfKey(int) {
    return -1;
}
int DesktopMessageBox(void*, const char*, const char*, bool, bool) {
    return 0;
}
bool DesktopTestKeyPost(const char*, bool) {
    return false;
}
bool DesktopTestWindowEventPost(void*, DesktopTestWindowEvent) {
    return false;
}

#endif

} // namespace plat
