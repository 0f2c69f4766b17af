// The port's own screens over the running menu mode and over a paused stage: the how-to-play
// pages, the control map, the credits roll, the bonus video, the leaderboard page and texts and
// the store client's notices over the menus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/asyn_do.h"
#include "engine/sound_system.h"
#include "engine/stream_player_table.h"
#include "engine/vertex_batch.h"
#include "platform/audio.h"
#include "platform/system.h"
#include "port/leaderboards.h"
#include "port/render_glue.h"
#include "port/steam_client.h"
#include "src/main_gc.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/menu/menu.h"
#include "src/menu/port_screens.h"
#include "src/pad.h"
#include "src/store_hooks.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/screen_quads.h"

namespace {

using PortScreens = MenuModeTest;

TEST_F(PortScreens, HowToPlayPagesStopAtTheLanguagesLastPageAndBackReturnsToTheHelpPanel) {
    for (s32 language : {1, 0}) {
        TextLanguage = static_cast<u8>(language);
        ToMainMenu();
        ToHelpEntry(1); // how to play
        ASSERT_EQ(MainMenuRec.helpCursor, 2);
        Press("X");
        ASSERT_GE(Until(120, [] { return MenuId == MENU_HOW_TO_PLAY && MenuStep == 2; }), 0);
        Press("LEFT"); // not below the first page
        EXPECT_EQ(HowToPlayRec.page, 0);
        Press("RIGHT", 25);
        EXPECT_EQ(HowToPlayRec.page, language == 0 ? 22 : 21);
        Press("Z");
        ASSERT_GE(Until(150, [] { return MenuId == MENU_MAIN && MenuStep == 16; }), 0);
        EXPECT_EQ(MainMenuRec.helpCursor, 2);
        MenuModeFree();
        TaskReleaseAll();
        started = false;
    }
}

// Loading passes that note the thread each waiting loop runs on, passing on to the ones in place.
class PassThreads : public LoadingPasses {
  public:
    explicit PassThreads(LoadingPasses* next) : next_(next) {}
    void JobStarted(const QEL_AsynDo& job) override {
        Note();
        next_->JobStarted(job);
    }
    void NowLoadingPass() override {
        Note();
        next_->NowLoadingPass();
    }
    void CurrentFramePass() override {
        Note();
        next_->CurrentFramePass();
    }
    void CaptureFrame() override { next_->CaptureFrame(); }
    bool FullScreen() override { return next_->FullScreen(); }
    void Sleep(int ms) override { next_->Sleep(ms); }
    std::string main = plat::ThreadCurrentName();
    int loops = 0, offMain = 0;

  private:
    void Note() {
        loops += 1;
        if (plat::ThreadCurrentName() != main) offMain += 1;
    }
    LoadingPasses* next_;
};

TEST_F(PortScreens, HowToPlayPagesLoadWithOneJobEachWaitedForOnTheMainThread) {
    ToMainMenu();
    LoadingPasses* const kept = LoadingPassesGet();
    PassThreads passes(kept);
    LoadingPassesSet(&passes);
    ToHelpEntry(1);
    Press("X");
    const s32 reached = Until(120, [] { return MenuId == MENU_HOW_TO_PLAY && MenuStep == 2; });
    LoadingPassesSet(kept);
    ASSERT_GE(reached, 0);
    EXPECT_EQ(passes.offMain, 0);
    EXPECT_GT(passes.loops, 0);
}

TEST_F(PortScreens, ControlMapAndCreditsCloseWithBackIntoTheHelpPanel) {
    ToMainMenu();
    ToHelpEntry(2); // control map
    Press("X");
    ASSERT_GE(Until(120, [] { return MenuId == MENU_CONTROL_MAP && MenuStep == 2; }), 0);
    EXPECT_EQ(ControlMapRec.mapActive, 1);
    // The map draws with the sprite colour at its fade and puts back the colour it found.
    ConstMaterialColour = {0.25f, 0.5f, 0.75f, 1.0f};
    ControlMapDraw();
    EXPECT_EQ(ConstMaterialColour.a, 0.25f);
    EXPECT_EQ(ConstMaterialColour.b, 1.0f);
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    Press("Z");
    ASSERT_GE(Until(150, [] { return MenuId == MENU_MAIN && MenuStep == 16; }), 0);
    EXPECT_EQ(ControlMapRec.mapActive, 0);

    Press("DOWN", 2); // credits
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 21; }), 0);
    ASSERT_GE(Until(60, [] { return CreditsRec.scroll > 0; }), 0); // rolls once faded in
    Press("Z");
    ASSERT_GE(Until(150, [] { return MenuId == MENU_MAIN && MenuStep == 16; }), 0);
    EXPECT_EQ(MainMenuRec.helpActive, 1);
}

