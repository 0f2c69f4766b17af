// N-step runner for scenario tests.
#include "tests/support/step_runner.h"

#include "src/frame_timing.h"
#include "src/main_gc.h"

// Drives scenario tests by checking a condition before each step, and supplies the frame-end work
// for fixtures that step the game themselves.
int RunUntil(int maxSteps, const std::function<bool()>& done, const std::function<void()>& step) {
    for (int i = 0; i < maxSteps; ++i) {
        if (done()) return i;
        if (step) {
            step();
        } else {
            FrameRun();
        }
    }
    // Catches a condition met by the last step: with maxSteps 5, that returns 5.
    return done() ? maxSteps : -1;
}

void GameFrameEnd() {
    FrameTimingAdvance();
    FrameSvc.deferredFreeTick();
}
