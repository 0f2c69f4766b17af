// The kart menu over the running menu mode: one driver from the main menu through the race start
// and back to the course choice, two drivers who never share a kart, the downloaded-course
// choice, and the loss of player 2's controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Kzutil/kzpad.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/stagelight.h"
#include "src/Kzutil/kzlight.h"
#include "engine/shader_manager.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/texture_archive.h"

namespace {

// A downloaded course file that reads as a course: it takes after course 0, one part, no objects.
std::string CourseFile() {
    std::string course(975 * 4, '\0');
    course[4] = 1;
    std::fill(course.begin() + 5, course.begin() + 4 + 512, '\xFF');
    return course;
}

class KartMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        MenuFixtureWrite(res);
        WindowWidth = 640.0f;
        WindowHeight = 480.0f;
        plat::ClockFakeSet(true, 1000);
        Timer::Instance()->Restart();
        GameModeInit();
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        pads.input.SetPadConnected(0, true);
        pads.input.SetPadConnected(1, true);
        pads.Start();
        ProgressReset();
        TitleIntroPending = 0;
    }
    void TearDown() override {
        if (started) MenuModeFree();
        TaskReleaseAll();
        GameShutdown();
        VertexBatchBufferFree();
        MenuFixtureReset();
        SplitScreen = 0;
        TwoPlayerMode = 0;
        plat::ClockFakeSet(false);
    }
    void Frame() {
        kzReadPads();
        if (noSecondPad) kzPad[1].support = 0; // the second controller is gone
        last = ModeExecFrame(CurrentMode)();
        VertexBatchReset();
        plat::ClockFakeAdvance(16);
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }
    void Button(int pad, uint16_t bits, int times = 1) {
        for (int i = 0; i < times; i++) {
            pads.input.SetPadButton(pad, bits, true);
            Frame();
            pads.input.SetPadButton(pad, bits, false);
            Frame();
        }
    }
    void Start() {
        AdvertiseProlog();
        CurrentMode->init();
        started = true;
    }
    // From a fresh menu run through the driver choice (player 1 confirms kart 0) to the course choice.
    void ToCourseChoice() {
        Start();
        KartMenuEnter();
        MenuId = MENU_KART;
        ASSERT_GE(Until(200, [] { return MenuStep == 3; }), 0);
        Button(0, plat::PAD_SLOT_A);
        ASSERT_GE(Until(100, [] { return MenuStep == 5; }), 0);
    }

    ResourceFolder res;
    FakeTextureSlots slots;
    ScriptedPads pads;
    bool started = false;
    bool noSecondPad = false;
    s32 last = 0;
};

TEST_F(KartMenu, OneDriverFromTheMainMenuRacesAndComesBackToTheCourseChoice) {
    SaveImageBuf.stages[60].grades[0] = 1; // a kart course open
    SaveImageBuf.completion[2] = 1;        // kart 2's costume open
    SaveSlot = 0;
    Start();
    ASSERT_GE(Until(100, [] { return MenuId == MENU_TITLE && MenuStep == 2; }), 0);
    Button(0, plat::PAD_SLOT_START);
    ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN && MenuStep == 2; }), 0);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(100, [] { return MenuStep == 4; }), 0);
    Button(0, plat::PAD_SLOT_RIGHT); // the stage select is closed: the kart race
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(200, [] { return MenuId == MENU_KART && MenuStep == 3; }), 0);
    EXPECT_EQ(KartRaceRec.twoPlayers, 0);
    EXPECT_EQ(KartRaceRec.players[1].kart, -1);

    Button(0, plat::PAD_SLOT_RIGHT, 2);
    EXPECT_EQ(KartRaceRec.players[0].alternateAvailable, 1);
    Button(0, plat::PAD_SLOT_UP);
    EXPECT_EQ(KartRaceRec.players[0].alternate, 1);
    Button(0, plat::PAD_SLOT_A); // player 2 counts as confirmed
    ASSERT_GE(Until(100, [] { return MenuStep == 5; }), 0);
    Button(0, plat::PAD_SLOT_DOWN);
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(100, [this] { return last == 1; }), 0);
    EXPECT_EQ(StageNumber, 71);
    EXPECT_EQ(Player1Char, 4);
    EXPECT_EQ(KartExChoice[0], 4 | 0x80);
    EXPECT_EQ(KartMenuCourse, 1);
    EXPECT_EQ(KartCharacter, Player1Char); // kept with the course times
    EXPECT_EQ(SplitScreen, 0);
    EXPECT_EQ(TwoPlayerMode, 0);
    EXPECT_EQ(NextGameModeState, GM_SESSION_NEW);
    EXPECT_EQ(MenuReturnReason, 4);

    // After the race: the kart menu at its course choice, 60 frames later.
    MenuModeFree();
    TaskReleaseAll();
    Start();
    EXPECT_EQ(MenuId, MENU_KART);
    int frames = 0;
    while (MenuStep == 12 && frames < 100) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 61);
    ASSERT_GE(Until(100, [] { return MenuStep == 5; }), 0);
    EXPECT_EQ(KartRaceRec.courseCursor, 1);
    EXPECT_EQ(KartRaceRec.players[0].kart, 2);
}

