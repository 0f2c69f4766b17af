// The story select screen and the story intro over the running menu mode: panels placed by the
// stories on offer, an opened story's scene list, and the synopsis before a story starts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"

namespace {

class StoryScreens : public MenuModeTest {
  protected:
    // Title, main menu, single player: the story choice (single player has no other entry open).
    void ToStorySelect() {
        SaveSlot = 0;
        AdvertiseProlog();
        CurrentMode->init();
        started = true;
        ASSERT_GE(Until(100, [] { return MenuId == MENU_TITLE && MenuStep == 2; }), 0);
        Press("RETURN");
        ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN && MenuStep == 2; }), 0);
        Press("X");
        // With another single-player entry open, the sub-menu opens on the story entry first.
        ASSERT_GE(Until(100, [] { return MenuId == MENU_STORY || MenuStep == 4; }), 0);
        if (MenuId == MENU_MAIN) Press("X");
        ASSERT_GE(Until(200, [] { return MenuId == MENU_STORY && MenuStep == 2; }), 0);
    }
};

TEST_F(StoryScreens, PanelsMakeRoomForTheThirdStoryAndAnOpenedOneMovesToTheList) {
    ToStorySelect();
    EXPECT_FLOAT_EQ(StoryPanels[0].x, 120.0f);
    EXPECT_FLOAT_EQ(StoryPanels[1].x, 370.0f);
    EXPECT_EQ(StorySelectRec.panels[2].panelIn, 0);
    EXPECT_EQ(StorySelectRec.cursorShown, 1);
    MenuModeFree();
    TaskReleaseAll();
    started = false;

    // Both stories cleared: the third one is offered between them.
    SaveImageBuf[13459] = SaveImageBuf[13460] = 1;
    ToStorySelect();
    ASSERT_GE(Until(200, [] { return StoryPanels[0].x < 60.01f; }), 0);
    EXPECT_NEAR(StoryPanels[1].x, 420.0f, 0.01f);
    EXPECT_NEAR(StoryPanels[2].x, 240.0f, 0.01f);

    // Story 1 is opened: its panel goes to x 100 and its scene list opens.
    Press("RIGHT"); // story 0 to story 2 (the middle panel)
    Press("RIGHT");
    ASSERT_EQ(StorySelectRec.storyCursor, 1);
    Press("X");
    ASSERT_GE(Until(200, [] { return MenuStep == 5; }), 0);
    ASSERT_GE(Until(200, [] { return StoryPanels[1].x < 100.01f; }), 0);
    EXPECT_EQ(StorySelectRec.panels[1].listShown, 1);
    EXPECT_EQ(StorySelectRec.cursorShown, 0);

    // Down to the last scene: the window shows the last three with the cursor on the bottom row.
    Press("DOWN", 16);
    EXPECT_EQ(StorySelectRec.panels[1].sceneCursor, 14);
    ASSERT_GE(Until(20, [] { return StorySelectRec.h.busy == 0; }), 0);
    EXPECT_EQ(StoryPanels[1].listTop, 12);
    EXPECT_EQ(StoryPanels[1].listRow, 2);
    EXPECT_FLOAT_EQ(StoryPanels[1].listScroll, 960.0f);
    EXPECT_EQ(StoryPanels[1].canScrollUp, 1);
    EXPECT_EQ(StoryPanels[1].canScrollDown, 0);

    // On screen: the three scene rows of the window (12 to 14) all inside the band, the chosen
    // one framed (frame 1) on the bottom row, the up arrow only, and the title's letters side by
    // side.
    Task* screen = TaskFindByName("storyMainExec");
    ASSERT_NE(screen, nullptr);
    MenuSpriteCount = 0;
    screen->disp(screen);
    std::multiset<int> frames;
    f32 selectedY = -1.0f;
    for (s32 i = 0; const KZS_SPRITE* s = MenuSpriteQueued(i); i++) {
        frames.insert(s->frames->textureIndex);
        if (s->frames->textureIndex == 1) selectedY = s->pos.y;
    }
    MenuSpriteCount = 0;
    for (int scene : {12, 13, 14})
        EXPECT_EQ(frames.count(7 + scene), 1u) << scene;
    EXPECT_EQ(frames.count(1), 1u);
    EXPECT_FLOAT_EQ(selectedY, 285.0f);
    EXPECT_EQ(frames.count(41), 1u);
    EXPECT_EQ(frames.count(2), 1u);
    EXPECT_EQ(frames.count(3), 1u);
}

