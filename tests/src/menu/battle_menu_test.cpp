// The two-player battle select over the running menu mode with two pads: player 2 joins, an
// action race from the character choice to the stage start and back to the same stage cell; the
// picks, random battles and the screens' records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/input.h"
#include "port/controller_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/play_counters.h"
#include "src/stagelight.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/stage_fixture.h"

namespace {

class BattleMenu : public MenuModeTest {
  protected:
    void SetUp() override {
        pads.input.SetPadConnected(0, true);
        pads.input.SetPadConnected(1, true);
        MenuModeTest::SetUp();
    }
    void TearDown() override {
        MenuModeTest::TearDown();
        SplitScreen = 0;
        TwoPlayerMode = 0;
        BattleKind = 0;
        RoundWinnerChar = 0xFF;
        GardenTwoPlayer = 0;
        std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
        if (ControllerManager* m = ControllerManager::Instance()) m->startController = -1;
    }
    void Button(int pad, uint16_t bits, int times = 1) {
        for (int i = 0; i < times; i++) {
            pads.input.SetPadButton(pad, bits, true);
            Frame();
            pads.input.SetPadButton(pad, bits, false);
            Frame();
        }
    }
    // From the title through the main menu's two-player entry to the game choice.
    void ToGameChoice() {
        SaveSlot = 0;
        Start();
        ASSERT_GE(Until(100, [] { return MenuId == MENU_TITLE && MenuStep == 2; }), 0);
        Button(0, plat::PAD_SLOT_START);
        ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN && MenuStep == 2; }), 0);
        Button(0, plat::PAD_SLOT_DOWN);
        Button(0, plat::PAD_SLOT_A);
        ASSERT_GE(Until(200, [] { return MenuId == MENU_BATTLE && MenuStep == 13; }), 0);
        EXPECT_EQ(JoinCount, 1);
        Button(1, plat::PAD_SLOT_START);
        EXPECT_EQ(MenuStep, 14);
        EXPECT_EQ(TwoPlayerMode, 1);
        EXPECT_GE(ControllerManager::Instance()->startController, 0);
        Button(0, plat::PAD_SLOT_A);
        Button(1, plat::PAD_SLOT_A);
        ASSERT_GE(Until(40, [] { return MenuStep == 2; }), 0);
        EXPECT_EQ(JoinCount, 0);
    }
};

TEST_F(BattleMenu, ActionRaceFromTheJoinToTheStageAndBackToTheSameCell) {
    ToGameChoice();
    Button(0, plat::PAD_SLOT_RIGHT); // action race
    EXPECT_EQ(BattleARec.battleKind, 1);
    EXPECT_EQ(BattleARec.messageId, 551);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_EQ(MenuStep, 3);
    EXPECT_EQ(BattleARec.cursor[0], 0); // the hero
    EXPECT_EQ(BattleARec.cursor[1], 1); // the rival
    EXPECT_EQ(BattleARec.slots[6].shown, 1);
    EXPECT_EQ(BattleARec.slots[4].shown, 0);
    Button(0, plat::PAD_SLOT_A);
    Button(1, plat::PAD_SLOT_A);
    ASSERT_EQ(MenuStep, 4);
    int frames = 0;
    while (!BattleBRec.h.show && frames < 400) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 182 - 1); // the button's frame counted one
    EXPECT_EQ(BattleBRec.stageListOn, 1);
    EXPECT_EQ(BattleARec.infoPanelOn, 0);
    ASSERT_GE(Until(100, [] { return BattleBRec.h.busy == 0 && BattleBWork.stageListX == 0.0f; }), 0);
    EXPECT_EQ(BattleBRec.rowCount, 0);
    Button(0, plat::PAD_SLOT_DOWN);
    EXPECT_EQ(BattleBRec.rowCount, 4);
    Button(1, plat::PAD_SLOT_RIGHT);
    EXPECT_EQ(BattleBRec.stageRow, 1);
    EXPECT_EQ(BattleBRec.stageColumn, 1);
    EXPECT_EQ(BattlePreviewFrame, 51); // stage 13's preview, English
    RoundWinnerChar = 3;
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(200, [this] { return last == 1; }), 0);
    EXPECT_EQ(StageNumber, 13);
    EXPECT_EQ(Player1Char, 0);
    EXPECT_EQ(Player2Char, 1);
    EXPECT_EQ(SplitScreen, 1);
    EXPECT_EQ(BattleKind, 2);
    EXPECT_EQ(TwoPlayerMode, 2);
    EXPECT_EQ(TwoPlayerTimeLimitOn, 1);
    EXPECT_EQ(MenuReturnReason, 10);
    EXPECT_EQ(NextGameModeState, GM_SESSION_NEW);
    EXPECT_EQ(RoundWinnerChar, 0xFF); // new characters: the win record starts afresh

    // Back from the battle: the stage choice on the same cell with both players confirmed.
    MenuModeFree();
    TaskReleaseAll();
    Start();
    EXPECT_EQ(MenuId, MENU_BATTLE);
    EXPECT_EQ(MenuStep, 8);
    EXPECT_EQ(BattleARec.confirmed[0], 1);
    EXPECT_EQ(BattleARec.confirmed[1], 1);
    Frame();
    EXPECT_EQ(BattleLevel, 1);
    EXPECT_EQ(BattleStage, 1);
    EXPECT_EQ(BattleBRec.h.show, 1);
    // The same characters again keep the win record.
    RoundWinnerChar = 3;
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(200, [this] { return last == 1; }), 0);
    EXPECT_EQ(RoundWinnerChar, 3);
}

