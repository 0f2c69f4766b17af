// The two-player versus menu (menu id 4) over the running menu mode with two pads: a side and a
// game-type row start a pairing's battle, the stage list starts a chosen battle stage after the
// fade, and back or a lost second pad return to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/input.h"
#include "src/Kzutil/kzsprite.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_start.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/task_find.h"

namespace {

class VersusMenu : public MenuModeTest {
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
        MenuReturnReason = 0;
        std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
    }
    void Button(int pad, uint16_t bits, int times = 1) {
        for (int i = 0; i < times; i++) {
            pads.input.SetPadButton(pad, bits, true);
            Frame();
            pads.input.SetPadButton(pad, bits, false);
            Frame();
        }
    }
    // From the main menu into the versus menu, until the side can be chosen.
    void ToGroupChoice() {
        SaveSlot = 0;
        Start();
        ASSERT_GE(Until(100, [] { return MenuId == MENU_TITLE && MenuStep == 2; }), 0);
        Button(0, plat::PAD_SLOT_START);
        ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN && MenuStep == 2; }), 0);
        VersusScreensLoad();
        MenuId = MENU_VERSUS;
        EXPECT_EQ(TwoPVSRec.h.loaded, 1);
        ASSERT_GE(Until(100, [] { return MenuStep == 2; }), 0);
        EXPECT_EQ(TwoPVSRec.groupArrows, 1);
        EXPECT_EQ(TwoPVSRec.groupHelp, 1);
        EXPECT_EQ(TwoPVSWork.cardsAlpha, 1.0f);
    }
    void ToGameTypes() {
        ToGroupChoice();
        Button(0, plat::PAD_SLOT_A);
        EXPECT_EQ(TwoPVSRec.cardsOn, 0);
        EXPECT_EQ(TwoPVSRec.groupArrows, 0);
        ASSERT_GE(Until(100, [] { return MenuStep == 4; }), 0);
        EXPECT_EQ(TwoPVSRec.gameTypeHelp, 1);
        EXPECT_EQ(TwoPVSWork.gameTypeAlpha, 1.0f);
    }
};

TEST_F(VersusMenu, ADarkSidePairingStartsOneOfItsThreeStagesWithThePlayersSwapped) {
    ToGroupChoice();
    Button(1, plat::PAD_SLOT_RIGHT); // either player turns the cards
    EXPECT_EQ(TwoPVSRec.group, 1);
    EXPECT_EQ(MenuSeLast, 0x8000);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(100, [] { return MenuStep == 4; }), 0);
    Button(0, plat::PAD_SLOT_DOWN, 2);
    EXPECT_EQ(TwoPVSRec.gameTypeCursor, 2); // the treasure hunters
    Button(0, plat::PAD_SLOT_A);
    EXPECT_EQ(MenuReturnReason, 1);
    EXPECT_EQ(TwoPVSRec.h.show, 0);
    ASSERT_GE(Until(100, [this] { return last == 1; }), 0);
    // The row's battles are stages 41, 5 and 32, picked by the frame count.
    const s16 kStages[3] = {41, 5, 32};
    EXPECT_EQ(StageNumber, kStages[RealFrameCount % 3]);
    EXPECT_EQ(Player1Char, 5);
    EXPECT_EQ(Player2Char, 4);
    EXPECT_EQ(SplitScreen, 1);
    EXPECT_EQ(TwoPlayerMode, 1);
    EXPECT_EQ(DemoKind, 0);
    EXPECT_EQ(NextGameModeState, GM_SESSION_NEW);
}

