// The screen's viewport after the players' silhouette pass: the special pass draws each
// player's silhouette into a square render target with a viewport of that target's side; once
// the target is given back, the ordinary passes of the play frame draw with the whole window
// again in one-player play, and inside each player's half in two-player split screen.
#include <gtest/gtest.h>

#include <utility>
#include <vector>
#include <memory>

#include "src/Camera/camera.h"
#include "src/figure/grotha/grotha.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task_disp.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/step_runner.h"

namespace {

constexpr s32 kHeroine = 5;
constexpr s32 kNoHunt = 2; // a mission without the hunt: the stage has no pieces

class SilhouetteViewport : public StageSessionTest {
  protected:
    // The heroine's body (a strip of 3) with her head node and face (a strip of 5).
    void Prepare() override {
        gpu = std::make_unique<GpuFixture>();
        pads.input.SetPadConnected(0, true);
        res.Put("VIREENMDL.PRS", HeroineModelFileBytes());
        res.Put("VIREENMTN.PRS", PlayerMotionFileForTable(VireenMotionTable, GROTHA_MOTION_COUNT));
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        StageSessionTest::TearDown();
        gpu.reset();
    }
    // One frame of play as the program's frame step runs it (it advances the frame count, by
    // which the camera's display tells the screens of one frame apart), its draws alone kept.
    void PlayFrame() {
        gpu->gpu.draws.clear();
        Frame();
    }
    // The viewports (x, width) of the frame's draws into the window, in drawing order with
    // repeats folded; the silhouette draws (into render targets) are counted.
    using Viewport = std::pair<int, int>;
    std::vector<Viewport> ScreenViewports(int* silhouetteDraws) {
        std::vector<Viewport> out;
        *silhouetteDraws = 0;
        const plat::GpuSurfaceRef back = gpu->gpu.BackBuffer();
        for (const plat::GpuDrawRecord& d : gpu->gpu.draws) {
            EXPECT_EQ(d.viewport.y, 0);
            if (!(d.target == back)) {
                EXPECT_TRUE(out.empty()) << "the silhouette pass comes first";
                EXPECT_EQ(d.viewport.x, 0);
                EXPECT_EQ(d.viewport.width, 128);
                EXPECT_EQ(d.viewport.height, 128);
                ++*silhouetteDraws;
                continue;
            }
            EXPECT_EQ(d.viewport.height, 480);
            const Viewport v = {d.viewport.x, d.viewport.width};
            if (out.empty() || out.back() != v) out.push_back(v);
        }
        return out;
    }
    std::unique_ptr<GpuFixture> gpu;
};

TEST_F(SilhouetteViewport, OnePlayerDrawsWithTheWholeWindowAfterTheSilhouette) {
    ASSERT_TRUE(StartAndPlay(12, kHeroine, kNoHunt));
    ASSERT_EQ(SplitScreen, 0);
    // Each frame the camera's display applies the one screen, the whole window, as the target
    // given back does.
    for (int frame = 0; frame < 2; frame++) {
        SCOPED_TRACE(frame);
        PlayFrame();
        int silhouette = 0;
        EXPECT_EQ(ScreenViewports(&silhouette), (std::vector<Viewport>{{0, 640}}));
        EXPECT_EQ(silhouette, 2); // her body and face
    }
}

TEST_F(SilhouetteViewport, SplitScreenDrawsEachScreenInItsHalf) {
    DirectStart = {12, kHeroine, kNoHunt};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0); // the title's direct start
    TwoPlayerMode = 1;
    Player2Char = kHeroine;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_EQ(SplitScreen, 1);
    // The start poses draw one screen only; then both screens are drawn.
    ASSERT_GE(RunUntil(
                  300, [] { return SplitDrawSingle == 0; }, [this] { PlayFrame(); }),
              0);
    ASSERT_EQ(CameraScreenCount, 2);
    ASSERT_NE(PlayerTaskTbl[1], nullptr);
    PlayFrame();
    int silhouette = 0;
    // Each screen in its half, then the whole window again for what the frame draws after.
    EXPECT_EQ(ScreenViewports(&silhouette), (std::vector<Viewport>{{0, 320}, {320, 320}, {0, 640}}));
    EXPECT_GE(silhouette, 2); // both bodies at least
}

} // namespace