// The stage list at rest with the cursor on a level's random cell (column 0, x 140): the cell's
// additive glow is the last thing drawn over the cell's place, though both stand at its depth.
TEST_F(BattleMenu, TheRandomCellsGlowDrawsOverTheCell) {
    Start();
    BattleBLoad();
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    {
        raster::DrawHarness harness;
        for (s32 row = 0; row < 3; row++) {
            BattleBRec.stageRow = static_cast<u8>(row);
            BattleBRec.stageColumn = 0;
            BattleBRec.buttonSelected = 0;
            BattleBWork = {};
            BattleBWork.settingsX = 640.0f;
            harness.gpu.draws.clear();
            MenuSpriteCount = 0;
            BattleBDisplay(nullptr);
            MenuSpriteFlush();
            const std::vector<ScreenQuad> quads = ScreenQuads(harness.gpu.draws);
            ASSERT_EQ(quads.size(), harness.gpu.draws.size());
            const f32 y = 150.0f + 90.0f * row;
            int lastOver = -1, glows = 0;
            for (int i = 0; i < (int)quads.size(); i++) {
                const ScreenQuad& q = quads[i];
                if (std::min(q.x0, q.x1) < 140.0f && std::max(q.x0, q.x1) > 140.0f && std::min(q.y0, q.y1) < y &&
                    std::max(q.y0, q.y1) > y) {
                    lastOver = i;
                    if (harness.gpu.draws[i].destBlend == plat::GpuBlendOne) glows++;
                }
            }
            ASSERT_GE(lastOver, 0) << row;
            EXPECT_EQ(glows, 1) << row;
            EXPECT_EQ(harness.gpu.draws[lastOver].destBlend, plat::GpuBlendOne) << row;
        }
    }
    VertexBatchBufferFree();
    BattleBUnload();
}