// The costume choice is the player's own: moving to another kart whose costume is open keeps it,
// moving to one whose costume is closed drops it.
TEST_F(KartMenu, TheCostumeChoiceGoesWithThePlayerWhereTheKartHasOne) {
    SaveImageBuf.completion[1] = 1;
    SaveImageBuf.completion[2] = 1;
    Start();
    KartMenuEnter();
    KartRaceRec.twoPlayerRace = 0;
    KartRaceRec.returnMenu = 0;
    MenuId = MENU_KART;
    ASSERT_GE(Until(200, [] { return MenuStep == 3; }), 0);
    Button(0, plat::PAD_SLOT_RIGHT);
    Button(0, plat::PAD_SLOT_UP);
    ASSERT_EQ(KartRaceRec.players[0].alternate, 1);
    Button(0, plat::PAD_SLOT_RIGHT); // kart 2: its costume is open too
    EXPECT_EQ(KartRaceRec.players[0].kart, 2);
    EXPECT_EQ(KartRaceRec.players[0].alternate, 1);
    Button(0, plat::PAD_SLOT_RIGHT); // kart 3: none
    EXPECT_EQ(KartRaceRec.players[0].alternate, 0);
}

// Back from the driver choice returns to the opener; opened from the emblem results the screen
// effect stays up for them, otherwise it fades out with the kart screen.
TEST_F(KartMenu, BackReturnsToTheOpenerAndKeepsTheEffectOnlyForTheEmblems) {
    struct Case {
        u8 from;
        s32 menu;
        s32 effectShown;
    } cases[] = {{1, MENU_EMBLEMS, 1}, {0, MENU_MAIN, 0}};
    for (const Case& c : cases) {
        Start();
        KartMenuEnter();
        KartRaceRec.twoPlayerRace = 0;
        KartRaceRec.returnMenu = c.from;
        MenuId = MENU_KART;
        ASSERT_GE(Until(200, [] { return MenuStep == 3; }), 0);
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
        EXPECT_EQ(MenuStep, 10) << int(c.from);
        EXPECT_EQ(ScreenEffectRec.h.show, c.effectShown) << int(c.from);
        ASSERT_GE(Until(100, [c] { return MenuId == c.menu; }), 0) << int(c.from);
        MenuModeFree();
        started = false;
    }
}

