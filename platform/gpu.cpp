// The process's 3D device accessor: the device of the chosen video back end (the headless
// recording device, or the OpenGL device on the window or offscreen) unless a test put one in.
#include "platform/gpu.h"
#include "platform/gl_gpu.h"
#include "platform/recording_gpu.h"
#include "platform/video.h"

#include <cstdlib>
#include <string>

namespace plat {

Gpu* GpuCurrent = nullptr;

namespace {
bool g_shotRead = false;
int g_shotFrame = 0; // 0: no screenshot
std::string g_shotPath;
int g_presented = 0;
// The built-in offscreen device in a picture run: it rasterises only the frame it saves.
GlGpu* g_pictureDevice = nullptr;
} // namespace

static void ScreenshotRead() {
    if (g_shotRead) return;
    g_shotRead = true;
    const char* text = std::getenv("ZELVARO2_SCREENSHOT");
    if (text && *text && !ScreenshotParse(text, &g_shotFrame, &g_shotPath)) {
        g_shotFrame = 0;
        VideoLog("ZELVARO2_SCREENSHOT must be <frame>:<file.png> with a frame from 1; ignored");
    }
}

// Offscreen nobody watches the frames: with a picture to take, the frames before it (and after
// it) run the game and record their draws, and only the saved one is rasterised.
static void PictureRunStart(GlGpu* device) {
    ScreenshotRead();
    if (g_shotFrame <= 0 || g_pictureDevice == device) return;
    g_pictureDevice = device;
    g_pictureDevice->rasterise = g_presented + 1 == g_shotFrame;
    VideoLog("a picture run: only frame " + std::to_string(g_shotFrame) + " is rasterised");
}

static Gpu* BuiltIn() {
    VideoMode mode = VideoModeCurrent();
    if (mode == VideoMode::Offscreen) {
        static GlGpu* offscreen = GlGpu::OpenOffscreen();
        if (offscreen) {
            offscreen->keepEveryFrame = false;
            PictureRunStart(offscreen);
            return offscreen;
        }
        // The reason was logged in one line where the device could not be had.
        VideoModeSet(VideoMode::Headless);
    } else if (mode == VideoMode::Window) {
        static GlGpu* window = GlGpu::OpenForWindow();
        if (window) {
            window->keepEveryFrame = false;
            return window;
        }
    }
    // The program's device keeps only the current frame's draws and clears, so that a long
    // headless run stays in the same memory.
    static RecordingGpu builtIn;
    builtIn.keepEveryFrame = false;
    return &builtIn;
}

Gpu& GpuInstanceMake() {
    if (!GpuCurrent) GpuCurrent = BuiltIn();
    return *GpuCurrent;
}

void GpuSet(Gpu* gpu) {
    GpuCurrent = gpu;
}

void GpuPresented(Gpu& gpu) {
    ScreenshotRead();
    ++g_presented;
    if (g_pictureDevice) g_pictureDevice->rasterise = g_presented + 1 == g_shotFrame;
    if (g_shotFrame <= 0 || g_presented != g_shotFrame) return;
    if (gpu.SaveSurfacePng(gpu.BackBuffer(), g_shotPath.c_str()))
        VideoLog("frame " + std::to_string(g_presented) + " saved to " + g_shotPath);
    else
        VideoLog("frame " + std::to_string(g_presented) + " could not be saved to " + g_shotPath);
}

void GpuScreenshotReset() {
    if (g_pictureDevice) g_pictureDevice->rasterise = true;
    g_pictureDevice = nullptr;
    g_shotRead = false;
    g_shotFrame = 0;
    g_shotPath.clear();
    g_presented = 0;
}

} // namespace plat
