// Task display passes: the fixed pass order over levels and slots, hidden levels per screen
// in split-screen play, the depth-sorted third pass and the late-listed levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzprim.h"
#include "src/main_gc.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/memory_probe.h"

namespace {

// Every display routine adds one entry, so the order of the entries is the order of the calls. D1
// and D3 also note the mesh mask they were called under.
std::vector<std::string> g_log;

std::string Name(Task* t) {
    // A child made with TaskSpawnChild gets no name, so it is logged as "child".
    return t->name ? t->name : "child";
}
std::string Mask() {
    return std::to_string(MeshSetMask);
}
void D1(Task* t) {
    g_log.push_back("d1:" + Name(t) + "/" + Mask());
}
void D2(Task* t) {
    g_log.push_back("d2:" + Name(t));
}
void D3(Task* t) {
    g_log.push_back("d3:" + Name(t) + "/" + Mask());
}
void D4(Task* t) {
    g_log.push_back("d4:" + Name(t));
}
void D5(Task* t) {
    g_log.push_back("d5:" + Name(t));
}
void DX(Task* t) {
    g_log.push_back("dx:" + Name(t));
}
// The camera's display routine: picks the next screen each time it runs in a frame.
void CameraDisp(Task*) {
    // With two screens and a start at 1, the first run gives (1 + 1) % 2 = 0 and the second gives
    // 1; with one screen the result stays 0.
    CameraCurScreen = (CameraCurScreen + 1) % CameraScreenCount;
    g_log.push_back("screen" + std::to_string(CameraCurScreen));
}

// Makes a task that logs in every pass. It needs TASK_DATA1 because the sorted passes order tasks
// by the position held there; a more negative z is farther away.
Task* Recording(s32 level, const char* name, float z = -10.0f) {
    Task* t = TaskSpawn(TASK_DATA1, level, NullRoutine, name);
    t->disp = D1;
    t->disp2 = D2;
    t->disp3 = D3;
    t->disp4 = D4;
    t->disp5 = D5;
    t->dispExtra = DX;
    t->data1->pos = {0, 0, z};
    return t;
}

std::string Joined() {
    std::string s;
    for (auto& e : g_log)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

class TaskDisp : public ::testing::Test {
  protected:
    void SetUp() override {
        g_log.clear();
        kzInitMatrixStack();
        ObjectLevelsHidden = 0;
        SplitDrawSingle = 0;
        CameraScreenCount = 1;
        CameraCurScreen = 0;
    }
    void TearDown() override {
        TaskReleaseAll();
        // A late list left behind would change how the next test's third pass is drawn.
        LateListRelease();
    }
    MemoryProbe probe;
};

TEST_F(TaskDisp, PassOrderOfOneScreen) {
    Recording(0, "L0");
    Recording(1, "L1");
    Task* l2 = Recording(2, "L2");
    Task* child = TaskSpawnChild(0, NullRoutine, l2);
    // The child has only these two routines, so it appears right after its parent in those passes
    // and in no other.
    child->disp = D1;
    child->disp3 = D3;
    // Level 6 is not among the levels drawn here: the task has every routine, yet the expected log
    // has no L6.
    Recording(6, "L6");
    TaskDrawScreen();
    // The third pass comes before the second. The main pass runs with mask 3, except level 1 with
    // mask 1, and the third pass runs with mask 2 throughout.
    EXPECT_EQ(Joined(), "dx:L0 dx:L1 dx:L2 "
                        "d1:L0/3 d1:L1/1 d1:L2/3 d1:child/3 "
                        "d3:L0/2 d3:L1/2 d3:L2/2 d3:child/2 "
                        "d2:L0 d2:L1 d2:L2 d4:L0 d4:L1 d4:L2 d5:L0 d5:L1 d5:L2");
    // The mask must be back at 3, or draws after the passes would inherit the third pass's 2.
    EXPECT_EQ(MeshSetMask, 3u);
}

TEST_F(TaskDisp, TheDebugRingToggleFillsPlayerOnesRingsOnlyInDebugPlay) {
    struct Case {
        s32 debug, toggle;
        s16 rings;
    } cases[] = {{1, 1, 999}, {1, 0, 12}, {0, 1, 12}, {2, 1, 12}};
    // Only debug 1 together with toggle 1 gives 999; debug 2 does not count as debug play. Player
    // 2's 7 shows that the other slot is untouched.
    for (const Case& c : cases) {
        InGameDebug = c.debug;
        DebugRingToggle = c.toggle;
        Rings[0] = 12;
        Rings[1] = 7;
        TaskDrawScreen();
        EXPECT_EQ(Rings[0], c.rings) << c.debug << c.toggle;
        EXPECT_EQ(Rings[1], 7);
    }
    // SetUp does not reset these globals, so the test does it itself.
    InGameDebug = 0;
    DebugRingToggle = 0;
    Rings[0] = 0;
    Rings[1] = 0;
}

TEST_F(TaskDisp, SortedThirdPassFarToNearWithStableTies) {
    Recording(0, "near", -5);
    Recording(0, "tieA", -20);
    Recording(0, "far", -90);
    Recording(0, "tieB", -20);
    TaskDrawRingSorted(TaskLevelHeads[0]);
    // The two tasks at -20 keep the order they were spawned in. Mask 3 shows that the sort sets no
    // mask of its own.
    EXPECT_EQ(Joined(), "d3:far/3 d3:tieA/3 d3:tieB/3 d3:near/3");
}

TEST_F(TaskDisp, LateListedLevelsDrawFarToNearThroughTheList) {
    LateListCreate(16);
    Recording(2, "near2", -5);
    Recording(3, "far3", -50);
    TaskDrawPasses();
    // By level order near2 would come first; far3 at -50 goes ahead of it, so distance decides
    // across levels.
    EXPECT_NE(Joined().find("d3:far3/2 d3:near2/2"), std::string::npos) << Joined();
    // Drawing empties the list, so nothing is carried into the next frame.
    EXPECT_EQ(LateDrawList.count, 0);
}

TEST_F(TaskDisp, HiddenLevelsPerScreenInSplitScreen) {
    CameraScreenCount = 2;
    CameraCurScreen = 1; // the camera moves to screen 0 first
    Task* cam = TaskSpawn(0, 0, NullRoutine, "camera");
    // The camera sits on level 0, so the screen is chosen before the main pass reaches levels 1
    // and 3.
    cam->disp = CameraDisp;
    Recording(1, "L1");
    Recording(3, "L3");
    // The value 2 is bit 1, for screen 1: level 3 is still drawn on screen 0 and missing on screen
    // 1, while level 1 is drawn on both.
    ObjectLevelsHidden = 2;
    TaskDrawSplitScreens();
    std::string s = Joined();
    size_t second = s.find("screen1");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(s.substr(0, second).find("d1:L3"), std::string::npos);
    EXPECT_EQ(s.substr(second).find("L3"), std::string::npos);
    EXPECT_NE(s.substr(second).find("d1:L1"), std::string::npos);
    EXPECT_EQ(s.find("dx:L1"), s.rfind("dx:L1")); // the special pass runs once

    g_log.clear();
    SplitDrawSingle = 1;
    // Starting from 1 again makes the first camera step land on screen 0, so any "screen1" in the
    // log would mean a second screen was drawn.
    CameraCurScreen = 1;
    TaskDrawSplitScreens();
    EXPECT_EQ(Joined().find("screen1"), std::string::npos);
}

TEST_F(TaskDisp, SortedPassWithoutMemoryDrawsNothing) {
    Recording(0, "a", -5);
    Recording(0, "b", -6);
    // The limit comes after both spawns, so only the sort runs short of memory. It then draws
    // nothing instead of falling back to unsorted order.
    probe.failAfter(1);
    TaskDrawRingSorted(TaskLevelHeads[0]);
    // The limit is raised out of reach again before the clean-up.
    probe.failAfter(1 << 30);
    EXPECT_EQ(Joined(), "");
}

// A flat strip drawn through the library's own set-up, which asks for the lit shader mode.
void StripDraw(Task*) {
    // The corners zigzag from left to right, as a strip needs, so four vertices give the two
    // triangles of the square.
    const KzWorldColVertex v[4] = {{-1, -1, -5, 0xFF000000u},
                                   {-1, 1, -5, 0xFF000000u},
                                   {1, -1, -5, 0xFF000000u},
                                   {1, 1, -5, 0xFF000000u}};
    kzBeginPolygon3D(1);
    kzDrawColorStrip3D(v, 4);
}

TEST_F(TaskDisp, TheSpecialPassDrawsEverythingWithTheShadowProgram) {
    GpuFixture f;
    Task* t = TaskSpawn(TASK_DATA1, 2, NullRoutine, "shade");
    // Both passes get the same routine, so a difference in program can only come from the pass.
    t->dispExtra = StripDraw;
    t->disp = StripDraw;
    // Clearing the list makes draw 0 the special pass's strip and draw 1 the main pass's.
    f.gpu.draws.clear();
    TaskDrawScreen();
    ASSERT_GE(f.gpu.draws.size(), 2u); // the screen fade's quad follows
    // The silhouette keeps the pass's program though its set-up asks for the lit one; the main
    // pass after it draws lit again.
    EXPECT_EQ(f.ProgramOf(0), "obj/TarvoVS_ShadowGen.wvu + obj/TarvoPS_ShadowGen.wpu");
    EXPECT_EQ(f.ProgramOf(1), "obj/TarvoVS.wvu + obj/TarvoPS.wpu");
}

} // namespace
