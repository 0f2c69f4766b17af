// The menus through the program's own path: from the first game-mode state through the logos
// and the title, Start opens the file select, which loads save slot 1, the main menu opens the
// options, a changed sound setting is saved, the stage map starts stage 13 and, when the stage
// ends, the menus reopen on the map at the same stage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/texture_archive.h"

namespace {

class MenuScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        stage.stage = 13;
        StageFixtureWrite(res, stage);
        MenuFixtureWrite(res);
        WindowWidth = 640.0f;
        WindowHeight = 480.0f;
        plat::ClockFakeSet(true, 1000); // one count a millisecond
        Timer::Instance()->Restart();
        GameModeInit();
        ASSERT_EQ(LoadDataLibrary(), 1);
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        // Save slot 1: stage 13's first mission cleared.
        ProgressReset();
        SaveImageBuf.stages[13].grades[0] = 1;
        ASSERT_TRUE(MenuFixtureSaveWrite(1));
        pads.Start();
        GameModeState = GM_START;
    }
    void TearDown() override {
        StageFixtureReset();
        ModuleEnd();
        TaskReleaseAll();
        StageSessionEnd();
        DataLibraryUnload();
        GameShutdown();
        VertexBatchBufferFree();
        MenuFixtureReset();
        plat::ClockFakeSet(false);
    }
    void Frame() {
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
        VertexBatchReset();
        plat::ClockFakeAdvance(16);
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }
    void Press(const char* key, int times = 1) {
        for (int i = 0; i < times; i++) {
            pads.Key(key, true);
            Frame();
            pads.Key(key, false);
            Frame();
        }
    }
    static bool At(s32 id, s32 step) {
        return GameModeState == GM_MENU_RUN && MenuId == id && MenuStep == step;
    }

    ResourceFolder res;
    FakeTextureSlots slots;
    StageFixture stage;
    ScriptedPads pads;
};

// The hidden theme: in the options opened from the title, player 1's left stick turned three
// times round unlocks theme 5 (the menus leave player 1's per-player record idle).
TEST_F(MenuScenario, ThreeTurnsOfTheStickInTheOptionsUnlockTheHiddenTheme) {
    ASSERT_GE(Until(800, [] { return At(MENU_TITLE, 2); }), 0);
    Press("RETURN");
    ASSERT_GE(Until(20, [] { return At(MENU_FILE, 3); }), 0);
    Press("X");
    Press("LEFT");
    Press("X");
    ASSERT_GE(Until(120, [] { return At(MENU_MAIN, 2); }), 0);
    Press("DOWN", 4);
    Press("X");
    ASSERT_GE(Until(120, [] { return At(MENU_MAIN, 16); }), 0);
    Press("DOWN", 3);
    Press("X");
    ASSERT_GE(Until(200, [] { return At(MENU_OPTIONS, 3); }), 0);
    ASSERT_EQ(Progress.word100[2], 0);
    EXPECT_EQ(PlayerPadOn[0], 0);
    // The direction keys push the stick fully; four rounds hold three turns whichever way the
    // stick's y runs.
    for (int round = 0; round < 4; round++)
        for (const char* key : {"UP", "RIGHT", "DOWN", "LEFT"}) {
            pads.Key(key, true);
            Frame();
            pads.Key(key, false);
        }
    Frame();
    EXPECT_EQ(Progress.word100[2], 1);
}

