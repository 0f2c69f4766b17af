// Pause menu: entry and dialog placement in the draw log, the entries of a five-entry page, the
// text language, the canvases built once, the options screen's save wait and the store notices.
#include "src/menu/menu.h"
#include "src/pause_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "port/launch_config.h"
#include "port/steam_client.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/menu/port_screens.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/store_hooks.h"
#include "src/task.h"
#include "src/texture.h"
#include "tests/support/raster.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/fog_given_back.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"

namespace {

constexpr u32 kDark = 0xFF000000u, kHighlight = 0xFFFFFFFFu, kNormal = 0xFF5A7290u;

f64 g_clock = 0.0;
f64 TestClock() {
    return g_clock;
}

class PauseMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        kzInitLibrary();
        ViewportReset();
        KzWindowWidth = 640.0f;
        KzWindowHeight = 480.0f;
        TextLanguage = 1;
        PauseMenuLevel = 1;
        PauseMenuCount = 6;
        PauseMenuItem = 0;
        QuitDialogOpen = RestartDialogOpen = 0;
        DialogYes = 0;
        PauseMenuSetup();
        PauseDialogsCreate();
    }
    void TearDown() override {
        PauseMenuRelease();
        PauseConfirmsFree();
        for (MsgCanvas*& c : PauseTexts) {
            MsgCanvasFree(c);
            c = nullptr;
        }
        TextLanguage = 1;
        StoreGameSvc = StoreGameSvcDefault;
        TarvoSteamClient::InstanceReset();
        TaskReleaseAll();
    }
    std::vector<ScreenQuad> Draw(void (*draw)()) {
        harness.gpu.draws.clear();
        draw();
        return ScreenQuads(harness.gpu.draws);
    }
    // The dark copy's corner of a text pair (quads 2k and 2k + 1), with the text 2 pixels up-left.
    static void ExpectPair(const std::vector<ScreenQuad>& q, size_t k, f32 x, f32 y, u32 colour) {
        ASSERT_GT(q.size(), 2 * k + 1);
        const ScreenQuad& d = q[2 * k];
        const ScreenQuad& t = q[2 * k + 1];
        EXPECT_NEAR(d.x0, x, 0.01f);
        EXPECT_NEAR(d.y0, y, 0.01f);
        EXPECT_NEAR(d.depth, 0.9998f, 1e-4f);
        EXPECT_EQ(d.colour, kDark);
        EXPECT_NEAR(t.x0, x - 2.0f, 0.01f);
        EXPECT_NEAR(t.y0, y - 2.0f, 0.01f);
        EXPECT_NEAR(t.depth, 0.9999f, 1e-4f);
        EXPECT_EQ(t.colour, colour);
    }
    ResourceFolder res;
    raster::DrawHarness harness;
    FakeTextureSlots textures; // the texture tables the program's start-up sets up, for the texts
};

TEST_F(PauseMenu, EntryRowsByCountAndLanguage) {
    struct Case {
        u8 count;
        u8 language;
        f32 firstY;
        f32 shift; // added to the English x
    } cases[] = {
        {6, 1, 138.0f, 0.0f}, {5, 1, 162.0f, 0.0f}, {4, 1, 178.0f, 0.0f},
        {6, 0, 138.0f, 5.0f}, {6, 7, 138.0f, 0.0f},
    };
    MsgCanvas* label = PauseTexts[0];
    ASSERT_NE(label, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << (int)c.count << " language " << (int)c.language);
        PauseMenuCount = c.count;
        TextLanguage = c.language;
        PauseMenuItem = 1;
        harness.gpu.draws.clear();
        PauseMenuEntryDraw(label, 0, 0);
        PauseMenuEntryDraw(label, 1, 2);
        const std::vector<ScreenQuad> q = ScreenQuads(harness.gpu.draws);
        ASSERT_EQ(q.size(), 4u);
        const f32 x = 320.0f - (label->width + 10.0f) / 2.0f + 2.0f + c.shift;
        ExpectPair(q, 0, x, c.firstY, kNormal);
        ExpectPair(q, 1, x, c.firstY + 64.0f, kHighlight);
        EXPECT_NEAR(q[0].x1 - q[0].x0, label->texWidth, 0.01f);
        EXPECT_NEAR(q[0].y1 - q[0].y0, label->texHeight, 0.01f);
    }
}