TEST_F(KartMenu, TwoDriversNeverShareAKartAndLosingPadTwoReturnsToTheBattleMenu) {
    Start();
    KartMenuEnter();
    KartRaceRec.twoPlayerRace = 1;
    KartRaceRec.returnMenu = 2;
    MenuId = MENU_KART;
    ASSERT_GE(Until(200, [] { return MenuStep == 3; }), 0);
    EXPECT_EQ(KartRaceRec.players[0].kart, 0);
    EXPECT_EQ(KartRaceRec.players[1].kart, 3);
    Button(0, plat::PAD_SLOT_RIGHT, 3); // 1, 2, then over player 2's kart to 4
    EXPECT_EQ(KartRaceRec.players[0].kart, 4);
    Button(1, plat::PAD_SLOT_RIGHT, 2); // over player 1's kart to 5, then the end
    EXPECT_EQ(KartRaceRec.players[1].kart, 5);
    // The bars grow 10/3 a frame toward ten times the stats (no driver table: 0).
    EXPECT_EQ(KartRaceAnim.bars[0], 0.0f);

    noSecondPad = true;
    ASSERT_GE(Until(100, [] { return MenuId == MENU_BATTLE; }), 0);
    EXPECT_EQ(KartRaceRec.returnMenu, 0);

    // Opened again for one driver in the same menu run (as the main menu opens it), still without
    // player 2's controller: the two-player race before is no reason to leave.
    for (int i = 0; i < 60; i++)
        Frame();
    KartMenuEnter();
    KartRaceRec.twoPlayerRace = 0;
    KartRaceRec.returnMenu = 0;
    MenuId = MENU_KART;
    MenuStep = 0;
    ASSERT_GE(Until(200, [] { return MenuId != MENU_KART || (MenuStep == 3 && KartRaceRec.helpOn); }), 0);
    EXPECT_EQ(MenuId, MENU_KART);
    EXPECT_EQ(KartRaceRec.twoPlayers, 0);
}

// Draws into the recording device, with the synthetic data module (light stand and karts).
class KartModels : public KartMenu {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        KartMenu::SetUp();
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    void TearDown() override {
        DataLibraryUnload();
        KartMenu::TearDown();
        gpu.reset();
    }
    std::unique_ptr<GpuFixture> gpu;
};

// Two drivers: once the models have faded in, each player's light stand (19 vertices) and kart
// (20 + kart) turn side by side. Without the data module neither is drawn, each missing model is
// said once, and the choice goes on.
TEST_F(KartModels, EachDriversKartOnItsLightStandOnceFadedIn) {
    Start();
    KartMenuEnter();
    KartRaceRec.twoPlayerRace = 1;
    MenuId = MENU_KART;
    ASSERT_GE(Until(200, [] { return MenuStep == 3 && KartRaceAnim.modelAlpha >= 1.0f; }), 0);
    size_t before = gpu->gpu.draws.size();
    Frame();
    EXPECT_EQ(gpu->VertexCountsSince(before, 19, 31), (std::map<uint32_t, int>{{19, 2}, {20, 1}, {23, 1}}));
    EXPECT_EQ(KartRaceAnim.bars[0], 10.0f); // kart 0's first stat from the driver table

    DataLibraryUnload();
    plat::DebugCaptureStart();
    before = gpu->gpu.draws.size();
    Frame();
    Frame();
    Button(0, plat::PAD_SLOT_RIGHT);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_TRUE(gpu->VertexCountsSince(before, 19, 31).empty());
    EXPECT_EQ(Occurrences(log, "object_kartrace_kartlight_kartlight"), 1u);
    EXPECT_EQ(Occurrences(log, "\"player00\""), 1u);
    EXPECT_EQ(KartRaceRec.players[0].kart, 1);
}

// The light stands are lit by the screen's own light, whatever light table the stage played
// before the menu left behind (a table entry in use overrode the screen's record).
TEST_F(KartModels, TheStandsAreLitByTheScreensOwnLight) {
    Start();
    // Stands for the light tables of the stage played last, which no menu clears.
    const StageLightEntry entry = {{0.0f, -1.0f, 0.0f}, {0.2f, 0.4f, 0.6f}, {0.0f, 0.0f, 0.0f}, 1, 0, 0}; // in use
    StageLightEntries[0] = entry;
    KartMenuEnter();
    MenuId = MENU_KART;
    ASSERT_GE(Until(200, [] { return MenuStep == 3 && KartRaceAnim.modelAlpha >= 1.0f; }), 0);
    Frame();
    const LightRecord* light = kzLightRecord(0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->f[6], 1.0f); // the screen's white light of intensity 1
    EXPECT_EQ(light->f[7], 1.0f);
    EXPECT_EQ(light->f[8], 1.0f);
    StageLightEntries[0] = {};
}

