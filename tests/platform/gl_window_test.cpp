// The OpenGL device on a desktop window under a virtual X display (Xvfb): the device draws in
// the window's own OpenGL context and its frame reaches the window right side up, scaled to the
// window, while the device's back buffer still holds the frame for captures; a lost context is
// replaced by a new context of the window at the reset; and a refused window context or a
// desktop without OpenGL windows falls back to EGL with the frame copied to the window, logged
// in one line. Skipped with a message where
// Xvfb, the desktop back ends or OpenGL are missing (sanitizer builds draw without OpenGL).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/gl_gpu.h"
#include "platform/video.h"
#include "platform/window.h"
#include "tests/support/virtual_display.h"

// Last: X's headers define short macro names (None, Bool, Status) that the headers above use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace plat;

constexpr int kWide = 64, kHigh = 48;        // the device's back buffer
constexpr int kWinWide = 128, kWinHigh = 96; // the window: the frame is drawn twice as large
constexpr uint32_t kTop = 0xFFE02010u, kBottom = 0xFF1040C0u;

// One virtual display for the whole binary (the desktop's video is started once per process);
// its server ends with the binary.
const VirtualDisplay& SharedDisplay() {
    static VirtualDisplay display;
    static const bool named = display.Ready() && setenv("DISPLAY", display.Name().c_str(), 1) == 0;
    (void)named;
    return display;
}

int IgnoreXError(::Display*, XErrorEvent*) {
    return 0;
}

// A pixel of a desktop window as the X server shows it, 0xFFRRGGBB; 0 when it cannot be read
// (libX11 is loaded at run time; it comes with the desktop libraries).
uint32_t WindowPixel(unsigned long window, int x, int y) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return 0;
    auto open = reinterpret_cast<::Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto get =
        reinterpret_cast<XImage* (*)(::Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
            dlsym(x11, "XGetImage"));
    auto handler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
    auto close = reinterpret_cast<int (*)(::Display*)>(dlsym(x11, "XCloseDisplay"));
    uint32_t pixel = 0;
    if (open && get && handler && close) {
        XErrorHandler old = handler(IgnoreXError);
        if (::Display* d = open(SharedDisplay().Name().c_str())) {
            if (XImage* image = get(d, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
                pixel = 0xFF000000u | ((uint32_t)XGetPixel(image, 0, 0) & 0xFFFFFFu);
                XDestroyImage(image);
            }
            close(d);
        }
        handler(old);
    }
    dlclose(x11);
    return pixel;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        if (d < -2 || d > 2) return false;
    }
    return true;
}

intptr_t Proc(WindowId window, const Event& event) {
    return WindowDefaultProc(window, event);
}

class GlWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!SharedDisplay().Ready()) GTEST_SKIP() << "needs Xvfb: " << SharedDisplay().Log();
        VideoModeSet(VideoMode::Window);
        WindowHeadlessReset();
        ASSERT_TRUE(WindowClassRegister(1, "glwindow", Proc, 0));
    }
    // The program's main window, shown; false when the desktop back ends are missing.
    bool MakeWindow() {
        // Asked for by its outer size, as the program asks for its own: the frame and caption
        // around the kWinWide x kWinHigh inside.
        window_ = WindowCreate("glwindow", "gl window", WindowStyle::Captioned, 0, 0,
                               kWinWide + 2 * MetricGet(Metric::FrameWidth),
                               kWinHigh + MetricGet(Metric::CaptionHeight) + 2 * MetricGet(Metric::FrameHeight));
        native_ = WindowNativeHandle(window_);
        if (native_) WindowShow(window_, ShowMode::Show);
        return native_ != nullptr;
    }
    void TearDown() override {
        gpu_.reset();
        unsetenv("ZELVARO2_WINDOW_GL");
        unsetenv("SDL_OPENGL_LIBRARY");
        if (window_) EventDispatch(Event{window_, EventKind::Close, 0});
        window_ = 0;
        VideoModeSet(VideoMode::Headless);
    }

    // Opens the device for a new window (the reason is on standard error when there is none).
    bool Open() {
        testing::internal::CaptureStderr();
        if (!MakeWindow()) {
            log_ = testing::internal::GetCapturedStderr() + " (no desktop window)";
            return false;
        }
        gpu_.reset(GlGpu::OpenForWindow());
        log_ = testing::internal::GetCapturedStderr();
        if (!gpu_) return false;
        GpuPresentParams p;
        p.width = kWide;
        p.height = kHigh;
        p.window = native_;
        return gpu_->CreateDevice(0, p);
    }

    // Top half one colour, bottom half another, then shown.
    GpuResult DrawFrame() {
        gpu_->Clear(GpuClearTarget, kBottom, 1.0f, 0);
        gpu_->SetScissorRect(GpuRect{0, 0, kWide, kHigh / 2});
        gpu_->SetRenderState(GpuRenderState::ScissorTestEnable, 1);
        gpu_->Clear(GpuClearTarget, kTop, 1.0f, 0);
        gpu_->SetRenderState(GpuRenderState::ScissorTestEnable, 0);
        return gpu_->Present();
    }

    // The window shows the frame right side up and scaled; the device's back buffer holds it.
    void ExpectFrameShown() {
        unsigned long xid = DesktopWindowXid(native_);
        ASSERT_NE(xid, 0u);
        EXPECT_TRUE(Near(WindowPixel(xid, 4, 4), kTop)) << std::hex << WindowPixel(xid, 4, 4);
        EXPECT_TRUE(Near(WindowPixel(xid, kWinWide - 4, kWinHigh / 2 - 4), kTop));
        EXPECT_TRUE(Near(WindowPixel(xid, 4, kWinHigh - 4), kBottom))
            << std::hex << WindowPixel(xid, 4, kWinHigh - 4);
        EXPECT_TRUE(Near(WindowPixel(xid, kWinWide - 4, kWinHigh / 2 + 4), kBottom));
        EXPECT_TRUE(Near(gpu_->ReadPixel(gpu_->BackBuffer(), 2, 2), kTop));
        EXPECT_TRUE(Near(gpu_->ReadPixel(gpu_->BackBuffer(), 2, kHigh - 2), kBottom));
    }

    WindowId window_ = 0;
    void* native_ = nullptr;
    std::unique_ptr<GlGpu> gpu_;
    std::string log_;
};