// A cursor left on the last story by a file where it was open (another file loaded since, with
// the last story locked) comes back to the first story: confirming starts story 0, not the last.
TEST_F(StoryScreens, ACursorLeftOnALockedLastStoryStartsOnTheFirst) {
    SaveImageBuf[13459] = SaveImageBuf[13460] = 1;
    ToStorySelect();
    Press("RIGHT"); // story 0 to the last story
    ASSERT_EQ(StorySelectRec.storyCursor, 2);
    Press("Z");
    ASSERT_EQ(MenuId, MENU_MAIN);
    // Another file is loaded, where neither story is cleared; the story select is opened again.
    SaveImageBuf[13459] = SaveImageBuf[13460] = 0;
    StorySelectEnter();
    MenuId = MENU_STORY;
    ASSERT_GE(Until(200, [] { return MenuStep == 2; }), 0);
    EXPECT_EQ(StorySelectRec.panels[2].panelIn, 0);
    EXPECT_EQ(StorySelectRec.storyCursor, 0);
    Press("X");
    EXPECT_EQ(MenuId, MENU_SYNOPSIS);
    EXPECT_EQ(Progress.currentStory, 1);
}

// A story not cleared yet starts at its reached position through the synopsis.
// Opened from the emblem results, back returns there (once); opened from the main menu, back
// returns to the main menu.
TEST_F(StoryScreens, BackReturnsToWhereTheStorySelectWasOpenedFrom) {
    ToStorySelect();
    StorySelectRec.fromEmblems = 1;
    BossAttackRec.fromEmblems = 1;
    Press("Z");
    EXPECT_EQ(MenuId, MENU_EMBLEMS);
    EXPECT_EQ(StorySelectRec.fromEmblems, 0);
    EXPECT_EQ(BossAttackRec.fromEmblems, 0);
    StorySelectEnter();
    MenuId = MENU_STORY;
    ASSERT_GE(Until(200, [] { return MenuStep == 2; }), 0);
    Press("Z");
    EXPECT_EQ(MenuId, MENU_MAIN);
}

TEST_F(StoryScreens, SynopsisSpeaksEachLineOnceAtItsHeightAndBackRestoresThePosition) {
    for (u8 voices : {0, 1}) {
        SaveImageBuf.storyReached[0] = 5; // synopsis entry 2 (from position 4)
        ToStorySelect();
        VoiceLanguage = voices;
        Progress.storyPos = 7;
        Press("X");
        ASSERT_EQ(MenuId, MENU_SYNOPSIS);
        EXPECT_EQ(SynopsisRec.synopsis, 2);
        EXPECT_EQ(SynopsisSkip, 0);
        EXPECT_EQ(Progress.storyPos, 5);
        EXPECT_EQ(Progress.currentStory, 1);
        ASSERT_GE(Until(100, [] { return MenuStep == 2; }), 0);

        // Every voice start is taken off its channel at once, with the scroll it came at.
        const SynopsisEntry& e = SynopsisTable[2];
        std::vector<std::pair<s32, f32>> spoken;
        for (int f = 0; f < 700 && SynopsisRec.done == 0; f++) {
            Frame();
            for (VoiceChannel& ch : MusicStatePtr->voice)
                if (ch.clip >= 3000) {
                    spoken.push_back({ch.clip, SynopsisScroll});
                    ch.clip = -1;
                }
        }
        ASSERT_EQ(spoken.size(), static_cast<size_t>(e.lineCount)) << int(voices);
        for (s32 l = 0; l < e.lineCount; l++) {
            EXPECT_EQ(spoken[l].first, e.lines[l].voice);
            EXPECT_FLOAT_EQ(static_cast<f32>(e.lines[l].offset[voices]) + spoken[l].second + 480.0f, 359.0f);
        }
        EXPECT_EQ(SynopsisRec.done, 1);
        if (voices == 0) {
            // The narration has ended: the story starts.
            ASSERT_GE(Until(100, [this] { return last == 1; }), 0);
            EXPECT_EQ(NextGameModeState, GM_STORY_NEXT);
        } else {
            MenuStep = 2; // back instead, as during the narration
            SynopsisRec.done = 0;
            Press("Z");
            ASSERT_GE(Until(100, [] { return MenuId == MENU_STORY; }), 0);
            EXPECT_EQ(Progress.storyPos, 7);
            ASSERT_GE(Until(100, [] { return MenuStep == 2; }), 0);
        }
        MenuModeFree();
        TaskReleaseAll();
        started = false;
    }
}

