// The naming room on the recording device: the name entry draws the grid's glyphs from the glyph
// sheet with its blinking cursors and side buttons, and the fortune teller draws the data
// module's model posed by one motion or by two blended.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/vertex_batch.h"
#include "src/Pemu/stg_kinder/kinder_naming.h"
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
} // namespace