TEST_F(GlWindowTest, WindowContextShowsTheFrameAndSurvivesALostContext) {
    setenv("ZELVARO2_WINDOW_GL", "sideways", 1); // not a choice: said once and ignored
    if (!Open()) GTEST_SKIP() << "no OpenGL device here: " << log_;
    ASSERT_TRUE(gpu_->WindowContext()) << log_;
    EXPECT_NE(log_.find("ZELVARO2_WINDOW_GL must be egl (or unset); ignoring \"sideways\""),
              std::string::npos)
        << log_;
    EXPECT_NE(log_.find("the window draws through its own OpenGL 3.3 core context"), std::string::npos)
        << log_;
    EXPECT_EQ(log_.find("EGL"), std::string::npos) << log_;
    ASSERT_EQ(DrawFrame(), GpuResult::Ok);
    ExpectFrameShown();

    // The driver reports the context lost: the device is lost until the reset, which makes a new
    // context of the same window; drawing goes on there.
    static uint32_t status;
    status = 0x8253; // reset by this program
    gpu_->resetStatusQuery = [] { return status; };
    EXPECT_EQ(gpu_->Present(), GpuResult::DeviceLost);
    status = 0;
    GpuPresentParams p;
    p.width = kWide;
    p.height = kHigh;
    p.window = native_;
    ASSERT_EQ(gpu_->Reset(p), GpuResult::Ok);
    EXPECT_EQ(gpu_->contextResets, 1u);
    EXPECT_TRUE(gpu_->WindowContext());
    ASSERT_EQ(DrawFrame(), GpuResult::Ok);
    ExpectFrameShown();
}

// Each fallback to EGL with the frame copied to the window, said in one line: the window's
// context refused by the setting, and a desktop without OpenGL windows (SDL pointed at an OpenGL
// library that is not there: the window is a plain one and its context cannot be had).
TEST_F(GlWindowTest, WithoutTheWindowsContextFramesAreDrawnWithEglAndCopied) {
    const struct {
        const char* variable;
        const char* value;
        const char* line;
    } cases[] = {
        {"ZELVARO2_WINDOW_GL", "egl", "[video] ZELVARO2_WINDOW_GL=egl refuses the window's OpenGL context; "},
        {"SDL_OPENGL_LIBRARY", "/nonexistent/libGL.so.1",
         "[video] the window has no OpenGL 3.3 core context ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        setenv(c.variable, c.value, 1);
        if (!Open()) GTEST_SKIP() << "no OpenGL device here: " << log_;
        EXPECT_FALSE(gpu_->WindowContext());
        EXPECT_FALSE(gpu_->Offscreen());
        EXPECT_EQ(log_.find(c.line), 0u) << log_;
        EXPECT_NE(log_.find("frames are drawn with EGL and copied to the window\n"), std::string::npos)
            << log_;
        // One line for the fallback; a driver that cannot report resets (the plain software
        // rasteriser chosen under processor emulation) says so on a line of its own.
        const size_t next = log_.find("[video]", 1);
        EXPECT_TRUE(next == std::string::npos ||
                    log_.compare(next, std::string::npos,
                                 "[video] the OpenGL context cannot report a reset; a lost context goes unseen\n") == 0)
            << log_;
        ASSERT_EQ(DrawFrame(), GpuResult::Ok);
        ExpectFrameShown();
        TearDown();
        SetUp();
    }
}

} // namespace
