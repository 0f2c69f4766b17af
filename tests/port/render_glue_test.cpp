// Frame glue: the virtual screen mapped into 4:3, 16:9 and 1280 x 720 windows, blend, cull and
// point-size translation, render targets (the window's whole viewport given back after one), and
// a rendered frame saved as a PNG; the picture of ZELVARO2_SCREENSHOT counts the game's frames,
// not the loading screen's presents.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "engine/vertex_batch.h"
#include "platform/recording_gpu.h"
#include "port/loading_screen.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "platform/gpu.h"
#include "engine/log.h"
#include "platform/system.h"
#include "tests/support/log_count.h"
#include "tests/support/temp_folder.h"

using namespace Orvex::RenderCore;

namespace {

struct GlueRig {
    plat::RecordingGpu gpu;
    RenderDevice* dev = nullptr;
    void Start(int w, int h) {
        plat::GpuSet(&gpu);
        DisplayModeCreate();
        DisplayParams p{};
        p.backBufferFormat = FMT_A8R8G8B8;
        p.depthStencilFormat = FMT_D24S8;
        p.width = w;
        p.height = h;
        dev = RenderDeviceCreate(p);
        SetCurrentRenderDevice(dev);
        ShaderManagerCreate(dev);
        PortGraphicsInit();
    }
    void Stop() {
        PortGraphicsFree();
        ShaderManagerDestroy();
        DisplayModeDestroy();
        plat::GpuSet(nullptr);
    }
};

struct RenderGlueTest : ::testing::Test, GlueRig {
    void TearDown() override { Stop(); }
};

TEST(RenderGlueMapping, VirtualScreenInThreeWindows) {
    struct Case {
        int w, h;
        plat::GpuViewport full;
        plat::GpuRect scissor;
        float captureX, captureW;
    } cases[] = {
        {640, 480, {0, 0, 640, 480, 0, 1}, {0, 0, 320, 240}, 0.0f, 640.0f},
        {1920, 1080, {0, 0, 1920, 1080, 0, 1}, {0, 0, 960, 540}, -106.6667f, 853.3333f},
        {1280, 720, {0, 0, 1280, 720, 0, 1}, {0, 0, 640, 360}, -106.6667f, 853.3333f},
    };
    for (const Case& c : cases) {
        GlueRig t;
        t.Start(c.w, c.h);
        ViewportSet(0, 0, 640, 480, 0, 1);
        EXPECT_EQ(t.gpu.viewport.width, c.full.width);
        EXPECT_EQ(t.gpu.viewport.height, c.full.height);
        ScissorSet(0, 0, 320, 240);
        EXPECT_EQ(t.gpu.scissor.right, c.scissor.right);
        EXPECT_EQ(t.gpu.scissor.bottom, c.scissor.bottom);
        ViewportRecord r;
        ViewportGet(&r);
        EXPECT_NEAR(r.w, 640.0f, 0.01f);
        // The captured frame covers the side bars of a wide window.
        t.gpu.draws.clear();
        CapturedFrameDraw(255);
        ASSERT_EQ(t.gpu.draws.size(), 1u);
        const plat::GpuDrawRecord& d = t.gpu.draws[0];
        EXPECT_EQ(d.primitive, plat::GpuPrimitive::TriangleFan);
        float x0, z;
        std::memcpy(&x0, d.vertices.data(), 4);
        std::memcpy(&z, d.vertices.data() + 8, 4);
        EXPECT_NEAR(x0 / z, c.captureX, 0.01f);
        EXPECT_EQ(d.viewport.width, c.w); // drawn over the whole virtual screen
        t.Stop();
    }
}

// A point through the model, the projection rows and the 640 x 480 viewport; one in the eye
// plane (fourth component 0) is not divided, so the viewport's offset row counts nothing for it.
TEST(RenderGlueMapping, ProjectedPointsThroughModelProjectionAndViewport) {
    const KZS_MATRIX model = {{1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0}}; // moved 10 along x
    const ProjectionParams projection = {{2, 0, 3, 0, 1, -1, 0}};
    const ViewportRecord viewport = {0, 0, 640, 480, 0, 1};
    struct Case {
        float x, y, z;
        float sx, sy, sz;
    } cases[] = {
        {-9, 2, -4, 480, -120, -1}, // (1, 2, -4): (2, 6, -4, 4) / 4 = (0.5, 1.5, -1)
        {-9, 2, 0, 640, -1440, 0},  // (1, 2, 0): (2, 6, 0, 0) kept as it is
    };
    for (const Case& c : cases) {
        float sx = 0, sy = 0, sz = 0;
        ScreenProjectPoint(&model, &projection, &viewport, c.x, c.y, c.z, &sx, &sy, &sz);
        EXPECT_NEAR(sx, c.sx, 0.001f) << c.z;
        EXPECT_NEAR(sy, c.sy, 0.001f) << c.z;
        EXPECT_NEAR(sz, c.sz, 0.001f) << c.z;
    }
}

TEST_F(RenderGlueTest, StatesThroughTheLibraryTables) {
    Start(640, 480);
    BlendFuncSet(2, 9, 1);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::SrcBlend], (uint32_t)plat::GpuBlendInvDestColor);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::DestBlend], (uint32_t)plat::GpuBlendSrcColor);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::AlphaBlendEnable], 1u);
    PointSizeSet(10);
    float ps;
    std::memcpy(&ps, &gpu.renderStates[(int)plat::GpuRenderState::PointSize], 4);
    EXPECT_EQ(ps, 3.0f);
    CullModeSet(7);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::CullMode], (uint32_t)plat::GpuCullNone);
    float s[4];
    dev->SetScissorRect(0, 0, 1920, 1080);
    ScissorGetClamped(s);
    EXPECT_EQ(s[2], 1280.0f);
    EXPECT_EQ(s[3], 720.0f);
    EXPECT_EQ(Rgb565Pack(255, 255, 255), 0xFFFF);
}