TEST_F(BattleMenu, SettingsSetHandicapTimeLimitAndBattlesAndARandomCellDrawsFromItsLevel) {
    ToGameChoice();
    Button(0, plat::PAD_SLOT_RIGHT);
    Button(0, plat::PAD_SLOT_A);
    Button(0, plat::PAD_SLOT_A);
    Button(1, plat::PAD_SLOT_A);
    ASSERT_GE(Until(300, [] { return MenuStep == 8; }), 0);
    Button(0, plat::PAD_SLOT_UP); // from level 1 onto the settings button
    EXPECT_EQ(BattleBRec.buttonSelected, 1);
    EXPECT_EQ(BattleARec.messageId, 634);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_EQ(MenuStep, 10);
    EXPECT_EQ(BattleBRec.slideLeft, 1);
    EXPECT_EQ(BattleBRec.settingsOn, 1);
    struct Move {
        uint16_t button;
        u8 handicap, timeLimit, mode; // after the move
    } moves[] = {
        {plat::PAD_SLOT_RIGHT, 0, 1, 2}, // auto handicap off
        {plat::PAD_SLOT_DOWN, 0, 1, 2},
        {plat::PAD_SLOT_RIGHT, 0, 1, 2}, // the setting waits for auto
                                         // handicap
        {plat::PAD_SLOT_UP, 0, 1, 2},
        {plat::PAD_SLOT_LEFT, 1, 1, 2}, // on again: 1 + the setting
        {plat::PAD_SLOT_DOWN, 1, 1, 2},
        {plat::PAD_SLOT_RIGHT, 2, 1, 2},
        {plat::PAD_SLOT_DOWN, 2, 1, 2},
        {plat::PAD_SLOT_RIGHT, 2, 0, 2}, // time limit off
        {plat::PAD_SLOT_DOWN, 2, 0, 2},
        {plat::PAD_SLOT_RIGHT, 2, 0, 1}, // best of several battles
    };
    int i = 0;
    for (const Move& m : moves) {
        Button(0, m.button);
        EXPECT_EQ(HandicapOption, m.handicap) << i;
        EXPECT_EQ(TwoPlayerTimeLimitOn, m.timeLimit) << i;
        EXPECT_EQ(TwoPlayerMode, m.mode) << i;
        i++;
    }
    Button(0, plat::PAD_SLOT_DOWN); // the return button
    EXPECT_EQ(BattleBRec.onReturn, 1);
    Button(0, plat::PAD_SLOT_A);
    EXPECT_EQ(MenuStep, 8);
    Button(0, plat::PAD_SLOT_DOWN); // level 1's random cell
    EXPECT_EQ(BattleARec.messageId, 630);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(200, [this] { return last == 1; }), 0);
    EXPECT_TRUE(StageNumber == 52 || StageNumber == 54) << StageNumber;
    EXPECT_EQ(BattleStage, 0);
    EXPECT_EQ(TwoPlayerMode, 1);
    EXPECT_EQ(HandicapOption, 2);
    EXPECT_EQ(TwoPlayerTimeLimitOn, 0);
    HandicapOption = 0;
}

TEST_F(BattleMenu, PicksNeverShareASlotAndBackingOutReturnsToTheGameChoice) {
    SaveImageBuf[12854] = 1; // the creature race is open
    ToGameChoice();
    Button(0, plat::PAD_SLOT_RIGHT, 2); // treasure hunt: slots 4, 8, 9, 5
    Button(0, plat::PAD_SLOT_A);
    ASSERT_EQ(MenuStep, 3);
    EXPECT_EQ(BattlePick[0], 0);
    EXPECT_EQ(BattlePick[1], 3);
    Button(0, plat::PAD_SLOT_RIGHT, 3); // 1, 2, then over player 2's pick to the end: refused
    EXPECT_EQ(BattlePick[0], 2);
    EXPECT_EQ(MenuSeLast, 0x800A);
    Button(1, plat::PAD_SLOT_LEFT); // over player 1's pick
    EXPECT_EQ(BattlePick[1], 1);
    EXPECT_EQ(BattleARec.cursor[1], 8);
    // A confirmation says the picked character's name: slot 9's clip for player 1, slot 8's for
    // player 2.
    auto spoken = [](s32 clip) {
        bool found = false;
        for (VoiceChannel& ch : MusicStatePtr->voice)
            if (ch.clip == clip) {
                found = true;
                ch.clip = -1;
            }
        return found;
    };
    Button(0, plat::PAD_SLOT_A);
    EXPECT_TRUE(spoken(2688));
    Button(0, plat::PAD_SLOT_B); // takes the confirmation back
    EXPECT_EQ(BattleARec.confirmed[0], 0);
    EXPECT_EQ(MenuStep, 3);
    Button(1, plat::PAD_SLOT_A);
    EXPECT_TRUE(spoken(2724));
    Button(0, plat::PAD_SLOT_B); // player 1 has not confirmed: back to the game choice
    EXPECT_EQ(MenuStep, 2);
    EXPECT_EQ(BattleARec.confirmed[1], 0);
    EXPECT_EQ(BattleARec.menuLayerOn, 1);

    // Unavailable games are refused; the kart race needs both kart unlocks.
    Button(0, plat::PAD_SLOT_RIGHT, 4);
    EXPECT_EQ(BattleARec.battleKind, 6);
    Button(0, plat::PAD_SLOT_A);
    EXPECT_EQ(MenuSeLast, 0x800A);
    EXPECT_EQ(MenuStep, 2);

    // The creature race (open) starts the garden for two; back from it, the game choice again.
    Button(0, plat::PAD_SLOT_LEFT, 2);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(100, [this] { return last == 1; }), 0);
    EXPECT_EQ(StageNumber, 90);
    EXPECT_EQ(GardenEntryMode, 1);
    EXPECT_EQ(GardenTwoPlayer, 1);
    EXPECT_EQ(MenuReturnReason, 9);
    MenuModeFree();
    TaskReleaseAll();
    Start();
    EXPECT_EQ(MenuId, MENU_BATTLE);
    ASSERT_GE(Until(100, [] { return MenuStep == 2; }), 0); // player 2 is still assigned
    EXPECT_EQ(BattleARec.battleKind, 0);
}

