// Shared main of every test binary.
#include <gtest/gtest.h>

#include "engine/deferred_free.h"

// Sanitizer defaults of the test binaries (the ASAN_OPTIONS environment variable still wins).
// Many tests start and end whole game sessions in one process; with the default quarantine the
// freed blocks of a few dozen sessions fill the 32-bit address space. Leak checking at exit takes
// minutes under user-mode emulation, so it is off as in tools/test.sh.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4:detect_leaks=0";
}

namespace {
// Every test ends as the program does after its shutdown: the blocks the game freed and that wait
// on the deferred free list are released. Tests drive the game without the frame-end tick, so
// otherwise each started game would keep what its shutdown freed (the sound manager's work area
// alone is 10 MB) until the process ends.
class DeferredFreeFlushAtTestEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { DeferredFreeTick(1); }
};
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredFreeFlushAtTestEnd);
    return RUN_ALL_TESTS();
}