TEST_F(PauseMenu, FiveEntriesLeaveRestartOut) {
    PauseMenuCount = 5;
    const std::vector<ScreenQuad> q = Draw(PauseMenuDraw);
    ASSERT_EQ(q.size(), 10u);
    const s32 labels[5] = {0, 2, 3, 4, 5};
    for (s32 i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const MsgCanvas* c = PauseTexts[labels[i]];
        ExpectPair(q, i, 320.0f - (c->width + 10.0f) / 2.0f + 2.0f, 162.0f + 32.0f * i,
                   i == 0 ? kHighlight : kNormal);
    }
    // The help page: four entries from "HOW TO PLAY".
    PauseMenuLevel = 2;
    PauseMenuCount = 4;
    const std::vector<ScreenQuad> h = Draw(PauseMenuDraw);
    ASSERT_EQ(h.size(), 8u);
    const MsgCanvas* c = PauseTexts[9];
    ExpectPair(h, 3, 320.0f - (c->width + 10.0f) / 2.0f + 2.0f, 178.0f + 96.0f, kNormal);
}

TEST_F(PauseMenu, DialogsPlaceTextAndChoices) {
    MsgCanvas* text = PauseTexts[(s32)PAUSE_LABEL_COUNT + (s32)PAUSE_DLG_QUIT];
    ASSERT_NE(text, nullptr);
    for (u8 language : {1, 0}) {
        SCOPED_TRACE((int)language);
        TextLanguage = language;
        QuitDialogOpen = 1;
        DialogYes = 1;
        const std::vector<ScreenQuad> q = Draw(PauseMenuDraw);
        ASSERT_EQ(q.size(), 6u);
        const bool j = language == 0;
        const f32 w = text->width - (j ? 40.0f : 0.0f);
        const f32 x0 = 320.0f - w / 2.0f;
        // Japanese text starts 8 pixels further right for the same width.
        ExpectPair(q, 0, 320.0f - text->width / 2.0f + (j ? 10.0f : 2.0f), 130.0f, kHighlight);
        ExpectPair(q, 1, x0 + 52.0f, 267.0f, kHighlight);
        ExpectPair(q, 2, x0 + text->texWidth - (j ? 98.0f : 32.0f) - 48.0f, 267.0f, kNormal);
    }
    // The front end's quit confirmation with its "No" chosen.
    TextLanguage = 1;
    harness.gpu.draws.clear();
    PauseDialogDraw(PauseExitCanvas, 0);
    const std::vector<ScreenQuad> q = ScreenQuads(harness.gpu.draws);
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[3].colour, kNormal);
    EXPECT_EQ(q[5].colour, kHighlight);
}

TEST_F(PauseMenu, CanvasesAreBuiltOnceAndFreedByGroup) {
    MsgCanvas* const built[] = {PauseExitCanvas, PauseYesCanvas, PauseOkCanvas, PauseRebootLaterCanvas};
    for (MsgCanvas* c : built)
        ASSERT_NE(c, nullptr);
    const s32 slot = MsgTexSlotAlloc();
    MsgTexSlotFree(slot);
    PauseDialogsCreate();
    PauseNoticesCreate();
    EXPECT_EQ(PauseExitCanvas, built[0]);
    EXPECT_EQ(PauseYesCanvas, built[1]);
    EXPECT_EQ(PauseOkCanvas, built[2]);
    EXPECT_EQ(PauseRebootLaterCanvas, built[3]);
    const s32 again = MsgTexSlotAlloc();
    MsgTexSlotFree(again);
    EXPECT_EQ(again, slot); // no slot taken by a second build
    EXPECT_EQ(StoreNoticeReady, 1);

    PauseConfirmsFree();
    EXPECT_EQ(PauseExitCanvas, nullptr);
    EXPECT_EQ(PauseNoCanvas, nullptr);
    EXPECT_NE(PauseOkCanvas, nullptr);
    PauseNoticesFree();
    EXPECT_EQ(PauseOkCanvas, nullptr);
    EXPECT_EQ(PauseRebootNowCanvas, nullptr);
    EXPECT_EQ(StoreNoticeReady, 0);
    // Labels and dialogs of a language outside the tables are the English ones.
    EXPECT_EQ(PauseTextLanguage(7), 1);
    EXPECT_STREQ(PauseMenuLabels[PauseTextLanguage(7)][4], "\x07 HELP & OPTIONS");
    EXPECT_STREQ(PauseDialogTexts[PauseTextLanguage(-1)][8], "An internet connection is required.");
}