TEST_F(VersusMenu, TheStageListStartsTheChosenStageAfterTheFadeAndStopsAtTheNinth) {
    ToGameTypes();
    Button(0, plat::PAD_SLOT_UP); // clamped at the top: no sound
    EXPECT_EQ(TwoPVSRec.gameTypeCursor, 0);
    Button(0, plat::PAD_SLOT_DOWN, 5);
    EXPECT_EQ(TwoPVSRec.gameTypeCursor, 4);
    Button(0, plat::PAD_SLOT_A);
    EXPECT_EQ(TwoPVSRec.stageListOn, 1);
    ASSERT_GE(Until(100, [] { return MenuStep == 7; }), 0);
    EXPECT_EQ(TwoPVSRec.stageListShown, 1);
    EXPECT_EQ(TwoPVSWork.listOffset, -480.0f);

    // Back to the game types and in again; then down past the ninth stage.
    Button(0, plat::PAD_SLOT_B);
    EXPECT_EQ(TwoPVSRec.stageListShown, 0);
    ASSERT_GE(Until(100, [] { return MenuStep == 4; }), 0);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(100, [] { return MenuStep == 7; }), 0);
    Button(0, plat::PAD_SLOT_DOWN, 10);
    EXPECT_EQ(TwoPVSRec.stageCursor, 8);
    EXPECT_EQ(TwoPVSWork.stageTop, 5); // the window shows stages 5 to 8
    Button(0, plat::PAD_SLOT_UP, 2);
    EXPECT_EQ(TwoPVSRec.stageCursor, 6);
    Button(0, plat::PAD_SLOT_A);
    EXPECT_EQ(MenuReturnReason, 2);
    EXPECT_EQ(FadeRecord.request, 1);
    EXPECT_EQ(last, 0);
    ASSERT_GE(Until(200, [this] { return last == 1; }), 0);
    EXPECT_EQ(FadeRecord.alpha, 255);
    EXPECT_EQ(StageNumber, 39); // the seventh stage: the walkers, one screen
    EXPECT_EQ(Player1Char, 6);
    EXPECT_EQ(Player2Char, 7);
    EXPECT_EQ(SplitScreen, 0);
    EXPECT_EQ(TwoPlayerMode, 2);
}

TEST_F(VersusMenu, BackAndALostSecondPadReturnToTheMainMenu) {
    ToGroupChoice();
    Button(1, plat::PAD_SLOT_B); // only player 1 backs out of the side choice
    EXPECT_EQ(MenuId, MENU_VERSUS);
    EXPECT_EQ(MenuStep, 2);
    Button(0, plat::PAD_SLOT_B);
    EXPECT_EQ(MenuSeLast, 0x8009);
    ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN; }), 0);
    EXPECT_EQ(MainMenuRec.topOpen, 1);

    // Again, and player 2's pad goes while the game types are open.
    VersusScreensLoad();
    MenuId = MENU_VERSUS;
    ASSERT_GE(Until(100, [] { return MenuStep == 2; }), 0);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(100, [] { return MenuStep == 4; }), 0);
    noSecondPad = true;
    Frame();
    EXPECT_EQ(TwoPVSRec.h.show, 0);
    EXPECT_EQ(MenuSeLast, 0x8009);
    ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN; }), 0);
    EXPECT_EQ(MenuReturnReason, 0);
}

