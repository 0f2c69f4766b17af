// The port's drawing through the OpenGL device offscreen: a chunk model, a sprite and the model
// again under fog, drawn by the graphics library through the render glue, shader manager and
// vertex batches, saved as offscreen_scene.png under the build folder; and the display passes'
// split-screen scene. The same scene through the recording device says where each draw lands;
// the OpenGL pixels there are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "platform/gl_gpu.h"
#include "port/console_texture.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "tests/support/chunk_model_file.h"
#include "tests/support/console_image.h"
#include "src/task_disp.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/split_screen_scene.h"
#include "tests/support/texture_writer.h"

namespace {

constexpr uint32_t kClear = 0x203040;
const KZS_SPRITE_FRAME kFrame = {64, 48, 0, 0, 0, 0, 256, 256, 0, 0};

std::vector<uint8_t> Le16s(const std::vector<uint16_t>& v) {
    std::vector<uint8_t> out;
    for (uint16_t x : v) {
        out.push_back(uint8_t(x));
        out.push_back(uint8_t(x >> 8));
    }
    return out;
}

// Draws the scene into whatever device the fixture was made over: the model, a sprite, and
// the model moved right and down under red fog.
void DrawScene() {
    // A 4 x 4 picture of four colours: red, green, blue and white quarters.
    std::vector<uint16_t> quarters(16);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            quarters[TwiddleIndex(x, y, 4)] = y < 2 ? (x < 2 ? 0xF800 : 0x07E0) : (x < 2 ? 0x001F : 0xFFFF);
    std::vector<uint8_t> tex = Concat(GbixChunk(300), PvrtChunk(1, 1, 4, 4, Le16s(quarters)));
    static KZS_TEXTURE_NAME entries[1];
    entries[0] = {nullptr, 0, kzTexSlotFromChunk(-1, tex.data(), (uint32_t)tex.size())};
    static KZS_TEXTURE_LIST list;
    list = {entries, 1};
    kzSetTextureList(&list);
    ChunkModelFile model(0);

    // The game's screen and projection: models 400 units in front of the eye, scaled up.
    kzInitRenderer(nullptr);
    kzSetViewAngle(10922);
    kzSetPerspective(4.0f / 3.0f, 1.0f, 10000.0f);
    SceneBegin();
    SceneClear(kClear);
    kzPushMatrix();
    kzTranslate(kzMatrixStack.current, -90.0f, 30.0f, -400.0f);
    kzScaleOpt(kzMatrixStack.current, 100.0f, 100.0f, 1.0f);
    kzDrawObject(model.root);
    kzPopMatrix();
    // The sprite's screen matrix mirrors x, which winds its strip the other way round: drawn
    // with culling off.
    KZS_SPRITE sprite = {{40.0f, 380.0f, -1}, 1, 1, 0, &list, &kFrame};
    CurrentRenderDevice()->SetRenderState(Orvex::RenderCore::RS_CULLMODE, Orvex::RenderCore::CULL_NONE);
    kzDrawSprite2D(0, &sprite, -1, 0);
    kzPushMatrix();
    kzTranslate(kzMatrixStack.current, 110.0f, -60.0f, -400.0f);
    kzScaleOpt(kzMatrixStack.current, 100.0f, 100.0f, 1.0f);
    ShaderFogSet(1, 300.0f, 500.0f, 0xFF0000FFu); // red (lowest byte first), half way at 400
    kzDrawObject(model.root);
    ShaderFogSet(0, 300.0f, 500.0f, 0xFF0000FFu);
    kzPopMatrix();
}

uint32_t Rgb(uint32_t argb) {
    return argb & 0xFFFFFF;
}

TEST(GlScene, ChunkModelSpriteAndFoggedModelDrawWhereTheRecordingDevicePutsThem) {
    std::vector<std::array<int32_t, 4>> bounds;
    {
        GpuFixture recording(640, 480);
        DrawScene();
        for (size_t i = 0; i < recording.gpu.draws.size(); ++i) {
            std::array<int32_t, 4> b{};
            ASSERT_TRUE(raster::DrawBounds(recording.gpu, i, &b[0], &b[1], &b[2], &b[3])) << i;
            bounds.push_back(b);
            ASSERT_TRUE(b[0] >= 0 && b[1] >= 0 && b[2] < 640 && b[3] < 480)
                << "draw " << i << " leaves the screen";
        }
        SceneEnd();
    }
    ASSERT_EQ(bounds.size(), 3u);

    std::unique_ptr<plat::GlGpu> gl(plat::GlGpu::OpenOffscreen());
    if (!gl) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    GpuFixture f(640, 480, gl.get());
    DrawScene();
    SceneEnd();
    const char* dir = std::getenv("ZEL_BINARY_DIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/offscreen_scene.png";
    EXPECT_TRUE(BackBufferSavePng(path.c_str())) << path;

    plat::GpuSurfaceRef bb = gl->BackBuffer();
    EXPECT_EQ(Rgb(gl->ReadPixel(bb, 1, 1)), kClear);
    EXPECT_EQ(gl->skippedDraws, 0u);
    // Inside each draw's box, near its centre, something was drawn.
    for (size_t i = 0; i < bounds.size(); ++i) {
        int32_t cx = (bounds[i][0] + bounds[i][2]) / 2, cy = (bounds[i][1] + bounds[i][3]) / 2;
        int drawn = 0;
        for (int32_t dy = -3; dy <= 3; ++dy)
            for (int32_t dx = -3; dx <= 3; ++dx)
                drawn += Rgb(gl->ReadPixel(bb, cx + dx, cy + dy)) != kClear;
        EXPECT_GT(drawn, 0) << "draw " << i << " at " << cx << ", " << cy;
    }
    // The fogged model sits half way into red fog: red leads in every pixel of its middle.
    int32_t fx = (bounds[2][0] + bounds[2][2]) / 2, fy = (bounds[2][1] + bounds[2][3]) / 2;
    uint32_t fogged = gl->ReadPixel(bb, fx, fy);
    EXPECT_GE((fogged >> 16) & 0xFF, 0x80u) << std::hex << fogged;
    EXPECT_GT((fogged >> 16) & 0xFF, fogged & 0xFF) << std::hex << fogged;
    EXPECT_GT((fogged >> 16) & 0xFF, (fogged >> 8) & 0xFF) << std::hex << fogged;
}

} // namespace

namespace {

std::vector<uint32_t> Picture(plat::GlGpu& gl) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < 480; y += 4)
        for (int32_t x = 0; x < 640; x += 4)
            out.push_back(gl.ReadPixel(gl.BackBuffer(), x, y));
    return out;
}

