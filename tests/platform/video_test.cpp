// The video back end's choice and the screenshot setting, as tables of values.
#include <gtest/gtest.h>

#include "platform/video.h"

using plat::VideoMode;

TEST(Video, ModeComesFromTheSettingOrTheDisplay) {
    // A recognised setting wins over the display: "window" without a display still gives Window.
    // No setting, or an empty one, counts as known and follows the display. An unrecognised one
    // follows it too but is flagged, so "Window" with a capital and no display gives Headless.
    struct Case {
        const char* text;
        bool display;
        VideoMode mode;
        bool known;
    } cases[] = {
        {nullptr, false, VideoMode::Headless, true},   {nullptr, true, VideoMode::Window, true},
        {"", true, VideoMode::Window, true},           {"headless", true, VideoMode::Headless, true},
        {"window", false, VideoMode::Window, true},    {"offscreen", true, VideoMode::Offscreen, true},
        {"Window", false, VideoMode::Headless, false}, {"gl", true, VideoMode::Window, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a parse that never writes the flag
        // fails.
        bool known = !c.known;
        EXPECT_EQ(plat::VideoModeParse(c.text, c.display, &known), c.mode) << (c.text ? c.text : "(none)");
        EXPECT_EQ(known, c.known) << (c.text ? c.text : "(none)");
    }
}

TEST(Video, ScreenshotSettingNamesAFrameFromOneAndAFile) {
    // Frames count from 1, so 0 and -3 are refused, and 99999999999 is refused because it does not
    // fit an int. Both the number and the file name must be there.
    struct Case {
        const char* text;
        bool ok;
        int frame;
        const char* path;
    } cases[] = {
        {"5:shot.png", true, 5, "shot.png"},
        {"1:/tmp/a:b.png", true, 1, "/tmp/a:b.png"}, // the first colon ends the number
        {"0:shot.png", false, 0, ""},
        {"-3:shot.png", false, 0, ""},
        {"5:", false, 0, ""},
        {":shot.png", false, 0, ""},
        {"five:shot.png", false, 0, ""},
        {"5shot.png", false, 0, ""},
        {"99999999999:shot.png", false, 0, ""},
    };
    for (const Case& c : cases) {
        int frame = 0;
        std::string path;
        EXPECT_EQ(plat::ScreenshotParse(c.text, &frame, &path), c.ok) << c.text;
        // A refused text must leave both outputs as they were: "5:" has a readable number, yet
        // frame stays 0.
        EXPECT_EQ(frame, c.frame) << c.text;
        EXPECT_EQ(path, c.path) << c.text;
    }
}