// The picks reach the flags the character creation reads: an alternate character (walker D on
// slot 11) as its body's base character with the alternate-character flag, an alternative
// costume (the fox's walker with up) as the costume flag.
TEST_F(BattleMenu, AlternateCharactersAndCostumesReachTheCharacterCreation) {
    PlayerAltCharacter[0] = PlayerAltCharacter[1] = 0;
    PlayerAltCostume[0] = PlayerAltCostume[1] = 0;
    ToGameChoice();
    Button(0, plat::PAD_SLOT_RIGHT, 3); // shooting: slots 2, 10, 11, 3
    Button(0, plat::PAD_SLOT_A);
    ASSERT_EQ(MenuStep, 3);
    Button(1, plat::PAD_SLOT_LEFT); // player 2 from slot 3 to slot 11
    ASSERT_EQ(BattleARec.cursor[1], 11);
    Button(0, plat::PAD_SLOT_UP); // player 1: the fox's walker in its other costume
    EXPECT_EQ(Player1Char, 6);
    EXPECT_EQ(PlayerAltCharacter[0], 0);
    EXPECT_EQ(PlayerAltCostume[0], 1);
    EXPECT_EQ(Player2Char, 7);
    EXPECT_EQ(PlayerAltCharacter[1], 1);
    EXPECT_EQ(PlayerAltCostume[1], 0);
    EXPECT_EQ(PlayerAltForm[0], 1);
    EXPECT_EQ(PlayerAltForm[1], 1);
    BattleARec.slots[2].alternate = 0; // the menu keeps the costume choice for the next battle
    PlayerAltCharacter[0] = PlayerAltCharacter[1] = 0;
    PlayerAltCostume[0] = PlayerAltCostume[1] = 0;
}

TEST_F(BattleMenu, RandomBattlesDrawOnlyExistingAndAvailableStages) {
    std::set<s32> levelFour = {30, 40, 59, 44, 56, 55};
    std::set<s32> allowedWithoutStories;
    for (s32 kind = 1; kind <= 3; kind++)
        for (s32 level = 0; level < 3; level++)
            for (s32 c = 1; c <= 3; c++)
                if (BattleBStageNumber(kind, level, c) >= 0)
                    allowedWithoutStories.insert(BattleBStageNumber(kind, level, c));
    EXPECT_EQ(allowedWithoutStories.size(), 24u);
    for (s32 seed = 0; seed < 200; seed++) {
        GameFrameCount = seed;
        BattleRandomSetup();
        EXPECT_EQ(allowedWithoutStories.count(StageNumber), 1u) << seed;
        EXPECT_NE(Player1Char == Player2Char && PlayerAltForm[0] == PlayerAltForm[1], true) << seed;
        EXPECT_EQ(SplitScreen,
                  (StageNumber == 51 || StageNumber == 47 || StageNumber == 15 || StageNumber == 58 ||
                   StageNumber == 48 || StageNumber == 39 || StageNumber == 45 || StageNumber == 53)
                      ? 0
                      : 1)
            << seed;
    }
    SaveImageBuf[13459] = 1; // the first level-4 stage of each game opens
    bool fourth = false;
    for (s32 seed = 0; seed < 400; seed++) {
        GameFrameCount = seed;
        BattleRandomSetup();
        if (levelFour.count(StageNumber)) {
            fourth = true;
            EXPECT_TRUE(StageNumber == 30 || StageNumber == 59 || StageNumber == 56) << seed;
            EXPECT_EQ(BattleKind, 4);
        }
    }
    EXPECT_TRUE(fourth);
    GameFrameCount = 0;
}

