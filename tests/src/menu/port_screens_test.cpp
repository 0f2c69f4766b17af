// The port's own screens over the running menu mode and over a paused stage: the how-to-play
// pages, the control map, the credits roll, the bonus video and the leaderboard texts.
#include <gtest/gtest.h>

#include <cstring>

#include "src/Kzutil/kzrender.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/menu/menu.h"
#include "src/menu/port_screens.h"
#include "src/pad.h"
#include "src/task.h"
#include "tests/support/menu_fixture.h"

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
