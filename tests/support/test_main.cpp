// Shared main of every test binary.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tests (and the programs they start) run headless on a desktop too, unless a test asks for
    // a window or offscreen drawing itself.
    setenv("ZELVARO2_VIDEO", "headless", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
