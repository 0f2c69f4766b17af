// The TV setting over the running menu mode (menu id 7; nothing in the options opens it, so the
// test enters it as the options would after loading their screen set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/step_runner.h"
#include "tests/support/texture_archive.h"

namespace {

class TvSetting : public MenuModeTest {
  protected:
    void TearDown() override {
        VideoMode = 0;
        MenuModeTest::TearDown();
    }
    void Enter(s32 videoMode) {
        VideoMode = videoMode;
        AdvertiseProlog();
        CurrentMode->init();
        started = true;
        OptionsScreensLoad();
        MenuId = MENU_TV_SETTING;
        ASSERT_GE(Until(200, [] { return MenuStep == 3; }), 0);
    }
    void Leave() {
        MenuModeFree();
        TaskReleaseAll();
        started = false;
    }
};

TEST_F(TvSetting, CursorStartsOnTheCurrentModeAndAChoiceSetsIt) {
    struct Case {
        s32 before;
        s8 cursor;
        const char* move;
        s32 after;
    } cases[] = {{2, 1, "RIGHT", 1}, {0, 2, "LEFT", 2}, {1, 2, nullptr, 1}};
    for (const Case& c : cases) {
        Enter(c.before);
        EXPECT_EQ(TvSettingRec.cursor, c.cursor) << c.before;
        EXPECT_EQ(TvSettingRec.textsShown, 1);
        if (c.move) Press(c.move);
        Press("X");
        EXPECT_EQ(VideoMode, c.after) << c.before;
        ASSERT_GE(Until(100, [] { return MenuId == MENU_OPTIONS; }), 0);
        EXPECT_EQ(TvSettingRec.h.show, 0);
        Leave();
    }
}

TEST_F(TvSetting, TheTestRunsThreeHundredFramesTicksEverySecondAndKeepsTheMode) {
    Enter(2);
    Press("LEFT", 2);
    ASSERT_EQ(TvSettingRec.cursor, 0);
    const s32 sounds = MenuSeCount;
    Press("LEFT"); // at the first item: no sound
    EXPECT_EQ(MenuSeCount, sounds);
    Press("X");
    ASSERT_GE(Until(200, [] { return MenuStep == 5; }), 0);
    // Frames of the countdown, from its first (the picture fades in before it starts).
    std::vector<int> ticks;
    int frames = 0;
    for (int i = 0; i < 500 && MenuStep == 5; i++) {
        const s32 before = MenuSeCount;
        Frame();
        if (TvSettingRec.countdown < 300) frames++;
        if (MenuSeCount != before && MenuSeLast == 0x8009) ticks.push_back(frames);
    }
    EXPECT_EQ(frames, 300);
    EXPECT_EQ(ticks, (std::vector<int>{1, 61, 121, 181, 241}));
    EXPECT_EQ(VideoMode, 2);
    // The choice comes back.
    ASSERT_GE(Until(200, [] { return MenuStep == 3; }), 0);
    EXPECT_EQ(TvSettingRec.cursor, 1);
    Press("Z");
    ASSERT_GE(Until(100, [] { return MenuId == MENU_OPTIONS; }), 0);
    EXPECT_EQ(VideoMode, 2);
}

// The three items fly in along their circles while the angle runs and stand at their places
// once it reaches 180; leaving sends them back out the same way.
TEST_F(TvSetting, ItemsFlyInToTheirPlacesAndOutAgain) {
    Enter(0);
    ASSERT_EQ(TvItemsAngle, 180);
    const f32 rest[3] = {170.0f, 320.0f, 470.0f};
    for (s32 i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(TvItemPoints[i][0], rest[i]) << i;
        EXPECT_FLOAT_EQ(TvItemPoints[i][1], 200.0f) << i;
    }
    Press("Z"); // back: the items leave
    EXPECT_LT(TvItemsAngle, 180);
    EXPECT_GT(TvItemsAngle, 0);
    for (s32 i = 0; i < 3; i++)
        EXPECT_GT(std::fabs(TvItemPoints[i][1] - 200.0f), 0.5f) << i; // off its place, toward the eye line
}

// The test picture and the background are each one 640 x 512 picture of eight textures (four
// 256 x 256 tiles, then four 128 x 128 down the right), drawn at the fade; all eighteen textures
// of the archive load.
TEST_F(TvSetting, PicturesAreEightTexturesTiledAsOnePicture) {
    Enter(0);
    TvSettingUnload();
    const int before = slots.made;
    TvSettingLoad();
    EXPECT_EQ(slots.made - before, 18);
    raster::DrawHarness harness;
    const struct {
        f32 x, y, size;
    } tiles[8] = {{0, 0, 256},   {0, 256, 256},   {256, 0, 256},   {256, 256, 256},
                  {512, 0, 128}, {512, 128, 128}, {512, 256, 128}, {512, 384, 128}};
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture);
        TvBackgroundFade = picture ? 0.0f : 1.0f;
        TvPictureFade = picture ? 1.0f : 0.0f;
        TvItemsAngle = 0;
        TvSettingRec.textsShown = 0;
        TvSettingRec.countdown = 0; // the digit at scale 0: not drawn
        harness.gpu.draws.clear();
        TvSettingDisplay(nullptr);
        const std::vector<ScreenQuad> q = ScreenQuads(harness.gpu.draws);
        ASSERT_EQ(q.size(), 8u);
        for (int i = 0; i < 8; i++) {
            EXPECT_FLOAT_EQ(std::min(q[i].x0, q[i].x1), tiles[i].x) << i;
            EXPECT_FLOAT_EQ(std::min(q[i].y0, q[i].y1), tiles[i].y) << i;
            EXPECT_FLOAT_EQ(std::fabs(q[i].x1 - q[i].x0), tiles[i].size) << i;
            EXPECT_FLOAT_EQ(std::fabs(q[i].y1 - q[i].y0), tiles[i].size) << i;
        }
    }
}

} // namespace
