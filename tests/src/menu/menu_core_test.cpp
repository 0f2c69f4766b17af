// Menu mode pieces: the screen table's unload-before-load order, the first menu by return
// reason, lives raised on leaving for play, the fade manager, the theme colour, the story
// starters, the screen effect's loading and the list scroll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/asyn_do.h"
#include "engine/vertex_batch.h"
#include "port/launch_config.h"
#include "port/render_glue.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/menu/menu_cursor.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

std::vector<std::string> g_calls;
s32 g_loaded[3];
template <int R> void Load() {
    g_calls.push_back("load " + std::to_string(R));
    if (g_loaded[R]) g_calls.back() += " again";
    g_loaded[R] = 1;
}
template <int R> void Unload() {
    if (g_loaded[R]) g_calls.push_back("unload " + std::to_string(R));
    g_loaded[R] = 0;
}

TEST(MenuCore, ScreenSetsUnloadDroppedScreensFirstAndNeverReload) {
    MenuScreenRow saved[MENU_SCREEN_ROWS];
    std::copy(MenuScreenTable, MenuScreenTable + MENU_SCREEN_ROWS, saved);
    for (MenuScreenRow& row : MenuScreenTable)
        row = {0, nullptr, nullptr};
    MenuScreenTable[2] = {0, Load<0>, Unload<0>};
    MenuScreenTable[5] = {0, Load<1>, Unload<1>};
    MenuScreenTable[17] = {0, Load<2>, Unload<2>};
    MusicKeep = 1;
    const s32 first[] = {2, 5};
    MenuScreensLoad(first, 2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"load 0", "load 1"}));
    g_calls.clear();
    // The keep flags only say what is needed: a loaded screen's load does nothing (its loaded
    // word), the dropped one is unloaded before the new one loads.
    const s32 second[] = {17, 2};
    g_loaded[0] = 1;
    MenuScreenTable[2].load = [] {
        if (!g_loaded[0]) Load<0>();
    };
    MenuScreensLoad(second, 2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"unload 1", "load 2"}));
    EXPECT_EQ(MenuScreenTable[2].Keep, 1);
    EXPECT_EQ(MenuScreenTable[5].Keep, 0);
    MusicKeep = 0;
    std::copy(saved, saved + MENU_SCREEN_ROWS, MenuScreenTable);
}

class MenuMode : public ::testing::Test {
  protected:
    void SetUp() override {
        MenuFixtureWrite(res);
        WindowWidth = 640.0f;
        WindowHeight = 480.0f;
        GameModeInit();
        ProgressReset();
        TitleIntroPending = 0;
    }
    void TearDown() override {
        MenuModeFree();
        TaskReleaseAll();
        GameShutdown();
        MenuFixtureReset();
    }
    ResourceFolder res;
    FakeTextureSlots slots;
};

TEST(MenuCore, FlowOpeningRunsTheShownWorkAtStepZeroAndTheReadyWorkOnceTheScreenIsStill) {
    MenuFlowHeader h = {};
    std::vector<std::string> calls;
    const auto shown = [&] { calls.push_back("shown " + std::to_string(h.show) + " " + std::to_string(MenuStep)); };
    const auto ready = [&] { calls.push_back("ready " + std::to_string(MenuStep)); };
    MenuStep = 0;
    EXPECT_TRUE(MenuFlowOpening(h, shown, ready));
    EXPECT_EQ(MenuStep, 1);
    h.busy = 1; // the screen still animates: step 1 waits
    EXPECT_TRUE(MenuFlowOpening(h, shown, ready));
    EXPECT_EQ(MenuStep, 1);
    h.busy = 0;
    EXPECT_TRUE(MenuFlowOpening(h, shown, ready));
    EXPECT_EQ(MenuStep, 2);
    EXPECT_FALSE(MenuFlowOpening(h, shown, ready)); // step 2 and on are the screen's own
    EXPECT_EQ(MenuStep, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"shown 1 0", "ready 1"}));
    MenuStep = 0;
}

