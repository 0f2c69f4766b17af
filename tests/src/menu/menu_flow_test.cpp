// Menu flows over the running menu mode: the mode is started as the game-mode machine starts it
// (module prolog, init, then its exec once a frame with the controllers read first), and scripted
// keys drive the title, the main menu, the options and the stage map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/menu/port_screens.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/step_runner.h"
#include "tests/support/texture_archive.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_writer.h"

namespace {

class MenuFlow : public MenuModeTest {
  protected:
    // From the top panel through help and options to the options' list.
    void ToOptions() {
        ToHelpEntry(3);
        Press("X");
        ASSERT_GE(Until(200, [] { return MenuId == MENU_OPTIONS && MenuStep == 3; }), 0);
    }
};

TEST_F(MenuFlow, TitleIntroLastsHundredFiftyFramesAndStartEndsIt) {
    struct Case {
        int pressAt;                   // frame of the intro at which Start is pressed, -1 none
        int frames;                    // intro frames run
    } cases[] = {{-1, 150}, {20, 22}}; // Start is read after the frame's step: the intro ends the next frame
    for (const Case& c : cases) {
        TitleIntroPending = 1;
        Start();
        ASSERT_GE(Until(5, [] { return TitleIntroRunning == 1; }), 0);
        int frames = 0;
        while (TitleIntroRunning && frames < 300) {
            if (frames == c.pressAt) pads.Key("RETURN", true);
            Frame();
            pads.Key("RETURN", false);
            frames++;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(TitleLogoScale, 1.0f);
        EXPECT_EQ(FadeRecord.alpha, 255); // the white flash
        EXPECT_EQ(FadeRecord.colour, 0xFFFFFFu);
        EXPECT_EQ(TitleIntroPending, 0);
        MenuModeFree();
        started = false;
    }
}

TEST_F(MenuFlow, TitleTakesStartNotAAndStartsDemosWhenIdle) {
    SaveSlot = 0;
    Start();
    ASSERT_GE(Until(100, [] { return MenuStep == 2; }), 0);
    LoadingTipsShow = 1; // left on by a play's loading: the title's loads show no tips
    Press("X");          // A
    EXPECT_EQ(MenuId, MENU_TITLE);
    EXPECT_EQ(MenuStep, 2);
    EXPECT_EQ(LoadingTipsShow, 0);

    // After 1200 idle frames the title fades out and the demo of row 0 (the story demo) starts.
    const u8 storyBefore = Progress.currentStory;
    MenuIdleCount = 1190;
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(MenuStep, 2);
    Frame();
    EXPECT_EQ(MenuStep, 3);
    EXPECT_EQ(TitleRec.h.show, 0);
    ASSERT_GE(Until(40, [this] { return last == 1; }), 0);
    EXPECT_EQ(NextGameModeState, GM_STORY_NEXT);
    EXPECT_EQ(Progress.currentStory, 4);
    EXPECT_EQ(DemoIndex, 1);
    EXPECT_EQ(MenuDemoRestorePending, 1);
    MenuModeFree();
    // The next mode start restores the progress the demo may change.
    Start();
    EXPECT_EQ(MenuDemoRestorePending, 0);
    EXPECT_EQ(Progress.currentStory, storyBefore);

    struct Row {
        s32 index, stage, p1, p2;
        u8 split;
    } rows[] = {{1, 13, 0, 1, 1}, {2, 48, 6, 7, 0}, {3, 50, 4, 5, 1}};
    for (const Row& r : rows) {
        last = 0;
        DemoIndex = r.index;
        PlayerAltForm[0] = PlayerAltForm[1] = 1; // forms chosen for an earlier battle
        MenuStep = 3;
        TitleRec.h.busy = 0;
        ASSERT_GE(Until(5, [this] { return last == 1; }), 0);
        EXPECT_EQ(StageNumber, r.stage);
        EXPECT_EQ(Player1Char, r.p1);
        EXPECT_EQ(Player2Char, r.p2);
        EXPECT_EQ(SplitScreen, r.split);
        EXPECT_EQ(PlayerAltForm[0], 0);
        EXPECT_EQ(PlayerAltForm[1], 0);
        EXPECT_EQ(NextGameModeState, GM_DEMO_NEW);
        EXPECT_EQ(DemoKind, 1);
        EXPECT_EQ(DemoIndex, r.index + 1);
        MenuModeFree();
        Start();
    }
}

TEST_F(MenuFlow, MainMenuCursorsRefusalsAndQuitQuestion) {
    noSecondPad = true;
    ToMainMenu();
    Press("UP"); // no wrap
    EXPECT_EQ(MainMenuRec.topCursor, 0);
    Press("DOWN", 8);
    EXPECT_EQ(MainMenuRec.topCursor, 5);
    Press("UP", 4);
    ASSERT_EQ(MainMenuRec.topCursor, 1);
    Press("X"); // two players: refused without a second pad
    EXPECT_EQ(MenuStep, 2);
    EXPECT_EQ(MainMenuRec.h.show, 1);

    // The help panel passes over the bonus video below 1,080,000 play frames.
    Press("DOWN", 3);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 16; }), 0);
    Press("DOWN");
    EXPECT_EQ(MainMenuRec.helpCursor, 2);
    Press("UP");
    EXPECT_EQ(MainMenuRec.helpCursor, 0);
    Press("Z");
    ASSERT_GE(Until(60, [] { return MenuStep == 2; }), 0);

    // Quit, "no": back to the top panel with the cursor on quit.
    Press("DOWN", 2);
    Press("X");
    EXPECT_EQ(MenuStep, 17);
    Press("X"); // the answer starts on "no"
    EXPECT_EQ(MenuStep, 2);
    EXPECT_EQ(MainMenuRec.topCursor, 5);
    EXPECT_EQ(QuitDialogShown, 0);
    // "Yes" ends the mode with the program's exit.
    Press("X");
    Press("LEFT");
    EXPECT_EQ(QuitChoice, 1);
    Press("X");
    ASSERT_GE(Until(3, [this] { return last == -1; }), 0);
}

