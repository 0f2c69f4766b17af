// The emblem screen run by the game-mode machine: the count shown ticking from the number last
// seen to the current one, and the congratulations pages of the queued unlock notices.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/OBJECT/ef_message.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/emblemget.h"
#include "src/menu/staffroll.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/Kzutil/kzlight.h"
#include "engine/shader_manager.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/task_find.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/texture_archive.h"

namespace {

class EmblemScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        MenuFixtureWrite(res);
        WindowWidth = 640.0f;
        WindowHeight = 480.0f;
        plat::ClockFakeSet(true, 1000);
        Timer::Instance()->Restart();
        GameModeInit();
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        pads.Start();
        ProgressReset();
        for (s32& n : UnlockNoticeList)
            n = 0;
    }
    void TearDown() override {
        ModuleEnd();
        TaskReleaseAll();
        GameShutdown();
        VertexBatchBufferFree();
        MenuFixtureReset();
        plat::ClockFakeSet(false);
        SaveImageBuf[SAVE_IMAGE_EMBLEM_COUNT] = 0;
        for (s32& n : UnlockNoticeList)
            n = 0;
    }
    void Frame() {
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
        VertexBatchReset();
        plat::ClockFakeAdvance(16);
    }
    // Emblem count `seen` -> `now`; the screen started by the machine after a finished mode.
    void Start(s32 seen, s32 now) {
        EmblemCountSeen = static_cast<s16>(seen);
        SaveImageBuf[SAVE_IMAGE_EMBLEM_COUNT] = static_cast<u8>(now);
        AfterLogoState = GM_TITLE_ENTRY;
        GameModeState = GM_EMBLEM_START;
        Frame(); // the module starts
        ASSERT_EQ(GameModeState, GM_EMBLEM_RUN);
        ASSERT_EQ(EmblemScreenBusy, 1);
    }

    ResourceFolder res;
    FakeTextureSlots slots;
    ScriptedPads pads;
};

TEST(EmblemDigits, OneTwoOrThreeDigitsAtTheirPlaces) {
    struct Case {
        s32 number;
        std::vector<s32> digits;
        std::vector<f32> xs;
    };
    const Case cases[] = {
        {0, {0}, {295.0f}},
        {9, {9}, {295.0f}},
        {10, {1, 0}, {270.0f, 320.0f}},
        {99, {9, 9}, {270.0f, 320.0f}},
        {100, {1, 0, 0}, {250.0f, 294.0f, 338.0f}},
        {180, {1, 8, 0}, {250.0f, 294.0f, 338.0f}},
    };
    for (const Case& c : cases) {
        s32 digits[3] = {-1, -1, -1};
        f32 xs[3] = {};
        const s32 n = EmblemDigitLayout(c.number, digits, xs);
        ASSERT_EQ(n, static_cast<s32>(c.digits.size())) << c.number;
        EXPECT_EQ(std::vector<s32>(digits, digits + n), c.digits) << c.number;
        EXPECT_EQ(std::vector<f32>(xs, xs + n), c.xs) << c.number;
    }
}

TEST_F(EmblemScreen, NineToTenShowsNineThenTenWithTheTickAndEndsAfter420Steps) {
    Start(9, 10);
    SeTable->tables[0] = &SeCommonPlayerTable; // the common table a finished stage leaves loaded
    std::vector<std::pair<s32, s32>> shown;    // {number, first frame}
    s32 frames = 0, tickFrame = -1;
    while (GameModeState == GM_EMBLEM_RUN && frames < 600) {
        Frame();
        frames++;
        if (GameModeState == GM_EMBLEM_RUN && (shown.empty() || shown.back().first != EmblemGet.shown))
            shown.push_back({EmblemGet.shown, frames});
        if (tickFrame < 0 && SeFind(nullptr, SE_EMBLEM_COUNT) >= 0) tickFrame = frames;
    }
    EXPECT_EQ(shown, (std::vector<std::pair<s32, s32>>{{9, 1}, {10, 180}}));
    EXPECT_EQ(tickFrame, 180);
    EXPECT_EQ(frames, 421);
    EXPECT_EQ(EmblemScreenBusy, 0);
    EXPECT_EQ(EmblemCountSeen, 10);
    EXPECT_EQ(GameModeState, GM_TITLE_ENTRY);
    EXPECT_EQ(NextGameModeState, GM_TO_TITLE);
    EXPECT_EQ(EmblemGet.task, nullptr);
}

// Draws into the recording device, with the synthetic data module loaded.
class EmblemModel : public EmblemScreen {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        EmblemScreen::SetUp();
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    void TearDown() override {
        DataLibraryUnload();
        EmblemScreen::TearDown();
        gpu.reset();
    }
    // Draws of the emblem model (its strip of 18 vertices) since draw n.
    int EmblemDraws(size_t n) const { return gpu->VertexCountsSince(n, 18, 18)[18]; }
    std::unique_ptr<GpuFixture> gpu;
};

