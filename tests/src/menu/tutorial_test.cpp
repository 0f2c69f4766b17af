// The tutorial screen through its record (no flow opens it): the robot's flight, the fades, the
// page archives and the page's models, with the screen task run by the menu mode.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"

namespace {

TEST(TutorialRobot, WanderingNeverFasterThanHalfAUnitAndHomeBobsAroundWaypointOne) {
    TutorialWork = {};
    TutorialWork.waypoint = 12;
    s32 waypointsReached = 0;
    for (int i = 0; i < 3000; i++) {
        const s32 before = TutorialWork.waypoint;
        TutorialRobotFly(1);
        GameFrameCount += 7;
        for (f32 v : TutorialWork.velocity)
            ASSERT_LE(std::fabs(v), 0.5f);
        if (TutorialWork.waypoint != before) waypointsReached++;
    }
    EXPECT_GT(waypointsReached, 0);

    // Home: one unit a frame toward waypoint 1, then bobbing within one unit of it.
    TutorialWork.position[0] = 20.0f;
    TutorialWork.position[1] = 8.0f;
    TutorialWork.position[2] = -2.0f;
    TutorialRobotFly(0);
    EXPECT_FLOAT_EQ(TutorialWork.position[0], 19.0f);
    EXPECT_FLOAT_EQ(TutorialWork.position[1], 7.0f);
    for (int i = 0; i < 100; i++)
        TutorialRobotFly(0);
    for (int k = 0; k < 3; k++)
        EXPECT_LE(std::fabs(TutorialWork.position[k] - TutorialWaypoints[1][k]), 1.0f);
    const s32 bob[3] = {TutorialWork.bob[0], TutorialWork.bob[1], TutorialWork.bob[2]};
    TutorialRobotFly(0);
    EXPECT_EQ(TutorialWork.bob[0], (bob[0] + 364) & 0xFFFF);
    EXPECT_EQ(TutorialWork.bob[1], (bob[1] + 182) & 0xFFFF);
    EXPECT_EQ(TutorialWork.bob[2], (bob[2] + 91) & 0xFFFF);
}

// The menu mode with the tutorial's screens loaded (after the test's archives are written), with
// the tests' data module loaded when `module`.
void TutorialScreensLoad(ResourceFolder& res, ScriptedPads& pads, bool module) {
    if (module) res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    plat::ClockFakeSet(true, 1000);
    Timer::Instance()->Restart();
    GameModeInit();
    if (module) {
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    pads.Start();
    TitleIntroPending = 0;
    AdvertiseProlog();
    CurrentMode->init();
    const s32 rows[] = {ROW_TUTORIAL, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuScreensLoad(rows, 3);
}

TEST(TutorialScreen, FadesWithTheModeAndLoadsItsPagesWithTheScreen) {
    ResourceFolder res;
    FakeTextureSlots slots;
    ScriptedPads pads;
    MenuFixtureWrite(res);
    TutorialScreensLoad(res, pads, false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(TutorialRec.h.loaded, 1);
    for (u8 loaded : TutorialRec.pageLoaded)
        EXPECT_EQ(loaded, 1);
    EXPECT_EQ(TutorialRec.face, -1);

    TutorialRec.h.show = 1;
    TutorialRec.robot.target = 1;
    TutorialRec.zoom = 1; // no camera motion in the data: the camera frame stays
    TutorialRec.face = 4;
    int frames = 0;
    do {
        kzReadPads();
        ModeExecFrame(CurrentMode)();
        VertexBatchReset();
        frames++;
    } while (TutorialRec.h.busy && frames < 100);
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(TutorialWork.robotFade, 1.0f);
    EXPECT_EQ(TutorialWork.cameraFrame, 0.0f);
    EXPECT_EQ(TutorialWork.faceTexture, 4);

    // Off: every element goes out, and the screen set without it unloads the pages.
    TutorialRec.h.show = 0;
    kzReadPads();
    ModeExecFrame(CurrentMode)();
    EXPECT_EQ(TutorialRec.robot.target, 0);
    EXPECT_LT(TutorialWork.robotFade, 1.0f);
    const s32 others[] = {ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuScreensLoad(others, 2);
    EXPECT_EQ(TutorialRec.h.loaded, 0);
    for (u8 loaded : TutorialRec.pageLoaded)
        EXPECT_EQ(loaded, 0);

    MenuModeFree();
    TaskReleaseAll();
    GameShutdown();
    VertexBatchBufferFree();
    MenuFixtureReset();
    plat::ClockFakeSet(false);
}

// The robot (body 27 and face 28 vertices in the synthetic data module) is drawn by the late
// display once faded in; without the data module it is said missing once, nothing of it is drawn
// and it flies the same.
TEST(TutorialRobotModel, DrawnWhenPresentAndFliesTheSameWithout) {
    GpuFixture gpu;
    ResourceFolder res;
    FakeTextureSlots slots;
    ScriptedPads pads;
    MenuFixtureWrite(res);
    TutorialScreensLoad(res, pads, true);
    if (HasFatalFailure()) return;
    TutorialRec.h.show = 1;
    TutorialRec.robot.target = 1;
    TutorialRec.robotMode = 1;
    auto frame = [] {
        kzReadPads();
        ModeExecFrame(CurrentMode)();
        VertexBatchReset();
    };
    for (int i = 0; i < 31; i++)
        frame();
    size_t before = gpu.gpu.draws.size();
    frame();
    EXPECT_EQ(gpu.VertexCountsSince(before, 27, 28), (std::map<uint32_t, int>{{27, 1}, {28, 1}}));
    // The face's own one-entry list is bound only while the face draws.
    KZS_TEXTURE_LIST bound = {nullptr, 0};
    kzSetTextureList(&bound);
    TutorialRobotDraw(nullptr);
    EXPECT_EQ(kzCurrentTexState->texList, &bound);
    kzSetTextureList(nullptr);

    DataLibraryUnload();
    plat::DebugCaptureStart();
    before = gpu.gpu.draws.size();
    const s32 waypoint = TutorialWork.waypoint;
    const f32 x = TutorialWork.position[0];
    frame();
    frame();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_TRUE(gpu.VertexCountsSince(before, 27, 28).empty());
    EXPECT_EQ(Occurrences(log, "object_tutorial_robot"), 1u);
    EXPECT_TRUE(TutorialWork.waypoint != waypoint || TutorialWork.position[0] != x); // still flying

    MenuModeFree();
    TaskReleaseAll();
    GameShutdown();
    VertexBatchBufferFree();
    MenuFixtureReset();
    plat::ClockFakeSet(false);
}

// The shown page is two models of the data module (each a 34-vertex box of the writers): the
// frame with the tutorial textures and the picture with the page's own list, drawn while the
// page fades in and out; a page whose list is not loaded shows its frame alone.
TEST(TutorialPageModels, FrameAndPictureDrawnWhileThePageShows) {
    GpuFixture gpu;
    ResourceFolder res;
    FakeTextureSlots slots;
    ScriptedPads pads;
    MenuFixtureWrite(res);
    TutorialScreensLoad(res, pads, true);
    if (HasFatalFailure()) return;
    auto boxes = [&gpu] {
        const size_t before = gpu.gpu.draws.size();
        kzReadPads();
        ModeExecFrame(CurrentMode)();
        VertexBatchReset();
        const auto counts = gpu.VertexCountsSince(before, 34, 34);
        return counts.empty() ? 0 : counts.begin()->second;
    };
    TutorialRec.h.show = 1;
    TutorialRec.page = 2;
    EXPECT_EQ(boxes(), 0); // no page shown yet
    TutorialRec.pageView.target = 1;
    EXPECT_EQ(boxes(), 2); // the first frame of the fade
    for (int i = 0; i < 30; i++)
        boxes();
    EXPECT_EQ(TutorialWork.pageFade, 1.0f);
    EXPECT_EQ(boxes(), 2);
    TutorialRec.pageLoaded[2] = 0;
    EXPECT_EQ(boxes(), 1);
    TutorialRec.pageLoaded[2] = 1;
    TutorialRec.pageView.target = 0;
    for (int i = 0; i < 29; i++)
        EXPECT_EQ(boxes(), 2) << i;
    EXPECT_EQ(boxes(), 0); // faded out
    EXPECT_EQ(TutorialWork.pageFade, 0.0f);

    // Without the data module the page draws nothing, after one line per model.
    DataLibraryUnload();
    plat::DebugCaptureStart();
    TutorialRec.pageView.target = 1;
    EXPECT_EQ(boxes(), 0);
    EXPECT_EQ(boxes(), 0);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "object_tutorial_page_frame"), 1u);
    EXPECT_EQ(Occurrences(log, "object_tutorial_page_picture"), 1u);

    MenuModeFree();
    TaskReleaseAll();
    GameShutdown();
    VertexBatchBufferFree();
    MenuFixtureReset();
    plat::ClockFakeSet(false);
}

// A page whose archive did not load ("move_pibbo" unreadable) is not marked loaded, so it is
// neither drawn nor released; without the tutorial's own archive the robot and every page frame
// draw nothing, where each was drawn untextured.
TEST(TutorialPageModels, WithoutTheirArchivesThePagesAndTheRobotDrawNothing) {
    GpuFixture gpu;
    ResourceFolder res;
    FakeTextureSlots slots;
    ScriptedPads pads;
    MenuFixtureWrite(res);
    res.Put("tutorial.PRS", "");
    res.Put("move_pibbo.PRS", "");
    TutorialScreensLoad(res, pads, true);
    if (HasFatalFailure()) return;
    for (s32 page = 0; page < TUTORIAL_PAGES; page++)
        EXPECT_EQ(TutorialRec.pageLoaded[page], page == 2 ? 0 : 1) << page;
    TutorialRec.h.show = 1;
    TutorialRec.robot.target = 1;
    TutorialRec.robotMode = 1;
    TutorialRec.page = 2;
    TutorialRec.pageView.target = 1;
    std::map<uint32_t, int> drawn; // the robot's body and face (27, 28) and the page's boxes (34)
    for (int i = 0; i < 40; i++) {
        const size_t before = gpu.gpu.draws.size();
        kzReadPads();
        ModeExecFrame(CurrentMode)();
        VertexBatchReset();
        for (const auto& [count, n] : gpu.VertexCountsSince(before, 27, 34))
            if (count == 27 || count == 28 || count == 34) drawn[count] += n;
    }
    EXPECT_EQ(TutorialWork.pageFade, 1.0f);
    EXPECT_GT(TutorialWork.robotFade, 0.98f);
    EXPECT_TRUE(drawn.empty());

    MenuModeFree();
    TaskReleaseAll();
    GameShutdown();
    VertexBatchBufferFree();
    MenuFixtureReset();
    plat::ClockFakeSet(false);
}

} // namespace