TEST_F(MenuFlow, BonusVideoEntryOpensFromFiveHoursOfPlay) {
    ToMainMenu();
    const u32 frames = 1080000;
    std::memcpy(&SaveImageBuf[44], &frames, 4);
    Press("DOWN", 4);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 16; }), 0);
    Press("DOWN");
    EXPECT_EQ(MainMenuRec.helpCursor, 1);
}

// Draws into the recording device (the pictures need its texture maker).
class MenuLabels : public MenuFlow {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        MenuFlow::SetUp();
    }
    void TearDown() override {
        MenuFlow::TearDown();
        gpu.reset();
    }
    std::unique_ptr<GpuFixture> gpu;
};

// The menus' title picture: that of the text language, loaded once while it is held.
TEST_F(MenuLabels, TitlePictureOfTheTextLanguageLoadsOnce) {
    const std::vector<uint8_t> dds = DdsA8R8G8B8(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    res.Put("QEL/titlemenu/title_3.dds", std::string(dds.begin(), dds.end()));
    const u8 language = TextLanguage;
    TextLanguage = 4; // no picture of its own
    TextureBinding* picture = nullptr;
    MenuTitlePictureLoad(&picture);
    EXPECT_EQ(picture, nullptr);
    TextLanguage = 3;
    MenuTitlePictureLoad(&picture);
    ASSERT_NE(picture, nullptr);
    TextureBinding* const first = picture;
    MenuTitlePictureLoad(&picture);
    EXPECT_EQ(picture, first);
    MenuPictureFree(&picture);
    EXPECT_EQ(picture, nullptr);
    TextLanguage = language;
}

// The battle select's press-start picture is that of the input in use at each load: back on
// the screen after a switch from the keyboard to a pad, the keyboard's wording is not kept over.
TEST_F(MenuLabels, BattleSelectPressStartFollowsTheInputAtEachLoad) {
    const std::vector<uint8_t> dds = DdsA8R8G8B8(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    res.Put("QEL/2PBattleK/2P_pressstart_1.dds", std::string(dds.begin(), dds.end()));
    const u8 language = TextLanguage;
    const s32 way = PlayerInputWay[0];
    TextLanguage = 1;
    PlayerInputWay[0] = 0; // the keyboard
    BattleALoad();
    EXPECT_NE(BattleAPressStart(), nullptr);
    BattleAUnload();
    EXPECT_EQ(BattleAPressStart(), nullptr);
    PlayerInputWay[0] = 1; // a pad: its wording has no picture here
    BattleALoad();
    EXPECT_EQ(BattleAPressStart(), nullptr);
    BattleAUnload();
    PlayerInputWay[0] = way;
    TextLanguage = language;
}

// In French the main menu's labels are rows of the language's label picture (32 of its 768
// lines each, 256 x 32 on screen at full size, 0.9 of it off the cursor, greyed at 40% alpha);
// the extras entry shows the bonus picture whole.
TEST_F(MenuLabels, OtherLanguagesCutTheMenuLabelsFromTheirPicture) {
    const auto picture = [](uint32_t w, uint32_t h) {
        const std::vector<uint8_t> b = DdsA8R8G8B8(w, h, std::vector<uint32_t>(size_t(w) * h, 0xFFFFFFFFu));
        return std::string(b.begin(), b.end());
    };
    res.Put("PRS/xbla_menu_2/xbla_menu_2.dds", picture(256, 768));
    res.Put("QEL/bonusmenu/bonusmenu.dds", picture(256, 32));
    const u8 language = TextLanguage;
    TextLanguage = 2;
    struct Label {
        float x, y, scale, v0; // centre, size, first picture line / 768
        uint32_t argb;
    };
    // A rectangle's strip runs from its top left to its top right corner.
    const auto shown = [this](const Label& l) {
        const size_t before = gpu->gpu.draws.size();
        Frame();
        const std::vector<plat::GpuDrawRecord> frame(gpu->gpu.draws.begin() + before, gpu->gpu.draws.end());
        const float w = 256.0f * l.scale, h = 32.0f * l.scale;
        for (const ScreenQuad& q : ScreenQuads(frame))
            if (std::fabs(q.x0 - (l.x - w / 2)) < 0.01f && std::fabs(q.y0 - (l.y - h / 2)) < 0.01f &&
                std::fabs(q.x1 - (l.x + w / 2)) < 0.01f && std::fabs(q.v0 - l.v0) < 1e-4f &&
                q.colour == l.argb)
                return true;
        return false;
    };
    ToMainMenu();
    ToHelpEntry(0);
    ASSERT_GE(Until(60, [] { return MainMenuRec.h.busy == 0; }), 0);
    const Label help[] = {{400.0f, 120.0f, 1.0f, 0.0f, 0xFFFFFFFFu},        // extras, on the cursor
                          {400.0f, 200.0f, 0.9f, 16.0f / 24, 0xFFFFFFFFu}}; // how to play
    for (const Label& l : help)
        EXPECT_TRUE(shown(l)) << l.y;
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 10 && MainMenuRec.h.busy == 0; }), 0);
    const Label extras[] = {{120.0f, 280.0f, 0.9f, 10.0f / 24, 0x66FFFFFFu},  // greyed
                            {340.0f, 280.0f, 1.0f, 12.0f / 24, 0xFFFFFFFFu}}; // the cursor
    for (const Label& l : extras)
        EXPECT_TRUE(shown(l)) << l.x;
    TextLanguage = language;
}

