// Screen fade: the steps toward an alpha and a colour (5, or 6 in the 50 Hz mode outside task
// routines), the report one call after landing, and the quad over the side bars.
#include <gtest/gtest.h>

#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/screen_fade.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"

namespace {

class ScreenFade : public ::testing::Test {
  protected:
    void TearDown() override {
        VideoMode = 0;
        ScreenFadeColor = 0xFF000000u;
        TaskReleaseAll();
    }
    // Calls step until it returns 1; the alphas after each call, the last one included.
    template <class F> std::vector<s32> Run(F step) {
        std::vector<s32> seen;
        for (int i = 0; i < 100; i++) {
            const s32 done = step();
            seen.push_back(ScreenFadeAlpha);
            if (done) break;
        }
        return seen;
    }
};

TEST_F(ScreenFade, AlphaStepsLandThenReportACallLater) {
    ScreenFadeColor = 0x03000000u;
    EXPECT_EQ(ScreenFadeIn(), 0);
    EXPECT_EQ(ScreenFadeAlpha, 0);
    EXPECT_EQ(ScreenFadeIn(), 1);

    ScreenFadeAlpha = 128;
    std::vector<s32> down = Run([] { return ScreenFadeToAlpha(0); });
    ASSERT_EQ(down.size(), 27u); // 123, 118, ..., 8, 3, 0, and 0 reported
    EXPECT_EQ(down[0], 123);
    EXPECT_EQ(down[23], 8);
    EXPECT_EQ(down[24], 3);
    EXPECT_EQ(down[25], 0);
    EXPECT_EQ(down[26], 0);

    VideoMode = 2; // 50 Hz: 6 a step from the frame loop
    ScreenFadeAlpha = 0;
    std::vector<s32> up = Run([] { return ScreenFadeToAlpha(128); });
    ASSERT_EQ(up.size(), 23u);
    EXPECT_EQ(up[0], 6);
    EXPECT_EQ(up[20], 126);
    EXPECT_EQ(up[21], 128);

    ScreenFadeAlpha = 250;
    EXPECT_EQ(ScreenFadeOut(), 0);
    EXPECT_EQ(ScreenFadeAlpha, 255);
    EXPECT_EQ(ScreenFadeOut(), 1);
    EXPECT_EQ(ScreenFadeColor, 0xFF000000u); // the colour bytes are left alone
}

// In the 50 Hz mode a fade stepped from inside a task's exec still moves by 5.
s32 g_alphaInExec;
void FadeExec(Task*) {
    ScreenFadeToAlpha(255);
    g_alphaInExec = ScreenFadeAlpha;
}

TEST_F(ScreenFade, FiftyHertzStepInsideATaskIsFive) {
    VideoMode = 2;
    ScreenFadeColor = 0;
    ASSERT_NE(TaskSpawn(0, 3, FadeExec, "FadeStepper"), nullptr);
    TaskRunLevel(3);
    EXPECT_EQ(g_alphaInExec, 5);
    EXPECT_EQ(ScreenFadeStep(), 6);
}

// An exec that ends a task of its own (here its child, which has a destructor) before it fades
// is still a task routine running: the step stays 5.
void NoteEnd(Task*) {}
void ReleaseThenFadeExec(Task* t) {
    if (t->child) TaskRelease(t->child);
    FadeExec(t);
}

TEST_F(ScreenFade, FiftyHertzStepInsideATaskIsFiveAfterItEndsATask) {
    VideoMode = 2;
    ScreenFadeColor = 0;
    Task* t = TaskSpawn(0, 3, ReleaseThenFadeExec, "FadeStepper");
    ASSERT_NE(t, nullptr);
    Task* child = TaskSpawnChild(0, NullRoutine, t);
    ASSERT_NE(child, nullptr);
    child->dest = NoteEnd;
    TaskRunLevel(3);
    EXPECT_EQ(t->child, nullptr);
    EXPECT_EQ(g_alphaInExec, 5);
    EXPECT_EQ(ScreenFadeStep(), 6);
}

TEST_F(ScreenFade, ColourReportsInTheCallThatLands) {
    ScreenFadeColor = 0x10FF0800u; // a 16, r 255, g 8, b 0
    struct Step {
        s32 result;
        u32 colour;
    } steps[] = {
        {0, 0x0BFA0300u}, // every byte moved by 5
        {0, 0x06F50000u}, // green took 0 from 3
        {0, 0x01F00000u},
        {0, 0x00EB0000u}, // alpha took 0; red still far
    };
    for (const Step& s : steps) {
        EXPECT_EQ(ScreenFadeToColor(0, 200, 0, 0), s.result);
        EXPECT_EQ(ScreenFadeColor, s.colour);
    }
    ScreenFadeColor = 0x00CB0000u; // red 203: within 5 of 200, all four take their targets now
    EXPECT_EQ(ScreenFadeToColor(0, 200, 0, 0), 1);
    EXPECT_EQ(ScreenFadeColor, 0x00C80000u);
}

class ScreenFadeDrawTest : public ::testing::Test {
  protected:
    raster::DrawHarness harness;
    void SetUp() override {
        kzInitMatrixStack();
        kzInitLibrary();
        ViewportReset();
        harness.gpu.draws.clear();
    }
    void TearDown() override {
        KzWindowWidth = 640.0f;
        KzWindowHeight = 480.0f;
        ScreenFadeColor = 0xFF000000u;
    }
};

TEST_F(ScreenFadeDrawTest, QuadCoversTheSideBarsInTheFadeColour) {
    struct Case {
        f32 width, height;
        u32 colour;
        size_t quads;
        f32 x0, x1, y1;
    } cases[] = {
        {640, 480, 0x00FFFFFFu, 0, 0, 0, 0},              // alpha 0: nothing
        {640, 480, 0x80FF0000u, 1, 0, 640, 480},          // 4:3, translucent red
        {1280, 720, 0xFF000000u, 1, -106.67f, 1280, 720}, // 16:9: left bar too
    };
    for (const Case& c : cases) {
        KzWindowWidth = c.width;
        KzWindowHeight = c.height;
        ScreenFadeColor = c.colour;
        harness.gpu.draws.clear();
        ScreenFadeDraw();
        std::vector<ScreenQuad> q = ScreenColourQuads(harness.gpu.draws);
        ASSERT_EQ(q.size(), c.quads) << c.width;
        if (q.empty()) continue;
        EXPECT_NEAR(q[0].x0, c.x0, 0.01f);
        EXPECT_FLOAT_EQ(q[0].y0, 0.0f);
        EXPECT_NEAR(q[0].x1, c.x1, 0.01f);
        EXPECT_NEAR(q[0].y1, c.y1, 0.01f);
        EXPECT_EQ(q[0].colour, c.colour);
    }
}

} // namespace