TEST(GlScene, ALostDeviceIsResetByTheRenderDeviceAndDrawsTheSameFrameAgain) {
    std::unique_ptr<plat::GlGpu> gl(plat::GlGpu::OpenOffscreen());
    if (!gl) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    GpuFixture f(640, 480, gl.get());
    DrawScene();
    SceneEnd();
    std::vector<uint32_t> before = Picture(*gl);
    ScenePresent();
    EXPECT_FALSE(DeviceLostFlag);

    gl->LoseDevice();
    DrawScene();
    SceneEnd();
    ScenePresent();
    ASSERT_TRUE(DeviceLostFlag);
    EXPECT_FALSE(DeviceLostCheck(true)); // reset through the render device's functors
    EXPECT_EQ(gl->resets, 1u);

    DrawScene();
    SceneEnd();
    std::vector<uint32_t> after = Picture(*gl);
    size_t differ = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differ += before[i] != after[i];
    EXPECT_EQ(differ, 0u);
    EXPECT_NE(std::count(after.begin(), after.end(), 0xFF000000u | kClear), (long)after.size());
}

// The driver's answer once: the context was reset by this program (the guilty-reset code).
uint32_t g_resetAnswers = 0;
uint32_t ResetOnce() {
    return g_resetAnswers ? (--g_resetAnswers, 0x8253u) : 0u;
}