TEST_F(MenuMode, FirstMenuByReturnReasonAndRecordsRestored) {
    struct Case {
        s32 reason;
        s32 id;
    } cases[] = {{3, MENU_STAGE_SELECT}, {5, MENU_BOSS_ATTACK}, {7, MENU_TITLE}, {0, MENU_TITLE}};
    for (const Case& c : cases) {
        StageMapRec.cursorSpot = 12;
        StageMapRec.missionOpen = 1;
        BossAttackRec.storyCursor = 1;
        MenuRecordsSave();
        StageMapRec.cursorSpot = 0;
        BossAttackRec.storyCursor = 0;
        MenuReturnReason = c.reason;
        AdvertiseProlog();
        MenuModeInit();
        EXPECT_EQ(MenuId, c.id) << c.reason;
        EXPECT_EQ(MenuReturnReason, 0);
        EXPECT_EQ(FadeRecord.request, 0);
        if (c.reason == 3) {
            EXPECT_EQ(StageMapRec.cursorSpot, 12);
            EXPECT_EQ(StageMapRec.missionOpen, 0);
        }
        if (c.reason == 5) {
            EXPECT_EQ(BossAttackRec.storyCursor, 1);
        }
        MenuModeFree();
    }
}

// The stage map's panels for a cleared stage (13, spot 23): the tabs by the cleared missions, the
// emblem mark and rank letter of each cleared one, the stage picture, and the chosen mission's
// best time, score, rings and plays; missions 2 and 3 show the time and the plays only.
TEST_F(MenuMode, StageMapShowsTheChosenMissionsBestRecords) {
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    TextLanguage = 1;
    StageRecord& sr = SaveImageBuf.stages[13];
    sr.grades[0] = 3;
    sr.attempts[0] = 5;
    sr.best[0][0].rings = 67;
    sr.best[0][0].score = 12345;
    sr.best[0][0].minutes = 1, sr.best[0][0].seconds = 23, sr.best[0][0].hundredths = 45;
    AdvertiseProlog();
    MenuModeInit();
    StageSelectEnter();
    StageMapRecord& r = StageMapRec;
    r.cursorSpot = 23;
    r.h.show = r.baseShown = r.panelA = r.panelD = r.missionOpen = r.missionActive = 1;
    Task* map = TaskFindByName("stageMapExec");
    ASSERT_NE(map, nullptr);
    const KZS_TEXTURE_LIST* share = static_cast<const KZS_TEXTURE_LIST*>(GetDataExport("texlist_advShareData"));
    struct Drawn {
        std::multiset<int> map, digits;
    };
    auto display = [&](s32 mission) {
        r.missionCursorFlow = static_cast<u8>(mission);
        for (int i = 0; i < 40; i++)
            map->exec(map);
        MenuSpriteCount = 0;
        map->disp(map);
        Drawn d;
        for (s32 i = 0; const KZS_SPRITE* s = MenuSpriteQueued(i); i++) {
            const int frame = s->frames->textureIndex;
            if (s->texlist == share)
                d.digits.insert(frame);
            else if (s->pos.z != -1000.0f) // not a tile of the map's background
                d.map.insert(frame);
        }
        MenuSpriteCount = 0;
        return d;
    };
    const Drawn first = display(0);
    for (int frame : {74, 75, 80, 81, 82, 85, 8, 93, 90, 98, 99, 100, 101})
        EXPECT_EQ(first.map.count(frame), 1u) << frame;
    EXPECT_EQ(first.map.count(88), 4u); // the rank letters of the four missions not cleared
    EXPECT_EQ(first.digits.count(13), 1u); // the emblem mark of mission 1
    // 01:23.45, 12345, 67 and 5.
    const std::multiset<int> digits = {0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 6, 7, 5};
    std::multiset<int> shown;
    for (int n : first.digits)
        if (n <= 9) shown.insert(n);
    EXPECT_EQ(shown, digits);

    const Drawn second = display(1);
    for (int frame : {92, 98, 101})
        EXPECT_EQ(second.map.count(frame), 1u) << frame;
    for (int frame : {93, 99, 100})
        EXPECT_EQ(second.map.count(frame), 0u) << frame;
    DataLibraryUnload();
}