// The screen's sprites as queued by its display: the win counts (above 99 shown as 99), the
// game-type rows folding toward y 250 while the list fades, the cards edge-on at x 320, and the
// stage list's up and down marks by the window's place.
TEST_F(VersusMenu, DisplayShowsClampedWinsFoldingRowsAndTheListMarks) {
    Start();
    VersusScreensLoad();
    Task* screen = TaskFindByName("twoPVSExec");
    ASSERT_NE(screen, nullptr);
    struct Drawn {
        f32 x, y, sx, sy;
        s32 angle;
    };
    auto display = [&] {
        MenuSpriteCount = 0;
        screen->disp(screen);
        std::vector<Drawn> d;
        for (s32 i = 0; const KZS_SPRITE* sp = MenuSpriteQueued(i); i++)
            d.push_back({sp->pos.x, sp->pos.y, sp->scaleX, sp->scaleY, sp->angle});
        MenuSpriteCount = 0;
        return d;
    };
    auto at = [](const std::vector<Drawn>& d, f32 x, f32 y) {
        std::vector<Drawn> out;
        for (const Drawn& e : d)
            if (e.x == x && e.y == y) out.push_back(e);
        return out;
    };
    TwoPVSRec.h.show = 1;
    TwoPVSRec.gameTypeOn = 1;
    TwoPlayerWins[0] = 150;
    TwoPlayerWins[1] = 7;
    for (int i = 0; i < 40; i++)
        screen->exec(screen);
    std::vector<Drawn> d = display();
    // Player 1: "99" as two digits 80 apart, y scale 2; player 2: one digit 50 right, scale 2.
    ASSERT_EQ(at(d, 50.0f, 400.0f).size(), 1u);
    EXPECT_EQ(at(d, 50.0f, 400.0f)[0].sy, 2.0f);
    EXPECT_EQ(at(d, 50.0f, 400.0f)[0].sx, 1.0f);
    EXPECT_EQ(at(d, 130.0f, 400.0f).size(), 1u);
    ASSERT_EQ(at(d, 540.0f, 400.0f).size(), 1u);
    EXPECT_EQ(at(d, 540.0f, 400.0f)[0].sx, 2.0f);

    // Half faded: the five rows at 200, 225, 250, 275 and 300 (each with its marker).
    TwoPVSWork.gameTypeAlpha = 0.5f;
    d = display();
    for (f32 y : {200.0f, 225.0f, 250.0f, 275.0f, 300.0f})
        EXPECT_EQ(at(d, 320.0f, y).size(), 2u) << y;

    // The cards edge-on in the middle.
    TwoPVSWork.cardsAlpha = 1.0f;
    TwoPVSWork.cardX = 320.0f;
    d = display();
    ASSERT_EQ(at(d, 320.0f, 180.0f).size(), 1u);
    EXPECT_EQ(at(d, 320.0f, 180.0f)[0].sx, 0.0f);
    TwoPVSWork.cardsAlpha = 0.0f;

    // The stage list at rest: the down mark (turned -90 degrees at y 360) while the window is at
    // its top, the up mark (+90 degrees) once it has moved down to stages 5 to 8.
    TwoPVSRec.stageListOn = 1;
    TwoPVSRec.stageListShown = 1;
    for (int i = 0; i < 40; i++)
        screen->exec(screen);
    d = display();
    ASSERT_EQ(at(d, 320.0f, 360.0f).size(), 1u);
    EXPECT_EQ(at(d, 320.0f, 360.0f)[0].angle, -0x4000);
    EXPECT_TRUE(at(d, 320.0f, 130.0f).empty());
    TwoPVSRec.stageCursor = 8;
    for (int i = 0; i < 10; i++)
        screen->exec(screen);
    d = display();
    EXPECT_TRUE(at(d, 320.0f, 360.0f).empty());
    ASSERT_EQ(at(d, 320.0f, 130.0f).size(), 1u);
    EXPECT_EQ(at(d, 320.0f, 130.0f)[0].angle, 0x4000);
    TwoPlayerWins[0] = TwoPlayerWins[1] = 0;
}

// Player 1's win count at the bottom: the saved counts run to 999, and every count above 99 shows
// "99" (digit frames 30 + d, their texture entries (30 + d) % 19 in the screen's own table).
TEST_F(VersusMenu, WinCountsAbove99ShowAs99WhateverTheirLowByte) {
    Start();
    VersusScreensLoad();
    Task* screen = TaskFindByName("twoPVSExec");
    ASSERT_NE(screen, nullptr);
    TwoPVSRec.h.show = 1;
    TwoPVSRec.gameTypeOn = 1;
    const auto digitEntry = [](f32 x) {
        for (s32 i = 0; const KZS_SPRITE* sp = MenuSpriteQueued(i); i++)
            if (sp->pos.x == x && sp->pos.y == 400.0f && sp->frames) return (s32)sp->frames->textureIndex;
        return -1;
    };
    struct Case {
        s16 wins;
        s32 tens, units; // digits shown
    };
    const Case cases[] = {{42, 4, 2}, {99, 9, 9}, {150, 9, 9}, {256, 9, 9}, {300, 9, 9}, {999, 9, 9}};
    for (const Case& c : cases) {
        TwoPlayerWins[0] = c.wins;
        for (int i = 0; i < 40; i++)
            screen->exec(screen);
        MenuSpriteCount = 0;
        screen->disp(screen);
        EXPECT_EQ(digitEntry(50.0f), (30 + c.tens) % 19) << c.wins;
        EXPECT_EQ(digitEntry(130.0f), (30 + c.units) % 19) << c.wins;
        MenuSpriteCount = 0;
    }
    TwoPlayerWins[0] = 0;
}