// The store client's notices show over the menus as over a stage: leaderboards chosen while the
// store cannot be reached bring up the connection notice at once.
TEST_F(PortScreens, LeaderboardsChosenOfflineShowTheConnectionNoticeOverTheMenu) {
    StoreGameHooksInstall(); // as the program's start-up puts them in
    ToMainMenu();
    TarvoSteamClient* client = TarvoSteamClient::Instance();
    ASSERT_NE(client, nullptr);
    client->state = TarvoSteamClient::STATE_OFFLINE;
    Press("DOWN", 2); // leaderboards
    Press("X");
    EXPECT_EQ(client->state, TarvoSteamClient::STATE_CONNECTION_LOST);
    EXPECT_EQ(client->IsShowingNotice(), 1);
    TarvoSteamClient::InstanceReset();
    StoreGameSvc = StoreGameSvcDefault;
}

TEST_F(PortScreens, ABonusVideoThatCannotPlayClosesAndOnlyTranslationsHaveSubtitles) {
    const u32 frames = 1080000;
    std::memcpy(&SaveImageBuf[44], &frames, 4);
    ToMainMenu();
    ToHelpEntry(1);
    ASSERT_EQ(MainMenuRec.helpCursor, 1);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuId == MENU_INTERVIEW; }), 0);
    // No movie file: the video ends as soon as it has faded in.
    ASSERT_GE(Until(150, [] { return MenuId == MENU_MAIN && MenuStep == 16; }), 0);

    // English and Japanese show none although an English table exists.
    struct Case {
        s32 language, count;
        bool shown;
    };
    for (const Case& c : {Case{0, 0, false}, Case{1, 79, false}, Case{2, 84, true}, Case{3, 93, true},
                          Case{4, 95, true}, Case{5, 97, true}}) {
        s32 n = -1;
        const SubtitleEntry* t = InterviewSubtitlesOf(c.language, &n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(t[n].first, -1);
        if (n > 0) {
            EXPECT_EQ(t[0].first, 3200);
            EXPECT_EQ(t[n - 1].last, 20700);
            EXPECT_EQ(t[0].text[0], '\a');
        }
    }
    EXPECT_EQ(InterviewSubtitlesOf(6, nullptr), nullptr);
}

TEST(PortCredits, RollStopsAtScroll7819AndEnds7999FramesAfterTheFadeIn) {
    ScreenEffectRec.h.show = 1;
    ScreenEffectFade = 1.0f;
    CreditsOpen();
    ScreenEffectFade = 1.0f;
    PadPress[0] = 0;
    s32 frames = 0, done = 0;
    while (!done && frames < 9000) {
        frames++;
        if (CreditsRec.holdCount == 100) PadPress[0] = 0x2; // back is not read during the hold
        done = CreditsStep();
        PadPress[0] = 0;
    }
    EXPECT_EQ(CreditsRec.scroll, 7819);
    EXPECT_EQ(frames, 7999);
    CreditsClose();

    // The table: 196 white, 143 yellow and 173 blank text lines, the notice and the logo.
    s32 white = 0, yellow = 0, blank = 0;
    const CreditLine* lines = CreditLines();
    for (s32 i = 0; i < CREDIT_LINE_COUNT; i++) {
        if (lines[i].kind != CREDIT_TEXT) continue;
        white += lines[i].colour == 0xFFFFFFFFu;
        yellow += lines[i].colour == 0xFFEA00FFu;
        blank += lines[i].colour == 0;
    }
    EXPECT_EQ(white, 196);
    EXPECT_EQ(yellow, 143);
    EXPECT_EQ(blank, 173);
    EXPECT_EQ(lines[503].kind, CREDIT_NOTICE);
    EXPECT_EQ(lines[513].kind, CREDIT_LOGO);
}

TEST(PortCredits, TextIsCentredOnItsLettersAndSpacesOnly) {
    // 'A' 24, 'b' 22, ' ' 24, '7' 22; punctuation takes no room in the measure.
    EXPECT_FLOAT_EQ(CreditsTextWidth("Ab 7"), 0.6f * (24 + 22 + 24 + 22));
    EXPECT_FLOAT_EQ(CreditsTextWidth("(Ab 7):"), 0.6f * (24 + 22 + 24 + 22));
    EXPECT_FLOAT_EQ(CreditsTextWidth(""), 0.0f);
    // Glyph cells: '0' is cell 16, 'A' cell 33 (25 pixels wide), 'z' cell 90.
    EXPECT_EQ(FontGlyphs[0].left, 26 * 16);
    EXPECT_EQ(FontGlyphs[10].left, 26 * 14);
    EXPECT_EQ(FontGlyphs[10].top, 26);
    EXPECT_EQ(FontGlyphs[10].right - FontGlyphs[10].left, 25);
    EXPECT_EQ(FontGlyphs[61].top, 104);
    EXPECT_EQ(FontGlyphs[61].bottom, 128);
}