// The shared digits and emblem marks a screen queues carry its fade (they are drawn tinted by
// the sprite colour current when queued): the boss attack's best times and the emblem results'
// totals at a fade of one half.
TEST_F(MenuMode, SharedDigitsShowAtTheScreensFade) {
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    AdvertiseProlog();
    MenuModeInit();
    AdvShareDataLoad();
    SaveImageBuf.bossAttack[0].grades[0] = 1; // the course's emblem mark too
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    {
        raster::DrawHarness harness;
        struct Case {
            const char* screen;
            void (*display)();
            size_t digits; // digits, separators and marks
        } cases[] = {
            {"boss attack",
             [] {
                 BossAttackFade = 0.5f;
                 BossAttackDisplay(nullptr);
             },
             3 * 8 + 1},
            {"emblem results",
             [] {
                 EmblemPanelAlpha[3] = 0.5f;
                 EmblemResultDisplay(nullptr);
             },
             3 + 3 + 8},
        };
        for (const Case& c : cases) {
            harness.gpu.draws.clear();
            MenuSpriteCount = 0;
            ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
            c.display();
            MenuSpriteFlush();
            size_t shown = 0;
            for (const ScreenQuad& q : ScreenQuads(harness.gpu.draws))
                if (q.depth == 0.1f) { // the shared sprites stand at depth -10
                    EXPECT_EQ(q.colour, 0x7F7F7F7Fu) << c.screen;
                    shown++;
                }
            EXPECT_EQ(shown, c.digits) << c.screen;
        }
    }
    BossAttackFade = 0.0f;
    EmblemPanelAlpha[3] = 0.0f;
    VertexBatchBufferFree();
    DataLibraryUnload();
}

// The stage map's shared digits are tinted by the colour current when queued: the chosen
// mission's best time, score, rings and plays show in the record panel's full colour, and the
// saved ring total at the spots' fade (full once the spots are in), as does the emblem mark.
TEST_F(MenuMode, StageMapRecordsAndRingTotalShowInFullColour) {
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    TextLanguage = 1;
    StageRecord& sr = SaveImageBuf.stages[13];
    sr.grades[0] = 3;
    sr.attempts[0] = 5;
    sr.best[0][0].rings = 67;
    sr.best[0][0].score = 12345;
    sr.best[0][0].minutes = 1, sr.best[0][0].seconds = 23, sr.best[0][0].hundredths = 45;
    TotalRings = 1234;
    AdvertiseProlog();
    MenuModeInit();
    StageSelectEnter();
    StageMapRecord& r = StageMapRec;
    r.cursorSpot = 23;
    r.h.show = r.baseShown = r.panelA = r.panelD = r.missionActive = 1;
    Task* map = TaskFindByName("stageMapExec");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    {
        raster::DrawHarness harness;
        struct Case {
            u8 missionOpen;
            size_t shared; // digits, separators and the emblem mark
        } cases[] = {
            {1, 8 + 5 + 2 + 1 + 1}, // 01:23.45, 12345, 67, 5 and the mark
            {0, 4 + 1},             // 1234 and the mark
        };
        for (const Case& c : cases) {
            r.missionOpen = c.missionOpen;
            for (int i = 0; i < 40; i++)
                map->exec(map);
            harness.gpu.draws.clear();
            MenuSpriteCount = 0;
            ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
            map->disp(map);
            MenuSpriteFlush();
            size_t shown = 0;
            for (const ScreenQuad& q : ScreenQuads(harness.gpu.draws))
                if (q.depth == 0.1f) { // the shared sprites stand at depth -10
                    EXPECT_EQ(q.colour, 0xFFFFFFFFu) << int(c.missionOpen);
                    shown++;
                }
            EXPECT_EQ(shown, c.shared) << int(c.missionOpen);
        }
    }
    TotalRings = 0;
    VertexBatchBufferFree();
    DataLibraryUnload();
}