TEST_F(PauseMenu, OptionsLeftWithinASecondOfASaveWaitForIt) {
    f64 (*const savedClock)() = PauseOptionsClock;
    PauseOptionsClock = TestClock;
    CardIndicatorTask = TaskNewLinked(0, NullRoutine, "CardIndicatorExec");
    g_clock = 5000.0;
    StageLoopState = 36;
    PauseOptionsOpen();
    EXPECT_EQ(PauseOptionsIsOpen, 1);
    MenuId = 6; // on the options screen
    g_clock = 5100.0;
    PauseOptionsStep();
    EXPECT_EQ(StageLoopState, 36);

    // Left with a save running: the indicator stays on until a second after the last step.
    MenuId = 18;
    OptionsSaveWait = 1;
    for (f64 t : {5200.0, 6100.0}) {
        g_clock = t;
        CardBusy = 0;
        PauseOptionsStep();
        EXPECT_EQ(CardBusy, 1);
        EXPECT_EQ(StageLoopState, 36);
    }
    g_clock = 6100.5;
    PauseOptionsStep();
    EXPECT_EQ(CardBusy, 0);
    EXPECT_EQ(StageLoopState, 37);

    // Without a pending save the screen closes at once.
    PauseOptionsClose(0);
    EXPECT_EQ(PauseOptionsIsOpen, 0);
    EXPECT_EQ(OptionsSaveWait, 0);
    MenuId = 18;
    StageLoopState = 36;
    PauseOptionsStep();
    EXPECT_EQ(StageLoopState, 37);
    PauseOptionsClock = savedClock;
    MenuId = 18;
    CardIndicatorTask = nullptr;
}

TEST_F(PauseMenu, TheOptionsScreenDrawsTheScreenEffectBehindItsEntries) {
    MenuFixtureWrite(res);
    FakeTextureSlots slots;
    const f32 savedWidth = WindowWidth, savedHeight = WindowHeight;
    WindowWidth = 640.0f; // a 4:3 window: the effect is the theme archive's eight tiles
    WindowHeight = 480.0f;
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    PauseOptionsOpen();
    ASSERT_EQ(ScreenEffectIndex, 0);
    MenuId = MENU_OPTIONS;
    ScreenEffectRec.h.show = 1;
    ScreenEffectFade = 0.0f;
    const size_t without = Draw(PauseOptionsDraw).size();
    ScreenEffectFade = 1.0f;
    EXPECT_EQ(Draw(PauseOptionsDraw).size(), without + 8);
    // Once the options screen has been left nothing of it is drawn.
    MenuId = 18;
    EXPECT_TRUE(Draw(PauseOptionsDraw).empty());
    PauseOptionsClose(0);
    ScreenEffectFade = 0.0f;
    VertexBatchBufferFree();
    WindowWidth = savedWidth;
    WindowHeight = savedHeight;
}

// In French the options screen over a paused stage draws its heading picture and the label rows
// of its entries in the same frame as the rest of the screen, and leaves none of them queued.
TEST_F(PauseMenu, TheOptionsScreenDrawsItsLanguagePicturesOverAPausedStage) {
    const auto picture = [](uint32_t w, uint32_t h) {
        const std::vector<uint8_t> b = DdsA8R8G8B8(w, h, std::vector<uint32_t>(size_t(w) * h, 0xFFFFFFFFu));
        return std::string(b.begin(), b.end());
    };
    MenuFixtureWrite(res);
    res.Put("QEL/titlemenu/title_2.dds", picture(256, 64));
    res.Put("QEL/optionmenu_02/optionmenu_02.dds", picture(256, 256));
    FakeTextureSlots slots;
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    TextLanguage = 2;
    PauseOptionsOpen();
    MenuId = MENU_OPTIONS;
    // The screen's windows as the flow leaves them once opened (set here by hand).
    OptionsRec.baseWin.fade = 1.0f;
    OptionsRec.listWin.fade = 1.0f;
    const auto count = [](const std::vector<ScreenQuad>& q, f32 y0, f32 v0) {
        int n = 0;
        for (const ScreenQuad& s : q)
            n += std::fabs(s.x0 - 192.0f) < 0.05f && std::fabs(s.y0 - y0) < 0.05f &&
                 std::fabs(s.x1 - 448.0f) < 0.05f && std::fabs(s.v0 - v0) < 1e-4f;
        return n;
    };
    const std::vector<ScreenQuad> q = Draw(PauseOptionsDraw);
    EXPECT_EQ(count(q, 40.0f, 0.0f), 1);   // the heading
    EXPECT_EQ(count(q, 270.0f, 0.25f), 1); // vibration (entry 2) in front
    EXPECT_EQ(MenuRectCount, 0);
    EXPECT_EQ(count(Draw(PauseOptionsDraw), 40.0f, 0.0f), 1); // once a frame, not piled up
    PauseOptionsClose(0);
    MenuId = 18;
    VertexBatchBufferFree();
}