// The title loads the main menu's screen under the language it starts in (English); a save of
// another language (French) loaded before the main menu opens changes the text language, and
// the main menu then cuts its labels from the French picture, loaded again for it.
TEST_F(MenuLabels, ScreensLoadedBeforeASaveOfAnotherLanguageLoadAgainInIt) {
    const std::vector<uint8_t> b = DdsA8R8G8B8(256, 768, std::vector<uint32_t>(256 * 768, 0xFFFFFFFFu));
    res.Put("PRS/xbla_menu_2/xbla_menu_2.dds", std::string(b.begin(), b.end()));
    const u8 language = TextLanguage;
    TextLanguage = 1;
    SaveSlot = 0;
    Start();
    ASSERT_GE(Until(100, [] { return MenuId == MENU_TITLE && MenuStep == 2; }), 0);
    SaveImageFromState(); // the file select's read of a save written in French
    SaveImageSpare.textLanguage = 2;
    SaveImageToState();
    ASSERT_EQ(TextLanguage, 2);
    Press("RETURN");
    ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN && MenuStep == 2; }), 0);
    ToHelpEntry(0);
    ASSERT_GE(Until(60, [] { return MainMenuRec.h.busy == 0; }), 0);
    const size_t before = gpu->gpu.draws.size();
    Frame();
    const std::vector<plat::GpuDrawRecord> frame(gpu->gpu.draws.begin() + before, gpu->gpu.draws.end());
    int howToPlay = 0; // its row of the French picture, 0.9 of 256 x 32 about (400, 200)
    for (const ScreenQuad& q : ScreenQuads(frame))
        howToPlay += std::fabs(q.x0 - (400.0f - 115.2f)) < 0.01f && std::fabs(q.y0 - (200.0f - 14.4f)) < 0.01f &&
                     std::fabs(q.v0 - 16.0f / 24) < 1e-4f;
    EXPECT_EQ(howToPlay, 1);
    TextLanguage = language;
}

