// The real program on the desktop back ends: offscreen drawing through the OpenGL device with a
// screenshot of a chosen frame, a missing EGL or compressed-texture extension logged in one line
// and fallen back from, and SDL's dummy video and audio drivers, with which the program runs as
// headless. Each run ends in order with status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Program() {
    const char* path = std::getenv("ZEL_PROGRAM");
    return path ? path : "";
}

class DesktopProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Program().empty()) GTEST_SKIP() << "ZEL_PROGRAM is not set";
    }
    TempFolder locks, logs, folder;
};

TEST_F(DesktopProgramTest, OffscreenRunSavesTheChosenFrameAndEndsInOrder) {
    std::string shot = logs / "frame.png";
    ChildProcess run(Program(), {}, folder.Path(),
                     {{"ZELVARO2_FRAMES", "8"},
                      {"ZELVARO2_VIDEO", "offscreen"},
                      {"ZELVARO2_SCREENSHOT", "4:" + shot},
                      {"TMPDIR", locks.Path()}},
                     logs / "run.log");
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(120000), 0);
    std::string log = FileText(logs / "run.log");
    if (log.find("no OpenGL device") != std::string::npos)
        GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    EXPECT_NE(log.find("[video] frame 4 saved to " + shot), std::string::npos) << log;
    // Nobody watches an offscreen run: only the saved frame is rasterised.
    EXPECT_NE(log.find("[video] a picture run: only frame 4 is rasterised"), std::string::npos) << log;
    EXPECT_NE(log.find("main loop left after 8 frames"), std::string::npos) << log;
    std::ifstream png(shot, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// A missing piece of the OpenGL path (EGL itself, or the compressed-texture extension): one log
// line, the run falls back (the headless device, or compressed textures decoded on upload) and
// goes on, its frame saved by whichever device draws.
TEST_F(DesktopProgramTest, AMissingOpenGlPieceLogsOneLineAndTheRunFallsBack) {
    const struct {
        const char* variable;
        const char* value;
        const char* line;
        bool onlyLine; // no other video line but the screenshot's
    } cases[] = {
        {"MESA_EXTENSION_OVERRIDE", "-GL_EXT_texture_compression_s3tc",
         "[video] no compressed-texture extension; compressed textures are decoded on upload\n", false},
        // Last: an EGL without the vendor library list (not the dispatching one) ignores it.
        {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json",
         "[video] no EGL display without a window; no OpenGL device\n", true},
    };
    for (const auto& c : cases) {
        const std::string shot = logs / (std::string(c.variable) + ".png");
        const std::string runLog = logs / (std::string(c.variable) + ".log");
        ChildProcess run(Program(), {}, folder.Path(),
                         {{"ZELVARO2_FRAMES", "4"},
                          {"ZELVARO2_VIDEO", "offscreen"},
                          {"ZELVARO2_SCREENSHOT", "2:" + shot},
                          {c.variable, c.value},
                          {"TMPDIR", locks.Path()}},
                         runLog);
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.Wait(120000), 0) << c.variable;
        std::string log = FileText(runLog);
        if (log.find("a sanitizer build draws without OpenGL") != std::string::npos ||
            log.find("this build has no OpenGL") != std::string::npos) {
            GTEST_SKIP() << "the program draws without OpenGL in this build";
        }
        const size_t at = log.find(c.line);
        if (at == std::string::npos && c.onlyLine && log.find("no OpenGL device") == std::string::npos) {
            GTEST_SKIP() << "this EGL does not take " << c.variable;
        }
        ASSERT_NE(at, std::string::npos) << c.variable << "\n" << log;
        EXPECT_EQ(log.find(c.line, at + 1), std::string::npos) << c.variable << "\n" << log;
        size_t videoLines = 0;
        for (size_t p = log.find("[video] "); p != std::string::npos; p = log.find("[video] ", p + 1))
            ++videoLines;
        if (c.onlyLine) {
            EXPECT_EQ(videoLines, 2u) << c.variable << "\n" << log;
        }
        EXPECT_NE(log.find("[video] frame 2 saved to " + shot), std::string::npos) << log;
        EXPECT_TRUE(PathExists(shot)) << c.variable;
        EXPECT_NE(log.find("main loop left after 4 frames"), std::string::npos) << log;
    }
}

TEST_F(DesktopProgramTest, BadSettingsAreLoggedAndTheRunGoesOn) {
    ChildProcess run(Program(), {}, folder.Path(),
                     {{"ZELVARO2_FRAMES", "3"},
                      {"ZELVARO2_VIDEO", "holographic"},
                      {"ZELVARO2_SCREENSHOT", "0:none.png"},
                      {"DISPLAY", ""},
                      {"WAYLAND_DISPLAY", ""},
                      {"TMPDIR", locks.Path()}},
                     logs / "run.log");
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(120000), 0);
    std::string log = FileText(logs / "run.log");
    EXPECT_NE(log.find("ZELVARO2_VIDEO must be headless, window or offscreen; using headless"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ZELVARO2_SCREENSHOT must be <frame>:<file.png>"), std::string::npos) << log;
    EXPECT_NE(log.find("main loop left after 3 frames"), std::string::npos) << log;
    EXPECT_FALSE(PathExists(folder / "none.png"));
}

TEST_F(DesktopProgramTest, SdlDummyDriversRunTheProgramHeadless) {
    ChildProcess run(Program(), {}, folder.Path(),
                     {{"ZELVARO2_FRAMES", "3"},
                      {"ZELVARO2_VIDEO", "window"},
                      {"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"TMPDIR", locks.Path()}},
                     logs / "run.log");
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(120000), 0);
    std::string log = FileText(logs / "run.log");
    if (log.find("this build has no desktop windows") != std::string::npos)
        GTEST_SKIP() << "the program was built without SDL";
    EXPECT_NE(log.find("the desktop's video driver is the dummy one; running headless"), std::string::npos)
        << log;
    EXPECT_NE(log.find("main loop left after 3 frames"), std::string::npos) << log;
    EXPECT_NE(log.find("step instance_unlock"), std::string::npos) << log;
    EXPECT_EQ(LogSteps(log), ProgramRunSteps()) << log;
}

} // namespace
