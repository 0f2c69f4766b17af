// Stage play through the program's own path (the direct start, the game-mode machine and the
// stage frame loop with scripted pads): the treasure hunters take control on a stage without
// hunt pieces, and the pause menu's options page changes a setting, saves it and hands back to
// the pause menu and to play.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/pause_menu.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"

namespace {

class StagePlayScenario : public StageSessionTest {
  protected:
    void Prepare() override { pads.input.SetPadConnected(0, true); }
    // One press of pad buttons: down for a frame, then up for a frame.
    void Press(u16 bits) {
        pads.input.SetPadButton(0, bits, true);
        Frame();
        pads.input.SetPadButton(0, bits, false);
        Frame();
    }
};

class HunterWithoutPieces : public StagePlayScenario, public ::testing::WithParamInterface<s32> {};

TEST_P(HunterWithoutPieces, GetsControl) {
    // The default synthetic stage has no hiding place: the hunt finds nothing to choose and stays
    // idle, the fade-in ends and play runs.
    ASSERT_TRUE(StartAndPlay(12, GetParam()));
    Until(60, [] { return false; });
    EXPECT_EQ(StageLoopState, 16);
    EXPECT_EQ(PadInputOn, 1);
    EXPECT_EQ(StageCleared, 0);
    EXPECT_EQ(ScreenFadeColor >> 24, 0u);
}

INSTANTIATE_TEST_SUITE_P(Characters, HunterWithoutPieces, ::testing::Values(4, 5));

f64 g_clockMs = 0.0;

TEST_F(StagePlayScenario, PauseOptionsChangeTheSoundAndSaveIt) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    SaveSlot = 0;
    SavePathSlot(1);
    SoundMono = 0;
    f64 (*savedClock)() = PauseOptionsClock;
    PauseOptionsClock = [] { return g_clockMs += 1000.0 / 60.0; };

    Press(plat::PAD_SLOT_START);
    ASSERT_EQ(StageLoopState, 17);
    for (int i = 0; i < 4; i++)
        Press(plat::PAD_SLOT_DOWN);
    ASSERT_EQ(PauseMenuItem, 4); // HELP & OPTIONS
    Press(plat::PAD_SLOT_A);
    ASSERT_EQ(PauseMenuLevel, 2);
    Press(plat::PAD_SLOT_DOWN);
    Press(plat::PAD_SLOT_DOWN);
    Press(plat::PAD_SLOT_A); // SETTINGS
    ASSERT_GE(Until(3, [] { return StageLoopState == 36; }), 0);
    ASSERT_EQ(PauseOptionsIsOpen, 1);

    // The list takes input once its windows have opened; it starts on vibration.
    ASSERT_GE(Until(120, [] { return MenuStep == 3; }), 0);
    EXPECT_EQ(OptionsRec.listCursor, 2);
    Press(plat::PAD_SLOT_RIGHT);
    EXPECT_EQ(OptionsRec.listCursor, 3); // stereo or mono
    Press(plat::PAD_SLOT_A);
    ASSERT_GE(Until(120, [] { return MenuStep == 5; }), 0);
    Press(plat::PAD_SLOT_DOWN);
    EXPECT_EQ(SoundMono, 1);
    Press(plat::PAD_SLOT_A);
    EXPECT_EQ(OptionsChanged, 1);
    ASSERT_GE(Until(120, [] { return MenuStep == 3; }), 0);

    // Back: saved, the screen closes after its save wait and the pause menu's help page returns.
    Press(plat::PAD_SLOT_B);
    ASSERT_GE(Until(200, [] { return StageLoopState == 17; }), 0);
    EXPECT_EQ(PauseOptionsIsOpen, 0);
    EXPECT_EQ(PauseMenuLevel, 2);
    EXPECT_EQ(SoundMono, 1); // the change is kept
    SaveImage saved = {};
    ASSERT_EQ(CardSaveRead(0, SaveFileName, &saved), 0);
    EXPECT_EQ(saved.soundMono, 1);

    Press(plat::PAD_SLOT_B); // back to the main page
    EXPECT_EQ(PauseMenuLevel, 1);
    Press(plat::PAD_SLOT_START); // resume
    EXPECT_EQ(StageLoopState, 16);
    const u32 frames = GameFrameCount;
    Until(10, [] { return false; });
    EXPECT_EQ(StageLoopState, 16);
    EXPECT_GT(GameFrameCount, frames);
    PauseOptionsClock = savedClock;
    SaveSlot = -1;
}

} // namespace
