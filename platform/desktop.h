// The desktop side of the platform's windows and input (SDL): a real window for each window the
// program makes when the video back end is "window", its events turned into the program's
// events, keys into the keyboard's scan codes and game controllers into slot pads. Used by the
// window and input files only; every call is harmless when there is no desktop.
#pragma once
#include <vector>

#include "platform/window.h"

namespace plat {

// Starts the desktop's video; false (one log line, the video back end falls back to headless)
// when there is none, SDL's dummy driver included.
bool DesktopVideoStart();
// A hidden window; null (one log line) on failure.
void* DesktopWindowCreate(const char* title, bool popup, int width, int height);
void DesktopWindowShow(void* native, bool show);
// The window's size in pixels; false for no window.
bool DesktopWindowSize(void* native, int* width, int* height);
// Shows a frame of 0xAARRGGBB words (rows top first, `pitch` bytes apart) on the window,
// scaled to its size.
void DesktopWindowPresent(void* native, const void* pixels, int width, int height, int pitch);
void DesktopWindowDestroy(void* native);
// The X window id of a desktop window; 0 for none or another kind of desktop (tests read its
// pixels from the X server).
unsigned long DesktopWindowXid(void* native);
// Takes the desktop's pending events: window events become events of window `main`, keys set
// the keyboard's scan codes (and become key events).
void DesktopEventsPump(WindowId main, std::vector<Event>* out);
// Scan code (the keyboard list's codes) of a desktop key, or -1.
int DesktopScanOfKey(int desktopScancode);

// A modal box of the desktop over `owner` (a desktop window, or null for none): the caption, the
// text and the buttons "OK" (Return and Esc answer it) or "Yes" and "No" (Return answers "No",
// Esc nothing). The pressed button's answer (ANSWER_OK, ANSWER_YES or ANSWER_NO of
// platform/system.h); ANSWER_CANCEL when the box was closed without a button; 0 (one log line)
// when the desktop could show no box.
int DesktopMessageBox(void* owner, const char* text, const char* caption, bool yesNo, bool warning);

// Test seam: puts events in the desktop's queue as the desktop would send them: a key by the
// desktop's own name for it ("Return", "Escape", "A" ...), and a close, focus-gained or
// focus-lost event of a desktop window. False when there is no desktop video or no such key.
enum class DesktopTestWindowEvent { Close, FocusGained, FocusLost };
bool DesktopTestKeyPost(const char* desktopName, bool down);
bool DesktopTestWindowEventPost(void* native, DesktopTestWindowEvent event);

} // namespace plat