// Frames laid over others: the game-type title's frame 12 is drawn over frame 18 (the additive
// one under it at (208, 80)) whatever the cursor row and whether the stage list is shown, though
// both share the list's depth with many other sprites; a stage row's marker lies nearer than it.
TEST_F(VersusMenu, OverlaidFramesDrawOverWhatTheyCover) {
    Start();
    VersusScreensLoad();
    Task* screen = TaskFindByName("twoPVSExec");
    ASSERT_NE(screen, nullptr);
    TwoPVSRec.h.show = 1;
    TwoPVSRec.gameTypeOn = 1;
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    {
        raster::DrawHarness harness;
        struct Case {
            s8 cursor;
            u8 stageList;
        } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}};
        for (const Case& c : cases) {
            TwoPVSRec.gameTypeCursor = c.cursor;
            TwoPVSRec.stageListOn = TwoPVSRec.stageListShown = c.stageList;
            for (int i = 0; i < 40; i++)
                screen->exec(screen);
            harness.gpu.draws.clear();
            MenuSpriteCount = 0;
            screen->disp(screen);
            MenuSpriteFlush();
            const std::vector<ScreenQuad> quads = ScreenQuads(harness.gpu.draws);
            ASSERT_EQ(quads.size(), harness.gpu.draws.size());
            int additive = -1, normal = -1, normals = 0;
            for (int i = 0; i < (int)quads.size(); i++) {
                const ScreenQuad& q = quads[i];
                const bool covers = std::min(q.x0, q.x1) < 208.0f && std::max(q.x0, q.x1) > 208.0f &&
                                    std::min(q.y0, q.y1) < 80.0f && std::max(q.y0, q.y1) > 80.0f;
                if (!covers) continue;
                if (harness.gpu.draws[i].destBlend == plat::GpuBlendOne) {
                    additive = i;
                } else {
                    normal = i;
                    normals++;
                }
            }
            ASSERT_GE(additive, 0) << int(c.cursor);
            EXPECT_EQ(normals, 1) << int(c.cursor);
            EXPECT_GT(normal, additive) << int(c.cursor) << " " << int(c.stageList);
        }
    }
    VertexBatchBufferFree();
    // The stage list at rest: its first row at y 170, depth -400, its marker two units nearer.
    MenuSpriteCount = 0;
    screen->disp(screen);
    std::multiset<f32> depths;
    for (s32 i = 0; const KZS_SPRITE* sp = MenuSpriteQueued(i); i++)
        if (sp->pos.x == 320.0f && sp->pos.y == 170.0f) depths.insert(sp->pos.z);
    MenuSpriteCount = 0;
    EXPECT_EQ(depths, (std::multiset<f32>{-400.0f, -398.0f}));
}

// The battle starts by hand: stage index, the side's order of the pair, and the play bytes.
TEST(VersusStart, StagesAndPairingsSetThePlayBytes) {
    struct Case {
        s32 index;
        u8 number1, number2;
        s16 stage;
        u8 char1, char2, split;
    };
    const Case kCases[] = {
        {0, 0, 1, 3, 0, 1, 1},  {3, 5, 4, 41, 5, 4, 1}, {8, 3, 2, 15, 7, 6, 0},
        {9, 0, 1, 31, 0, 1, 1}, {6, 2, 3, 39, 6, 7, 0},
    };
    for (const Case& c : kCases) {
        StageNumber = 12;
        VersusStartStage(c.index, c.number1, c.number2);
        EXPECT_EQ(PrevStageNumber, 12) << c.index;
        EXPECT_EQ(StageNumber, c.stage) << c.index;
        EXPECT_EQ(Player1Char, c.char1) << c.index;
        EXPECT_EQ(Player2Char, c.char2) << c.index;
        EXPECT_EQ(SplitScreen, c.split) << c.index;
        EXPECT_EQ(TwoPlayerMode, 2) << c.index;
    }
    // The random row picks among all nine by the frame count.
    RealFrameCount = 22; // 22 mod 9 = 4: stage 45, the walkers
    VersusStartPairing(3, 0);
    EXPECT_EQ(StageNumber, 45);
    EXPECT_EQ(Player1Char, 6);
    EXPECT_EQ(Player2Char, 7);
    EXPECT_EQ(SplitScreen, 0);
    EXPECT_EQ(TwoPlayerMode, 1);
    RealFrameCount = 0;
    StageNumber = 0;
    PrevStageNumber = 0;
    SplitScreen = 0;
    TwoPlayerMode = 0;
    Player1Char = Player2Char = 0;
}

} // namespace