TEST_F(StoryScreens, PositionZeroShowsNoSynopsis) {
    ToStorySelect();
    Press("X");
    ASSERT_EQ(MenuId, MENU_SYNOPSIS);
    EXPECT_EQ(SynopsisSkip, 1);
    ASSERT_GE(Until(100, [this] { return last == 1; }), 0);
    EXPECT_EQ(SynopsisRec.textOn, 0);
    EXPECT_EQ(SynopsisFade, 0.0f);
    EXPECT_EQ(NextGameModeState, GM_STORY_NEXT);
    EXPECT_EQ(Progress.currentStory, 1);
}

TEST(SynopsisSelect, LastEntryOfTheStoryUpToThePosition) {
    struct Case {
        s32 story, position, entry, picture, skip;
    } cases[] = {{0, 0, 0, 0, 1},  {0, 1, 0, 0, 0},   {0, 3, 1, 0, 0},  {0, 41, 23, 6, 0}, {0, 99, 23, 6, 0},
                 {1, 9, 28, 7, 0}, {1, 39, 45, 5, 0}, {2, 2, 46, 8, 0}, {2, 5, 48, 0, 0}};
    for (const Case& c : cases) {
        SynopsisSelect(c.story, c.position);
        EXPECT_EQ(SynopsisRec.synopsis, c.entry) << c.story << " " << c.position;
        EXPECT_EQ(SynopsisRec.picture, c.picture) << c.story << " " << c.position;
        EXPECT_EQ(SynopsisSkip, c.skip) << c.story << " " << c.position;
    }
}

// On a wide screen the picture comes in two parts, the left four fifths and the right fifth, side
// by side: each part that loaded is drawn at its place, and a missing part leaves its place empty
// (the left part is not stretched over the whole screen as a 4:3 picture in its stead).
TEST(SynopsisPicture, AWideScreenDrawsEachPartThatLoadedAtItsPlace) {
    GpuFixture fx;
    const f32 width = WindowWidth, height = WindowHeight;
    WindowWidth = 1280.0f;
    WindowHeight = 720.0f;
    const std::vector<uint8_t> dds = DdsA8R8G8B8(8, 8, std::vector<uint32_t>(64, 0xFFFFFFFFu));
    const f32 aspect = (1280.0f / 640.0f) / (720.0f / 480.0f); // the window's, against 640 x 480
    const f32 wide = 640.0f * aspect / (4.0f / 3.0f), left = 320.0f - wide / 2.0f;
    struct Case {
        bool leftPart, rightPart;
    } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftPart << c.rightPart);
        ResourceFolder res;
        if (c.leftPart) res.Put("QEL/arasuji/arasujiTarvo1280.dds", std::string(dds.begin(), dds.end()));
        if (c.rightPart) res.Put("QEL/arasuji/arasujiTarvo1280_1.dds", std::string(dds.begin(), dds.end()));
        SynopsisSelect(0, 1);
        SynopsisLoad();
        SynopsisFade = 1.0f;
        fx.gpu.draws.clear();
        SynopsisDisplay(nullptr);
        const std::vector<ScreenQuad> q = ScreenQuads(fx.gpu.draws);
        ASSERT_EQ(q.size(), size_t(c.leftPart) + size_t(c.rightPart));
        size_t k = 0;
        if (c.leftPart) {
            EXPECT_NEAR(q[k].x0, left, 0.01f);
            EXPECT_NEAR(q[k].x1, left + wide * 0.8f, 0.01f);
            EXPECT_NEAR(q[k].u1, 1.0f, 1e-5f);
            k++;
        }
        if (c.rightPart) {
            EXPECT_NEAR(q[k].x0, left + wide * 0.8f, 0.01f);
            EXPECT_NEAR(q[k].x1, left + wide, 0.01f);
        }
        SynopsisUnload();
    }
    SynopsisFade = 0.0f;
    WindowWidth = width;
    WindowHeight = height;
}

TEST(StoryListScroll, ShortListsNeverScrollAndTheLastSceneShowsTheLastThree) {
    struct Case {
        s32 count, cursor, top, row;
    } cases[] = {{1, 0, 0, 0}, {2, 1, 0, 1}, {3, 2, 0, 2}, {15, 14, 12, 2}, {15, 3, 1, 2}};
    for (const Case& c : cases) {
        StoryPanels[0] = {};
        for (s32 k = 0; k <= c.cursor; k++)
            StoryListScroll(0, c.count, k);
        EXPECT_EQ(StoryPanels[0].listTop, c.top) << c.count << " " << c.cursor;
        EXPECT_EQ(StoryPanels[0].listRow, c.row) << c.count << " " << c.cursor;
    }
}

} // namespace