// In French the options screen draws its heading picture and each entry's label row of the
// options picture under its carousel place (the entry in front at full size). The theme window's
// carousel has the theme in use in front; after a step right the next theme turns to the front
// and the one before stands 360/7 degrees round to the left, smaller.
TEST_F(MenuLabels, OptionsDrawTheirPicturesWindowsAndThemeCarousel) {
    const auto picture = [](uint32_t w, uint32_t h) {
        const std::vector<uint8_t> b = DdsA8R8G8B8(w, h, std::vector<uint32_t>(size_t(w) * h, 0xFFFFFFFFu));
        return std::string(b.begin(), b.end());
    };
    res.Put("QEL/titlemenu/title_2.dds", picture(256, 64));
    res.Put("QEL/optionmenu_02/optionmenu_02.dds", picture(256, 256));
    const u8 language = TextLanguage;
    TextLanguage = 2;
    // The quads of one frame whose first corner, right edge and first texture line are these.
    const auto drawn = [this](float x0, float y0, float x1, float v0) {
        const size_t before = gpu->gpu.draws.size();
        Frame();
        const std::vector<plat::GpuDrawRecord> frame(gpu->gpu.draws.begin() + before, gpu->gpu.draws.end());
        int n = 0;
        for (const ScreenQuad& q : ScreenQuads(frame))
            n += std::fabs(q.x0 - x0) < 0.05f && std::fabs(q.y0 - y0) < 0.05f &&
                 std::fabs(q.x1 - x1) < 0.05f && std::fabs(q.v0 - v0) < 1e-4f;
        return n;
    };
    ToMainMenu();
    ToOptions();
    ASSERT_GE(Until(100, [] { return OptionsRec.h.busy == 0; }), 0);
    EXPECT_EQ(drawn(192.0f, 40.0f, 448.0f, 0.0f), 1);    // the heading
    EXPECT_EQ(drawn(192.0f, 270.0f, 448.0f, 0.25f), 1);  // vibration (entry 2) in front
    EXPECT_EQ(drawn(192.0f, 270.0f, 448.0f, 0.125f), 0); // entry 1 is not in front

    // The sound window: its panel (128 x 64 about (320, 340)), stereo above at full size and mono
    // below at 0.8 (102.4 x 51.2 about (320, 355)); down swaps the sizes; back closes it.
    Press("RIGHT");
    ASSERT_GE(Until(100, [] { return OptionsRec.h.busy == 0; }), 0);
    Press("X");
    ASSERT_GE(Until(100, [] { return MenuStep == 5 && OptionsRec.h.busy == 0; }), 0);
    EXPECT_EQ(drawn(256.0f, 308.0f, 384.0f, 0.0f), 1);
    EXPECT_EQ(drawn(256.0f, 293.0f, 384.0f, 0.0f), 1);
    EXPECT_EQ(drawn(268.8f, 329.4f, 371.2f, 0.0f), 1);
    Press("DOWN");
    EXPECT_EQ(drawn(268.8f, 299.4f, 371.2f, 0.0f), 1);
    EXPECT_EQ(drawn(256.0f, 323.0f, 384.0f, 0.0f), 1);
    Press("Z");
    ASSERT_GE(Until(100, [] { return MenuStep == 3 && OptionsRec.h.busy == 0; }), 0);
    EXPECT_EQ(drawn(256.0f, 308.0f, 384.0f, 0.0f), 0);

    Press("RIGHT", 2); // the theme entry
    ASSERT_GE(Until(100, [] { return OptionsRec.h.busy == 0; }), 0);
    Press("X");
    ASSERT_GE(Until(100, [] { return MenuStep == 13 && OptionsRec.h.busy == 0; }), 0);
    // Theme sprites are 128 x 64 about their centre, on y 330.
    EXPECT_EQ(drawn(256.0f, 298.0f, 384.0f, 0.0f), 1);
    Press("RIGHT");
    ASSERT_GE(Until(100, [] { return OptionsRec.h.busy == 0; }), 0);
    EXPECT_EQ(drawn(256.0f, 298.0f, 384.0f, 0.0f), 1);
    const float a = -360.0f / 7.0f * 3.14159265f / 180.0f;
    const float scale = (std::cos(a) + 1.0f) / 2.0f * 0.2f + 0.8f, x = 320.0f + 160.0f * std::sin(a);
    EXPECT_EQ(drawn(x - 64.0f * scale, 330.0f - 32.0f * scale, x + 64.0f * scale, 0.0f), 1);
    Press("Z");
    TextLanguage = language;
}

