// Action window: the label tables, the offer cycle of the input step, and the icon fade, label
// opening and placement seen in the draw log.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/Text.h"
#include "src/a_window.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/fog_given_back.h"
#include "tests/support/texture_archive.h"

namespace {

TEST(ActionLabels, CommonBelow59AndPerCharacterAbove) {
    struct Case {
        s32 action, charId, message;
    } cases[] = {
        {19, 7, 5},  {43, 0, 11},  {41, 13, 5},  {60, 0, 18}, {60, 8, 18},
        {85, 8, 53}, {85, 12, 47}, {68, 15, 27}, {87, 5, 39}, {66, 14, 32},
        {60, 3, 41}, {60, 9, -1},  {60, 17, -1}, {99, 0, -1}, {58, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActionLabelMessage(c.action, c.charId), c.message) << c.action << " " << c.charId;
}

// A common-text table whose text n is n + 1 letters long.
std::vector<u8> CommonTexts() {
    std::vector<u8> t(TEXT_COMMON_SIZE, 0);
    u32 at = 4 * 80;
    for (u32 id = 0; id < 80; id++) {
        t[4 * id] = (u8)(at >> 24);
        t[4 * id + 1] = (u8)(at >> 16);
        t[4 * id + 2] = (u8)(at >> 8);
        t[4 * id + 3] = (u8)at;
        for (u32 k = 0; k <= id; k++)
            t[at++] = 'a';
        t[at++] = 0;
    }
    return t;
}

class ActionWindow : public ::testing::Test {
  protected:
    raster::DrawHarness harness;
    FakeTextureSlots slots;
    // The plate's and the icon's pictures, as the session loads them.
    std::optional<SessionArchiveLoaded> hud{std::in_place, "CONSOLE"};
    PlayerWork pw = {};
    Task* player = nullptr;
    Task* window = nullptr;
    ActionWindowWork* w = nullptr;
    std::vector<u8> texts = CommonTexts();
    void SetUp() override {
        kzInitMatrixStack();
        kzInitLibrary();
        ViewportReset();
        KzWindowWidth = 640.0f;
        KzWindowHeight = 480.0f;
        TaskReleaseAll();
        TextCommon = texts.data();
        StageNumber = 13;
        Mission = 1;
        TwoPlayerMode = 0;
        HudShown = 1;
        player = TaskNewLinked(1, NullRoutine, "player");
        PlayerTaskTbl[0] = player;
        PlayerWorkTbl[0] = &pw;
        pw.charId = 0;
        pw.baseChar = 0;
        const u8 offers[3] = {19, 22, 23};
        std::memcpy(pw.offer, offers, 3);
        pw.offerCount = 3;
        pw.offerExtra = 19;
        PlayerActionWindowAttach();
    }
    void PlayerActionWindowAttach() {
        w = PlayerOverlayAttach(0);
        ASSERT_NE(w, nullptr);
        window = player->child;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTaskTbl[0] = nullptr;
        PlayerWorkTbl[0] = nullptr;
        TextCommon = nullptr;
        PlayerPad[0] = {};
    }
    // One logic step and one display; the quads drawn.
    std::vector<ScreenQuad> Frame(u32 press = 0, u32 held = 0) {
        PlayerPad[0].press = press;
        PlayerPad[0].on = held | press;
        harness.gpu.draws.clear();
        TaskRunLevels();
        ActionWindowDisplay(window);
        return ScreenQuads(harness.gpu.draws);
    }
};

TEST_F(ActionWindow, IconFadesInThenTheLabelOpensFromThe42ndFrame) {
    std::vector<ScreenQuad> q = Frame();
    ASSERT_EQ(q.size(), 1u); // the icon alone
    EXPECT_EQ(q[0].colour >> 24, 16u);
    EXPECT_FLOAT_EQ(q[0].x0, 560.0f);
    EXPECT_FLOAT_EQ(q[0].x1, 592.0f);
    EXPECT_FLOAT_EQ(q[0].y0, 47.0f);
    EXPECT_FLOAT_EQ(q[0].y1, 79.0f);
    for (int frame = 2; frame <= 41; frame++) {
        q = Frame();
        ASSERT_EQ(q.size(), 1u) << frame;
        if (frame == 15) {
            EXPECT_EQ(q[0].colour >> 24, 240u);
        }
        if (frame == 16) {
            EXPECT_EQ(q[0].colour >> 24, 255u);
        }
    }
    // Frame 42: plate (two quads), label (two quads), icon; 8 pixels of label.
    q = Frame();
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(w->labelWidth, 8);
    EXPECT_EQ(q[3].colour, 0xFFC0C0C0u);
    EXPECT_FLOAT_EQ(q[3].x1 - q[3].x0, 8.0f);
    EXPECT_FLOAT_EQ(q[3].x1, 560.0f - 6.0f);
    EXPECT_FLOAT_EQ(q[3].y0, 55.0f);
    Frame();
    EXPECT_EQ(w->labelWidth, 16);
    // Text 5 is 6 letters: 6 x 24 pixels at 0.7 = 100 pixels at most.
    for (int i = 0; i < 20; i++)
        Frame();
    EXPECT_EQ(w->labelWidth, 100);
}

// Without the HUD's archive (its load failed and said so) neither the icon nor the plate, its
// pictures, is drawn; the window runs on, and the label opens from the 42nd frame at the icon's
// place.
TEST_F(ActionWindow, WithoutTheHudsArchiveOnlyTheLabelIsDrawn) {
    hud.reset();
    for (int frame = 1; frame <= 41; frame++)
        ASSERT_TRUE(Frame().empty()) << frame;
    const std::vector<ScreenQuad> q = Frame();
    ASSERT_EQ(q.size(), 2u); // the label's shadow and text
    EXPECT_EQ(w->labelWidth, 8);
    EXPECT_EQ(q[1].colour, 0xFFC0C0C0u);
    EXPECT_FLOAT_EQ(q[1].x1, 560.0f - 6.0f);
    EXPECT_FLOAT_EQ(ActionAnchorX[0], 560.0f);
}

// A label text wider than 46810 pixels (a long line of damaged text data) scales beyond the
// 16-bit width word: the word wraps (60000 x 0.7 = 42000 is -23536) and the window still draws.
TEST_F(ActionWindow, ALabelBeyondTheWidthWordWrapsIt) {
    for (int frame = 1; frame <= 42; frame++)
        Frame();
    ASSERT_EQ(w->labelWidth, 8);
    w->textWidth = 60000;
    const std::vector<ScreenQuad> q = Frame();
    EXPECT_EQ(w->labelWidth, -23536);
    EXPECT_FALSE(q.empty());
}

TEST_F(ActionWindow, CycleStepsWrapsAndWaitsForTheActionButton) {
    for (int i = 0; i < 50; i++)
        Frame();
    std::vector<ScreenQuad> q = Frame(ACTION_CYCLE_BUTTON);
    EXPECT_EQ(pw.offerExtra, 22);
    EXPECT_TRUE(q.empty()); // a new label costs one frame without drawing
    q = Frame();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].colour >> 24, 255u); // the icon returns at full strength
    q = Frame();
    EXPECT_EQ(q.size(), 5u); // and the label opens in the next frame
    Frame(ACTION_CYCLE_BUTTON);
    EXPECT_EQ(pw.offerExtra, 23);
    Frame(ACTION_CYCLE_BUTTON);
    EXPECT_EQ(pw.offerExtra, 19); // wraps
    Frame(ACTION_CYCLE_BUTTON, 0x400);
    EXPECT_EQ(pw.offerExtra, 19); // not with an action button held
    q = Frame(0, 0x2);
    EXPECT_TRUE(q.empty()); // an action button hides the window ...
    pw.offer[0] = 60;
    pw.offerExtra = 60;
    Frame();
    q = Frame(0, 0x2);
    EXPECT_FALSE(q.empty()); // ... except for a hero showing action 60
    pw.offer[1] = 3;
    pw.offerExtra = 3;
    Frame();
    EXPECT_EQ(pw.offerExtra, 23); // action 3 moves on by itself
    pw.offerCount = 0;
    q = Frame();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(pw.offerExtra, 0);
    EXPECT_EQ(w->timer, 0);
}

