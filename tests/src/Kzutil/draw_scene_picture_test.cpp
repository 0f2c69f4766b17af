// A tiny synthetic split-screen scene drawn through the display passes and rasterised from the
// draw log into a PNG (draw_scene.png under the build folder): per screen a textured body of
// two camera-facing panels, a sprite, and a translucent quad queued in the late list, drawn
// after the opaque scene. Colours follow the draw order (see raster::PaletteColour).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "src/task_disp.h"
#include "tests/support/memory_probe.h"
#include "tests/support/raster.h"
#include "tests/support/split_screen_scene.h"

namespace {

TEST(DrawScenePicture, SplitScreenSceneIsSavedAsPng) {
    MemoryProbe probe;
    raster::DrawHarness harness;
    SplitScreenSceneBegin();
    harness.gpu.draws.clear();
    harness.gpu.extras.clear();

    TaskDrawSplitScreens();

    // Per screen: the two body panels, the late quad after the opaque scene, the sprite.
    ASSERT_EQ(harness.gpu.draws.size(), 8u);
    EXPECT_EQ(harness.gpu.draws[0].viewport.x, 0);
    EXPECT_EQ(harness.gpu.draws[0].viewport.width, 320);
    EXPECT_EQ(harness.gpu.draws[4].viewport.x, 319);
    EXPECT_EQ(harness.gpu.draws[4].viewport.width, 321);
    for (size_t i = 0; i < 8; i++)
        EXPECT_EQ(harness.gpu.extras[i].blend, i % 4 == 2) << i;

    raster::RasterDraws(harness.gpu, 0xFF202020u);
    const char* dir = std::getenv("ZEL_BINARY_DIR");
    std::string path = std::string(dir ? dir : ".") + "/draw_scene.png";
    EXPECT_TRUE(harness.gpu.SaveSurfacePng(harness.gpu.BackBuffer(), path.c_str())) << path;
    SplitScreenSceneEnd();
}

} // namespace
