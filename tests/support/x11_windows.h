// Top-level windows of an X display for the desktop tests, through libX11 loaded at run time (it
// comes with the desktop libraries): finding a window by its name, and the window manager's
// "delete window" request that a close box sends.
#pragma once
#include <string>

// The top-level window named `name` (UTF-8 names too) other than `except`, waiting for it up to a
// minute; 0 for none.
unsigned long X11WindowNamed(const std::string& display, const std::string& name, unsigned long except = 0);
// Sends the "delete window" request to a window, as a close box does; false when it could not.
bool X11DeleteWindowSend(const std::string& display, unsigned long window);
// A child process of this one runs this program (a copy that a library forked, as the desktop's
// message box is shown from); waits up to a minute.
bool ForkedCopyRuns();
