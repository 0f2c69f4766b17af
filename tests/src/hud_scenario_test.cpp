// The HUD and the stage result through the program's own path: the direct start plays the
// synthetic stage 13 through the game-mode machine and the stage frame loop; the name card
// holds play, a test task collects rings and points for a minute of play, the HUD shows them,
// and the score result counts up, ranks and returns to the title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/screen_quads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// A ring every 6 frames and 100 points every 60; in the frame after the last one the clock stops
// and the result starts.
s32 g_collectFrames;
s32 g_collectEnd;
void CollectExec(Task* task) {
    const s32 n = ++g_collectFrames;
    if (n % 6 == 0) RingsAdd(0, 1);
    if (n % 60 == 0) ScoreAdd(100);
    if (n == g_collectEnd + 1) {
        ClockStopped = 1;
        ResultDisplayStart(0);
        TaskRetire(task);
    }
}

std::string Bytes(const std::vector<u8>& v) {
    return std::string(v.begin(), v.end());
}

class HudScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        stage.stage = 13;
        StageFixtureWrite(res, stage);
        for (const char* name : {"stg_title13", "MISSIONTEX_SO", "MISSIONTEX_SO2"})
            res.Put(std::string(name) + ".PRS", Bytes(PrsEncode(TextureArchiveImage(5))));
        res.Put("RESULT.PRS", Bytes(PrsEncode(TextureArchiveImage(4))));
        GameModeInit();
        ASSERT_EQ(LoadDataLibrary(), 1);
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000)); // as the port's graphics set-up makes it
        pads.Start();
        GameModeState = GM_START;
        Progress.currentStory = 0;
        DemoKind = 0;
        TwoPlayerMode = 0;
    }
    void TearDown() override {
        StageFixtureReset();
        ModuleEnd();
        TaskReleaseAll();
        StageSessionEnd();
        DataLibraryUnload();
        GameShutdown();
        VertexBatchBufferFree();
        DirectStart = {0, 0, 0};
    }
    // One frame as the frame step runs it: the controllers, the game-mode machine, the frame's
    // end, and the vertex batch emptied as the frame's present does.
    void Frame() {
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
        VertexBatchReset();
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }
    ResourceFolder res;
    FakeTextureSlots slots;
    StageFixture stage;
    ScriptedPads pads;
};

// The stage's data set without the HUD's archive "CONSOLE.PRS".
class HudScenarioWithoutArchive : public HudScenario {
  protected:
    HudScenarioWithoutArchive() { stage.hudArchive = false; }
};

// The HUD and a technique pop-up of a stage in play, drawn again into a recording device: the
// textured quads.
std::vector<ScreenQuad> HudQuadsNow() {
    raster::DrawHarness harness;
    kzInitMatrixStack();
    ViewportReset();
    harness.gpu.draws.clear();
    HudDisplay();
    PopupDrawIndex = 0;
    if (Task* popup = TaskFindByName("DispTechniqueScore")) popup->disp4(popup);
    return ScreenQuads(harness.gpu.draws);
}

// Without the HUD's archive (the session's load of it failed and said so) the HUD and the pop-ups
// draw none of its pictures: no score, clock, ring icon or count, lives count, word or points; the
// HUD still runs (the ring line sets the left origin the lives part stands at) and the lives icon,
// of its character's own list, is drawn alone once that list holds its picture (the tests' data
// set gives the character none: nothing is drawn at all before). The same list loaded, they draw
// again.
TEST_F(HudScenarioWithoutArchive, TheHudDrawsNoneOfItsPicturesWithoutItsArchive) {
    DirectStart = {13, 0, 0};
    ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
    ASSERT_NE(HudTexListGet(), nullptr);
    Score = 10;
    Rings[0] = 5;
    TechniqueScoreShow(500); // grade 5: its word first
    Frame();
    ASSERT_NE(TaskFindByName("DispTechniqueScore"), nullptr);
    std::vector<ScreenQuad> q = HudQuadsNow();
    EXPECT_EQ(q.size(), 0u);
    const LifeIconsOffered icons;
    q = HudQuadsNow();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x0, 40.0f + 16.0f); // the lives icon, right of player 1's origin
    EXPECT_FLOAT_EQ(q[0].y0, 7.0f + 411.0f);
    {
        const SessionArchiveLoaded hud("CONSOLE");
        q = HudQuadsNow();
    }
    // Score "10" and six dim zeros, the clock's 2 + 1 + 2 + 1 + 2 glyphs, the ring icon and three
    // places of its count, the lives icon and two places of the count, the pop-up's word.
    EXPECT_EQ(q.size(), 8u + 8u + 4u + 3u + 1u);
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000)); // the pictures' harnesses took their own
}