// One driver at the course choice: the title banner (frames 8-10 side by side from x 120 on a
// 4:3 window) and the stat bars (from 40 right of and 40 above the plate at (200, 350), ten
// units of width per stat point) are drawn in the additive blend, the rest of the screen in the
// normal one; the best times' shared digits carry the course panel's fade.
TEST_F(KartModels, TitleAndBarsAddTheirLightAndTheBestTimesShow) {
    SaveImageBuf.karts[0].best[0] = {1, 23, 45, 0};
    struct Seen {
        int title = 0, bars = 0, normal = 0, digits = 0;
        std::map<f32, f32> barWidths; // by the bar's top
    };
    // The draws of one frame by kind.
    auto frame = [this] {
        Seen seen;
        const size_t before = gpu->gpu.draws.size();
        Frame();
        for (size_t i = before; i < gpu->gpu.draws.size(); i++) {
            const plat::GpuDrawRecord& d = gpu->gpu.draws[i];
            const std::vector<ScreenQuad> quads = ScreenQuads({d});
            if (quads.size() != 1) continue;
            const ScreenQuad& q = quads[0];
            const f32 left = std::min(q.x0, q.x1), top = std::min(q.y0, q.y1);
            const bool title = top == 34.0f && (left == 104.0f || left == 137.0f || left == 170.0f);
            const bool bar = left == 240.0f && (top == 310.0f || top == 331.0f || top == 352.0f || top == 373.0f);
            if (title || bar) {
                EXPECT_EQ(d.destBlend, plat::GpuBlendOne) << left << "," << top;
                seen.title += title;
                seen.bars += bar;
                if (bar) seen.barWidths[top] = std::abs(q.x1 - q.x0);
            } else if (q.depth == 0.1f) { // the shared digits and separators stand at depth -10
                EXPECT_EQ(q.colour, 0xFFFFFFFFu) << left << "," << top;
                seen.digits++;
            } else if (q.depth == 0.01f) {
                EXPECT_EQ(d.destBlend, plat::GpuBlendInvSrcAlpha) << left << "," << top;
                seen.normal++;
            }
        }
        return seen;
    };
    Start();
    KartMenuEnter();
    MenuId = MENU_KART;
    ASSERT_GE(Until(200, [] { return MenuStep == 3 && KartRaceAnim.bars[3] == 40.0f; }), 0);
    Seen drivers = frame();
    EXPECT_EQ(drivers.title, 3);
    EXPECT_EQ(drivers.bars, 4);
    // Kart 0's stats 1-4, one bar every 21 units.
    EXPECT_EQ(drivers.barWidths, (std::map<f32, f32>{{310, 320}, {331, 640}, {352, 960}, {373, 1280}}));
    EXPECT_GT(drivers.normal, 6); // icons, ring, plate
    Button(0, plat::PAD_SLOT_A);
    ASSERT_GE(Until(100, [] { return MenuStep == 5 && KartRaceAnim.courseAlpha >= 1.0f; }), 0);
    Seen course = frame();
    EXPECT_EQ(course.title, 3);
    EXPECT_EQ(course.digits, 3 * 8); // three times of six digits and two separators
    EXPECT_GT(course.normal, 10);
}

// Two drivers' panels: player 1's icons from x 50 and its plate at x 50 on a wide window, moved
// 20 and 25 inward on a narrow one; player 2's from x 370 on both.
TEST_F(KartModels, TheLeftPanelMovesInwardOnNarrowWindows) {
    struct Case {
        f32 width, height;
        std::vector<f32> icons, plates; // x of the first icon of each panel (y 120), of the plates (y 350)
    } cases[] = {{1280.0f, 720.0f, {50, 370}, {50, 370}}, {640.0f, 480.0f, {70, 370}, {75, 370}}};
    KartRaceRec = {};
    KartRaceRec.h.loaded = 1;
    KartRaceRec.twoPlayers = 1;
    KartRaceRec.players[0].kart = 2; // neither panel's first icon is the chosen one
    KartRaceRec.players[1].kart = 3;
    KartRaceAnim = {};
    KartRaceAnim.driversAlpha = 1.0f;
    for (const Case& c : cases) {
        WindowWidth = c.width;
        WindowHeight = c.height;
        MenuSpriteCount = 0;
        KartRaceDisplay(nullptr);
        std::vector<f32> icons = {1e9f, 1e9f}, plates; // the leftmost icon of each panel
        for (s32 i = 0; const KZS_SPRITE* q = MenuSpriteQueued(i); i++) {
            if (q->pos.y == 350.0f) plates.push_back(q->pos.x);
            f32& first = icons[q->pos.x >= 360.0f ? 1 : 0];
            if (q->pos.y == 120.0f) first = std::min(first, q->pos.x);
        }
        MenuSpriteCount = 0;
        EXPECT_EQ(icons, c.icons) << c.width;
        EXPECT_EQ(plates, c.plates) << c.width;
    }
    KartRaceRec = {};
    KartRaceAnim = {};
}