// A screen's display sets the sprite colour to each piece's fade and puts back the colour it
// found: the main menu's labels and the options' carousel queue their sprites and leave the
// colour as it was.
TEST_F(MenuFlow, ScreenDisplaysPutBackTheSpriteColour) {
    auto check = [](const char* name) {
        Task* task = TaskFindByName(name);
        ASSERT_NE(task, nullptr) << name;
        const KzColourF marker = {0.25f, 0.5f, 0.75f, 1.0f};
        ConstMaterialColour = marker;
        MenuSpriteCount = 0;
        task->disp(task);
        EXPECT_GT(MenuSpriteCount, 0) << name;
        EXPECT_EQ(ConstMaterialColour.r, marker.r) << name;
        EXPECT_EQ(ConstMaterialColour.g, marker.g) << name;
        EXPECT_EQ(ConstMaterialColour.b, marker.b) << name;
        EXPECT_EQ(ConstMaterialColour.a, marker.a) << name;
        MenuSpriteCount = 0;
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    ToMainMenu();
    ASSERT_GE(Until(60, [] { return MainMenuRec.h.busy == 0; }), 0);
    check("newMenuExec");
    ToOptions();
    ASSERT_GE(Until(60, [] { return OptionsRec.listWin.fade >= 1.0f; }), 0);
    check("optionsExec");
}

TEST_F(MenuFlow, OptionsRefuseVibrationOnTheKeyboardAndReportAFailedSave) {
    ToMainMenu();
    PlayerInputWay[0] = 0; // the keyboard
    ToOptions();
    Press("X"); // vibration: refused
    EXPECT_EQ(MenuStep, 3);
    EXPECT_EQ(OptionsRec.vibrationWin.open, 0);

    // Sound changed; the back restores it, confirm keeps it.
    Press("RIGHT");
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 5; }), 0);
    Press("DOWN");
    EXPECT_EQ(SoundMono, 1);
    Press("Z");
    EXPECT_EQ(SoundMono, 0);
    ASSERT_GE(Until(60, [] { return MenuStep == 3; }), 0);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 5; }), 0);
    Press("DOWN");
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 3; }), 0);
    EXPECT_EQ(OptionsChanged, 1);

    // The save file cannot be written (its folder is a file): the slot becomes -2 and the save
    // layer's warning (request 7 here) is shown over the screen while it returns to the main menu.
    res.Put("SAVEDATA", "not a folder");
    SavePathSlot(1);
    SaveFileName = SavePathS;
    SysMessageNumber = 7;
    Press("Z");
    EXPECT_EQ(SaveSlot, -2);
    ASSERT_GE(Until(200, [] { return MenuId == MENU_MAIN; }), 0);
    bool warning = false;
    for (Task* t = TaskLevelHeads[0]; t; t = t->next) {
        warning |= t->name && std::string(t->name) == "DisplayMCWarnMultiExecutor";
        if (t->next == TaskLevelHeads[0]) break;
    }
    EXPECT_TRUE(warning);
    SysMessageNumber = 0;
}