TEST_F(BattleMenu, ScreensClampWinsBlinkConfirmedCursorsAndTurnTheCards) {
    Start();
    BattleSelectEnter();
    MenuId = MENU_BATTLE;
    TwoPlayerWins[0] = 1200;
    Frame();
    EXPECT_EQ(TwoPlayerWins[0], 999);
    TwoPVSRec.h.show = 1;
    TwoPlayerWins[0] = 150;
    Frame();
    EXPECT_EQ(TwoPVSRec.wins[0], 150); // the low byte; drawn as 99
    // The cards are edge-on at 320 and turn over as they pass it.
    const struct {
        f32 x, scale;
    } cards[] = {{200.0f, 1.0f}, {320.0f, 0.0f}, {440.0f, -1.0f}, {260.0f, 0.5f}};
    for (const auto& c : cards)
        EXPECT_FLOAT_EQ(TwoPVSCardScale(c.x), c.scale) << c.x;
    TwoPVSWork.cardX = 200.0f;
    TwoPVSRec.group = 1;
    TwoPVSRec.cardsOn = 1;
    int frames = Until(30, [] { return TwoPVSWork.cardX == 440.0f; });
    EXPECT_EQ(frames, 12); // 20 a frame from 200
    TwoPlayerWins[0] = 0;

    // A confirmed player's cursor blinks with bit 4 of the frame count; an unconfirmed one shows.
    BattleARec.cameraIn = 1;
    BattleARec.menuLayerOn = 0;
    BattleAWork.cameraFrame = 5.0f;
    BattleARec.cursor[0] = 0;
    BattleARec.cursor[1] = 1;
    BattleARec.confirmed[0] = 1;
    for (s32 count : {0x10, 0x20, 0x31, 0x4F}) {
        GameFrameCount = count;
        BattleADisplay(nullptr);
        EXPECT_EQ(BattleCursorDrawn[0], (count & 0x10) ? 1 : 0) << count;
        EXPECT_EQ(BattleCursorDrawn[1], 1) << count;
    }
    BattleARec.cursor[1] = -1; // no slot: no cursor
    BattleADisplay(nullptr);
    EXPECT_EQ(BattleCursorDrawn[1], 0);
    GameFrameCount = 0;

    // The reset leaves light 0 alone enabled and clears the five light choices, not the objects'.
    KzLightMask = 0x1E;
    StageLightPlayerDefault = 1;
    StageLightPlayer[0] = 2;
    StageLightPlayer[1] = 3;
    StageLightExtra[0] = 4;
    StageLightExtra[1] = 5;
    StageLightObjIndex = 7;
    BattleAReset();
    EXPECT_EQ(KzLightMask, 0x01u);
    const u8 choices[5] = {StageLightPlayerDefault, StageLightPlayer[0], StageLightPlayer[1],
                           StageLightExtra[0], StageLightExtra[1]};
    for (u8 c : choices)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(StageLightObjIndex, 7);
    StageLightObjIndex = 2;
}

// Draws into the recording device with the synthetic data module's select stage: a box per
// character, a ring carried at each treasure hunter's root, and a disc with a smaller disc for
// each cursor. A shape of n quads is one strip of 6n - 2 vertices.
class BattleModels : public BattleMenu {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        BattleMenu::SetUp();
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    void TearDown() override {
        DataLibraryUnload();
        BattleMenu::TearDown();
        gpu.reset();
    }
    std::unique_ptr<GpuFixture> gpu;
};