// On a wide screen the whole-map picture shows 853 of its 2048 columns at each resting place of
// the map (663 at -640), and a span sliding 46 columns a frame toward the new place between them.
TEST_F(MenuMode, StageMapWideMapSpansFollowTheMapPlace) {
    const f32 width = WindowWidth, height = WindowHeight;
    WindowWidth = 854.0f;
    WindowHeight = 480.0f;
    AdvertiseProlog();
    MenuModeInit();
    Task* map = TaskFindByName("stageMapExec");
    ASSERT_NE(map, nullptr);
    SaveImageBuf.stages[StageRecordIndex(23)].grades[0] = 1; // the cursor's spot 0 is open
    StageMapOpenRefresh();
    StageMapRec.cursorSpot = 0;
    struct Step {
        s32 mode, frames; // the mode set, then frames of the screen's exec
        s32 mapX;
        f32 first, last, width;
    } steps[] = {
        {0, 1, 0, 0, 853, 853},          // at rest
        {1, 3, -138, 138, 991, 853},     // sliding toward -320
        {1, 9, -320, 532, 1385, 853},    // at rest: columns 532 to 1385
        {3, 19, -1194, 1385, 2048, 853}, // the span has arrived, the map has not: cut at 2048
        {3, 2, -1280, 1385, 2048, 853},  // the far place
        {2, 14, -640, 1385, 2048, 663},  // the place at -640 draws its columns 663 wide
        {0, 1, -594, 1339, 2048, 853},   // back toward 0
    };
    for (const Step& st : steps) {
        StageMapMode = st.mode;
        for (s32 i = 0; i < st.frames; i++)
            map->exec(map);
        f32 first = -1, last = -1, w = -1;
        StageMapWideColumns(&first, &last, &w);
        EXPECT_EQ(StageMapX, st.mapX) << st.mode;
        EXPECT_EQ(first, st.first) << st.mapX;
        EXPECT_EQ(last, st.last) << st.mapX;
        EXPECT_EQ(w, st.width) << st.mapX;
    }
    WindowWidth = width;
    WindowHeight = height;
    std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
}

// The map opens at the part that holds the cursor's open spot: back from a play the cursor is
// restored, and the map scrolls to where it stands (as the cursor's moves would have taken it)
// instead of opening at the near part with the cursor off the screen.
TEST_F(MenuMode, StageMapOpensAtTheCursorsPartOfTheMap) {
    struct Case {
        f32 width;
        s32 stage, spot, mode, mapX;
    } cases[] = {
        {640.0f, 23, 0, 2, -640},   // column 19: past x 520 at the margin (80) and at -320
        {853.0f, 23, 0, 1, -320},   // wide: past x 660 at 0, not past 840 at -320
        {640.0f, 40, 30, 3, -1360}, // the far part (-1280 minus the margin)
        {640.0f, 13, 23, 0, 80},    // column 1: the near part, at the margin
    };
    for (const Case& c : cases) {
        WindowWidth = c.width;
        std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
        SaveImageBuf.stages[StageRecordIndex(c.stage)].grades[0] = 1;
        StageMapOpenRefresh(); // stands for the map shown before the play
        MenuRecordsReset();
        StageMapRec.cursorSpot = static_cast<s8>(c.spot);
        MenuRecordsSave();
        MenuReturnReason = 3;
        AdvertiseProlog();
        MenuModeInit();
        ASSERT_EQ(MenuId, MENU_STAGE_SELECT);
        for (s32 i = 0; i < 60; i++)
            MenuModeExec();
        EXPECT_EQ(MenuStep, 2) << c.spot;
        EXPECT_EQ(StageMapRec.cursorSpot, c.spot) << c.spot;
        EXPECT_EQ(StageMapMode, c.mode) << c.spot << " " << c.width;
        EXPECT_EQ(StageMapX, c.mapX) << c.spot << " " << c.width;
        MenuModeFree();
    }
    WindowWidth = 640.0f;
    std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
}

// A narrow screen lowers the map by one place when the cursor goes left of x 60, from the far
// place too; the garden's entries open and start by their characters' garden flags.
TEST_F(MenuMode, StageMapNarrowScrollAndGardenEntries) {
    AdvertiseProlog();
    MenuModeInit();
    for (s32 stage : {23, 22}) // spots 0 and 24
        SaveImageBuf.stages[StageRecordIndex(stage)].grades[0] = 1;
    StageMapRecord& r = StageMapRec;
    r.cursorSpot = 24;
    StageMapMode = 3;
    StageMapX = -1280;
    EXPECT_EQ(StageMapCursorMove(2), 1);
    EXPECT_EQ(r.cursorSpot, 0); // column 19: x 1140 - 1280 on screen
    EXPECT_EQ(StageMapMode, 2);

    SaveImageBuf.gardenKeys[6] = 1; // the second entry's character
    r.cursorSpot = 22;              // the garden
    struct Case {
        u8 entry;
        s32 open;
    } cases[] = {{0, 0}, {1, 3}, {2, 0}};
    for (const Case& c : cases) {
        r.missionCursorFlow = c.entry;
        EXPECT_EQ(StageMapMissionOpen(), c.open) << int(c.entry);
    }
    r.missionCursorFlow = 1;
    EXPECT_EQ(StageMapStart(), 3);
    EXPECT_EQ(StageNumber, 90);
    EXPECT_EQ(Player1Char, 6);
    std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
    Player1Char = 0;
}

