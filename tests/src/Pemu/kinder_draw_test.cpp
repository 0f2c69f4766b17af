// The naming room on the recording device: the name entry draws the grid's glyphs from the glyph
// sheet with its blinking cursors and side buttons, and the fortune teller draws the data
// module's model posed by one motion or by two blended.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <memory>

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzmath.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_health.h"
#include "src/Pemu/stg_kinder/kinder_naming.h"
#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {
class NamingScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        GameModeInit();
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    }
    void TearDown() override {
        StageFixtureReset();
        TaskReleaseAll();
        DataLibraryUnload();
        VertexBatchBufferFree();
        GameShutdown();
        gpu.reset();
    }
    std::unique_ptr<GpuFixture> gpu;
    ResourceFolder res;
};

// Grid cells with a glyph: every code but the blank 0x5F (codes 0 and 255 do not occur).
size_t GridGlyphs() {
    size_t n = 0;
    for (const auto& row : NameGrid)
        for (u8 c : row)
            n += c != 0x5F ? 1 : 0;
    return n;
}

// One draw per grid glyph, per side button, per name glyph; the cursor box and the name cursor
// only in the lit half of their blinks.
TEST_F(NamingScreen, TheEntryDrawsItsGlyphsButtonsAndBlinkingCursors) {
    const size_t glyphs = GridGlyphs();
    ASSERT_GT(glyphs, 200u);
    struct Case {
        s16 blink, textBlink;
        size_t extra; // cursor box and name cursor
    } cases[] = {{0, 0, 2}, {19, 25, 1}, {20, 19, 1}, {39, 39, 0}};
    for (const Case& c : cases) {
        NameEntry e{};
        const u8 name[8] = {0x21, 0x22, 0x5F, 0};
        NameEntryOpen(&e, name);
        EXPECT_EQ(e.length, 3);
        e.blink = c.blink;
        e.textBlink = c.textBlink;
        const size_t before = gpu->gpu.draws.size();
        NameEntryDraw(&e);
        // The name's blank has no glyph: two name glyphs.
        EXPECT_EQ(gpu->gpu.draws.size() - before, glyphs + 4 + 2 + c.extra) << c.blink << " " << c.textBlink;
    }
}

// Without the data module the fortune teller draws nothing; with its shapes it draws posed by
// one motion and by a blend of two.
TEST_F(NamingScreen, TheFortuneTellerDrawsByOneMotionOrABlendOfTwo) {
    KinderNamingRecord r{};
    r.frame = 3.0f;
    size_t before = gpu->gpu.draws.size();
    KinderFortuneTellerDraw(&r);
    EXPECT_EQ(gpu->gpu.draws.size(), before);
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    for (u8 blending : {0, 1}) {
        r.blending = blending;
        r.motion = 3;
        r.previousMotion = 2;
        r.blend = 0.5f;
        r.textureFrame = 5;
        before = gpu->gpu.draws.size();
        KinderFortuneTellerDraw(&r);
        EXPECT_GT(gpu->gpu.draws.size(), before) << int(blending);
    }
}
// The staff figures, the swinging figure and the doors draw nothing without the data module and
// their models with it.
TEST_F(NamingScreen, StaffFiguresTheSwingingFigureAndDoorsDrawTheirModels) {
    Task* room = TaskSpawn(0, 2, [](Task*) {}, "room");
    ASSERT_NE(room, nullptr);
    std::vector<Task*> all;
    for (s32 kind = KINDER_FIGURE_BUYER; kind <= KINDER_FIGURE_DOCTOR; ++kind)
        all.push_back(KinderStaffFigureCreate(room, kind, 0.0f, -5.0f, -60.0f, 0));
    all.push_back(KinderSwayFigureCreate(room));
    all.push_back(KinderDoorCreate(room, 1, 0.0f, -5.0f, -60.0f, 0));
    for (Task* t : all) {
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->disp, nullptr);
        const size_t before = gpu->gpu.draws.size();
        t->disp(t);
        EXPECT_EQ(gpu->gpu.draws.size(), before);
    }
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    for (Task* t : all) {
        t->data1->pos = {0.0f, -5.0f, -60.0f}; // in front of the identity view
        const size_t before = gpu->gpu.draws.size();
        t->disp(t);
        EXPECT_GT(gpu->gpu.draws.size(), before);
    }
}

// A held item shown on the examination table draws the model of its category, raised by its
// bounce; nothing is drawn before it is shown.
TEST_F(NamingScreen, TheExaminationTableShowsTheHeldItem) {
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    Task* room = TaskSpawn(0, 2, [](Task*) {}, "health");
    ASSERT_NE(room, nullptr);
    room->exec = KinderHealthExec; // its first run makes the room's record and installs the displays
    room->exec(room);
    ASSERT_NE(KinderHealth, nullptr);
    ASSERT_NE(room->disp, nullptr);
    const s32 category = GardenCarriedCategory;
    for (s32 c : {3, 7, 9, 2}) {
        GardenCarriedCategory = c;
        KinderHealth->itemShown = 0;
        kzInitMatrixStack();
        size_t before = gpu->gpu.draws.size();
        room->disp(room);
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c;
        KinderHealth->itemShown = 1;
        KinderHealth->itemHeight = 0.5f;
        before = gpu->gpu.draws.size();
        room->disp(room);
        EXPECT_GT(gpu->gpu.draws.size(), before) << c;
    }
    GardenCarriedCategory = category;
}

// A panel draws four corners, four edges and its fill in its colour; a lit button its frame
// twice (the white outline, then the highlight); a box tiles its 64-pixel piece over its area.
TEST_F(NamingScreen, PanelsButtonsAndBoxesDrawTheirPieces) {
    Task* room = TaskSpawn(0, 2, [](Task*) {}, "room");
    ASSERT_NE(room, nullptr);
    const KinderPanel p = {100, 100, -1, 0x336699FFu, 100, 40, KINDER_PANEL_SELECTABLE, {}, {}};
    const KinderPanel boxArea = {100, 100, -1, 0x336699FFu, 150, 100, 0, {}, {}};
    u8 selection = 0;
    struct Case {
        const char* what;
        Task* task;
        size_t draws;
    } cases[] = {
        {"panel", KinderPanelCreate(room, &p, nullptr), 9},
        {"lit button", KinderButtonCreate(room, 0, &p, 0xFF00FF00u, &selection), 18},
        {"button", KinderButtonCreate(room, 1, &p, 0xFF00FF00u, &selection), 9},
        {"box", KinderBoxCreate(room, 0, &boxArea), 6},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.task, nullptr) << c.what;
        ASSERT_NE(c.task->disp, nullptr) << c.what;
        const size_t before = gpu->gpu.draws.size();
        c.task->disp(c.task);
        ASSERT_EQ(gpu->gpu.draws.size() - before, c.draws) << c.what;
        const auto& v = gpu->gpu.draws[before].vertices;
        ASSERT_GE(v.size(), 16u);
        const u32 colour = static_cast<u32>(v[12]) | static_cast<u32>(v[13]) << 8 | static_cast<u32>(v[14]) << 16 |
                           static_cast<u32>(v[15]) << 24;
        EXPECT_EQ(colour, std::string(c.what) == "lit button" ? 0xFFFFFFFFu : 0x336699FFu) << c.what;
    }
    const size_t before = gpu->gpu.draws.size();
    KinderNextMarkDraw(164.0f, 124.0f, 0);
    KinderNextMarkDraw(164.0f, 322.0f, 1);
    EXPECT_EQ(gpu->gpu.draws.size() - before, 2u); // the marks of more rows above and below
}
} // namespace
