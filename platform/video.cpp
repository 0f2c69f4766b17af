// Video back-end choice and the screenshot setting.
#include "platform/video.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {

namespace {
// Guards the mode together with the flag that says it has been decided, so threads asking first at
// the same time read the environment once and agree.
std::mutex g_videoMutex;
bool g_videoChosen = false;
VideoMode g_video = VideoMode::Headless;
} // namespace

VideoMode VideoModeParse(const char* text, bool displayPresent, bool* known) {
    // Set up front so the early returns needn't touch it; the unknown case below turns it back to
    // false.
    if (known) *known = true;
    VideoMode fallback = displayPresent ? VideoMode::Window : VideoMode::Headless;
    if (!text || !*text) return fallback;
    // The comparison is exact and case-sensitive: "Window" is unknown and gives the fallback.
    if (std::strcmp(text, "headless") == 0) return VideoMode::Headless;
    if (std::strcmp(text, "window") == 0) return VideoMode::Window;
    if (std::strcmp(text, "offscreen") == 0) return VideoMode::Offscreen;
    if (known) *known = false;
    return fallback;
}

VideoMode VideoModeCurrent() {
    std::lock_guard<std::mutex> hold(g_videoMutex);
    if (!g_videoChosen) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // A display variable that is set but empty counts as no display.
        bool present = (display && *display) || (wayland && *wayland);
        bool known = true;
        g_video = VideoModeParse(std::getenv("ZELVARO2_VIDEO"), present, &known);
        // This runs with g_videoMutex held, which works because neither VideoLog nor VideoModeName
        // takes it. Calling VideoModeCurrent from there would deadlock. The note appears at most
        // once, as the choice is made once.
        if (!known)
            VideoLog(std::string("ZELVARO2_VIDEO must be headless, window or offscreen; using ") +
                     VideoModeName(g_video));
        g_videoChosen = true;
    }
    return g_video;
}

void VideoModeSet(VideoMode mode) {
    std::lock_guard<std::mutex> hold(g_videoMutex);
    g_video = mode;
    // Marks the choice as made, so a call before the first VideoModeCurrent keeps the environment
    // from being read.
    g_videoChosen = true;
}

const char* VideoModeName(VideoMode mode) {
    switch (mode) {
    case VideoMode::Window:
        return "window";
    case VideoMode::Offscreen:
        return "offscreen";
    default:
        return "headless";
    }
}

void VideoLog(const std::string& line) {
    std::fprintf(stderr, "[video] %s\n", line.c_str());
}

bool ScreenshotParse(const char* text, int* frame, std::string* path) {
    if (!text) return false;
    const char* colon = std::strchr(text, ':');
    // The first colon splits the text, so the path may hold more of them: "12:a:b.png" gives frame
    // 12 and "a:b.png". An empty frame or path is refused.
    if (!colon || colon == text || !colon[1]) return false;
    std::string number(text, colon);
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(number.c_str(), &end, 10);
    // The frame digits were copied out without the colon, so the number must end exactly at the
    // end of the copy; "12x:a.png" fails. The upper bound keeps the cast to int lossless.
    if (errno || *end || n < 1 || n > 1000000000L) return false;
    if (frame) *frame = (int)n;
    if (path) *path = colon + 1;
    return true;
}

} // namespace plat
