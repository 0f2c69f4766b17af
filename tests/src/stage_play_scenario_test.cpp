// Stage play through the program's own path (the direct start, the game-mode machine and the
// stage frame loop with scripted pads): the treasure hunters take control on a stage without
// hunt pieces, the pause menu's options page changes a setting, saves it and hands back to the
// pause menu and to play, the pause menu's confirmations show their two choices, a two-player start holds both players for their start poses, and the
// direct start with player 2's character starts a battle as the battle menu does.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/input.h"
#include "platform/system.h"
#include "src/Camera/camera_modes.h"
#include "src/adx.h"
#include "src/menu/frontend.h"
#include "src/playersub.h"
#include "src/stage_session.h"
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
#include "tests/support/log_count.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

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
    {
        raster::DrawHarness harness;
        harness.gpu.draws.clear();
        PauseOptionsDraw();
        EXPECT_GE(ScreenQuads(harness.gpu.draws).size(), 6u); // the six entries of the carousel
    }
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

// The text pairs of a pause dialog's two choices (dark copies at y 267, texts at y 265), in draw
// order: Yes's dark copy and text, then No's.
std::vector<ScreenQuad> ChoiceQuads() {
    raster::DrawHarness harness;
    harness.gpu.draws.clear();
    PauseMenuDraw();
    std::vector<ScreenQuad> choices;
    for (const ScreenQuad& q : ScreenQuads(harness.gpu.draws))
        if (std::fabs(q.y0 - 267.0f) < 0.01f || std::fabs(q.y0 - 265.0f) < 0.01f) choices.push_back(q);
    return choices;
}

TEST_F(StagePlayScenario, ThePauseMenusConfirmationsShowTheirYesAndNo) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    Press(plat::PAD_SLOT_START);
    ASSERT_EQ(StageLoopState, 17);
    // Restart (entry 1), then, cancelled, exit game (entry 5).
    for (const s32 entry : {1, 5}) {
        SCOPED_TRACE(entry);
        while (PauseMenuItem != entry)
            Press(plat::PAD_SLOT_DOWN);
        Press(plat::PAD_SLOT_A);
        ASSERT_EQ(entry == 1 ? RestartDialogOpen : QuitDialogOpen, 1);
        for (const s32 yes : {0, 1}) {
            if (yes) Press(plat::PAD_SLOT_LEFT);
            ASSERT_EQ(DialogYes, yes);
            const std::vector<ScreenQuad> q = ChoiceQuads();
            ASSERT_EQ(q.size(), 4u);
            EXPECT_EQ(q[1].colour, yes ? 0xFFFFFFFFu : 0xFF5A7290u); // Yes
            EXPECT_EQ(q[3].colour, yes ? 0xFF5A7290u : 0xFFFFFFFFu); // No
        }
        Press(plat::PAD_SLOT_B);
        ASSERT_EQ(RestartDialogOpen + QuitDialogOpen, 0);
    }
}

bool VoiceQueued(s32 clip) {
    if (!MusicStatePtr) return false;
    for (const VoiceChannel& v : MusicStatePtr->voice)
        if (v.clip == clip) return true;
    return false;
}