TEST_F(PauseMenu, StoreNoticesShowOnlyWhileLoaded) {
    StoreGameHooksInstall();
    TarvoSteamClient* client = TarvoSteamClient::Instance();
    ASSERT_NE(client, nullptr);
    client->state = TarvoSteamClient::STATE_CONNECTION_LOST;
    EXPECT_EQ(client->IsShowingNotice(), 1);
    PauseNoticesFree();
    EXPECT_EQ(client->IsShowingNotice(), 0);
    PauseNoticesCreate();
    EXPECT_EQ(client->IsShowingNotice(), 1);

    // The connection notice: its text and "OK" chosen.
    harness.gpu.draws.clear();
    StoreGameSvc.noticeDraw();
    std::vector<ScreenQuad> q = ScreenQuads(harness.gpu.draws);
    ASSERT_EQ(q.size(), 4u);
    ExpectPair(q, 0, 320.0f - PauseInternetCanvas->width / 2.0f + 2.0f, 130.0f, kHighlight);
    ExpectPair(q, 1, 302.0f, 267.0f, kHighlight);
    // The control-scheme question with "Reboot later" chosen.
    harness.gpu.draws.clear();
    StoreGameSvc.choiceDraw(kControllerQuestionPicture, 0);
    q = ScreenQuads(harness.gpu.draws);
    ASSERT_EQ(q.size(), 6u);
    const f32 x0 = 320.0f - PauseControlsCanvas->width / 2.0f;
    ExpectPair(q, 1, x0 + 52.0f, 267.0f, kNormal);
    ExpectPair(q, 2, x0 + PauseControlsCanvas->texWidth - 80.0f, 267.0f, kHighlight);
}

// The stage title is text StageNumber + 72 of the common texts; a number outside the table
// draws nothing.
TEST_F(PauseMenu, StageTitleOnlyForATextInTheTable) {
    std::vector<u8> table(TEXT_COMMON_SIZE, 0);
    const u32 at = 4 * 83;
    table[4 * 81 + 2] = (u8)(at >> 8);
    table[4 * 81 + 3] = (u8)at;
    std::memset(&table[4 * 82], 0xFF, 4); // the end of the offsets
    std::memcpy(&table[at], "TITLE", 6);
    void* const saved = TextCommon;
    TextCommon = table.data();
    StageNumber = 9;
    harness.gpu.draws.clear();
    StageTitleDrawNoFog();
    EXPECT_EQ(harness.gpu.draws.size(), 2u); // the light text and its dark copy
    {
        // The dark copy 2 pixels right and down and a little nearer than the light text.
        const std::vector<ScreenQuad> q = ScreenQuads(harness.gpu.draws);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0].colour, 0xFFC0C0C0u);
        EXPECT_EQ(q[1].colour, 0xFF303030u);
        EXPECT_FLOAT_EQ(q[1].x0, q[0].x0 + 2.0f);
        EXPECT_FLOAT_EQ(q[1].y0, q[0].y0 + 2.0f);
        EXPECT_GT(q[1].depth, q[0].depth);
        EXPECT_LT(q[1].depth - q[0].depth, 0.001f);
    }
    for (s16 stage : {10, 300, -100}) {
        StageNumber = stage;
        harness.gpu.draws.clear();
        StageTitleDraw();
        EXPECT_TRUE(harness.gpu.draws.empty()) << stage;
    }
    TextCommon = saved;
}