TEST(PortLeaderboard, TimesAndLongNames) {
    char text[32];
    LeaderboardTimeText(123456, text, sizeof(text));
    EXPECT_STREQ(text, "20:34:56");
    LeaderboardTimeText(5, text, sizeof(text));
    EXPECT_STREQ(text, "00:00:05");
    LeaderboardNameText("abcdefghijklmno", text, sizeof(text)); // 15: whole
    EXPECT_STREQ(text, "abcdefghijklmno");
    LeaderboardNameText("abcdefghijklmnop", text, sizeof(text)); // 16: cut
    EXPECT_STREQ(text, "abcdefghijklmn...");
}

// The leaderboard page on the recording device: each piece, glyph and strip is one draw. The
// value column (six glyphs) shows on boards 0-30 but 8 and 25; the two arrows blink with the
// manager's counter (shown 0-30); the loading strip and the messages of states 8 and 9.
// The bonus video at half fade: the sprite constant colour is the fade, and a French subtitle
// line of its time is drawn at depth -9000 (in front of the movie's -10000); an English one is
// not drawn.
TEST_F(PortScreens, InterviewSubtitleDrawsAtItsDepthInTheFadesColour) {
    Start();
    GpuFixture gpu;
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    const s32 language = TextLanguage;
    for (const s32 lang : {2, 1}) {
        SCOPED_TRACE(lang);
        TextLanguage = lang;
        InterviewRec = {};
        InterviewRec.fade = 0.5f;
        InterviewRec.openMs = 0.0;
        InterviewRec.nowMs = 3201.0 * 1000.0 / 60.0; // frame 3201: the first line shows
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
        const size_t before = gpu.gpu.draws.size();
        InterviewDraw();
        EXPECT_EQ(ConstMaterialColour.r, 0.5f);
        EXPECT_EQ(ConstMaterialColour.a, 0.5f);
        std::vector<plat::GpuDrawRecord> drawn(gpu.gpu.draws.begin() + before, gpu.gpu.draws.end());
        const std::vector<ScreenQuad> q = ScreenQuads(drawn);
        ASSERT_EQ(q.size(), lang == 2 ? 1u : 0u);
        if (lang == 2) { // the q word of depth -9000
            EXPECT_FLOAT_EQ(q[0].depth, 1.0f / 9000.0f);
            // Its line is centred on x 340 at the scale 0.85 (the quad spans the whole texture,
            // the line its first `width` pixels), and so stays on the screen.
            MsgCanvas* line = MsgCanvasCreate(InterviewSubtitlesOf(2, nullptr)[0].text, 2, -1, -1);
            ASSERT_NE(line, nullptr);
            const f32 width = static_cast<f32>(line->width) * 0.85f;
            MsgCanvasFree(line);
            EXPECT_NEAR(q[0].x0, 340.0f - width * 0.5f, 0.01f);
            EXPECT_LE(q[0].x0 + width, 640.0f);
        }
        VertexBatchReset();
    }
    TextLanguage = language;
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    TaskReleaseAll();
    VertexBatchBufferFree();
}

