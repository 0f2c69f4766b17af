// The desktop's message box under a virtual X display (Xvfb): with the "window" video back end a
// Yes/No box is a real box of the desktop that waits for its answer. Esc leaves it open and
// Return answers "No" (the default button); its close box answers "cancel"; the "Yes" button
// answers "Yes". Each answer is recorded as the headless one is. Skipped with a message where
// Xvfb, xdotool or the desktop back end are missing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/record.h"
#include "platform/system.h"
#include "platform/video.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/x11_windows.h"

namespace {

class DesktopMessageBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xdotool_ = ToolPath("xdotool");
        if (ToolPath("Xvfb").empty() || xdotool_.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
        server_ = std::make_unique<VirtualDisplay>();
        ASSERT_TRUE(server_->Ready()) << server_->Log();
        setenv("DISPLAY", server_->Name().c_str(), 1);
        plat::VideoModeSet(plat::VideoMode::Window);
        if (!plat::DesktopVideoStart()) GTEST_SKIP() << "this build has no desktop video";
        plat::RecordClear();
    }
    void TearDown() override {
        if (asker_.joinable()) asker_.detach(); // a failed test leaves its box to the server's end
        plat::VideoModeSet(plat::VideoMode::Headless);
    }

    // xdotool with arguments on the virtual display; its exit status (output in `out`).
    int Tool(const std::vector<std::string>& arguments, std::string* out = nullptr) {
        ChildProcess run(xdotool_, arguments, logs_.Path(), {{"DISPLAY", server_->Name()}}, logs_ / "tool.log");
        const int status = run.Wait(60000);
        if (out) *out = FileText(logs_ / "tool.log");
        return status;
    }
    // Shows the quit question on a thread of its own; the box's desktop window (0: none came).
    unsigned long Ask() {
        answer_ = 0;
        asker_ = std::thread([this] {
            answer_ = plat::MessageBoxShow(0, "Quit the game?", "ZELVARO 2", plat::MessageButtons::YesNo,
                                           plat::MessageIcon::None);
        });
        // The desktop shows its box from a copy of this process; the box is looked for once that
        // copy runs, so that no call into the X library of this process overlaps the copying.
        if (!ForkedCopyRuns()) return 0;
        return X11WindowNamed(server_->Name(), "ZELVARO 2");
    }
    int Answer() {
        asker_.join();
        return answer_;
    }

    std::string xdotool_;
    std::unique_ptr<VirtualDisplay> server_;
    TempFolder logs_;
    std::thread asker_;
    std::atomic<int> answer_{0};
};

TEST_F(DesktopMessageBoxTest, EscLeavesTheQuestionOpenReturnAnswersNoTheCloseBoxCancels) {
    unsigned long box = Ask();
    ASSERT_NE(box, 0u);
    const std::string id = std::to_string(box);
    EXPECT_EQ(Tool({"key", "--window", id, "Escape"}), 0);
    EXPECT_EQ(Tool({"key", "--window", id, "Return"}), 0);
    EXPECT_EQ(Answer(), plat::ANSWER_NO); // Esc before it closed nothing

    box = Ask();
    ASSERT_NE(box, 0u);
    ASSERT_TRUE(X11DeleteWindowSend(server_->Name(), box));
    EXPECT_EQ(Answer(), plat::ANSWER_CANCEL);

    // "Yes" is the first button of the row along the bottom: clicks at its place, from the
    // bottom edge up, until the box has answered (a click beside a button does nothing).
    box = Ask();
    ASSERT_NE(box, 0u);
    std::string geometry;
    ASSERT_EQ(Tool({"getwindowgeometry", "--shell", std::to_string(box)}, &geometry), 0);
    const size_t w = geometry.find("WIDTH="), h = geometry.find("HEIGHT=");
    ASSERT_TRUE(w != std::string::npos && h != std::string::npos) << geometry;
    const int width = std::atoi(geometry.c_str() + w + 6), height = std::atoi(geometry.c_str() + h + 7);
    for (int y = height - 2; y > height / 2 && answer_ == 0; y -= 3)
        Tool({"mousemove", "--window", std::to_string(box), std::to_string(width / 2 - 40), std::to_string(y),
              "click", "1"});
    EXPECT_EQ(Answer(), plat::ANSWER_YES);

    const auto answers = plat::RecordedWith("message.answer");
    EXPECT_EQ(answers, (std::vector<std::string>{"message.answer 7", "message.answer 2", "message.answer 6"}));
}

} // namespace
