// Shared main of every test binary.
#include <gtest/gtest.h>

// Sanitizer defaults of the test binaries (the ASAN_OPTIONS environment variable still wins).
// Many tests start and end whole game sessions in one process; with the default quarantine the
// freed blocks of a few dozen sessions fill the 32-bit address space. Leak checking at exit takes
// minutes under user-mode emulation, so it is off as in tools/test.sh.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4:detect_leaks=0";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
