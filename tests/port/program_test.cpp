// The real program, run headless: a timed run, a second copy, a close by signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {
std::string Program() {
    const char* path = std::getenv("ZEL_PROGRAM");
    return path ? path : "";
}

const std::vector<std::string>& kDefaultRun = ProgramRunSteps();
} // namespace

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Program().empty()) GTEST_SKIP() << "ZEL_PROGRAM is not set";
    }
    TempFolder locks; // the lock folder (TMPDIR) shared by the copies of one test
    TempFolder logs;
};

TEST_F(ProgramTest, TimedRunInAnEmptyFolderEndsInOrderWithStatusZero) {
    TempFolder folder;
    ChildProcess run(Program(), {}, folder.Path(), {{"ZELVARO2_FRAMES", "30"}, {"TMPDIR", locks.Path()}},
                     logs / "run.log");
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(120000), 0);
    std::string log = FileText(logs / "run.log");
    EXPECT_EQ(LogSteps(log), kDefaultRun) << log;
    EXPECT_NE(log.find("main loop left after 30 frames"), std::string::npos) << log;
    // The process's exit clean-up releases the stream-player table after the shutdown.
    const size_t released = log.find("the stream-player table released its players and sound system");
    EXPECT_NE(released, std::string::npos) << log;
    EXPECT_GT(released, log.find("step instance_unlock")) << log;
    EXPECT_NE(log.find("/Config/UserConfig.cfg is not there; the default settings and keys are used\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(PathExists(folder / "Config"));
    // Without data: one line says what is needed and where, and no line comes again and again
    // (the machine passes the missing menus by every few frames).
    const size_t need = log.find("no game data: ");
    EXPECT_NE(need, std::string::npos) << log;
    EXPECT_EQ(log.find("no game data: ", need + 1), std::string::npos);
    std::map<std::string, int> counts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        counts[line.size() > 10 && line[0] == '[' ? line.substr(10) : line]++;
    for (const auto& [line, count] : counts)
        EXPECT_LE(count, 3) << line;
}

TEST_F(ProgramTest, SecondCopyEndsAtOnceAndTheFirstClosesOnSignal) {
    TempFolder first, second;
    ChildProcess one(Program(), {"-r"}, first.Path(), {{"ZELVARO2_FRAMES", ""}, {"TMPDIR", locks.Path()}},
                     logs / "one.log");
    ASSERT_TRUE(one.Started());
    ASSERT_TRUE(WaitForText(logs / "one.log", "step message_loop", 120000)) << FileText(logs / "one.log");

    ChildProcess two(Program(), {}, second.Path(), {{"ZELVARO2_FRAMES", "5"}, {"TMPDIR", locks.Path()}},
                     logs / "two.log");
    EXPECT_EQ(two.Wait(60000), 0);
    EXPECT_TRUE(std::filesystem::is_empty(second.Path())); // touched nothing
    EXPECT_TRUE(LogSteps(FileText(logs / "two.log")).empty());

    one.Signal(SIGTERM);
    EXPECT_EQ(one.Wait(60000), 0);
    std::vector<std::string> steps = LogSteps(FileText(logs / "one.log"));
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[1], "restart_flag 1");
    EXPECT_EQ(steps.back(), "instance_unlock");
}