TEST_F(MenuScenario, TitleOptionsSavedAndStageThirteenFromTheMap) {
    // Logos, then the title's intro; the title waits for Start.
    bool logos = false;
    ASSERT_GE(Until(800,
                    [&] {
                        logos |= GameModeState == GM_LOGO_RUN;
                        return At(MENU_TITLE, 2);
                    }),
              0);
    EXPECT_TRUE(logos);
    EXPECT_EQ(TitleIntroRunning, 0);
    EXPECT_EQ(TitleRec.h.show, 1);

    // The title as it stands, drawn again into a picture: the six background tiles at least.
    {
        raster::DrawHarness harness;
        harness.gpu.draws.clear();
        TaskDrawScreen();
        EXPECT_GE(harness.gpu.draws.size(), 6u);
        raster::RasterScreenQuads(harness.gpu, 0xFF000000u);
        const char* dir = std::getenv("ZEL_BINARY_DIR");
        const std::string path = std::string(dir ? dir : "/tmp") + "/title.png";
        EXPECT_TRUE(harness.gpu.SaveSurfacePng(harness.gpu.BackBuffer(), path.c_str()));
    }
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));

    // Start: no file is chosen, so the file select lists slot 1; loading it leads to the main menu.
    EXPECT_EQ(SaveSlot, -1);
    Press("RETURN");
    ASSERT_GE(Until(20, [] { return At(MENU_FILE, 3); }), 0);
    ASSERT_EQ(FileSelectRec.count, 1);
    EXPECT_EQ(FileSelectRec.entries[0].slot, 1);
    Press("X");
    Press("LEFT"); // the dialog opens on "cancel"
    Press("X");
    ASSERT_GE(Until(120, [] { return At(MENU_MAIN, 2); }), 0);
    EXPECT_EQ(SaveSlot, 0);
    EXPECT_EQ(SaveImageBuf.stages[13].grades[0], 1);
    EXPECT_EQ(TitleRec.h.show, 1); // dimmed behind the main menu
    EXPECT_EQ(TitleRec.h.active, 0);

    // Help and options, then the settings entry (the bonus video is passed over).
    Press("DOWN", 4);
    Press("X");
    ASSERT_GE(Until(120, [] { return At(MENU_MAIN, 16); }), 0);
    Press("DOWN", 3);
    EXPECT_EQ(MainMenuRec.helpCursor, 4);
    Press("X");
    ASSERT_GE(Until(200, [] { return At(MENU_OPTIONS, 3); }), 0);
    EXPECT_EQ(OptionsRec.listCursor, 2);

    // Sound: mono, confirmed; back leaves with a save.
    Press("RIGHT");
    Press("X");
    ASSERT_GE(Until(120, [] { return At(MENU_OPTIONS, 5); }), 0);
    Press("DOWN");
    EXPECT_EQ(SoundMono, 1);
    Press("X");
    ASSERT_GE(Until(120, [] { return At(MENU_OPTIONS, 3); }), 0);
    Press("Z");
    SaveImage saved;
    ASSERT_EQ(CardSaveRead(0, "./resource/gd_PC/SAVEDATA/TARVO2B__S01", &saved), 0);
    EXPECT_EQ(saved[8], 1);
    EXPECT_EQ(saved.checksum, SaveImageChecksum(saved));
    EXPECT_EQ(saved.stages[13].grades[0], 1);

    // The main menu comes back no sooner than 1000 ms after the screen has closed (the clock
    // moves 16 ms after each frame).
    ASSERT_GE(Until(200, [] { return MenuId == MENU_MAIN; }), 0);
    const f64 waited = Timer::Instance()->ElapsedMs() - 16.0 - OptionsSaveTime;
    EXPECT_GE(waited, 1000.0);
    EXPECT_LT(waited, 1000.0 + 16.0);
    ASSERT_GE(Until(120, [] { return At(MENU_MAIN, 2); }), 0);
    EXPECT_EQ(MainMenuRec.topCursor, 4);

    // Single player, stage select: the map's cursor stands on stage 13.
    Press("UP", 4);
    Press("X");
    ASSERT_GE(Until(120, [] { return At(MENU_MAIN, 4); }), 0);
    Press("RIGHT");
    EXPECT_EQ(MainMenuRec.single.cursor, 1);
    Press("X");
    ASSERT_GE(Until(200, [] { return At(MENU_STAGE_SELECT, 2) && !StageMapRec.h.busy; }), 0);
    EXPECT_EQ(StageMapSpots[StageMapRec.cursorSpot].stage, 13);

    // Mission window, mission 0: stage play of stage 13.
    Press("X");
    EXPECT_EQ(MenuStep, 3);
    EXPECT_EQ(StageMapRec.missionOpen, 1);
    Press("X");
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16; }), 0);
    EXPECT_EQ(StageNumber, 13);
    EXPECT_EQ(Mission, 0);
    EXPECT_EQ(Player1Char, 0);

    // The stage ends; the menus reopen on the map at stage 13.
    StageEndCode = 1;
    ASSERT_GE(Until(400, [] { return At(MENU_STAGE_SELECT, 2); }), 0);
    EXPECT_EQ(StageMapSpots[StageMapRec.cursorSpot].stage, 13);
    EXPECT_EQ(MenuReturnReason, 0);
    EXPECT_EQ(StageMapRec.missionOpen, 0);
}

} // namespace