TEST_F(StagePlayScenario, TwoPlayerStartHoldsBothPlayersForTheirPoses) {
    pads.input.SetPadConnected(1, true);
    DirectStart = {12, 0, 2}; // Tarvo, a mission without the hunt
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 4; // Grotha
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_NE(PlayerTaskTbl[1], nullptr);

    // Both players pose; only player 0's pose plays, with its camera and voice.
    ASSERT_EQ(TaskCountByName("PoseEffect2PStartMan"), 1);
    EXPECT_EQ(FrozenPlayer, 1);
    EXPECT_EQ(PlayerData1Tbl[0]->action, 54);
    EXPECT_EQ(PlayerData1Tbl[1]->action, 54);
    // Both sticks held forward from here on.
    for (int p = 0; p < 2; p++)
        pads.input.SetPadAxis(p, plat::PadSlotAxis::LeftY, 32767);
    const KZS_VECTOR start0 = PlayerData1Tbl[0]->pos, start1 = PlayerData1Tbl[1]->pos;
    const u32 clock = GameFrameCount;
    Frame();
    EXPECT_NE(CameraMotionWork[0], nullptr);
    EXPECT_TRUE(VoiceQueued(1587)) << "Tarvo's first start voice";

    // After 120 frames player 1 poses on its own screen, with its voice.
    ASSERT_GE(Until(130, [] { return FrozenPlayer == 2; }), 0);
    Frame();
    EXPECT_NE(CameraMotionWork[1], nullptr);
    EXPECT_TRUE(VoiceQueued(1310)) << "Grotha's first start voice";
    EXPECT_EQ(GameFrameCount, clock); // no play step ran while the poses held everyone

    // Then play begins: both players stand at their starts and move.
    ASSERT_GE(Until(130, [] { return FrozenPlayer == 0; }), 0);
    EXPECT_EQ(TaskFindByName("PoseEffect2PStartMan"), nullptr);
    Until(40, [] { return false; });
    EXPECT_GT(GameFrameCount, clock);
    for (int p = 0; p < 2; p++) {
        const KZS_VECTOR& at = PlayerData1Tbl[p]->pos;
        const KZS_VECTOR& from = p == 0 ? start0 : start1;
        EXPECT_GT(std::fabs(at.x - from.x) + std::fabs(at.z - from.z), 5.0f) << "player " << p;
    }
    TwoPlayerMode = 0;
}

} // namespace

namespace {

// The direct start with player 2's character: a battle on a battle stage, its kind and screens by
// the stage's place in the battle menu and the battle settings as they stand.
struct DirectBattle {
    s32 stage, character1, character2;
    u8 battleKind, splitScreen;
};
class DirectBattleStart : public StagePlayScenario, public ::testing::WithParamInterface<DirectBattle> {
  protected:
    void Prepare() override {
        StagePlayScenario::Prepare();
        pads.input.SetPadConnected(1, true);
        stage.stage = GetParam().stage;
    }
};

TEST_P(DirectBattleStart, StartsTheBattleOfTheStage) {
    const DirectBattle& c = GetParam();
    const BattleBState settingsWere = BattleBRec;
    // Auto handicap off, no time limit, a match of rounds.
    BattleBRec.settings[0] = 1;
    BattleBRec.settings[1] = 0;
    BattleBRec.settings[2] = 1;
    BattleBRec.settings[3] = 1;
    DirectStart = {c.stage, c.character1, 3, 0, c.character2};
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    BattleBRec = settingsWere;
    EXPECT_EQ(DirectStart.stage, 0);
    EXPECT_EQ(DirectStart.character2, -1);
    EXPECT_EQ(StageNumber, c.stage);
    EXPECT_EQ(TwoPlayerMode, 1);
    EXPECT_EQ(BattleKind, c.battleKind);
    EXPECT_EQ(SplitScreen, c.splitScreen);
    EXPECT_EQ(HandicapOption, 0);
    EXPECT_EQ(TwoPlayerTimeLimitOn, 0);
    EXPECT_EQ(Mission, 0);
    EXPECT_EQ(Player1Char, c.character1);
    EXPECT_EQ(Player2Char, c.character2);
    ASSERT_NE(PlayerWorkTbl[0], nullptr);
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    EXPECT_EQ(PlayerWorkTbl[0]->baseChar, c.character1);
    EXPECT_EQ(PlayerWorkTbl[1]->baseChar, c.character2);
    TwoPlayerMode = 0;
}

// Stage 52: the first cell of the hero battles; stage 39: level 3 of the walker battles, where two
// walkers share one screen.
INSTANTIATE_TEST_SUITE_P(Stages, DirectBattleStart,
                         ::testing::Values(DirectBattle{52, 0, 1, 1, 1}, DirectBattle{39, 6, 7, 3, 0}));

TEST_F(StagePlayScenario, DirectStartOfPlayerTwoOffTheBattleStagesIsOnePlayer) {
    plat::DebugCaptureStart();
    DirectStart = {12, 0, 0, 0, 1};
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "stage 12 is no two-player stage"), 1u);
    EXPECT_EQ(TwoPlayerMode, 0);
    EXPECT_EQ(PlayerTaskTbl[1], nullptr);
}

} // namespace
