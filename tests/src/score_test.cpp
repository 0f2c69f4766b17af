// Head-up display: the stage clock's logic step, the digit drawer over a table of flag and
// layout cases, and the HUD's score, clock and ring lines seen in the draw log.
#include <gtest/gtest.h>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/particle_standins.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/score_standins.h"
#include "src/stage_loop.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"

namespace {

TEST(GameClock, StepsStopsAndHolds) {
    HudRecord = &HudCountersRecord;
    struct Case {
        u8 stopMask, stopped, mini;
        u8 m, s, f;
        s8 timerA;
        s32 frameAfter;
        u8 m2, s2, f2;
        s8 timerA2;
    } cases[] = {
        {1, 0, 0, 1, 2, 3, 5, 100, 1, 2, 3, 5},       // time stop: nothing moves
        {0, 1, 0, 1, 2, 3, 5, 101, 1, 2, 3, 5},       // stopped clock: frame count only
        {0, 0, 1, 1, 2, 3, 5, 101, 1, 2, 3, 5},       // mini event: frame count only
        {0, 0, 0, 1, 2, 3, 5, 101, 1, 2, 4, 4},       // a plain step
        {0, 0, 0, 0, 59, 59, 0, 101, 1, 0, 0, 0},     // seconds and minutes carry
        {0, 0, 0, 99, 59, 59, 1, 101, 99, 59, 59, 0}, // holds at 99:59:59
    };
    for (const Case& c : cases) {
        TimeStopMask = c.stopMask;
        ClockStopped = c.stopped;
        MiniEventActive = c.mini;
        TimeMinutes = c.m;
        TimeSeconds = c.s;
        TimeFrames = c.f;
        ClockTimerA = c.timerA;
        ClockTimerB = 0;
        GameFrameCount = 100;
        GameClockTick();
        EXPECT_EQ(GameFrameCount, c.frameAfter);
        EXPECT_EQ(TimeMinutes, c.m2);
        EXPECT_EQ(TimeSeconds, c.s2);
        EXPECT_EQ(TimeFrames, c.f2);
        EXPECT_EQ(ClockTimerA, c.timerA2);
        EXPECT_EQ(ClockTimerB, 0);
    }
    EXPECT_EQ(HudCountersRecord.minutes, 99);
    EXPECT_EQ(HudCountersRecord.frames, 59);
    TimeStopMask = ClockStopped = MiniEventActive = 0;

    ClockSet(-1, 7, -1);
    EXPECT_EQ(TimeMinutes, 99);
    EXPECT_EQ(TimeSeconds, 7);
    EXPECT_EQ(HudCountersRecord.seconds, 7);
}

class HudDraw : public ::testing::Test {
  protected:
    raster::DrawHarness harness;
    void SetUp() override {
        kzInitMatrixStack();
        kzInitLibrary();
        ViewportReset();
        KzWindowWidth = 640.0f;
        KzWindowHeight = 480.0f;
        HudOriginX = 0.0f;
        HudOriginY = 7.0f;
        harness.gpu.draws.clear();
    }
    std::vector<ScreenQuad> Quads() { return ScreenQuads(harness.gpu.draws); }
};

TEST_F(HudDraw, DigitsOverFlagAndLayoutCases) {
    struct Case {
        u8 flags, layout;
        u32 max, value;
        f32 x, y, scale;
        size_t quads;
        f32 firstX0, firstY0, size, depth;
    } cases[] = {
        // Centred, value 305 (3 digits), scale 1: least digit at x + 32.
        {0x00, 0x00, 0, 305, 100, 50, 2.0f, 3, 100 + 32 - 0, 50 + 7 - 16, 32, 0.90909f},
        // Scale from the record, left-aligned: least digit at x + (n - 1) w.
        {0x01, 0x80, 0, 305, 100, 50, 0.5f, 3, 100 + 32, 50 + 7 - 8, 16, 0.90909f},
        // Digit count from max with leading zeros, top edge, depth step 3.
        {0x49, 0x13, 999, 7, 0, 0, 0.5f, 3, 16, 7, 16, 0.90906f},
        // Clamped to max, bottom edge, depth 1.
        {0x89, 0x60, 99, 5000, 10, 100, 0.5f, 2, 26, 100 + 7 - 16, 16, 1.0f},
        // Count from max without zeros: drawing stops after the last non-zero digit.
        {0x09, 0x40, 999, 5, 10, 100, 1.0f, 1, 42, 91, 32, 0.90909f},
        // Colon: one glyph of the value 0.
        {0x21, 0x00, 0, 0, 48, 52, 0.5f, 1, 48, 51, 16, 0.90909f},
        // The glyph-routine flag counts as clear.
        {0x10, 0x80, 0, 3, 0, 0, 1.0f, 1, 0, -9, 32, 0.90909f},
    };
    for (const Case& c : cases) {
        harness.gpu.draws.clear();
        DigitsRecord r = {c.flags, c.layout, {0, 0}, c.max, c.value, c.x, c.y, 0, c.scale, 0xFF102030u};
        DigitsDraw(&r);
        std::vector<ScreenQuad> q = Quads();
        ASSERT_EQ(q.size(), c.quads) << int(c.flags) << " " << int(c.layout);
        EXPECT_NEAR(q[0].x0, c.firstX0, 1e-3f) << int(c.flags);
        EXPECT_NEAR(q[0].y0, c.firstY0, 1e-3f) << int(c.flags);
        EXPECT_NEAR(q[0].x1 - q[0].x0, c.size, 1e-3f);
        EXPECT_NEAR(q[0].depth, c.depth, 1e-5f);
        EXPECT_EQ(q[0].colour, 0xFF102030u);
        for (size_t i = 1; i < q.size(); i++)
            EXPECT_NEAR(q[i].x0, q[0].x0 - c.size * (f32)i, 1e-3f); // right to left
    }
}

TEST_F(HudDraw, ScoreLineClockAndRings) {
    StageNumber = 13;
    TwoPlayerMode = 0;
    Score = 0;
    Rings[0] = 0;
    HudLivesShown = 0;
    TimeMinutes = 1;
    TimeSeconds = 2;
    TimeFrames = 30;
    GameFrameCount = 0;
    HudDisplay();
    std::vector<ScreenQuad> q = Quads();
    // Score 0: a white 0 ending at x 144, then seven dim zeros from x 16.
    ASSERT_GE(q.size(), 8u);
    EXPECT_EQ(q[0].colour, HUD_WHITE);
    EXPECT_FLOAT_EQ(q[0].x0, 128.0f);
    EXPECT_FLOAT_EQ(q[0].y0, 36.0f + 7.0f - 8.0f);
    for (int i = 1; i < 8; i++) {
        EXPECT_EQ(q[i].colour, HUD_GREY);
        EXPECT_FLOAT_EQ(q[i].x0, 128.0f - 16.0f * (f32)i);
    }
    // The clock: 2 + 1 + 2 + 1 + 2 glyphs at y 52.
    size_t clock = 0;
    for (size_t i = 8; i < q.size(); i++)
        clock += q[i].y0 == 52.0f + 7.0f - 8.0f;
    EXPECT_EQ(clock, 8u);
    // 0 rings: red at frame 0 ...
    EXPECT_EQ(q.back().colour, 0xFFFF0000u);

    // ... nearly white at frame 64, red again at 128; any other count is white.
    for (s32 frame : {64, 128}) {
        harness.gpu.draws.clear();
        GameFrameCount = frame;
        HudDisplay();
        EXPECT_EQ(Quads().back().colour, frame == 64 ? 0xFFFFFCFCu : 0xFFFF0000u);
    }
    Rings[0] = 5;
    harness.gpu.draws.clear();
    HudDisplay();
    EXPECT_EQ(Quads().back().colour, HUD_WHITE);

    // A score of 10,000,000 or more has no dim zeros.
    Score = 12345678;
    harness.gpu.draws.clear();
    HudDisplay();
    q = Quads();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(q[i].colour, HUD_WHITE);
    EXPECT_NE(q[8].colour, HUD_GREY);
    HudLivesShown = 1;
}

TEST_F(HudDraw, NoScoreStagesMoveTheClockUp) {
    TwoPlayerMode = 0;
    HudLivesShown = 0;
    HudRingsShown = 0;
    Score = 5;
    for (s16 stage : {19, 20, 29, 33, 42, 61, 13}) {
        StageNumber = stage;
        harness.gpu.draws.clear();
        HudDisplay();
        std::vector<ScreenQuad> q = Quads();
        const bool scoreLine = stage == 13;
        ASSERT_EQ(q.size(), scoreLine ? 8u + 8u : 8u) << stage;
        EXPECT_FLOAT_EQ(q.back().y0, (scoreLine ? 52.0f : 36.0f) + 7.0f - 8.0f) << stage;
    }
    HudShown = 0;
    harness.gpu.draws.clear();
    HudDisplay();
    EXPECT_TRUE(harness.gpu.draws.empty());
    HudShown = 1;
    HudLivesShown = HudRingsShown = 1;
}

} // namespace