// The button-hint strips: three on a menu without a handler, two on the file menu, none while
// hints are off or the loading overlay shows, and none without the button pictures.
TEST_F(MenuMode, HintStripsByMenuAndNoneUnderTheLoadingOverlay) {
    AdvertiseProlog();
    MenuModeInit();
    TextureBinding buttons = {};
    void* const kept = MenuButtonPack;
    struct Case {
        s32 id, hints, loading, strips;
        bool pictures;
    } cases[] = {{11, 1, 0, 3, true}, {9, 1, 0, 2, true}, {11, 0, 0, 0, true}, {11, 1, 1, 0, true},
                 {11, 1, 0, 0, false}};
    for (const Case& c : cases) {
        MenuId = c.id;
        MenuHintsOn = c.hints;
        LoadingActive = c.loading;
        MenuButtonPack = c.pictures ? &buttons : nullptr;
        MenuRectCount = 0;
        if (c.id == 9) FileFlowReset();
        EXPECT_EQ(MenuDispatch(), 0) << c.id;
        EXPECT_EQ(MenuRectCount, c.strips) << c.id << " " << c.hints << " " << c.loading << " " << c.pictures;
    }
    MenuButtonPack = kept;
    LoadingActive = 0;
    MenuRectCount = 0;
}

TEST_F(MenuMode, LeavingForPlayRaisesLivesBelowFour) {
    struct Case {
        s16 before, after;
    } cases[] = {{2, 4}, {0, 4}, {6, 6}};
    for (const Case& c : cases) {
        AdvertiseProlog();
        MenuModeInit();
        Lives[0] = Lives[1] = c.before;
        MenuId = MENU_SYNOPSIS; // with no synopsis the story starts once the screens have settled
        SynopsisSkip = 1;
        MenuStep = 5;
        EXPECT_EQ(MenuModeExec(), 1);
        EXPECT_EQ(NextGameModeState, GM_STORY_NEXT);
        EXPECT_EQ(Lives[0], c.after);
        EXPECT_EQ(Lives[1], c.after);
        MenuModeFree();
    }
}

TEST_F(MenuMode, FadeManagerCoversInThirtyTwoFramesAndUncoversAfterAHold) {
    AdvertiseProlog();
    MenuModeInit();
    FadeRecord.alpha = 0;
    FadeRecord.request = 1;
    int frames = 0;
    do {
        FadeManagerExec(nullptr);
        frames++;
    } while (FadeRecord.changing && frames < 100);
    EXPECT_EQ(frames - 1, 32);
    EXPECT_EQ(FadeRecord.alpha, 255);
    FadeRecord.request = 0;
    for (int i = 0; i < 30; i++) {
        FadeManagerExec(nullptr);
        EXPECT_EQ(FadeRecord.alpha, 255) << i;
    }
    frames = 0;
    do {
        FadeManagerExec(nullptr);
        frames++;
    } while (FadeRecord.alpha > 0 && frames < 100);
    EXPECT_EQ(frames, 32);
}

TEST_F(MenuMode, ScreenEffectLoadsATheme) {
    AdvertiseProlog();
    MenuModeInit();
    ScreenEffectRelease();
    // On a 4:3 window the same theme loads nothing a second time.
    ScreenEffectLoad(1);
    EXPECT_EQ(ScreenEffectIndex, 0);
    const int made = slots.made;
    ScreenEffectLoad(2);
    EXPECT_EQ(slots.made, made);
    // A saved theme above 10 counts as theme 0.
    MenuOptionByte = 14;
    EXPECT_EQ(MenuThemeGet(), 0);
    ScreenEffectLoad(1);
    EXPECT_EQ(ScreenEffectIndex, 0);
    // The fade runs down in 30 frames with show cleared.
    ScreenEffectFade = 1.0f;
    ScreenEffectRec.h.show = 0;
    Task* task = nullptr;
    for (Task* t = TaskLevelHeads[2];; t = t->next) {
        if (t->name && std::string(t->name) == "screenEffectExec") task = t;
        if (t->next == TaskLevelHeads[2]) break;
    }
    ASSERT_NE(task, nullptr);
    for (int i = 0; i < 30; i++)
        task->exec(task);
    EXPECT_EQ(ScreenEffectFade, 0.0f);
    task->exec(task);
    EXPECT_EQ(ScreenEffectRec.h.busy, 0);

    // Drawn as its eight tiles behind the menus, never on the title.
    ScreenEffectFade = 1.0f;
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    {
        raster::DrawHarness harness;
        struct Case {
            s32 menu;
            size_t quads;
        } cases[] = {{MENU_TITLE, 0}, {MENU_OPTIONS, 8}};
        for (const Case& c : cases) {
            harness.gpu.draws.clear();
            MenuId = c.menu;
            ScreenEffectRec.h.show = 1;
            task->disp(task);
            EXPECT_EQ(ScreenQuads(harness.gpu.draws).size(), c.quads) << c.menu;
        }
        // Released under it (a reset), it loads again as it draws, keeping the current frame up
        // and not holding the loading overlay after it.
        ScreenEffectRelease();
        NowLoadingMode = 1;
        LoadingActive = 1;
        task->disp(task);
        EXPECT_EQ(ScreenEffectIndex, 0);
        EXPECT_EQ(NowLoadingMode, 1);
        EXPECT_EQ(LoadingActive, 0);
    }
    VertexBatchBufferFree();
}

