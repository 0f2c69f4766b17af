// Headless system services: the instance lock, the command line, message boxes, the clock.
#include <gtest/gtest.h>

#include "platform/record.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"

TEST(SystemTest, InstanceLockIsExclusiveUntilClosed) {
    TempFolder locks;
    // The lock is sought in this folder, so a fresh one keeps the test apart from locks held
    // elsewhere.
    plat::InstanceLockFolderSet(locks.Path());
    plat::InstanceLock* first = nullptr;
    plat::InstanceLock* second = nullptr;
    ASSERT_EQ(plat::InstanceLockCreate("MUTEX_TEST", &first), plat::LockResult::Acquired);
    // Even the process that holds the lock is refused a second one, and the out pointer stays
    // null, leaving nothing to close.
    EXPECT_EQ(plat::InstanceLockCreate("MUTEX_TEST", &second), plat::LockResult::AlreadyHeld);
    EXPECT_EQ(second, nullptr);
    plat::InstanceLockClose(first);
    ASSERT_EQ(plat::InstanceLockCreate("MUTEX_TEST", &second), plat::LockResult::Acquired);
    plat::InstanceLockClose(second);
    // A name with a slash gives Failed, which callers can tell apart from a lock that another
    // holder has.
    EXPECT_EQ(plat::InstanceLockCreate("bad/name", &second), plat::LockResult::Failed);
    plat::InstanceLockFolderSet("");
}

TEST(SystemTest, CommandLineJoinsArgumentsAndQuotesBlanks) {
    const char* none[] = {"zelvaro2"};
    const char* restart[] = {"zelvaro2", "-r"};
    // The blank belongs to the argument itself, so the joined line must quote it or it would pass
    // for a separator.
    const char* trailing[] = {"zelvaro2", "-r "};
    const char* two[] = {"zelvaro2", "x", "-r"};
    const char* empty[] = {"zelvaro2", ""};
    // The program's own name is left out, so no arguments give an empty line.
    EXPECT_EQ(plat::CommandLineFromArgs(1, const_cast<char**>(none)), "");
    EXPECT_EQ(plat::CommandLineFromArgs(2, const_cast<char**>(restart)), "-r");
    EXPECT_EQ(plat::CommandLineFromArgs(2, const_cast<char**>(trailing)), "\"-r \"");
    EXPECT_EQ(plat::CommandLineFromArgs(3, const_cast<char**>(two)), "x -r");
    // An empty argument is kept as a pair of quotes instead of vanishing from the line.
    EXPECT_EQ(plat::CommandLineFromArgs(2, const_cast<char**>(empty)), "\"\"");
}

TEST(SystemTest, MessageBoxesAnswerByScriptAndAreRecorded) {
    // Starts from an empty record, so the count of three below covers this test's boxes alone.
    plat::HeadlessReset();
    EXPECT_EQ(
        plat::MessageBoxShow(0, "Quit?", "ZELVARO 2", plat::MessageButtons::YesNo, plat::MessageIcon::None),
        plat::ANSWER_YES);
    plat::MessageBoxAnswerSet(plat::ANSWER_NO);
    EXPECT_EQ(
        plat::MessageBoxShow(0, "Quit?", "ZELVARO 2", plat::MessageButtons::YesNo, plat::MessageIcon::None),
        plat::ANSWER_NO);
    // The answer No is still set, but a box with only an OK button answers OK.
    EXPECT_EQ(plat::MessageBoxShow(0, "Oops", "ERROR", plat::MessageButtons::Ok, plat::MessageIcon::Warning),
              plat::ANSWER_OK);
    auto boxes = plat::RecordedWith("message.box");
    ASSERT_EQ(boxes.size(), 3u);
    // Boxes are recorded in the order shown, each with its title before its text.
    EXPECT_EQ(boxes[2], "message.box ERROR|Oops");
    plat::HeadlessReset();
}

TEST(SystemTest, FakeClockMovesOnlyWhenAdvanced) {
    // 1000 ticks a second, counted from 0, so the advance by 250 below stands for a quarter of a
    // second.
    plat::ClockFakeSet(true, 1000);
    EXPECT_EQ(plat::ClockFrequency(), 1000u);
    EXPECT_EQ(plat::ClockCounter(), 0u);
    plat::ClockFakeAdvance(250);
    EXPECT_EQ(plat::ClockCounter(), 250u);
    // Back to the real clock, which counts nanoseconds. Without this, later tests in the process
    // would see time stand still.
    plat::ClockFakeSet(false);
    EXPECT_EQ(plat::ClockFrequency(), 1000000000u);
    uint64_t a = plat::ClockCounter();
    EXPECT_GE(plat::ClockCounter(), a);
}

TEST(SystemTest, ThreadsRunWithTheirNames) {
    std::string seen;
    // Captures nothing, so it can be passed as a plain function; the result travels through the
    // pointer, and the string must outlive the thread.
    auto routine = [](void* out) { *static_cast<std::string*>(out) = plat::ThreadCurrentName(); };
    plat::Thread* thread = plat::ThreadStart("AsynDo", routine, &seen);
    ASSERT_NE(thread, nullptr);
    // The join must come before the read of seen, or the two threads would race on the string.
    plat::ThreadJoin(thread);
    EXPECT_EQ(seen, "AsynDo");
}
