// The shared test main's choice of tests: a CTest entry runs one file's tests, narrowed by a gtest
// filter where a long file is split into several entries; a positive pattern that matches none of
// the file's tests (a renamed test, a typing slip, a test of another file) fails the run, so a
// split entry never passes by running nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

// The test the runs below choose or leave.
TEST(TestMainProbe, Passes) { SUCCEED(); }

std::string OwnProgram() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    return path;
}

TEST(TestMainFilter, APatternMatchingNoTestOfTheFileFailsTheRun) {
    struct Case {
        const char* filter;
        int status;          // the run's exit status
        const char* message; // in its output ("" for none looked for)
    };
    const Case cases[] = {
        {"TestMainProbe.*", 0, "[  PASSED  ] 1 test"},
        {"-TestMainProbe.*:TestMainFilter.*", 0, "[  PASSED  ] 0 tests"},
        {"TestMainProbe.*:NoSuchSuite.*", 1, "the filter pattern NoSuchSuite.* matches no test"},
        // A suite of another file of this binary is not one of this file's tests.
        {"DemoData*", 1, "the filter pattern DemoData* matches no test defined in tests/tools/test_main_test.cpp"},
    };
    std::string program = OwnProgram();
    ASSERT_FALSE(program.empty());
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        std::string log = folder / "run.log";
        ChildProcess run(program,
                         {"--zel_test_file=tools/test_main_test.cpp", std::string("--gtest_filter=") + c.filter},
                         folder.Path(), {}, log);
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.Wait(60000), c.status);
        std::string text = FileText(log);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(text.find("TestMainFilter."), std::string::npos) << text;
    }
}

} // namespace