TEST(MenuTheme, ColourSettlesTowardTheTheme) {
    MenuOptionByte = 5;
    for (f32& c : MenuThemeColour)
        c = 1.0f;
    int settled[3] = {0, 0, 0};
    const f32 goal[3] = {0.99609375f, 0.3125f, 0.0f};
    for (int frame = 1; frame <= 40; frame++) {
        MenuThemeStep();
        for (int i = 0; i < 3; i++)
            if (!settled[i] && MenuThemeColour[i + 1] == goal[i]) settled[i] = frame;
    }
    EXPECT_EQ(settled[0], 1);
    EXPECT_EQ(settled[1], 21);
    EXPECT_EQ(settled[2], 30);
    // Themes 8-10 have no colour of their own: theme 0's.
    MenuOptionByte = 9;
    for (int frame = 0; frame < 40; frame++)
        MenuThemeStep();
    EXPECT_EQ(MenuThemeColour[1], 1.0f);
    EXPECT_EQ(MenuThemeColour[3], 1.0f);
    MenuOptionByte = 0;
}

TEST(MenuTheme, StoryStarters) {
    struct Case {
        s32 position, story;
        u8 pos, prev;
    } cases[] = {{0, 2, 0, 0}, {3, 2, 3, 2}};
    for (const Case& c : cases) {
        Progress.storyPos = 9;
        StoryStartAt(c.position, c.story);
        EXPECT_EQ(StoryPrevPosition, 9);
        EXPECT_EQ(Progress.storyPos, c.pos);
        EXPECT_EQ(Progress.storyPos2, c.prev);
        EXPECT_EQ(Progress.currentStory, c.story);
        EXPECT_EQ(Progress.storyMode, 1);
    }
    Mission = 3;
    StoryStart(0); // keeps the mission
    EXPECT_EQ(Mission, 3);
    EXPECT_EQ(NextGameModeState, GM_STORY_NEXT);
    Emblems[0] = 1;
    StoryStart(5);
    EXPECT_EQ(Progress.storyPos, 1);
    EXPECT_EQ(Mission, 0);
    Emblems[0] = 0;
    StoryStart(5);
    EXPECT_EQ(Progress.storyPos, 0);
}

TEST(MenuList, ScrollMovesOneEntryOrSnapsToTheTop) {
    s32 top = 3, row = 2;
    MenuListCursor c = {&top, &row, 0, 4};
    MenuListScroll(&c);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(row, 0);
    c.target = 6;
    for (int i = 0; i < 3; i++)
        MenuListScroll(&c);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(row, 3);
    MenuListScroll(&c);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(row, 3);
}

