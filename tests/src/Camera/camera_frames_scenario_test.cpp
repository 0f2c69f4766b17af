// The camera through the program's frames: the camera's display tells the second screen of a
// frame from a new frame by the real frame count, so in split-screen play every frame's two
// passes apply the first screen and then the second, frame after frame.
#include <gtest/gtest.h>

#include "src/Camera/camera.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task_disp.h"
#include "tests/support/stage_session_fixture.h"

namespace {

class CameraFrames : public StageSessionTest {
  protected:
    void TearDown() override {
        TwoPlayerMode = 0;
        StageSessionTest::TearDown();
    }
};

TEST_F(CameraFrames, SplitScreenFramesApplyTheFirstThenTheSecondScreen) {
    DirectStart = {12, 0, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0); // the title's direct start
    TwoPlayerMode = 1;
    Player2Char = 0;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_EQ(SplitScreen, 1);
    ASSERT_GE(Until(300, [] { return SplitDrawSingle == 0; }), 0); // both screens drawn from here
    ASSERT_EQ(CameraScreenCount, 2);
    for (int frame = 0; frame < 4; frame++) {
        SCOPED_TRACE(frame);
        Frame();
        // The exec leaves the first screen applied; the frame's last pass is the second screen's.
        EXPECT_EQ(CameraCurScreen, 1);
        const CameraScreen& s = CameraScreens[1];
        EXPECT_FLOAT_EQ(s.libCamera.pos.x, s.view.pos.x + s.shakeOffset.x);
        EXPECT_FLOAT_EQ(s.libCamera.pos.z, s.view.pos.z + s.shakeOffset.z);
    }
}

} // namespace