// Without its pictures ("eGet" unreadable) the emblem model is not drawn, where it was drawn
// white; the count shows and ends as with them.
TEST_F(EmblemModel, WithoutItsPicturesTheEmblemIsNotDrawn) {
    res.Put("eGet.PRS", "");
    Start(9, 10);
    int frames = 0, drawnFrames = 0;
    while (GameModeState == GM_EMBLEM_RUN && frames < 600) {
        const size_t before = gpu->gpu.draws.size();
        Frame();
        frames++;
        drawnFrames += EmblemDraws(before) > 0 ? 1 : 0;
    }
    EXPECT_EQ(frames, 421);
    EXPECT_EQ(drawnFrames, 0);
}

// The emblem model is drawn every frame with its motion while the count ticks; without the data
// module nothing of it is drawn, one line says so, and the count shows and ends as before.
TEST_F(EmblemModel, DrawnEachFrameWhenPresentAndTheCountRunsTheSameWithout) {
    std::vector<std::vector<s32>> runs;
    for (bool present : {true, false}) {
        if (!present) DataLibraryUnload();
        plat::DebugCaptureStart();
        Start(9, 10);
        std::vector<s32> shown;
        int frames = 0, drawnFrames = 0;
        while (GameModeState == GM_EMBLEM_RUN && frames < 600) {
            const size_t before = gpu->gpu.draws.size();
            Frame();
            frames++;
            drawnFrames += EmblemDraws(before) == 1 ? 1 : 0;
            // The strip's third point lies at x 1 of the model: its motion turns it about y, half
            // a turn by frame 60.
            for (size_t i = before; i < gpu->gpu.draws.size(); i++) {
                const auto& dr = gpu->gpu.draws[i];
                if (dr.vertexCount != 18 || dr.vertices.size() < 3 * dr.stride) continue;
                float x;
                std::memcpy(&x, dr.vertices.data() + 2 * dr.stride, 4);
                if (frames == 2) {
                    EXPECT_GT(x, 0.9f);
                }
                if (frames == 60) {
                    EXPECT_LT(x, -0.9f);
                }
            }
            if (shown.empty() || shown.back() != EmblemGet.shown) shown.push_back(EmblemGet.shown);
        }
        const std::string log = plat::DebugCaptureTake();
        shown.push_back(frames);
        runs.push_back(shown);
        EXPECT_EQ(drawnFrames, present ? frames - 1 : 0) << present; // not on the frame that ends it
        EXPECT_EQ(Occurrences(log, "object_eGet_emblem"), present ? 0u : 1u) << present;
        GameModeState = GM_START;
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(EmblemScreen, NoticesShowTheirPagesWithBannerMusicThenTheScreenEnds) {
    UnlockNoticeList[0] = 12; // two banner pages
    UnlockNoticeList[1] = 3;  // one plain page
    Start(9, 10);
    ASSERT_GE(RunUntil(
                  430, [] { return EmblemGet.task == nullptr; }, [this] { Frame(); }),
              0);
    ASSERT_EQ(GameModeState, GM_EMBLEM_RUN);
    EXPECT_EQ(EmblemCountSeen, 10);

    struct Page {
        s32 slot, page, frames;
        std::string music;
    };
    std::vector<Page> pages;
    Task* window = nullptr;
    s32 frames = 0;
    while (GameModeState == GM_EMBLEM_RUN && frames < 2000) {
        Frame();
        frames++;
        // A closed window's task is freed ten frames on, and the next one may take its place.
        if (!MsgWinCurrent) window = nullptr;
        if (MsgWinCurrent && MsgWinCurrent != window) {
            window = MsgWinCurrent;
            const MsgWindow* w = MsgWinRecord(window);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->canvas.y, 240);
            EXPECT_EQ(w->canvas.panelColour, 0u);
            const char* music = MusicStatePtr && MusicStatePtr->fileName ? MusicStatePtr->fileName : "";
            pages.push_back({Cong.slot, Cong.page, 0, music});
            MusicSelect("none.adx");
        }
        if (!pages.empty()) pages.back().frames++;
    }
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(std::make_pair(pages[0].slot, pages[0].page), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(pages[1].slot, pages[1].page), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(pages[2].slot, pages[2].page), std::make_pair(1, 0));
    EXPECT_EQ(pages[0].music, "one_up.adx");
    EXPECT_EQ(pages[1].music, "one_up.adx");
    EXPECT_EQ(pages[2].music, "none.adx");
    // 300 counted frames a page after the frame that opens it; the last page of a notice adds
    // its fade-out.
    EXPECT_EQ(pages[0].frames, 301);
    EXPECT_GE(pages[1].frames, 300 + 40);
    EXPECT_LE(pages[1].frames, 300 + 60);
    EXPECT_EQ(EmblemScreenBusy, 0);
    EXPECT_EQ(GameModeState, GM_TITLE_ENTRY);
}

TEST_F(EmblemScreen, NoticeIdsOutsideTheTableEndTheCongratulations) {
    for (s32 bad : {20, -1, 1000}) {
        UnlockNoticeList[0] = bad;
        Start(4, 5);
        ASSERT_GE(RunUntil(
                      600, [] { return GameModeState != GM_EMBLEM_RUN; }, [this] { Frame(); }),
                  0)
            << bad;
        EXPECT_EQ(MsgWinCurrent, nullptr) << bad;
        // A bad id behind a good one ends the screen after the good notice.
        UnlockNoticeList[0] = 3;
        UnlockNoticeList[1] = bad;
        Start(5, 6);
        s32 opened = 0;
        Task* window = nullptr;
        for (s32 f = 0; f < 1200 && GameModeState == GM_EMBLEM_RUN; f++) {
            Frame();
            if (MsgWinCurrent && MsgWinCurrent != window) opened++;
            window = MsgWinCurrent;
        }
        EXPECT_EQ(opened, 1) << bad;
        EXPECT_EQ(GameModeState, GM_TITLE_ENTRY) << bad;
        UnlockNoticeList[1] = 0;
    }
}

TEST_F(EmblemScreen, FourNoticesAreAllShownInTheirOrder) {
    const s32 notices[4] = {3, 4, 5, 19};
    for (s32 i = 0; i < 4; i++)
        UnlockNoticeList[i] = notices[i];
    Start(1, 2);
    std::vector<s32> slots;
    Task* window = nullptr;
    for (s32 f = 0; f < 2500 && GameModeState == GM_EMBLEM_RUN; f++) {
        Frame();
        if (MsgWinCurrent && MsgWinCurrent != window) slots.push_back(Cong.slot);
        window = MsgWinCurrent;
    }
    EXPECT_EQ(slots, (std::vector<s32>{0, 1, 2, 3}));
    EXPECT_EQ(GameModeState, GM_TITLE_ENTRY);
}

// The emblem is lit by its own record, from the latest sparkle: the race and the bouts show the
// sequence over their stage's lights, and their light 0 is neither replaced by it nor put in its
// place (a table entry in use, as a light file gives one, overrode the emblem's record).
TEST_F(EmblemScreen, TheEmblemsLightLeavesTheStagesLightsAsTheyAre) {
    Start(9, 10);
    // Stands for the garden's light tables under the race's emblem display.
    const StageLightRecord record = {{0.0f, -1.0f, 0.0f}, 0.4f, 0.2f, {0.5f, 0.5f, 0.5f}};
    const StageLightEntry entry = {{0.0f, -1.0f, 0.0f}, {0.2f, 0.4f, 0.6f}, {0.0f, 0.0f, 0.0f}, 1, 0, 0}; // in use
    StageLightRecords[0] = record;
    StageLightEntries[0] = entry;
    for (int i = 0; i < 3; i++)
        Frame();
    ASSERT_EQ(GameModeState, GM_EMBLEM_RUN);
    EXPECT_EQ(std::memcmp(&StageLightRecords[0], &record, sizeof record), 0);
    EXPECT_EQ(std::memcmp(&StageLightEntries[0], &entry, sizeof entry), 0);
    const LightRecord* light = kzLightRecord(0);
    ASSERT_NE(light, nullptr);
    // The emblem's white light of intensity 1.
    EXPECT_EQ(light->f[6], 1.0f);
    EXPECT_EQ(light->f[7], 1.0f);
    EXPECT_EQ(light->f[8], 1.0f);
    StageLightRecords[0] = {};
    StageLightEntries[0] = {};
}

TEST_F(EmblemScreen, CountsAlreadyAlikeEndAtOnce) {
    Start(7, 8);
    EmblemCountSeen = 8; // as a load may synchronise it
    ASSERT_GE(RunUntil(
                  5, [] { return GameModeState != GM_EMBLEM_RUN; }, [this] { Frame(); }),
              0);
    EXPECT_EQ(GameModeState, GM_TITLE_ENTRY);
}

TEST_F(EmblemScreen, AnEndingWithANewEmblemGoesThroughTheScreenToTheTitle) {
    Progress.currentStory = 1;
    EmblemCountSeen = 9;
    SaveImageBuf[SAVE_IMAGE_EMBLEM_COUNT] = 10;
    UnlockNoticeList[0] = 3;
    GameModeState = GM_ENDING_START;
    NextGameModeState = GM_TITLE_ENTRY;
    Frame();
    ASSERT_EQ(StaffRollRunning, 1);
    StaffRoll.speed = 400.0f; // the roll passes in a few frames
    ASSERT_GE(RunUntil(
                  300, [] { return GameModeState == GM_EMBLEM_RUN; }, [this] { Frame(); }),
              0);
    EXPECT_EQ(AfterLogoState, GM_TITLE_ENTRY);
    EXPECT_EQ(EmblemScreenBusy, 1);
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(KzFogLock, 1); // the screen draws without fog
    ASSERT_GE(RunUntil(
                  1200, [] { return GameModeState != GM_EMBLEM_RUN; }, [this] { Frame(); }),
              0);
    EXPECT_EQ(GameModeState, GM_TITLE_ENTRY);
    EXPECT_EQ(EmblemCountSeen, 10);
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr); // made afresh by the next pass
    EXPECT_EQ(EmblemGet.task, nullptr);
    EXPECT_EQ(KzFogLock, 0); // the title's and the next cut-scene's fog reach the shaders
}

} // namespace