TEST(GlScene, AContextTheDriverReportsLostIsReplacedThroughTheRenderDevicesReset) {
    std::unique_ptr<plat::GlGpu> gl(plat::GlGpu::OpenOffscreen());
    if (!gl) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    GpuFixture f(640, 480, gl.get());
    gl->resetStatusQuery = ResetOnce;
    DrawScene();
    SceneEnd();
    std::vector<uint32_t> before = Picture(*gl);
    ScenePresent();
    ASSERT_FALSE(DeviceLostFlag);

    g_resetAnswers = 1;
    DrawScene();
    SceneEnd();
    ScenePresent();
    ASSERT_TRUE(DeviceLostFlag);
    EXPECT_EQ(gl->contextResets, 0u); // nothing replaced until the render device resets
    EXPECT_FALSE(DeviceLostCheck(true));
    EXPECT_EQ(gl->resets, 1u);
    EXPECT_EQ(gl->contextResets, 1u);

    // The new context uploads the textures again from their bytes and draws the same frame.
    DrawScene();
    SceneEnd();
    std::vector<uint32_t> after = Picture(*gl);
    ASSERT_EQ(after.size(), before.size());
    auto differ = std::mismatch(after.begin(), after.end(), before.begin());
    EXPECT_EQ(differ.first - after.begin(), (long)after.size())
        << std::hex << "first differing pixel " << *differ.first << ", before " << *differ.second;
    ScenePresent();
    EXPECT_FALSE(DeviceLostFlag);
}

} // namespace

namespace {

// The split-screen scene: four draws per screen, each screen in its own half of the frame.
TEST(GlScene, SplitScreenSceneDrawsEachScreenInsideItsViewport) {
    struct Place {
        int32_t x, y;        // middle of the draw's box inside its viewport
        int32_t left, right; // its viewport's columns
    };
    std::vector<Place> places;
    {
        raster::DrawHarness recording;
        SplitScreenSceneBegin();
        recording.gpu.draws.clear();
        TaskDrawSplitScreens();
        for (size_t i = 0; i < recording.gpu.draws.size(); ++i) {
            int32_t x0, y0, x1, y1;
            ASSERT_TRUE(raster::DrawBounds(recording.gpu, i, &x0, &y0, &x1, &y1)) << i;
            const plat::GpuViewport& v = recording.gpu.draws[i].viewport;
            x0 = std::max(x0, v.x), x1 = std::min(x1, v.x + v.width - 1);
            y0 = std::max(y0, v.y), y1 = std::min(y1, v.y + v.height - 1);
            ASSERT_TRUE(x0 <= x1 && y0 <= y1) << "draw " << i << " is outside its viewport";
            places.push_back({(x0 + x1) / 2, (y0 + y1) / 2, v.x, v.x + v.width - 1});
        }
        SplitScreenSceneEnd();
    }
    ASSERT_EQ(places.size(), 8u);
    EXPECT_LT(places[0].right, places[4].left + 2); // two screens side by side

    std::unique_ptr<plat::GlGpu> gl(plat::GlGpu::OpenOffscreen());
    if (!gl) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    raster::DrawHarness harness(640, 480, gl.get());
    gl->Clear(plat::GpuClearTarget | plat::GpuClearDepth, 0xFF000000u | kClear, 1.0f, 0);
    // No culling, as the game's start-up leaves it (the sprites' strips wind the other way).
    CurrentRenderDevice()->SetRenderState(Orvex::RenderCore::RS_CULLMODE, Orvex::RenderCore::CULL_NONE);
    SplitScreenSceneBegin();
    TaskDrawSplitScreens();
    SplitScreenSceneEnd();
    EXPECT_EQ(gl->skippedDraws, 0u);
    const plat::GpuSurfaceRef bb = gl->BackBuffer();
    for (size_t i = 0; i < places.size(); ++i) {
        int drawn = 0;
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx)
                drawn += Rgb(gl->ReadPixel(bb, places[i].x + dx, places[i].y + dy)) != kClear;
        EXPECT_GT(drawn, 0) << "draw " << i << " at " << places[i].x << ", " << places[i].y;
    }
}

} // namespace