// The menu, the message box and the start picture draw with the fog off and give it back as they
// found it: on a stage drawn without fog the paused frame stays unfogged.
TEST_F(PauseMenu, TheMenuDrawsGiveTheFogBackAsTheyFoundIt) {
    PauseMenuCount = 5;
    MsgBoxBuild("SAVING");
    ASSERT_NE(MsgBoxCanvas, nullptr);
    const FogDrawCase cases[] = {{"menu", [](Task*) { PauseMenuDraw(); }, nullptr},
                                 {"message box", [](Task*) { MsgBoxDraw(); }, nullptr},
                                 {"start picture", [](Task*) { StartPictureDraw(); }, nullptr}};
    ExpectFogGivenBack(cases);
}

// A session may leave the message box without a canvas: nothing is drawn then.
TEST_F(PauseMenu, MessageBoxWithoutCanvasDrawsNothing) {
    MsgBoxFree();
    harness.gpu.draws.clear();
    MsgBoxDraw();
    EXPECT_TRUE(harness.gpu.draws.empty());
    MsgBoxBuild("SAVING");
    ASSERT_NE(MsgBoxCanvas, nullptr);
    MsgBoxDraw();
    // The band, then the copy moved by its offset and the text, in their colours.
    ASSERT_EQ(harness.gpu.draws.size(), 3u);
    const std::vector<ScreenQuad> q = ScreenQuads(harness.gpu.draws);
    ASSERT_EQ(q.size(), 2u);
    const MsgCanvas* c = MsgBoxCanvas;
    EXPECT_FLOAT_EQ(q[0].x0, c->x + c->shadowOffset);
    EXPECT_EQ(q[0].colour, MSG_BOX_SHADOW_COLOUR);
    EXPECT_FLOAT_EQ(q[1].x0, c->x);
    EXPECT_FLOAT_EQ(q[1].y0, c->y);
    EXPECT_FLOAT_EQ(q[1].x1, c->x + c->width);
    EXPECT_FLOAT_EQ(q[1].y1, c->y + c->height);
    EXPECT_EQ(q[1].colour, MSG_BOX_TEXT_COLOUR);
    MsgBoxFree();
}

// A message whose texture the graphics layer refuses (a line of 255 characters needs one 8192
// texels wide) draws its band alone, not the copy and the text as plain blocks.
TEST_F(PauseMenu, MessageBoxWhoseTextureWasNotMadeDrawsItsBandAlone) {
    MsgBoxBuild(std::string(255, '@').c_str());
    ASSERT_NE(MsgBoxCanvas, nullptr);
    ASSERT_EQ(MsgBoxCanvas->texWidth, 8192);
    harness.gpu.draws.clear();
    MsgBoxDraw();
    EXPECT_EQ(harness.gpu.draws.size(), 1u);
    EXPECT_TRUE(ScreenQuads(harness.gpu.draws).empty());
    MsgBoxFree();
}

// The start picture is the letter sheet's start line, not the whole sheet: the top band left of
// the separator, which no result picture takes (the result banner starts at row 54, the separator
// at column 159), in the middle of the screen at half height as the result pictures are drawn.
// Without the sheet (its archive missing) nothing is drawn.
TEST_F(PauseMenu, TwoPlayerStartPictureInTheMiddle) {
    FakeTextureSlots slots;
    ASSERT_LT(TexArchiveLoad("GAME2PTEX", &Game2PPicture), 1);
    EXPECT_TRUE(Draw(StartPictureDraw).empty());
    const std::vector<u8> sheet = PrsEncode(TextureArchiveImage(1));
    res.Put("GAME2PTEX.PRS", std::string(sheet.begin(), sheet.end()));
    ASSERT_EQ(TexArchiveLoad("GAME2PTEX", &Game2PPicture), 1);
    const std::vector<ScreenQuad> q = Draw(StartPictureDraw);
    kzReleaseTextureList(&Game2PPicture);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x0, 241.0f);
    EXPECT_FLOAT_EQ(q[0].y0, 227.0f);
    EXPECT_FLOAT_EQ(q[0].x1, 399.0f);
    EXPECT_FLOAT_EQ(q[0].y1, 253.0f);
    EXPECT_FLOAT_EQ(q[0].u0, 0.0f);
    EXPECT_FLOAT_EQ(q[0].v0, 0.0f);
    EXPECT_FLOAT_EQ(q[0].u1 * 256.0f, 158.0f);
    EXPECT_FLOAT_EQ(q[0].v1 * 256.0f, 52.0f);
}

} // namespace
