// Which video back end the program runs with: headless (the recording device and scripted
// windows), a desktop window (SDL with the OpenGL device) or offscreen (the OpenGL device in an
// EGL context without a window). ZELVARO2_VIDEO=headless|window|offscreen chooses; without it a
// window is used when a display is named (DISPLAY or WAYLAND_DISPLAY), else headless. A back end
// that cannot start logs one line and the next simpler one is used.
#pragma once
#include <string>

namespace plat {

enum class VideoMode { Headless, Window, Offscreen };

// The mode a value of ZELVARO2_VIDEO names; null or empty gives the default for the display.
// An unknown value sets *known false and gives the default.
VideoMode VideoModeParse(const char* text, bool displayPresent, bool* known);
// The process's mode, read from the environment on first use (later changed only by a fallback
// or by VideoModeSet).
VideoMode VideoModeCurrent();
void VideoModeSet(VideoMode mode);
const char* VideoModeName(VideoMode mode);
// One line on standard error, prefixed with the platform's tag (the desktop back ends' notes).
void VideoLog(const std::string& line);

// ZELVARO2_SCREENSHOT=<frame>:<file.png>: the back buffer is saved after that frame's present.
// Parses the value; false (and nothing set) when it is not "<1..1000000000>:<non-empty name>".
bool ScreenshotParse(const char* text, int* frame, std::string* path);

} // namespace plat