// Rows of a list window: the cursor's row at the given scale with the selected overlay one unit
// nearer, the others at scale 1 with the normal overlay; a frame below 0 draws nothing, rows stop
// at the item count, and any language but Japanese adds the offset to the items' frames.
TEST(MenuList, DrawRowsWithOverlaysAndTheLanguageOffset) {
    struct Call {
        s32 frame;
        f32 x, y, depth, scale;
        u32 flags;
    };
    static std::vector<Call> calls;
    static const MenuListItem kItems[4] = {{0, 5}, {1, 6}, {-1, -1}, {3, 8}};
    MenuListDesc desc = {};
    desc.items = kItems;
    desc.count = 4;
    desc.selectedOverlay = 22;
    desc.normalOverlay = -1;
    desc.languageOffset = 10;
    desc.first[0] = 160.0f, desc.first[1] = 150.0f, desc.first[2] = -100.0f;
    desc.step[1] = 40.0f, desc.step[2] = -2.0f;
    desc.draw = [](s32 frame, const f32* p, f32 scale, u32 flags) {
        calls.push_back({frame, p[0], p[1], p[2], scale, flags});
    };
    s32 top = 1, row = 0;
    MenuListCursor cursor = {&top, &row, 1, 5};
    const u8 language = TextLanguage;
    struct Case {
        u8 language;
        std::vector<Call> expect;
    } cases[] = {
        {0,
         {{1, 160, 150, -100, 1.1f, 0x22}, {22, 160, 150, -99, 1.1f, 0x22}, {8, 160, 230, -104, 1, 0x22}}},
        {1,
         {{11, 160, 150, -100, 1.1f, 0x22}, {22, 160, 150, -99, 1.1f, 0x22}, {18, 160, 230, -104, 1, 0x22}}},
    };
    for (const Case& c : cases) {
        TextLanguage = c.language;
        calls.clear();
        MenuListDraw(&cursor, &desc, 1.1f);
        ASSERT_EQ(calls.size(), c.expect.size()) << int(c.language);
        for (size_t i = 0; i < calls.size(); i++) {
            EXPECT_EQ(calls[i].frame, c.expect[i].frame) << i;
            EXPECT_FLOAT_EQ(calls[i].x, c.expect[i].x) << i;
            EXPECT_FLOAT_EQ(calls[i].y, c.expect[i].y) << i;
            EXPECT_FLOAT_EQ(calls[i].depth, c.expect[i].depth) << i;
            EXPECT_FLOAT_EQ(calls[i].scale, c.expect[i].scale) << i;
            EXPECT_EQ(calls[i].flags, c.expect[i].flags) << i;
        }
    }
    TextLanguage = language;
}

// Rectangle mode: each row's rectangle of its frame, the selected one at the scale, placed at
// x - width / 2 + 2 and y - height / 2, its texel rectangle over the texture's size.
TEST(MenuList, RectangleRowsQueueTheirPictureStrips) {
    static const MenuListItem kItems[2] = {{0, 1}, {2, 3}};
    static const f32 kRects[4][7] = {{0, 0, 0, 0, 0, 0, 0},
                                     {100, 20, 0, 32, 100, 52, 0},
                                     {80, 16, 0, 64, 80, 80, 0},
                                     {0, 0, 0, 0, 0, 0, 0}};
    TextureBinding* const textures[1] = {nullptr};
    MenuListDesc desc = {};
    desc.items = kItems;
    desc.count = 2;
    desc.selectedOverlay = desc.normalOverlay = -1;
    desc.first[0] = 200.0f, desc.first[1] = 100.0f, desc.first[2] = -100.0f;
    desc.step[1] = 40.0f;
    desc.mode = 1;
    desc.rects = kRects;
    desc.textures = textures;
    desc.textureWidth = desc.textureHeight = 256.0f;
    desc.colour = 0xFFFFFF80u;
    s32 top = 0, row = 1;
    const MenuListCursor cursor = {&top, &row, 1, 3};
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    {
        raster::DrawHarness harness;
        MenuRectCount = 0;
        MenuListDraw(&cursor, &desc, 1.2f);
        EXPECT_EQ(MenuRectCount, 2);
        MenuRectFlush();
        const std::vector<ScreenQuad> quads = ScreenQuads(harness.gpu.draws);
        ASSERT_EQ(quads.size(), 2u);
        struct Expect {
            f32 left, top, right, u0, v0, u1;
        } expect[2] = {
            {200.0f - 50.0f + 2.0f, 100.0f - 10.0f, 252.0f, 0.0f, 32.0f / 256, 100.0f / 256}, // normal frame 1
            {200.0f - 48.0f + 2.0f, 140.0f - 9.6f, 250.0f, 0.0f, 64.0f / 256, 80.0f / 256},  // frame 2 at 1.2
        };
        for (size_t i = 0; i < 2; i++) {
            EXPECT_NEAR(quads[i].x0, expect[i].left, 1e-3f) << i;
            EXPECT_NEAR(quads[i].y0, expect[i].top, 1e-3f) << i;
            EXPECT_NEAR(quads[i].x1, expect[i].right, 1e-3f) << i;
            EXPECT_FLOAT_EQ(quads[i].u0, expect[i].u0) << i;
            EXPECT_FLOAT_EQ(quads[i].v0, expect[i].v0) << i;
            EXPECT_FLOAT_EQ(quads[i].u1, expect[i].u1) << i;
        }
    }
    VertexBatchBufferFree();
}