// One driver's course panel shows the best times of the course under the cursor (the rank
// plates at x 360, rows 38 apart from y 300); a downloaded course keeps none, and none show.
TEST_F(KartModels, ADownloadedCourseShowsNoBestTimes) {
    struct Case {
        s32 cursor;
        int plates;
    } cases[] = {{0, 6}, {2, 6}, {KART_DOWNLOADED_COURSE, 0}};
    KartRaceRec = {};
    KartRaceRec.h.loaded = 1;
    KartRaceAnim = {};
    KartRaceAnim.courseAlpha = 1.0f;
    for (const Case& c : cases) {
        KartRaceRec.courseCursor = c.cursor;
        MenuSpriteCount = 0;
        KartRaceDisplay(nullptr);
        int plates = 0;
        for (s32 i = 0; const KZS_SPRITE* q = MenuSpriteQueued(i); i++)
            plates += q->pos.x == 360.0f && (q->pos.y == 300.0f || q->pos.y == 338.0f || q->pos.y == 376.0f);
        MenuSpriteCount = 0;
        EXPECT_EQ(plates, c.plates) << c.cursor;
    }
    KartRaceRec = {};
    KartRaceAnim = {};
}

// Each part of the screen draws only with its own texture list: without the screen's list none
// of its sprites is queued and the light stands are not drawn, without a costume's kart list
// the karts in that costume are not drawn; the rest of the screen draws as with the whole data
// module (player 1 on kart 0 in the normal costume, player 2 on kart 1 in the alternate one).
// The missing list is said once, as the screen loads.
TEST_F(KartModels, EachPartDrawsOnlyWithItsOwnTextureList) {
    const struct Case {
        const char* lacking; // null: the whole data module
        bool sprites;
        int stands, karts;
    } cases[] = {{nullptr, true, 2, 2},
                 {"texlist_kartRace", false, 0, 2},
                 {"texlist_cartData_kartRace", true, 2, 1},
                 {"texlist_kartExModel_kartRace", true, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lacking ? c.lacking : "whole");
        DataLibraryUnload();
        res.Put("DLL/Win32/Data_DLL.dll", c.lacking ? StageDataModuleWithout({c.lacking}) : StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
        KartRaceRec = {};
        plat::DebugCaptureStart();
        KartRaceLoad();
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, "texlist_"), c.lacking ? 1u : 0u) << log;
        ASSERT_EQ(KartRaceRec.h.loaded, 1);
        KartRaceRec.twoPlayers = 1;
        KartRaceRec.players[0].kart = 0;
        KartRaceRec.players[1].kart = 1;
        KartRaceRec.players[1].alternate = 1;
        KartRaceAnim = {};
        KartRaceAnim.titleAlpha = KartRaceAnim.driversAlpha = KartRaceAnim.courseAlpha = 1.0f;
        KartRaceAnim.modelAlpha = 1.0f;
        MenuSpriteCount = 0;
        KartRaceDisplay(nullptr);
        EXPECT_EQ(MenuSpriteQueued(0) != nullptr, c.sprites);
        MenuSpriteCount = 0;
        kzInitMatrixStack();
        const size_t before = gpu->gpu.draws.size();
        KartRaceModelDisplay(nullptr);
        int stands = 0, karts = 0;
        for (const auto& [vertices, n] : gpu->VertexCountsSince(before, 19, 40))
            (vertices == 19 ? stands : karts) += n;
        EXPECT_EQ(stands, c.stands);
        EXPECT_EQ(karts, c.karts);
        KartRaceUnload();
    }
    KartRaceRec = {};
    KartRaceAnim = {};
}