// In the garden the window steps and draws only in the three gardens (areas 1 to 3) that the
// garden's query names; elsewhere, and on other stages, the query is not asked.
s32 g_area = 0;
s32 AreaQuery() {
    return g_area;
}

TEST_F(ActionWindow, InTheGardenOnlyTheThreeGardensShowTheWindow) {
    StageNumber = 90;
    StageQueryHook = AreaQuery;
    const struct {
        s32 stage, area;
        bool works;
    } cases[] = {{90, 1, true}, {90, 3, true}, {90, 0, false}, {90, 4, false}, {90, 7, false}, {13, 7, true}};
    for (const auto& c : cases) {
        StageNumber = c.stage;
        g_area = c.area;
        pw.offerExtra = 19;
        w->timer = 0;
        std::vector<ScreenQuad> q = Frame(ACTION_CYCLE_BUTTON);
        EXPECT_EQ(pw.offerExtra, c.works ? 22 : 19) << c.stage << " " << c.area;
        q = Frame();
        EXPECT_EQ(q.empty(), !c.works) << c.stage << " " << c.area;
    }
    StageQueryHook = nullptr;
    g_area = 0;
    Frame(ACTION_CYCLE_BUTTON);
    EXPECT_EQ(pw.offerExtra, 23); // no query installed: the garden's window works
}

TEST_F(ActionWindow, TwoPlayerPlacesAndRivalBattleSecondPlayer) {
    TwoPlayerMode = 1;
    std::vector<ScreenQuad> q = Frame();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x0, 276.0f);
    EXPECT_FLOAT_EQ(q[0].x1, 308.0f);
    EXPECT_FLOAT_EQ(q[0].y0, 39.0f);
    w->player = 1;
    PlayerWorkTbl[1] = &pw;
    PlayerTaskTbl[1] = player;
    q = Frame();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x0, 560.0f);
    EXPECT_FLOAT_EQ(q[0].x1, 592.0f);
    PlayerWorkTbl[1] = nullptr;
    PlayerTaskTbl[1] = nullptr;
    TwoPlayerMode = 0;
    StageNumber = 19;
    EXPECT_EQ(PlayerOverlayAttach(1), nullptr);
}

// The player's and the kart's action windows draw with the fog off and give it back as they found
// it: on a stage drawn without fog what follows stays unfogged.
TEST_F(ActionWindow, TheWindowsGiveTheFogBackAsTheyFoundIt) {
    Frame();
    ActionWindowWork kart = {};
    kart.cyclePressed = 1;
    Task* kartWindow = KartActionWindowCreate(&kart, 1);
    ASSERT_NE(kartWindow, nullptr);
    const FogDrawCase cases[] = {{"action window", ActionWindowDisplay, window},
                                 {"kart window", kartWindow->disp5, kartWindow}};
    ExpectFogGivenBack(cases);
    TaskRelease(kartWindow);
}
} // namespace