TEST_F(RenderGlueTest, APaletteOutsideTheTableIsNamedOnceNotOnEveryDraw) {
    Start(640, 480);
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    TextureBinding b;
    TextureBindingInit(&b, nullptr, 0, 0, 1);
    b.palette = 1000;
    const uint16_t colours[16] = {};
    for (int draw = 0; draw < 5; ++draw) {
        TextureBind(&b, 0);
        PaletteBankUpload(colours, 16, 1000);
    }
    const std::string said = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(said, "palette 1000 does not exist"), 1u) << said;
    EXPECT_EQ(Occurrences(said, "palette bank 1000 does not exist"), 1u) << said;
}

TEST_F(RenderGlueTest, RenderTargetsAreFixedAt512) {
    Start(640, 480);
    Texture* t = TextureCreate(100, 50, 2, 0);
    EXPECT_EQ(t->width, 512);
    EXPECT_EQ(t->height, 512);
    RenderTargetBegin(t);
    EXPECT_EQ(gpu.GetRenderTarget(0).resource, t->handle);
    EXPECT_EQ(RenderToTextureFlag, 1);
    RenderTargetEnd();
    EXPECT_EQ(gpu.GetRenderTarget(0), gpu.BackBuffer());
    RenderTargetBegin(nullptr);
    EXPECT_EQ(RenderToTextureFlag, 0);
    TextureDelete(t);
}

// The glyph cache's 768 x 192 texels land in the top-left of a 1024 x 256 texture, row by row
// at the texture's pitch; a texture smaller than the cache or compressed is left as it was.
TEST_F(RenderGlueTest, GlyphCacheTexelsAreCopiedRowByRow) {
    Start(640, 480);
    std::vector<uint32_t> cache(768 * 192);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 768; ++x)
            cache[y * 768 + x] = 0xFF000000u | (uint32_t)(y << 12) | (uint32_t)x;
    struct Case {
        int w, h, format;
        bool taken;
    } cases[] = {{1024, 256, FMT_A8R8G8B8, true}, {1024, 256, FMT_X8R8G8B8, true},
                 {512, 256, FMT_A8R8G8B8, false},  {1024, 128, FMT_A8R8G8B8, false},
                 {1024, 256, FMT_DXT1, false}};
    for (const Case& c : cases) {
        Texture t;
        ASSERT_TRUE(t.Create(1, c.w, c.h, 1, c.format, 1, POOL_MANAGED, 0));
        AlGlyphTexUpload(&t, cache.data());
        if (c.format == FMT_DXT1) continue; // nothing to read back texel by texel
        uint8_t* bits = nullptr;
        int32_t pitch = 0;
        ASSERT_TRUE(t.Lock(0, &bits, &pitch, nullptr, LOCK_NONE));
        const std::pair<int, int> probes[] = {{0, 0}, {767, 0}, {5, 100}, {767, 191}, {768, 0}, {0, 192}};
        for (const auto& [x, y] : probes) {
            if (x >= c.w || y >= c.h) continue;
            uint32_t v = 0;
            std::memcpy(&v, bits + y * pitch + x * 4, 4);
            const bool inCache = x < 768 && y < 192;
            const uint32_t want = c.taken && inCache ? 0xFF000000u | (uint32_t)(y << 12) | (uint32_t)x : 0u;
            EXPECT_EQ(v, want) << c.w << "x" << c.h << " format " << c.format << " at " << x << "," << y;
        }
        t.Unlock();
    }
    AlGlyphTexUpload(nullptr, cache.data()); // no texture: nothing
}

