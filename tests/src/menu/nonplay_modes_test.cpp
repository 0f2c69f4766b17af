// The non-play modes run by the game-mode machine: the logos, the closing picture and the ending
// with its staff roll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/screen_fade.h"
#include "src/menu/otherprint.h"
#include "src/menu/staffroll.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/task.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/screen_quads.h"
#include "tests/support/step_runner.h"
#include "tests/support/texture_archive.h"

namespace {

class NonPlayModes : public MenuModeTest {};

TEST_F(NonPlayModes, LogosShowTheMakersPictureByRegionThenTheStudioEachFadedAndHeld) {
    for (u8 region : {0, 1}) {
        RegionCode = region;
        GameModeState = GM_LOGO_START;
        OtherPrintKind = 1;
        AfterLogoState = GM_TITLE_ENTRY;
        MachineFrame(); // the mode starts
        std::vector<s32> pictures;
        s32 frames = 0, fullFrames = 0;
        while (GameModeState == GM_LOGO_RUN && frames < 500) {
            MachineFrame();
            frames++;
            if (pictures.empty() || pictures.back() != LogoMode.picture) pictures.push_back(LogoMode.picture);
            fullFrames += LogoMode.fade == 1.0f;
        }
        EXPECT_EQ(pictures, (std::vector<s32>{region ? 1 : 0, 2}));
        // Each picture: 30 fade steps in, 120 frames held, 30 out (one more frame to see each end).
        EXPECT_NEAR(frames, 2 * (30 + 120 + 30), 8);
        EXPECT_NEAR(fullFrames, 2 * 121, 4);
        EXPECT_EQ(GameModeState, GM_TITLE_ENTRY);
    }
}

TEST_F(NonPlayModes, StartDuringTheFirstFadeInShowsTheLogoAtOnce) {
    RegionCode = 0;
    GameModeState = GM_LOGO_START;
    OtherPrintKind = 1;
    MachineFrame();
    MachineFrame();
    pads.Key("RETURN", true);
    MachineFrame();
    pads.Key("RETURN", false);
    EXPECT_EQ(LogoMode.fade, 1.0f);
    EXPECT_EQ(LogoMode.picture, 0);
}

TEST_F(NonPlayModes, ClosingPictureHoldsThreeHundredFrames) {
    GameModeState = GM_LOGO_START;
    OtherPrintKind = 2;
    AfterLogoState = GM_TITLE_ENTRY;
    MachineFrame();
    s32 frames = 0;
    while (GameModeState == GM_LOGO_RUN && frames < 600) {
        MachineFrame();
        frames++;
    }
    EXPECT_NEAR(frames, 30 + 300 + 30, 6);
}

// Without memory for its task a sequence says so once and ends the mode at once.
TEST_F(NonPlayModes, ASequenceWithoutItsTaskEndsTheMode) {
    const struct {
        void (*start)();
        const char* warning;
    } cases[] = {
        {LogoSequenceStart, "logo mode: the logo task could not be made"},
        {DudurEndingStart, "logo mode: the closing picture task could not be made"},
    };
    for (const auto& c : cases) {
        LogoMode = {};
        MemoryProbe probe;
        plat::DebugCaptureStart();
        probe.failAfter(0);
        c.start();
        probe.failAfter(1000);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(LogoMode.done, 1) << c.warning;
        EXPECT_EQ(Occurrences(log, c.warning), 1u) << c.warning;
        probe.flushAll();
    }
}

TEST_F(NonPlayModes, EndingMovesTheStoryOnByOneWhenTheRollHasEnded) {
    Progress.currentStory = 1;
    Progress.storyPos = 4;
    GameModeState = GM_ENDING_START;
    NextGameModeState = GM_TITLE_ENTRY;
    CountdownEnabled = 1;
    MachineFrame();
    ASSERT_EQ(StaffRollRunning, 1);
    EXPECT_EQ(CountdownEnabled, 0); // no countdown over the roll
    FadeColourAux = 0x12345678u;
    CountdownEnabled = 1;
    MachineFrame();
    EXPECT_EQ(FadeColourAux, 0u); // both fade colours black each frame
    EXPECT_EQ(CountdownEnabled, 0);
    EXPECT_EQ(StaffRoll.variant, STAFF_ROLL_HERO);
    EXPECT_FLOAT_EQ(StaffRoll.speed, 2.3003976f);
    StaffRoll.speed = 400.0f; // as the closing cut-scene may set it: the roll passes in a few frames
    ASSERT_GE(MachineUntil(200, [] { return GameModeState != GM_ENDING_RUN; }), 0);
    EXPECT_EQ(Progress.storyPos, 5);
    EXPECT_EQ(Progress.storyMode, 1);
    EXPECT_EQ(CountdownEnabled, 1); // back with the mode's end
}

// The roll itself, stepped as its task level runs it: scroll, pictures and end.
class StaffRollRun : public ::testing::Test {
  protected:
    void TearDown() override {
        StaffRollUnload();
        TaskReleaseAll();
    }
    // Runs the roll's level until it has ended; the frames taken.
    s32 RunToEnd(s32 limit) {
        s32 frames = 0;
        while (StaffRollRunning && frames < limit) {
            TaskRunLevel(2);
            frames++;
        }
        return frames;
    }
};

TEST_F(StaffRollRun, HeroRollLastsAbout9894FramesPlusItsEndHold) {
    Progress.currentStory = 1;
    StaffRollLoad(STAFF_ROLL_HERO);
    StaffRollStart();
    TaskRunLevel(2);
    EXPECT_EQ(StaffRoll.picture, 0); // the first picture is current at once
    EXPECT_EQ(StaffRoll.pictureFade, 0.0f);
    TaskRunLevel(2);
    EXPECT_GT(StaffRoll.pictureFade, 0.0f); // and fades in from the second frame
    // (600 + 22160) / 2.3003976 frames to pass, then 61 held.
    EXPECT_NEAR(RunToEnd(20000) + 2, 9894 + 61, 3);
    EXPECT_EQ(StaffRollRunning, 0);
}

TEST_F(StaffRollRun, DarkSetShowsNoPictureBeforeFrame135AndTextOnlyNone) {
    Progress.currentStory = 2;
    StaffRollLoad(STAFF_ROLL_DARK);
    StaffRollStart();
    EXPECT_FLOAT_EQ(StaffRoll.speed, 2.1709006f);
    for (s32 f = 1; f <= 134; f++) {
        TaskRunLevel(2);
        ASSERT_EQ(StaffRoll.picture, -1) << f;
    }
    TaskRunLevel(2);
    EXPECT_EQ(StaffRoll.picture, 0);
    StaffRollUnload(); // during the roll: its task goes
    EXPECT_EQ(StaffRollRunning, 0);

    StaffRollLoad(STAFF_ROLL_TEXT_ONLY);
    StaffRollStart();
    for (s32 f = 0; f < 300; f++)
        TaskRunLevel(2);
    EXPECT_EQ(StaffRoll.picture, -1);
}

// A mode that releases all its tasks ends a running roll with them: nothing points at the task.
TEST_F(StaffRollRun, ARollReleasedWithItsModesTasksLeavesNoPointer) {
    StaffRollLoad(STAFF_ROLL_TEXT_ONLY);
    StaffRollStart();
    ASSERT_NE(StaffRoll.task, nullptr);
    TaskReleaseAll();
    EXPECT_EQ(StaffRoll.task, nullptr);
    EXPECT_EQ(StaffRollRunning, 0);
}

// The roll's display on the recording device, line 190 (a logo picture) scrolled to y 300: the
// story picture at (50, 50) at its fade, every text line from y -50 to 550 centred on x 440 in
// its line's colour, and the logo (256 x 80, centred) untinted.
TEST_F(StaffRollRun, DisplayDrawsThePictureTheCentredLinesAndTheLogo) {
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    {
        raster::DrawHarness harness;
        Progress.currentStory = 1;
        StaffRollLoad(STAFF_ROLL_HERO);
        StaffRollStart();
        TaskRunLevel(2);
        TaskRunLevel(2); // picture 0 at a fade of 1/60
        ASSERT_NE(StaffRoll.task, nullptr);
        ASSERT_NE(StaffRoll.task->disp5, nullptr);
        StaffRoll.scroll = 300.0f - 40.0f * 190.0f;
        harness.gpu.draws.clear();
        StaffRoll.task->disp5(StaffRoll.task);

        std::map<f32, std::vector<ScreenQuad>> rows; // glyphs by their top
        int pictures = 0, logos = 0;
        for (const ScreenQuad& q : ScreenQuads(harness.gpu.draws)) {
            const f32 left = std::min(q.x0, q.x1), top = std::min(q.y0, q.y1);
            const f32 w = std::abs(q.x1 - q.x0), h = std::abs(q.y1 - q.y0);
            if (w == 256.0f && h == 256.0f) {
                EXPECT_EQ(left, 50.0f);
                EXPECT_EQ(top, 50.0f);
                EXPECT_EQ(q.colour, 0x04040404u); // 255 / 60 in every channel
                pictures++;
            } else if (w == 256.0f && h == 80.0f) {
                EXPECT_EQ(left, 440.0f - 128.0f);
                EXPECT_EQ(top, 300.0f - 40.0f);
                EXPECT_EQ(q.colour, 0xFFFFFFFFu);
                logos++;
            } else {
                rows[top].push_back(q);
            }
        }
        EXPECT_EQ(pictures, 1);
        EXPECT_EQ(logos, 1);
        const StaffRollLine* lines = StaffRollLines();
        std::vector<f32> texts;
        for (s32 i = 182; i <= 196; i++) // y from -50 to 550
            if (lines[i].kind == 1 || lines[i].kind == 2) texts.push_back(40.0f * i + StaffRoll.scroll);
        std::vector<f32> drawn;
        for (const auto& [top, glyphs] : rows) {
            drawn.push_back(top);
            const StaffRollLine& line = lines[std::lround((top - StaffRoll.scroll) / 40.0f)];
            const bool white = line.colour[1] == 1.0f && line.colour[2] == 1.0f && line.colour[3] == 1.0f;
            f32 l = 1e9f, r = -1e9f;
            for (const ScreenQuad& q : glyphs) {
                l = std::min(l, std::min(q.x0, q.x1));
                r = std::max(r, std::max(q.x0, q.x1));
                // White names; headings (1, 1, 1, 0) lose one channel; companies keep alpha and green 149.
                EXPECT_EQ(__builtin_popcount(q.colour), line.kind == 2 ? 24 : white ? 32 : 8 + 4) << top;
            }
            // The line's width is the glyphs' widths plus 2 after each, the last 2 included.
            EXPECT_NEAR((l + r + 2.0f) / 2.0f, 440.0f, 0.01f) << top;
        }
        EXPECT_EQ(drawn, texts);
    }
    VertexBatchBufferFree();
}

TEST(StaffRollLines, CountsByKindAndGapsForMissingGlyphs) {
    s32 kinds[10] = {};
    s32 green = 0;
    const StaffRollLine* lines = StaffRollLines();
    for (s32 i = 0; i < STAFF_ROLL_LINES; i++) {
        ASSERT_GE(lines[i].kind, 0);
        ASSERT_LE(lines[i].kind, 9);
        kinds[lines[i].kind]++;
        green += lines[i].kind == 1 && lines[i].colour[1] == 0.0f;
    }
    EXPECT_EQ(kinds[0], 230);
    EXPECT_EQ(kinds[1], 223);
    EXPECT_EQ(kinds[2], 90);
    EXPECT_EQ(green, 6);
    const s32 pictureLine[10] = {-1, -1, -1, 512, 190, 504, 529, -1, 543, 536};
    for (s32 k = 3; k <= 9; k++)
        if (pictureLine[k] >= 0) {
            EXPECT_EQ(lines[pictureLine[k]].kind, k);
        }
    // Lower-case letters have no glyph in the first set: each leaves a gap of 12.
    const f32 upper = StaffRollLineWidth(1, "AB");
    EXPECT_FLOAT_EQ(StaffRollLineWidth(1, "AbB"), upper + 12.0f);
    EXPECT_FLOAT_EQ(StaffRollLineWidth(2, "A B"), StaffRollLineWidth(2, "AB") + 12.0f);
}

} // namespace