TEST_F(HudScenario, AMinuteOfPlayThenTheScoreResult) {
    DirectStart = {13, 0, 0};
    // The name card holds play until it lets the loop go on.
    ASSERT_GE(Until(400, [] { return TaskFindByName("StageNameDisplayExecutor") != nullptr; }), 0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
    EXPECT_EQ(TimeMinutes * 3600 + TimeSeconds * 60 + TimeFrames, 0);
    RingTotal = 1000;
    const u32 ringsBefore = TotalRings;
    g_collectFrames = 0;
    g_collectEnd = 3600;
    ASSERT_NE(TaskNewLinked(1, CollectExec, "collect"), nullptr);
    ASSERT_EQ(Until(3600, [] { return g_collectFrames == 3600; }), 3600);
    EXPECT_EQ(TimeMinutes, 1);
    EXPECT_EQ(TimeSeconds, 0);
    EXPECT_EQ(TimeFrames, 0);
    EXPECT_EQ(Rings[0], 600);
    EXPECT_EQ(Score, 6000);

    // The HUD of this frame, drawn again into a picture.
    {
        raster::DrawHarness harness;
        kzInitMatrixStack();
        ViewportReset();
        harness.gpu.draws.clear();
        HudDisplay();
        std::vector<ScreenQuad> q = ScreenQuads(harness.gpu.draws);
        // "00006000": four white digits, four dim zeros, from x 16 past the left origin that the
        // rings of the frames before set (40 on this 4:3 window); y 36.
        ASSERT_GE(q.size(), 8u);
        for (int i = 0; i < 8; i++) {
            EXPECT_FLOAT_EQ(q[i].x0, 40.0f + 128.0f - 16.0f * (f32)i) << i;
            EXPECT_FLOAT_EQ(q[i].y0, 36.0f + 7.0f - 8.0f);
            EXPECT_EQ(q[i].colour, i < 4 ? HUD_WHITE : HUD_GREY) << i;
        }
        // "01:00:00": two, one, two, one and two glyphs at y 52.
        size_t clock = 0;
        for (const ScreenQuad& s : q)
            clock += s.y0 == 52.0f + 7.0f - 8.0f;
        EXPECT_EQ(clock, 8u);
        // "600": three white digits centred on x 64 past the origin at y 88, after the ring icon.
        std::vector<ScreenQuad> rings;
        for (const ScreenQuad& s : q)
            if (s.y0 == 88.0f + 7.0f - 8.0f) rings.push_back(s);
        ASSERT_EQ(rings.size(), 3u);
        EXPECT_FLOAT_EQ(rings[0].x0, 40.0f + 64.0f + 16.0f); // centred on x 64
        EXPECT_EQ(rings[0].colour, HUD_WHITE);
        raster::RasterDraws(harness.gpu, 0xFF203040u);
        const char* dir = std::getenv("ZEL_BINARY_DIR");
        const std::string path = std::string(dir ? dir : "/tmp") + "/hud.png";
        EXPECT_TRUE(harness.gpu.SaveSurfacePng(harness.gpu.BackBuffer(), path.c_str()));
    }
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000)); // the picture's harness took its own

    Frame(); // the task stops the clock and starts the result
    Task* result = TaskFindByName("CalcTotalScore");
    ASSERT_NE(result, nullptr);
    // The loop takes the end code in the frame it is set: the result's last state is kept.
    ResultWork last = {};
    ASSERT_GE(Until(1500,
                    [&] {
                        if (TaskFindByName("CalcTotalScore"))
                            last = *reinterpret_cast<const ResultWork*>(result->work16);
                        return last.state == 17;
                    }),
              0);
    EXPECT_EQ(last.total, 16000u);
    EXPECT_EQ(last.rank, 3);
    EXPECT_EQ(ResultRank, 3);
    EXPECT_EQ(TotalRings, ringsBefore + 600);
    ASSERT_GE(Until(200, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

} // namespace