TEST_F(BattleModels, CharactersCarryTheirObjectsAndTheCursorsTurnUntilConfirmed) {
    constexpr uint32_t kBox = 6 * 6 - 2, kDisc = 6 * 12 - 2, kRing = 6 * 48 - 2;
    ToGameChoice();
    Button(0, plat::PAD_SLOT_RIGHT);
    Button(0, plat::PAD_SLOT_RIGHT); // treasure hunt: the hunters of slots 4 and 5 are in it
    ASSERT_EQ(BattleARec.battleKind, 2);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_EQ(MenuStep, 3);
    ASSERT_GE(Until(100, [] { return BattleARec.h.busy == 0 && BattleAWork.cameraFrame == 39.0f; }), 0);
    KZS_OBJECT** cursors = static_cast<KZS_OBJECT**>(GetDataExport("cursorObj"));
    ASSERT_NE(cursors, nullptr);
    for (int p = 0; p < 2; p++) { // the rotation angles of both rings take effect
        EXPECT_EQ(cursors[p]->evalFlags & KZOBJ_NO_ROTATE, 0u);
        EXPECT_EQ(cursors[p]->child->evalFlags & KZOBJ_NO_ROTATE, 0u);
    }
    std::map<uint32_t, int> shown;
    for (int s = 0; s < 15; s++)
        shown[kBox] += BattleAWork.slotScale[s] == 1.0f;
    ASSERT_GE(shown[kBox], 2);
    const s32 root = cursors[0]->ang[1], ring = cursors[0]->child->ang[1];
    size_t before = gpu->gpu.draws.size();
    Frame();
    EXPECT_EQ(cursors[0]->ang[1], root + 1820);
    EXPECT_EQ(cursors[0]->child->ang[1], ring - 1820);
    std::map<uint32_t, int> drawn = gpu->VertexCountsSince(before, kBox, kRing);
    EXPECT_EQ(drawn[kRing], 2);
    EXPECT_EQ(drawn[kDisc], 4); // two cursors of two rings each
    EXPECT_GE(drawn[kBox], shown[kBox]);

    // Player 1 confirms: its cursor stands still and blinks; player 2's goes on turning.
    Button(0, plat::PAD_SLOT_A);
    ASSERT_EQ(BattleARec.confirmed[0], 1);
    const s32 still = cursors[0]->ang[1], turning = cursors[1]->ang[1];
    Frame();
    EXPECT_EQ(cursors[0]->ang[1], still);
    EXPECT_EQ(cursors[1]->ang[1], turning + 1820);
}

// Without the characters' texture list in the data module the characters and what they carry are
// not drawn (they took whatever list was current); the cursors, which take no list of theirs,
// still are.
TEST_F(BattleModels, CharactersWithoutTheirTextureListAreNotDrawn) {
    constexpr uint32_t kBox = 6 * 6 - 2, kDisc = 6 * 12 - 2, kRing = 6 * 48 - 2;
    DataLibraryUnload();
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleWithout({"texlist_batadvPlayerChara"}));
    ASSERT_EQ(LoadDataLibrary(), 1);
    ToGameChoice();
    Button(0, plat::PAD_SLOT_RIGHT);
    Button(0, plat::PAD_SLOT_RIGHT);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_EQ(MenuStep, 3);
    ASSERT_GE(Until(100, [] { return BattleARec.h.busy == 0 && BattleAWork.cameraFrame == 39.0f; }), 0);
    const size_t before = gpu->gpu.draws.size();
    Frame();
    std::map<uint32_t, int> drawn = gpu->VertexCountsSince(before, kBox, kRing);
    EXPECT_EQ(drawn[kBox], 0);
    EXPECT_EQ(drawn[kRing], 0);
    EXPECT_EQ(drawn[kDisc], 4);
}

// The title's three frames stand side by side as the shared frame row lays them out: each next
// one half this width and half the next (integer halves) and one further right.
TEST_F(BattleModels, TheTitleFramesStandByIntegerHalfWidths) {
    ToGameChoice();
    auto* frames = static_cast<KZS_SPRITE_FRAME*>(GetDataExport("battleAPvrs"));
    ASSERT_NE(frames, nullptr);
    ASSERT_NE(BattleAWork.backdropFade, 0.0f);
    const s16 kept[2] = {frames[2].width, frames[3].width};
    frames[2].width = 33;
    frames[3].width = 35;
    MenuSpriteCount = 0;
    BattleADisplay(nullptr);
    std::vector<f32> xs;
    for (s32 i = 0; i < MenuSpriteCount; i++) {
        const KZS_SPRITE* s = MenuSpriteQueued(i);
        if (s->pos.y == 66.0f && s->pos.z == -3000.0f) xs.push_back(s->pos.x);
    }
    MenuSpriteCount = 0;
    frames[2].width = kept[0];
    frames[3].width = kept[1];
    ASSERT_EQ(xs.size(), 3u);
    const f32 expect[3] = {100.0f, 100.0f + 16 + 17 + 1, 134.0f + 17 + 16 + 1};
    for (size_t i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(xs[i], expect[i]) << i;
}

} // namespace