// Frames side by side: each next one half this width + half the next (integer halves) + 1 on.
TEST(MenuList, SpriteRowPlacesFramesByTheirWidths) {
    KZS_SPRITE_FRAME frames[4] = {};
    frames[1].width = 64;
    frames[2].width = 31;
    frames[3].width = 41;
    KZS_TEXTURE_LIST list = {nullptr, 0};
    MenuSpriteCount = 0;
    const f32 point[3] = {100.0f, 40.0f, -5.0f};
    SpriteRowDraw(&list, frames, 1, 3, point, 1.0f);
    ASSERT_EQ(MenuSpriteCount, 3);
    const f32 xs[3] = {100.0f, 100.0f + 32 + 15 + 1, 148.0f + 15 + 20 + 1};
    for (s32 i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(MenuSpriteQueued(i)->pos.x, xs[i]) << i;
        EXPECT_FLOAT_EQ(MenuSpriteQueued(i)->pos.y, 40.0f) << i;
        EXPECT_EQ(MenuSpriteQueued(i)->frames->width, frames[1 + i].width) << i;
    }
    MenuSpriteCount = 0;
}

// An orbiting point: straight ahead at the centre, at +-90 degrees the circle's side projected
// at four fifths of the fly-in's scale, and behind the eye the centre.
TEST(MenuList, OrbitPointsProjectAtFourFifths) {
    const f32 focal = 240.0f / std::tan(3.14159265f / 6.0f);
    struct Case {
        f32 radius, distance;
        s32 angle;
        f32 x;
    } cases[] = {
        {200.0f, 400.0f, 0, 320.0f},
        {200.0f, 400.0f, 90, 320.0f + 0.8f * focal * 200.0f / 400.0f},
        {200.0f, 400.0f, -90, 320.0f - 0.8f * focal * 200.0f / 400.0f},
        {500.0f, 400.0f, 180, 320.0f},
    };
    for (const Case& c : cases) {
        const MenuItemLayout layout = {0.0f, 0.0f, 0.0f, 0, c.distance, c.radius};
        f32 out[2] = {-1.0f, -1.0f};
        MenuOrbitPosition(&layout, out, c.angle);
        EXPECT_NEAR(out[0], c.x, 1e-2f) << c.angle;
        EXPECT_FLOAT_EQ(out[1], 240.0f) << c.angle;
    }
}

// An item flying in: at angle 0 the projection of the circle point beside the eye line, at 90
// the point straight behind the centre moved halfway home, at 180 exactly its rest point.
TEST(MenuList, ItemFliesFromTheCircleToItsRestPoint) {
    const MenuItemLayout layout = {170.0f, 200.0f, 50.0f, 0, 400.0f, 200.0f};
    const f32 focal = 240.0f / std::tan(3.14159265f / 6.0f);
    struct Case {
        s32 angle;
        f32 x, y;
    } cases[] = {
        {0, 320.0f + focal * 200.0f / 400.0f, 240.0f},
        {90, (320.0f + 170.0f) / 2.0f, (240.0f + 200.0f) / 2.0f},
        {180, 170.0f, 200.0f},
    };
    for (const Case& c : cases) {
        f32 out[2];
        MenuItemFlyPosition(&layout, out, c.angle);
        EXPECT_NEAR(out[0], c.x, 1e-2f) << c.angle;
        EXPECT_NEAR(out[1], c.y, 1e-3f) << c.angle;
    }
    // A quarter turn of the layout puts the angle-0 point straight ahead of the eye.
    const MenuItemLayout turned = {170.0f, 200.0f, 50.0f, 0x4000, 400.0f, 200.0f};
    f32 out[2];
    MenuItemFlyPosition(&turned, out, 0);
    EXPECT_NEAR(out[0], 320.0f, 1e-2f);
}

} // namespace