// A square-target pass sets its viewport before the target is pushed and keeps it while it
// draws; giving the target back gives the window its whole viewport again.
TEST_F(RenderGlueTest, EndingATargetGivesTheWindowItsWholeViewport) {
    Start(1280, 720);
    Texture* t = TextureCreate(128, 128, 2, 0);
    ViewportSet(0, 0, 128, 128, 0, 1);
    RenderTargetBegin(t);
    EXPECT_EQ(gpu.viewport.width, 256);
    EXPECT_EQ(gpu.viewport.height, 192);
    RenderTargetEnd();
    EXPECT_EQ(gpu.viewport.x, 0);
    EXPECT_EQ(gpu.viewport.y, 0);
    EXPECT_EQ(gpu.viewport.width, 1280);
    EXPECT_EQ(gpu.viewport.height, 720);
    TextureDelete(t);
}

// A screen quad makes a preset declaration current without touching the chunk drawer's
// description: the drawer's next layout, though the same as its last, is put in force again
// (else its strips were read in the quad's layout: in the walker battle on one screen the land
// and the walkers, the first chunk draws after the last frame's screen quads, came out black
// until a draw of another layout came between).
TEST_F(RenderGlueTest, AChunkLayoutIsInForceAgainAfterAScreenQuad) {
    Start(640, 480);
    ASSERT_NE(KzPort.layoutSet, nullptr);
    const struct {
        s32 ids[2];
    } layouts[] = {{{9, 11}}, {{9, 10}}}; // position + colour, position + normal
    for (const auto& l : layouts) {
        KzPort.layoutSet(l.ids, 2);
        VertexDeclaration* own = VertexDeclCurrent;
        ASSERT_NE(own, nullptr);
        TextureRectDraw(nullptr, 0.0f, 0.0f, 64.0f, 64.0f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
        ASSERT_EQ(VertexDeclCurrent, VertexDeclPresets[4]);
        ASSERT_NE(own, VertexDeclPresets[4]);
        KzPort.layoutSet(l.ids, 2);
        EXPECT_EQ(VertexDeclCurrent, own) << l.ids[1];
    }
}

TEST_F(RenderGlueTest, FrameIsClearedDrawnPresentedAndSaved) {
    Start(640, 480);
    SceneBegin();
    SceneClear(0x203040);
    Texture* tex = TextureCreate(4, 4, 1, 1);
    TextureBinding b;
    TextureBindingInit(&b, tex, 1, 1, 0);
    gpu.draws.clear();
    TextureRectDraw(&b, 10, 10, 100, 50, 0.5f, 0, 0, 1, 1, 0xFF000080u);
    ASSERT_EQ(gpu.draws.size(), 1u);
    uint32_t colour;
    std::memcpy(&colour, gpu.draws[0].vertices.data() + 12, 4);
    EXPECT_EQ(colour, 0x80FF0000u); // pure red at half alpha
    EXPECT_EQ(gpu.draws[0].textures[0], tex->handle);
    EXPECT_EQ(gpu.ReadPixel(gpu.BackBuffer(), 1, 1), 0xFF203040u);
    SceneEnd();
    const char* dir = std::getenv("ZEL_BINARY_DIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/render_glue_frame.png";
    EXPECT_TRUE(BackBufferSavePng(path.c_str()));
    uint32_t presents = gpu.presents;
    ScenePresent();
    EXPECT_EQ(gpu.presents, presents + 1);
    EXPECT_EQ(gpu.ReadPixel(gpu.BackBuffer(), 1, 1), 0xFF000000u);
    EXPECT_EQ(VertexBatchCur.cursor, 0u);
    gpu.LoseDevice();
    ScenePresent();
    EXPECT_TRUE(DeviceLostFlag);
    DeviceLostFlag = false;
    TextureDelete(tex);
}

// However many presents the loading screen makes while files load, the picture is of the game's
// own frame of that number.
TEST_F(RenderGlueTest, ThePictureFrameCountsTheGamesFramesNotTheLoadingScreensPresents) {
    Start(640, 480);
    TempFolder folder;
    const std::string shot = folder / "frame2.png";
    setenv("ZELVARO2_SCREENSHOT", ("2:" + shot).c_str(), 1);
    plat::GpuScreenshotReset();
    SceneBegin();
    ScenePresent(); // frame 1
    for (int pass = 0; pass < 3; ++pass)
        LoadingScreen::Instance()->NowLoadingPass();
    EXPECT_FALSE(PathExists(shot));
    const uint32_t presents = gpu.presents;
    ScenePresent(); // frame 2
    EXPECT_EQ(gpu.presents, presents + 1);
    EXPECT_TRUE(PathExists(shot));
    SceneEnd();
    unsetenv("ZELVARO2_SCREENSHOT");
    plat::GpuScreenshotReset();
}

} // namespace