// With the second controller taking part in one-player play, its presses drive the options too.
TEST_F(MenuFlow, OptionsTakeTheSecondControllerWhenItTakesPart) {
    ToMainMenu();
    ToOptions();
    ASSERT_GE(Until(100, [] { return OptionsRec.h.busy == 0; }), 0);
    const s8 cursor = OptionsRec.listCursor;
    const s32 twoPlayersWas = TwoPlayerMode;
    TwoPlayerMode = 0;
    for (const s32 second : {0, 1}) {
        SCOPED_TRACE(second);
        SecondPadActive = second;
        PadPress[0] = 0;
        PadPress[1] = MENU_RIGHT;
        OptionsHandler();
        PadPress[1] = 0;
        EXPECT_EQ(OptionsRec.listCursor, second ? cursor + 1 : cursor);
    }
    SecondPadActive = 0;
    TwoPlayerMode = twoPlayersWas;
}

TEST_F(MenuFlow, DamagedPicturesDrawNothingAndTheFlowsGoOn) {
    for (const char* name : {"alphaTitle_e.PRS", "newMenu.PRS", "options.PRS", "BG_default_e.PRS"})
        res.Put(name, "PRS?");
    ToMainMenu();
    ToOptions();
    Press("Z");
    ASSERT_GE(Until(200, [] { return MenuId == MENU_MAIN && MenuStep == 2; }), 0);
}

TEST_F(MenuFlow, ThemeWindowAppliesAtOnceAndBackRestores) {
    ToMainMenu();
    ToOptions();
    Press("RIGHT", 3); // the theme entry
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 13; }), 0);
    ASSERT_GE(Until(60, [] { return OptionsRec.h.busy == 0; }), 0);
    EXPECT_EQ(OptionsRec.themeCount, 7); // themes 4 to 7 are locked
    Press("RIGHT");
    EXPECT_EQ(MenuOptionByte, 1);
    EXPECT_EQ(OptionsRec.h.busy, 1); // the theme carousel turns: presses wait for it
    Press("LEFT");
    EXPECT_EQ(MenuOptionByte, 1);
    ASSERT_GE(Until(60, [] { return OptionsRec.h.busy == 0; }), 0);
    Press("LEFT");
    ASSERT_GE(Until(60, [] { return OptionsRec.h.busy == 0; }), 0);
    Press("LEFT"); // wraps to the last available theme
    EXPECT_EQ(MenuOptionByte, 10);
    ASSERT_GE(Until(60, [] { return OptionsRec.h.busy == 0; }), 0);
    Press("Z");
    EXPECT_EQ(MenuOptionByte, 0);

    // Opened again, the window stands on the theme in use: right gives the next one.
    ASSERT_GE(Until(60, [] { return MenuStep == 3 && OptionsRec.h.busy == 0; }), 0);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 13 && OptionsRec.h.busy == 0; }), 0);
    EXPECT_EQ(ThemeAt(OptionsRec.themeCursor), 0);
    Press("RIGHT");
    EXPECT_EQ(MenuOptionByte, 1);
}

