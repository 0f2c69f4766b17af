// The walker's life gauge and lock-on marks on a split screen: in two-player split screen each
// player's gauge and marks are drawn in that player's own screen pass only, inside its half of
// the window.
#include <gtest/gtest.h>

#include <vector>

#include "src/Camera/camera.h"
#include "src/main_gc.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task_disp.h"
#include "tests/src/figure/ewalker/walker_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"

namespace {

using walker_test::Walker;

// Two villain walkers in split screen (a match of kind 4) through the direct start and the stage frame loop:
// player 1's gauge (red, life 1.5) only in the left half, player 2's (cyan, life 7.5) only in the right half,
// and player 1's lock-on marks (the sight and number sprites, which the sprite writer logs at about 0.33 for
// their depth of about -3, nearer than any HUD picture) in the left half only.
TEST_F(Walker, SplitScreenGaugesAndMarksOnTheirOwnScreen) {
    DirectStart = {12, PLBASE_VILLAIN_WALKER, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    Player2Char = PLBASE_VILLAIN_WALKER;
    const u8 battleWas = BattleKind;
    BattleKind = 4; // the match kind that splits the screen between two walkers
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_EQ(SplitScreen, 1);
    ASSERT_GE(Until(300, [] { return SplitDrawSingle == 0 && !FrozenPlayer; }), 0);
    ASSERT_EQ(CameraScreenCount, 2);
    d = PlayerData1Tbl[0];
    ww = WalkerWorkOf(0);
    WalkerWork* ww2 = WalkerWorkOf(1);
    ASSERT_NE(ww, nullptr);
    ASSERT_NE(ww2, nullptr);
    ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    KZS_TEXTURE_NAME names[4] = {};
    KZS_TEXTURE_LIST walkTex = {names, 4};
    const walker_test::TexListRestore restore[2] = {{ww->walkTex}, {ww2->walkTex}};
    ww->walkTex = ww2->walkTex = &walkTex;
    Task* enemies[4];
    Enemies(enemies);
    Sight(12); // a mark past its growing frames
    ASSERT_GE(ww->lockCount, 1);
    ww->head.life = 1.5f;
    ww2->head.life = 7.5f;
    HudShown = 1;
    struct Seen {
        int left = 0, right = 0;
    } red, cyan, frames, marks;
    {
        raster::DrawHarness harness;
        Frame();
        for (const plat::GpuDrawRecord& r : harness.gpu.draws) {
            const std::vector<plat::GpuDrawRecord> one = {r};
            const bool left = r.viewport.x == 0 && r.viewport.width == 320;
            const bool right = r.viewport.x == 320 && r.viewport.width == 320;
            auto count = [&](Seen& s) {
                EXPECT_TRUE(left || right) << "viewport " << r.viewport.x << " " << r.viewport.width;
                (left ? s.left : s.right) += left || right;
            };
            for (const ScreenQuad& q : ScreenColourQuads(one)) {
                if (q.y0 != 426.0f) continue;
                if (q.colour == 0xFFFF0000u) count(red);
                if (q.colour == 0xFF00FFFFu) count(cyan);
            }
            for (const ScreenQuad& q : ScreenQuads(one)) {
                if (q.y0 == 418.0f && q.y1 == 440.0f) count(frames);
                if (q.depth > 0.3f && q.depth < 0.34f) count(marks);
            }
        }
    }
    EXPECT_EQ(red.left, 1);
    EXPECT_EQ(red.right, 0);
    EXPECT_EQ(cyan.left, 0);
    EXPECT_EQ(cyan.right, 1);
    EXPECT_EQ(frames.left, 2); // each screen its own gauge's two groups
    EXPECT_EQ(frames.right, 2);
    EXPECT_GE(marks.left, 1);
    EXPECT_EQ(marks.right, 0);
    Hold(plat::PAD_SLOT_B, false);
    BattleKind = battleWas;
}

} // namespace