TEST(PortLeaderboard, PageDrawsTheValueColumnByBoardAndBlinksItsArrows) {
    GpuFixture gpu;
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    TextureBinding pictures[4] = {};
    LeaderboardTextures = {1, &pictures[0], &pictures[1], &pictures[2], &pictures[3]};
    TextureBinding buttons = {}; // the hint strips' pictures
    void* const keptButtons = MenuButtonPack;
    MenuButtonPack = &buttons;
    QELLB* m = QELLB::Instance();
    ASSERT_NE(m, nullptr);
    m->entries.clear();
    m->entries.push_back({0, 7, 42, 123456, "AB"});
    m->pageRows = 1;
    auto draws = [&](s32 state, s32 board, s32 blink) {
        m->screenState = state;
        m->board = board;
        m->blink = blink;
        const size_t before = gpu.gpu.draws.size();
        LeaderboardScreenDraw();
        VertexBatchReset();
        return static_cast<int>(gpu.gpu.draws.size() - before);
    };
    const int page = draws(QELLB::SCREEN_PAGE, 0, 0);
    // The three hint strips, 12 frame pieces with the arrows, the page number (6), the bar, and
    // the row: rank 7 (1), "AB" (2), "20:34:56" (6 digits and 2 colons), value 000042 (6).
    EXPECT_EQ(page, 3 + 12 + 6 + 1 + 1 + 2 + 8 + 6);
    struct Case {
        s32 state, board, blink, fewer;
    } cases[] = {
        {QELLB::SCREEN_PAGE, 8, 0, 6},
        {QELLB::SCREEN_PAGE, 25, 0, 6},
        {QELLB::SCREEN_PAGE, 31, 0, 6},
        {QELLB::SCREEN_PAGE, 30, 0, 0},
        {QELLB::SCREEN_PAGE, 0, 30, 0},
        {QELLB::SCREEN_PAGE, 0, 31, 2},
        // No bar and row (18) but a message strip; the loading strip in place of the number too.
        {QELLB::SCREEN_EMPTY, 0, 0, 18 - 1},
        {9, 0, 0, 18 - 1},
        {3, 0, 0, 18 + 6 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(draws(c.state, c.board, c.blink), page - c.fewer)
            << c.state << " " << c.board << " " << c.blink;
    m->entries.clear();
    LeaderboardTextures = {}; // the pictures are this test's, not the screen's to free
    MenuButtonPack = keptButtons;
    LeaderboardRelease();
    VertexBatchBufferFree();
}

TEST(PortPages, OverAPausedStageClosingReturnsOneAndNeverEntersTheMainMenu) {
    for (s32 page : {PORT_PAGE_CONTROL_MAP, PORT_PAGE_HOW_TO_PLAY}) {
        MenuId = 77;
        PortPageOpen(page);
        EXPECT_EQ(PortScreenInStage, 1);
        s32 r = 0, frames = 0;
        for (; frames < 120 && !r; frames++) {
            PadPress[0] = frames == 40 ? 0x2 : 0;
            r = PortPageStep(page);
        }
        PadPress[0] = 0;
        EXPECT_EQ(r, 1);
        EXPECT_EQ(MenuId, 77);
        PortPageClose(page);
        EXPECT_EQ(PortScreenInStage, 0);
    }
}

} // namespace

namespace {
// The bonus video over music streams that play: the menus' music stream stops when it opens.
class PortScreensMusic : public MenuModeTest {
  protected:
    void TearDown() override {
        MenuModeTest::TearDown();
        table.Shutdown();
        StreamPlayerTable::InstanceSet(nullptr);
    }
    StreamPlayerTable table;
};

TEST_F(PortScreensMusic, TheBonusVideoStopsTheMusicThatPlays) {
    res.Put("ADX/advsng_1.adx", plat::StreamHeaderImage({48000, 2, 48000 * 60}));
    StreamPlayerTable::InstanceSet(&table);
    table.Init(0, 0);
    streamsRun = true;
    ToMainMenu();
    ASSERT_GE(Until(60, [] { return MusicBusy() == 1; }), 0); // the main menu's music plays
    const u32 frames = 1080000;
    std::memcpy(&SaveImageBuf[44], &frames, 4);
    ToHelpEntry(1);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuId == MENU_INTERVIEW && InterviewRec.h.show == 1; }), 0);
    Frame();
    EXPECT_EQ(MusicBusy(), 0);
}

// The bonus video plays the movie file of the resource folder (a bare file name was looked for in
// the working folder: the movie never opened and the video ended in its first step).
class PortScreensMovie : public MenuModeTest {
  protected:
    void TearDown() override {
        if (SoundSystem* s = SoundSystem::Instance())
            if (s->movie) s->movie->Shutdown();
        TextLanguage = language;
        MenuModeTest::TearDown();
    }
    u8 language = TextLanguage;
};

TEST_F(PortScreensMovie, TheBonusVideoPlaysTheMovieOfTheResourceFolder) {
    // The shell sets the movie system up on the audio kit at start-up, before the menus run.
    SoundSystem* s = SoundSystem::Instance();
    ASSERT_TRUE(s && s->movie);
    ASSERT_TRUE(s->movie->Initialize(0, 1));
    TextLanguage = 1;
    res.Put("interview.sfd", plat::MovieHeaderImage({64, 32, 600, 30000}));
    ToMainMenu();
    const u32 frames = 1080000;
    std::memcpy(&SaveImageBuf[44], &frames, 4);
    ToHelpEntry(1);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuId == MENU_INTERVIEW && InterviewRec.h.show == 1; }), 0);
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(MenuId, MENU_INTERVIEW);
    EXPECT_EQ(InterviewRec.h.show, 1);
    ASSERT_NE(s->current, nullptr);
    EXPECT_EQ(s->current->GetStatus(), MOVIE_PLAYING);
    EXPECT_FLOAT_EQ(s->current->GetDuration(), 20000.0f); // 600 pictures at 30 a second
}
} // namespace