TEST_F(MenuFlow, StageMapReachesOnlyOpenSpots) {
    // Open: stages 13 (spot 23), 14 (spot 19), 31 (spot 17) and 34 (spot 29).
    for (s32 stage : {13, 14, 31, 34})
        SaveImageBuf.stages[StageRecordIndex(stage)].grades[0] = 1;
    ToMainMenu();
    Press("UP", 4);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 4; }), 0);
    Press("RIGHT");
    Press("X");
    ASSERT_GE(Until(200, [] { return MenuId == MENU_STAGE_SELECT && MenuStep == 2 && !StageMapRec.h.busy; }),
              0);
    EXPECT_EQ(StageMapRec.cursorSpot, 23);
    EXPECT_EQ(StageMapOpen[9], 0);
    Press("RIGHT"); // the nearest open column to the right: spot 19 (stage 14)
    EXPECT_EQ(StageMapRec.cursorSpot, 19);
    Press("RIGHT"); // spot 17 (stage 31), not the closed ones in between
    EXPECT_EQ(StageMapRec.cursorSpot, 17);
    Press("UP"); // nothing open above in this column
    EXPECT_EQ(StageMapRec.cursorSpot, 17);

    // Stage 31 starts at once, without the mission window, with mission 0.
    ASSERT_GE(Until(60, [] { return !StageMapRec.mapBusy; }), 0);
    Mission = 3;
    Press("X");
    EXPECT_EQ(StageMapRec.missionOpen, 0);
    ASSERT_GE(Until(100, [this] { return last == 1; }), 0);
    EXPECT_EQ(StageNumber, 31);
    EXPECT_EQ(Mission, 0);
    EXPECT_EQ(NextGameModeState, GM_SESSION_NEW);
    EXPECT_EQ(MenuReturnReason, 3);
}

// The garden's entries through the stage select: the first entry (character 0) has no garden
// flag and is refused; the second (character 6, whose flag is set) starts the garden with him.
TEST_F(MenuFlow, StageMapGardenEntriesStartByTheirCharactersFlags) {
    SaveImageBuf.stages[StageRecordIndex(13)].grades[0] = 1; // spot 23
    SaveImageBuf.gardenKeys[6] = 1;                          // the garden's spot 22 opens
    ToMainMenu();
    Press("UP", 4);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 4; }), 0);
    Press("RIGHT");
    Press("X");
    ASSERT_GE(Until(200, [] { return MenuId == MENU_STAGE_SELECT && MenuStep == 2 && !StageMapRec.h.busy; }),
              0);
    EXPECT_EQ(StageMapRec.cursorSpot, 23);
    Press("RIGHT");
    ASSERT_EQ(StageMapRec.cursorSpot, 22);
    ASSERT_GE(Until(60, [] { return !StageMapRec.mapBusy; }), 0);
    Press("X");
    ASSERT_EQ(MenuStep, 3);
    EXPECT_EQ(StageMapRec.missionCount, 6);
    Press("X");
    EXPECT_EQ(MenuSeLast, 0x800A);
    EXPECT_EQ(MenuStep, 3);
    Press("RIGHT");
    Press("X");
    ASSERT_GE(Until(100, [this] { return last == 1; }), 0);
    EXPECT_EQ(StageNumber, 90);
    EXPECT_EQ(Player1Char, 6);
    EXPECT_EQ(NextGameModeState, GM_SESSION_NEW);
}

TEST_F(MenuFlow, StageMapCursorFallsBackAndStageThirtyFourPlaysAsThirtySix) {
    SaveImageBuf.stages[StageRecordIndex(8)].grades[0] = 1; // spot 10
    StageMapOpenRefresh();
    StageMapRec.cursorSpot = 10;
    EXPECT_EQ(StageMapStart(), 1);
    EXPECT_EQ(StageNumber, 8);

    struct Case {
        s32 openStage; // beside stage 8
        s32 expect;
    } cases[] = {{13, 23}, {9, 9}};
    for (const Case& c : cases) {
        ProgressReset();
        SaveImageBuf.stages[StageRecordIndex(c.openStage)].grades[0] = 1;
        Start();
        StageMapRec.h.show = 1;
        StageMapRec.cursorSpot = 10; // stage 8, not open now
        Frame();
        EXPECT_EQ(StageMapRec.cursorSpot, c.expect);
        MenuModeFree();
        started = false;
    }
    StageMapRec.cursorSpot = 29; // stage 34
    StageMapRec.missionCursorFlow = 2;
    EXPECT_EQ(StageMapStart(), 1);
    EXPECT_EQ(StageNumber, 36);
    EXPECT_EQ(Mission, 2);
    EXPECT_EQ(Player1Char, 0);
}

} // namespace