// Files shorter than a course, or of a course's length but not a course, are refused.
TEST_F(KartMenu, DownloadedCoursesShorterThanACourseAreRefused) {
    const std::string course = CourseFile();
    struct Case {
        std::string file; // empty: no file
        s32 step;         // after choosing the downloaded course
    } cases[] = {{"", 9},
                 {std::string(975 * 4 - 1, 'k'), 9},
                 {course.substr(0, 975 * 4 - 1), 9},
                 {std::string(975 * 4, 'k'), 9},
                 {course, 8}};
    for (const Case& c : cases) {
        if (!c.file.empty()) res.Put("SAVEDATA/TARVO2B__D04", c.file);
        ToCourseChoice();
        if (HasFatalFailure()) return;
        Button(0, plat::PAD_SLOT_DOWN, 4);
        EXPECT_EQ(KartRaceRec.courseCursor, 3);
        Button(0, plat::PAD_SLOT_A);
        ASSERT_GE(Until(100, [&] { return MenuStep == c.step; }), 0) << c.file.size();
        EXPECT_EQ(KartRaceRec.noCoursePanel, c.step == 9 ? 1 : 0);
        if (c.step == 9) {
            Button(0, plat::PAD_SLOT_A); // back to the course choice
            ASSERT_GE(Until(100, [] { return MenuStep == 5; }), 0);
        } else {
            EXPECT_EQ(KartRaceRec.downloadCount, 1);
            EXPECT_EQ(KartDownloadSlots[0], 4);
        }
        MenuModeFree();
        TaskReleaseAll();
        started = false;
    }
}

// Back from a race the course choice shows its panel and the drivers' karts again, whether the
// race was on one of the three courses or on a downloaded one (the downloaded course's list was
// left with the course panel and the karts switched off, and the records were saved so).
TEST_F(KartMenu, BackFromARaceTheCourseChoiceIsShownForEveryCourse) {
    res.Put("SAVEDATA/TARVO2B__D04", CourseFile());
    for (const int downs : {2, 4}) {
        SCOPED_TRACE(downs);
        ToCourseChoice();
        if (HasFatalFailure()) return;
        Button(0, plat::PAD_SLOT_DOWN, downs);
        Button(0, plat::PAD_SLOT_A);
        if (downs == 4) {
            ASSERT_GE(Until(100, [] { return MenuStep == 8; }), 0);
            Button(0, plat::PAD_SLOT_A);
        }
        ASSERT_GE(Until(100, [this] { return last == 1; }), 0);
        EXPECT_EQ(KartMenuCourse, downs == 4 ? KART_DOWNLOADED_COURSE : downs);
        MenuModeFree();
        TaskReleaseAll();
        Start();
        ASSERT_GE(Until(100, [] { return MenuStep == 5; }), 0);
        EXPECT_EQ(KartRaceRec.courseOn, 1);
        EXPECT_EQ(KartRaceRec.modelsOn, 1);
        EXPECT_EQ(KartRaceRec.downloadPanel, 0);
        EXPECT_GE(Until(60, [] { return KartRaceAnim.courseAlpha >= 1.0f && KartRaceAnim.modelAlpha >= 1.0f; }), 0);
        MenuModeFree();
        TaskReleaseAll();
        started = false;
        MenuReturnReason = 0;
    }
}

// The karts turn a degree a frame, the same angle at every frame count: a whole turn every 360
// frames, and still so at a count far past what a degree times the count could hold.
TEST(KartStand, TheTurnRepeatsEvery360FramesAtAnyFrameCount) {
    struct Case {
        s32 frame;
        s32 angle; // low 16 bits
    } const cases[] = {{0, 0}, {90, 16384}, {361, 182}, {2147483632, 20388}};
    for (const Case& c : cases) EXPECT_EQ(KartStandTurn(c.frame) & 0xFFFF, c.angle) << c.frame;
}

} // namespace