namespace {

// The congratulations pictures as drawn: banner notices only, masked on a wide window, and in
// the garden only once its key is taken.
class CongDraw : public ::testing::Test {
  protected:
    raster::DrawHarness harness;
    FakeTextureSlots slots;
    void SetUp() override {
        kzInitMatrixStack();
        kzInitLibrary();
        ViewportReset();
        KzWindowWidth = WindowWidth = 640.0f;
        KzWindowHeight = WindowHeight = 480.0f;
        for (s32& n : UnlockNoticeList)
            n = 0;
    }
    std::vector<ScreenQuad> masks;
    void TearDown() override {
        TaskReleaseAll();
        StageNumber = 0;
        PemuKeyTaken = 0;
        for (s32& n : UnlockNoticeList)
            n = 0;
    }
    // Pictures and masks of the congratulations task's display on its first frame.
    std::pair<size_t, size_t> Drawn(s32 notice) {
        UnlockNoticeList[0] = notice;
        CongStart();
        Task* cong = TaskFindByName("execCong");
        EXPECT_NE(cong, nullptr);
        if (!cong) return {0, 0};
        cong->exec(cong);
        harness.gpu.draws.clear();
        if (cong->disp) cong->disp(cong);
        masks = ScreenColourQuads(harness.gpu.draws);
        const auto r = std::make_pair(ScreenQuads(harness.gpu.draws).size(), masks.size());
        TaskReleaseAll();
        return r;
    }
};

TEST_F(CongDraw, BannerPicturesMasksAndTheGarden) {
    EXPECT_EQ(Drawn(3), std::make_pair(size_t{0}, size_t{0}));  // no banner
    EXPECT_EQ(Drawn(12), std::make_pair(size_t{3}, size_t{0})); // two bands and the title
    KzWindowWidth = WindowWidth = 1280.0f;
    KzWindowHeight = WindowHeight = 720.0f;
    EXPECT_EQ(Drawn(12), std::make_pair(size_t{3}, size_t{6})); // two masks before each picture
    const f32 k = (1280.0f / 640.0f) / (720.0f / 480.0f) - 1.0f;
    EXPECT_NEAR(masks[0].x0, -320.0f * k, 0.01f);
    EXPECT_NEAR(masks[0].x1, 55.0f, 0.01f);
    EXPECT_NEAR(masks[1].x0, 640.0f, 0.01f);
    EXPECT_NEAR(masks[1].x1, 1280.0f, 0.01f);
    EXPECT_NEAR(masks[1].y1, 720.0f, 0.01f);
    EXPECT_EQ(masks[0].colour, 0xFF000000u);
    StageNumber = 90;
    EXPECT_EQ(Drawn(12), std::make_pair(size_t{0}, size_t{0}));
    PemuKeyTaken = 1;
    EXPECT_EQ(Drawn(12).first, size_t{3});
}

} // namespace

namespace {

TEST(EmblemStart, TasksThatCannotBeMadeLeaveTheBusyFlagClear) {
    MemoryProbe probe;
    UnlockNoticeList[0] = 3;
    for (void (*start)() : {EmblemGetStart, CongStart}) {
        EmblemScreenBusy = 1;
        probe.failAfter(0);
        start();
        probe.failAfter(1 << 30);
        EXPECT_EQ(EmblemScreenBusy, 0);
        EXPECT_EQ(TaskFindByName("getEmblemExec"), nullptr);
        EXPECT_EQ(TaskFindByName("execCong"), nullptr);
    }
    EXPECT_EQ(EmblemGet.task, nullptr);
    UnlockNoticeList[0] = 0;
    TaskReleaseAll();
    probe.flushAll();
}

} // namespace
