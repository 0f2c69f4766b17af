// The OpenGL device offscreen (EGL with Mesa's software rasteriser): pixel colours at chosen
// points for textured, vertex-coloured, alpha-tested, blended, depth-tested and fogged draws, two
// viewports and a render target drawn back as a texture; culling, scissor and colour write; the
// back buffer captured into a texture; the recording device's coverage and this device's agree;
// samplers' address modes and filtering; the palette lookup, colour scale, smoke and shadow
// programs; every texture format the loaders make draws its texels (compressed ones uploaded or
// decoded); with rasterising off draws are recorded and leave the pixels; a program that does not build logs once and skips its draws, and a missing entry
// point gives no device with one line. Skipped with a message on machines without EGL.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl_context.h"
#include "platform/gl_gpu.h"
#include "tests/platform/gl_test_device.h"
#include "tests/support/raster.h"

using namespace plat;

namespace {

constexpr int32_t kW = 64, kH = 48;

// x, y, z in window pixels (through the registers below), a colour word, u, v.
struct Vertex {
    float x, y, z;
    uint32_t argb;
    float u, v;
};

const GpuVertexElement kElements[] = {{0, 0, 2, 0, 0, 0},  // position, three floats
                                      {0, 12, 4, 0, 9, 0}, // colour word
                                      {0, 16, 1, 0, 5, 0}, // texture coordinates
                                      {255, 0, 17, 0, 0, 0}};

// A device with a back buffer of kW x kH and registers that map window pixels of the current
// viewport to clip space (world = identity, view depth = z).
struct Scene {
    Gpu& gpu;
    GpuHandle declaration = 0;

    explicit Scene(Gpu& g, int32_t w = kW, int32_t h = kH) : gpu(g) {
        declaration = gltest::StartDevice(gpu, w, h, kElements, 4);
        Viewport(0, 0, w, h);
        gpu.SelectProgram(9);
    }
    ~Scene() { gpu.DestroyDevice(); }

    void Viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
        gpu.SetViewport(GpuViewport{x, y, w, h, 0.0f, 1.0f});
        gltest::PixelProjection(gpu, w, h, 1.0f);
    }
    // A rectangle as a strip of two triangles.
    void Quad(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
        const Vertex v[4] = {{x0, y0, z, argb, 0, 0},
                             {x1, y0, z, argb, 1, 0},
                             {x0, y1, z, argb, 0, 1},
                             {x1, y1, z, argb, 1, 1}};
        gpu.DrawPrimitiveUp(GpuPrimitive::TriangleStrip, 2, v, sizeof(Vertex));
    }
    void Triangle(const Vertex (&v)[3]) {
        gpu.DrawPrimitiveUp(GpuPrimitive::TriangleList, 1, v, sizeof(Vertex));
    }
    // A 32-bit texture of w x h from texels (rows top first).
    GpuHandle Texture(int32_t w, int32_t h, const std::vector<uint32_t>& texels) {
        GpuHandle t = gltest::Texture32(gpu, w, h, texels);
        PointClamped(0);
        return t;
    }
    // Nearest texels, coordinates clamped, for a stage.
    void PointClamped(uint32_t stage) {
        gpu.SetSamplerState(stage, GpuSamplerState::MinFilter, GpuFilterPoint);
        gpu.SetSamplerState(stage, GpuSamplerState::MagFilter, GpuFilterPoint);
        gpu.SetSamplerState(stage, GpuSamplerState::AddressU, GpuAddressClamp);
        gpu.SetSamplerState(stage, GpuSamplerState::AddressV, GpuAddressClamp);
    }
    uint32_t Pixel(int32_t x, int32_t y, GpuSurfaceRef s = {}) { return gltest::Pixel(gpu, x, y, s); }
};

using gltest::Near;

using GlGpuTest = gltest::DeviceTest;

TEST_F(GlGpuTest, FlatDrawsColourTheirPixels) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);

    // Vertex colour, interpolated between the corners of one triangle: red at the left edge.
    const Vertex tri[3] = {
        {0, 0, 0, 0xFFFF0000u, 0, 0}, {32, 0, 0, 0xFF0000FFu, 0, 0}, {0, 32, 0, 0xFF00FF00u, 0, 0}};
    s.Triangle(tri);
    // Alpha test: the texels of alpha 0x40 fail "greater than 0x80" and leave the clear colour.
    s.gpu.SetRenderState(GpuRenderState::AlphaTestEnable, 1);
    s.gpu.SetRenderState(GpuRenderState::AlphaFunc, GpuCmpGreater);
    s.gpu.SetRenderState(GpuRenderState::AlphaRef, 0x80);
    s.Quad(40, 0, 48, 8, 0, 0x40FFFFFFu);
    s.Quad(48, 0, 56, 8, 0, 0xC0FFFFFFu);
    s.gpu.SetRenderState(GpuRenderState::AlphaTestEnable, 0);
    // Blending: half of white over the clear colour.
    s.gpu.SetRenderState(GpuRenderState::AlphaBlendEnable, 1);
    s.gpu.SetRenderState(GpuRenderState::SrcBlend, GpuBlendSrcAlpha);
    s.gpu.SetRenderState(GpuRenderState::DestBlend, GpuBlendInvSrcAlpha);
    s.Quad(40, 16, 48, 24, 0, 0x80FFFFFFu);
    s.gpu.SetRenderState(GpuRenderState::AlphaBlendEnable, 0);

    // At the pixel centre (1.5, 1.5) the weights are 29/32 red, 1.5/32 green and 1.5/32 blue.
    EXPECT_TRUE(Near(s.Pixel(1, 1), 0xFFE70C0Cu));
    EXPECT_TRUE(Near(s.Pixel(20, 20), 0xFF000000u)); // outside the triangle
    EXPECT_TRUE(Near(s.Pixel(44, 4), 0xFF000000u));
    EXPECT_TRUE(Near(s.Pixel(52, 4), 0xC0FFFFFFu));
    EXPECT_TRUE(Near(s.Pixel(44, 20) & 0xFFFFFF, 0x808080u));
}

TEST_F(GlGpuTest, TexturedStripSamplesTheTopRowAtTheTop) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    // 2 x 2 texels: red, green on the top row; blue, white below.
    GpuHandle t = s.Texture(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    s.gpu.SetTexture(0, t);
    s.Quad(0, 0, 32, 32, 0, 0xFFFFFFFFu);
    s.gpu.SetTexture(0, 0);
    EXPECT_TRUE(Near(s.Pixel(4, 4), 0xFFFF0000u));
    EXPECT_TRUE(Near(s.Pixel(28, 4), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(4, 28), 0xFF0000FFu));
    EXPECT_TRUE(Near(s.Pixel(28, 28), 0xFFFFFFFFu));
    s.gpu.Release(t);
}

TEST_F(GlGpuTest, DepthTestKeepsTheNearerQuadWhateverTheOrder) {
    Scene s(*device_);
    GpuHandle depth = s.gpu.CreateDepthSurface(kW, kH, GpuFormat::D24S8);
    s.gpu.SetDepthSurface({depth, 0, 0});
    s.gpu.Clear(GpuClearTarget | GpuClearDepth, 0xFF000000u, 1.0f, 0);
    s.gpu.SetRenderState(GpuRenderState::ZEnable, 1);
    s.gpu.SetRenderState(GpuRenderState::ZFunc, GpuCmpLessEqual);
    s.gpu.SetRenderState(GpuRenderState::ZWriteEnable, 1);
    s.Quad(0, 0, 32, 32, 0.25f, 0xFFFF0000u); // near, first
    s.Quad(16, 16, 48, 48, 0.75f, 0xFF00FF00u);
    s.Quad(40, 0, 64, 24, 0.75f, 0xFF0000FFu); // far, first
    s.Quad(48, 8, 64, 32, 0.25f, 0xFFFFFF00u);
    EXPECT_TRUE(Near(s.Pixel(24, 24), 0xFFFF0000u));
    EXPECT_TRUE(Near(s.Pixel(40, 40), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(56, 16), 0xFFFFFF00u));
    EXPECT_TRUE(Near(s.Pixel(44, 4), 0xFF0000FFu));
    s.gpu.SetDepthSurface({});
    s.gpu.Release(depth);
}

TEST_F(GlGpuTest, FogBlendsTowardItsColourWithDistance) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    s.gpu.SelectProgram(3); // lit with fog
    // The view depth comes from the world registers; every quad lands at depth 0 in the window.
    const float flat[16] = {2.0f / kW, 0, 0, 0, 0, -2.0f / kH, 0, 0, 0, 0, 0, 0, -1, 1, 0, 1};
    s.gpu.SetShaderConstantF(false, 8, flat, 4);
    const float fog[8] = {1, 10, 20, 0, /* colour */ 0, 0, 1, 1};
    s.gpu.SetShaderConstantF(true, 50, fog, 2);
    // z is each quad's distance from the eye.
    s.Quad(0, 0, 16, 16, 5.0f, 0xFFFF0000u);   // nearer than the fog: red
    s.Quad(16, 0, 32, 16, 15.0f, 0xFFFF0000u); // half way: purple
    s.Quad(32, 0, 48, 16, 30.0f, 0xFFFF0000u); // beyond: fog colour
    EXPECT_TRUE(Near(s.Pixel(8, 8), 0xFFFF0000u));
    EXPECT_TRUE(Near(s.Pixel(24, 8), 0xFF800080u));
    EXPECT_TRUE(Near(s.Pixel(40, 8), 0xFF0000FFu));
    const float off[4] = {0, 0, 100000, 0};
    s.gpu.SetShaderConstantF(true, 50, off, 1);
}

TEST_F(GlGpuTest, TwoViewportsAndARenderTargetDrawnBackAsATexture) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    // Left and right halves, each with its own viewport and a quad at its centre.
    s.Viewport(0, 0, kW / 2, kH);
    s.gpu.Clear(GpuClearTarget, 0xFF202020u, 1.0f, 0);
    s.Quad(8, 16, 24, 32, 0, 0xFFFF0000u);
    s.Viewport(kW / 2, 0, kW / 2, kH);
    s.Quad(8, 16, 24, 32, 0, 0xFF00FF00u);
    EXPECT_TRUE(Near(s.Pixel(16, 24), 0xFFFF0000u));
    EXPECT_TRUE(Near(s.Pixel(48, 24), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(16, 2), 0xFF202020u)); // the left viewport's clear
    EXPECT_TRUE(Near(s.Pixel(48, 2), 0xFF000000u)); // outside it

    // A 16 x 16 target: blue top half, yellow bottom half; then drawn on the back buffer.
    GpuHandle rt = s.gpu.CreateTexture(GpuTextureKind::Plain, 16, 16, 1, 1, GpuFormat::A8R8G8B8,
                                       GpuPool::Default, GpuUsageRenderTarget);
    s.gpu.SetRenderTarget(0, {rt, 0, 0});
    s.Viewport(0, 0, 16, 16);
    s.Quad(0, 0, 16, 8, 0, 0xFF0000FFu);
    s.Quad(0, 8, 16, 16, 0, 0xFFFFFF00u);
    s.gpu.SetRenderTarget(0, s.gpu.BackBuffer());
    s.Viewport(0, 0, kW, kH);
    s.gpu.SetTexture(0, rt);
    s.Quad(32, 0, 64, 32, 0, 0xFFFFFFFFu);
    s.gpu.SetTexture(0, 0);
    EXPECT_TRUE(Near(s.Pixel(48, 4), 0xFF0000FFu));
    EXPECT_TRUE(Near(s.Pixel(48, 28), 0xFFFFFF00u));
    // The target itself reads back with its top row first.
    EXPECT_TRUE(Near(s.Pixel(2, 2, {rt, 0, 0}), 0xFF0000FFu));
    EXPECT_TRUE(Near(s.Pixel(2, 14, {rt, 0, 0}), 0xFFFFFF00u));
    s.gpu.Release(rt);
}

TEST_F(GlGpuTest, IndexedBufferDrawsAndIndicesPastTheBufferAreRefused) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    const Vertex quad[4] = {{0, 0, 0, 0xFF00FF00u, 0, 0},
                            {16, 0, 0, 0xFF00FF00u, 0, 0},
                            {0, 16, 0, 0xFF00FF00u, 0, 0},
                            {16, 16, 0, 0xFF00FF00u, 0, 0}};
    GpuHandle vb = s.gpu.CreateBuffer(sizeof(quad), 0, GpuPool::Managed, GpuFormat::Unknown);
    void* p = nullptr;
    ASSERT_TRUE(s.gpu.LockBuffer(vb, 0, sizeof(quad), 0, &p));
    std::memcpy(p, quad, sizeof(quad));
    s.gpu.UnlockBuffer(vb);
    // Two lists of two triangles: the first inside the buffer, the second reaching vertex 9.
    const uint16_t indices[12] = {0, 1, 2, 2, 1, 3, 0, 1, 9, 2, 1, 3};
    GpuHandle ib = s.gpu.CreateBuffer(sizeof(indices), 0, GpuPool::Managed, GpuFormat::Index16);
    ASSERT_TRUE(s.gpu.LockBuffer(ib, 0, sizeof(indices), 0, &p));
    std::memcpy(p, indices, sizeof(indices));
    s.gpu.UnlockBuffer(ib);
    s.gpu.SetStreamSource(0, vb, 0, sizeof(Vertex));
    s.gpu.SetIndices(ib);
    const uint32_t skipped = device_->skippedDraws;
    s.gpu.DrawIndexedPrimitive(GpuPrimitive::TriangleList, 4, 0, 2);
    s.Viewport(32, 0, kW / 2, kH); // the refused draw would land in the right half
    s.gpu.DrawIndexedPrimitive(GpuPrimitive::TriangleList, 4, 6, 2);
    s.gpu.DrawIndexedPrimitive(GpuPrimitive::TriangleList, 4, 10, 2); // indices past the index buffer
    EXPECT_EQ(device_->skippedDraws, skipped + 2);
    EXPECT_TRUE(Near(s.Pixel(8, 8), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(40, 8), 0xFF000000u));
    s.gpu.SetStreamSource(0, 0, 0, 0);
    s.gpu.SetIndices(0);
    s.gpu.Release(vb);
    s.gpu.Release(ib);
}

// One shape per case, drawn the same way through both devices; the pixels each covers.
struct CoverageCase {
    const char* name;
    std::vector<Vertex> vertices; // a triangle list
    GpuViewport viewport;
};

std::vector<uint8_t> Covered(Gpu& gpu, const CoverageCase& c, bool gl) {
    Scene s(gpu);
    s.Viewport(c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    s.gpu.DrawPrimitiveUp(GpuPrimitive::TriangleList, (uint32_t)c.vertices.size() / 3, c.vertices.data(),
                          sizeof(Vertex));
    if (!gl) raster::RasterDraws(static_cast<raster::RasterGpu&>(gpu), 0xFF000000u);
    std::vector<uint8_t> mask((size_t)kW * kH);
    GpuLocked l;
    EXPECT_TRUE(s.gpu.LockSurface(s.gpu.BackBuffer(), nullptr, GpuLockReadOnly, &l));
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            uint32_t v;
            std::memcpy(&v, l.bits + (size_t)y * l.pitch + (size_t)x * 4, 4);
            mask[(size_t)y * kW + x] = (v & 0xFFFFFF) != 0;
        }
    s.gpu.UnlockSurface(s.gpu.BackBuffer());
    return mask;
}

// True when some pixel within one step of (x, y) has the value v in the mask.
bool NearValue(const std::vector<uint8_t>& m, int32_t x, int32_t y, uint8_t v) {
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            int32_t px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < kW && py < kH && m[(size_t)py * kW + px] == v) return true;
        }
    return false;
}

TEST_F(GlGpuTest, RecordingAndOpenGlCoverTheSamePixels) {
    const uint32_t w = 0xFFFFFFFFu;
    const GpuViewport full{0, 0, kW, kH, 0, 1};
    const CoverageCase cases[] = {
        {"axis-aligned rectangle",
         {{4, 4, 0, w, 0, 0},
          {40, 4, 0, w, 0, 0},
          {4, 30, 0, w, 0, 0},
          {40, 4, 0, w, 0, 0},
          {40, 30, 0, w, 0, 0},
          {4, 30, 0, w, 0, 0}},
         full},
        {"thin sliver", {{2, 2, 0, w, 0, 0}, {62, 10, 0, w, 0, 0}, {2, 5, 0, w, 0, 0}}, full},
        {"wound the other way", {{10, 40, 0, w, 0, 0}, {50, 40, 0, w, 0, 0}, {30, 6, 0, w, 0, 0}}, full},
        {"half off the screen", {{-20, -10, 0, w, 0, 0}, {30, 20, 0, w, 0, 0}, {-5, 60, 0, w, 0, 0}}, full},
        {"fractional corners",
         {{3.3f, 7.7f, 0, w, 0, 0}, {51.5f, 12.25f, 0, w, 0, 0}, {20.6f, 44.9f, 0, w, 0, 0}},
         full},
        {"inside a right-hand viewport",
         {{0, 0, 0, w, 0, 0}, {30, 0, 0, w, 0, 0}, {0, 40, 0, w, 0, 0}},
         {32, 4, 32, 44, 0, 1}},
    };
    for (const CoverageCase& c : cases) {
        raster::RasterGpu recording;
        std::vector<uint8_t> a = Covered(recording, c, false);
        std::vector<uint8_t> b = Covered(*device_, c, true);
        int covered = 0, apart = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                uint8_t va = a[(size_t)y * kW + x], vb = b[(size_t)y * kW + x];
                covered += va;
                if (va != vb && !(NearValue(a, x, y, vb) && NearValue(b, x, y, va))) ++apart;
            }
        EXPECT_GT(covered, 0) << c.name;
        EXPECT_EQ(apart, 0) << c.name << ": pixels covered by one device only, away from the edges";
    }
}

TEST_F(GlGpuTest, CompressedTexturesDrawTheSameDecodedOrUploaded) {
    for (bool decode : {false, true}) {
        device_->decodeCompressed = decode;
        Scene s(*device_);
        s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
        // One 4 x 4 block: colour 0 pure red (0xF800), colour 1 pure blue (0x001F); the top two
        // rows take colour 0, the bottom two colour 1.
        GpuHandle t =
            s.gpu.CreateTexture(GpuTextureKind::Plain, 4, 4, 1, 1, GpuFormat::Dxt1, GpuPool::Managed, 0);
        GpuLocked l;
        ASSERT_TRUE(s.gpu.LockSurface({t, 0, 0}, nullptr, 0, &l));
        const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};
        std::memcpy(l.bits, block, 8);
        s.gpu.UnlockSurface({t, 0, 0});
        s.gpu.SetTexture(0, t);
        s.gpu.SetSamplerState(0, GpuSamplerState::MinFilter, GpuFilterPoint);
        s.gpu.SetSamplerState(0, GpuSamplerState::MagFilter, GpuFilterPoint);
        s.Quad(0, 0, 32, 32, 0, 0xFFFFFFFFu);
        s.gpu.SetTexture(0, 0);
        EXPECT_TRUE(Near(s.Pixel(16, 4), 0xFFFF0000u)) << "decoded " << decode;
        EXPECT_TRUE(Near(s.Pixel(16, 28), 0xFF0000FFu)) << "decoded " << decode;
        s.gpu.Release(t);
    }
    device_->decodeCompressed = false;
}

TEST_F(GlGpuTest, CullingScissorAndColourWriteKeepTheirPixels) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    // Under each cull mode (left to right), a triangle wound clockwise on the screen (the front)
    // above one wound counter-clockwise.
    const struct {
        uint32_t cull;
        bool front, back;
    } culls[] = {{GpuCullNone, true, true}, {GpuCullCcw, true, false}, {GpuCullCw, false, true}};
    for (int i = 0; i < 3; ++i) {
        const float x = 16.0f * i;
        const uint32_t red = 0xFFFF0000u;
        s.gpu.SetRenderState(GpuRenderState::CullMode, culls[i].cull);
        s.Triangle({{x, 0, 0, red, 0, 0}, {x + 12, 0, 0, red, 0, 0}, {x, 12, 0, red, 0, 0}});
        s.Triangle({{x, 16, 0, red, 0, 0}, {x, 28, 0, red, 0, 0}, {x + 12, 16, 0, red, 0, 0}});
    }
    s.gpu.SetRenderState(GpuRenderState::CullMode, GpuCullNone);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Near(s.Pixel(16 * i + 3, 3), culls[i].front ? 0xFFFF0000u : 0xFF000000u)) << i;
        EXPECT_TRUE(Near(s.Pixel(16 * i + 3, 19), culls[i].back ? 0xFFFF0000u : 0xFF000000u)) << i;
    }

    // The scissor rectangle keeps a quad to its pixels.
    s.gpu.SetScissorRect(GpuRect{52, 4, 60, 12});
    s.gpu.SetRenderState(GpuRenderState::ScissorTestEnable, 1);
    s.Quad(48, 0, 64, 16, 0, 0xFF00FF00u);
    s.gpu.SetRenderState(GpuRenderState::ScissorTestEnable, 0);
    EXPECT_TRUE(Near(s.Pixel(56, 8), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(50, 8), 0xFF000000u));
    EXPECT_TRUE(Near(s.Pixel(56, 14), 0xFF000000u));

    // Colour write: white with only red and blue written, then with only alpha written.
    s.gpu.SetRenderState(GpuRenderState::ColorWriteEnable, 1 | 4);
    s.Quad(0, 32, 16, 48, 0, 0xFFFFFFFFu);
    s.gpu.SetRenderState(GpuRenderState::ColorWriteEnable, 8);
    s.Quad(16, 32, 32, 48, 0, 0x40FFFFFFu);
    s.gpu.SetRenderState(GpuRenderState::ColorWriteEnable, 15);
    EXPECT_TRUE(Near(s.Pixel(8, 40), 0xFFFF00FFu));
    EXPECT_TRUE(Near(s.Pixel(24, 40), 0x40000000u));
}

TEST_F(GlGpuTest, TheBackBufferCapturedIntoATextureDrawsBack) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    s.Quad(0, 0, 32, 24, 0, 0xFFFF0000u);
    s.Quad(32, 24, 64, 48, 0, 0xFF00FF00u);
    // The capture texture the port makes: the back buffer's size, 32-bit without alpha.
    GpuHandle capture =
        s.gpu.CreateTexture(GpuTextureKind::Plain, kW, kH, 1, 1, GpuFormat::X8R8G8B8, GpuPool::Managed, 0);
    ASSERT_TRUE(s.gpu.CopySurface({capture, 0, 0}, s.gpu.BackBuffer()));
    EXPECT_TRUE(Near(s.Pixel(4, 4, {capture, 0, 0}), 0xFFFF0000u));
    EXPECT_TRUE(Near(s.Pixel(60, 44, {capture, 0, 0}), 0xFF00FF00u));

    // The captured frame drawn at half size over the top left of a blue frame.
    s.gpu.Clear(GpuClearTarget, 0xFF0000FFu, 1.0f, 0);
    s.PointClamped(0);
    s.gpu.SetTexture(0, capture);
    s.Quad(0, 0, 32, 24, 0, 0xFFFFFFFFu);
    s.gpu.SetTexture(0, 0);
    EXPECT_TRUE(Near(s.Pixel(4, 4), 0xFFFF0000u));
    EXPECT_TRUE(Near(s.Pixel(20, 4), 0xFF000000u));
    EXPECT_TRUE(Near(s.Pixel(28, 20), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(48, 36), 0xFF0000FFu));
    s.gpu.Release(capture);
}

// Samplers: a texture of two texels (red | green) laid over u from 0 to 2, one row per address
// mode, the second repeat read at u 1.25 and 1.75; then linear filtering half way between the
// texels.
TEST_F(GlGpuTest, SamplerAddressModesAndFilteringFollowTheirStates) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    GpuHandle t = s.Texture(2, 1, {red, green}); // point sampling
    s.gpu.SetTexture(0, t);
    s.gpu.SetSamplerState(0, GpuSamplerState::BorderColor, blue);
    const struct {
        uint32_t address;
        uint32_t at125, at175;
    } modes[] = {{GpuAddressWrap, red, green},
                 {GpuAddressMirror, green, red},
                 {GpuAddressClamp, green, green},
                 {GpuAddressBorder, blue, blue}};
    for (int i = 0; i < 4; ++i) {
        s.gpu.SetSamplerState(0, GpuSamplerState::AddressU, modes[i].address);
        const float y0 = 8.0f * i, y1 = y0 + 8.0f;
        const Vertex strip[4] = {{0, y0, 0, white, 0, 0},
                                 {64, y0, 0, white, 2, 0},
                                 {0, y1, 0, white, 0, 1},
                                 {64, y1, 0, white, 2, 1}};
        s.gpu.DrawPrimitiveUp(GpuPrimitive::TriangleStrip, 2, strip, sizeof(Vertex));
    }
    s.gpu.SetSamplerState(0, GpuSamplerState::AddressU, GpuAddressClamp);
    s.gpu.SetSamplerState(0, GpuSamplerState::MagFilter, GpuFilterLinear);
    s.Quad(0, 32, 64, 40, 0, white);
    s.gpu.SetTexture(0, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Near(s.Pixel(8, 8 * i + 4), red)) << i;
        EXPECT_TRUE(Near(s.Pixel(40, 8 * i + 4), modes[i].at125)) << i;
        EXPECT_TRUE(Near(s.Pixel(56, 8 * i + 4), modes[i].at175)) << i;
    }
    EXPECT_TRUE(Near(s.Pixel(31, 36), 0xFF808000u, 8)); // half red, half green
    EXPECT_TRUE(Near(s.Pixel(4, 36), red));
    s.gpu.Release(t);
}

// What the programs add to a flat draw: the palette lookup (an alpha-only index texture in
// stage 0 read through a 256-entry palette in stage 1), the colour scale register, the smoke
// program (alpha squared) and the shadow program (black, alpha kept).
TEST_F(GlGpuTest, PaletteColourScaleSmokeAndShadowDrawTheirColours) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    GpuHandle index =
        s.gpu.CreateTexture(GpuTextureKind::Plain, 2, 1, 1, 1, GpuFormat::A8, GpuPool::Managed, 0);
    GpuHandle palette =
        s.gpu.CreateTexture(GpuTextureKind::Plain, 256, 1, 1, 1, GpuFormat::R5G6B5, GpuPool::Managed, 0);
    GpuLocked l;
    ASSERT_TRUE(s.gpu.LockSurface({index, 0, 0}, nullptr, 0, &l));
    l.bits[0] = 0x10;
    l.bits[1] = 0x80;
    s.gpu.UnlockSurface({index, 0, 0});
    ASSERT_TRUE(s.gpu.LockSurface({palette, 0, 0}, nullptr, 0, &l));
    std::vector<uint16_t> entries(256, 0x001F); // blue
    entries[0x10] = 0xF800;                     // red
    entries[0x80] = 0x07E0;                     // green
    std::memcpy(l.bits, entries.data(), 512);
    s.gpu.UnlockSurface({palette, 0, 0});
    s.PointClamped(0);
    s.PointClamped(1);
    s.gpu.SelectProgram(5); // lit with the palette; lighting off in its registers
    s.gpu.SetTexture(0, index);
    s.gpu.SetTexture(1, palette);
    s.Quad(0, 0, 32, 16, 0, 0xFFFFFFFFu);
    s.gpu.SetTexture(0, 0);
    s.gpu.SetTexture(1, 0);

    s.gpu.SelectProgram(9);
    const float scale[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    s.gpu.SetShaderConstantF(true, 70, scale, 1);
    s.Quad(32, 0, 48, 16, 0, 0xFFFFFFFFu);
    const float none[4] = {0, 0, 0, 0};
    s.gpu.SetShaderConstantF(true, 70, none, 1);
    s.gpu.SelectProgram(10);
    s.Quad(48, 0, 64, 16, 0, 0x80FF0000u);
    s.gpu.SelectProgram(11);
    s.Quad(0, 16, 16, 32, 0, 0xC0FFFFFFu);
    s.gpu.SelectProgram(9);

    EXPECT_TRUE(Near(s.Pixel(8, 8), 0xFFFF0000u));
    EXPECT_TRUE(Near(s.Pixel(24, 8), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(40, 8), 0xFF80FF40u));
    EXPECT_TRUE(Near(s.Pixel(56, 8), 0x40FF0000u));
    EXPECT_TRUE(Near(s.Pixel(8, 24), 0xC0000000u));
    s.gpu.Release(index);
    s.gpu.Release(palette);
}

// A 4 x 4 texture in a format the texture loaders make (DDS and PNG files, console textures,
// the palette and capture textures), one colour per 2 x 2 quarter (top left, top right, bottom
// left, bottom right), and the colours the quarters draw in.
struct FormatCase {
    GpuFormat format;
    const char* name;
    uint32_t texels[4];         // uncompressed: each quarter's texel as the format stores it
    std::vector<uint8_t> block; // compressed: the one block
    uint32_t drawn[4];
};

// A compressed colour block: colour 0 red, colour 1 blue, the top rows 0 | 1, the bottom rows
// 2 | 3 (two thirds and one third of the way to blue).
const std::vector<uint8_t> kColourBlock = {0x00, 0xF8, 0x1F, 0x00, 0x50, 0x50, 0xFA, 0xFA};

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(GlGpuTest, EveryTextureFormatOfTheLoadersDrawsItsTexels) {
    const FormatCase cases[] = {
        {GpuFormat::A8R8G8B8,
         "A8R8G8B8",
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu},
         {},
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu}},
        {GpuFormat::X8R8G8B8,
         "X8R8G8B8",
         {0x00FF0000u, 0x1200FF00u, 0x340000FFu, 0x56FFFFFFu},
         {},
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}},
        {GpuFormat::R5G6B5,
         "R5G6B5",
         {0xF800, 0x07E0, 0x001F, 0xFFFF},
         {},
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}},
        {GpuFormat::A1R5G5B5,
         "A1R5G5B5",
         {0xFC00, 0x83E0, 0x801F, 0x7FFF},
         {},
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00FFFFFFu}},
        {GpuFormat::A4R4G4B4,
         "A4R4G4B4",
         {0xFF00, 0xF0F0, 0xF00F, 0x8FFF},
         {},
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x88FFFFFFu}},
        {GpuFormat::A8,
         "A8",
         {0x00, 0x40, 0x80, 0xFF},
         {},
         {0x00000000u, 0x40000000u, 0x80000000u, 0xFF000000u}},
        {GpuFormat::Dxt1, "DXT1", {}, kColourBlock, {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu}},
        // Explicit alpha: the top rows 15, the bottom rows 8.
        {GpuFormat::Dxt3,
         "DXT3",
         {},
         Cat({0xFF, 0xFF, 0xFF, 0xFF, 0x88, 0x88, 0x88, 0x88}, kColourBlock),
         {0xFFFF0000u, 0xFF0000FFu, 0x88AA0055u, 0x885500AAu}},
        // Interpolated alpha between 255 and 0: the top rows index 0 (255), the bottom rows
        // index 2 (six sevenths of 255).
        {GpuFormat::Dxt5,
         "DXT5",
         {},
         Cat({0xFF, 0x00, 0x00, 0x00, 0x00, 0x92, 0x24, 0x49}, kColourBlock),
         {0xFFFF0000u, 0xFF0000FFu, 0xDAAA0055u, 0xDA5500AAu}},
    };
    for (const FormatCase& c : cases) {
        const bool compressed = !c.block.empty();
        for (bool decode : {false, true}) {
            if (decode && !compressed) continue;
            device_->decodeCompressed = decode;
            Scene s(*device_);
            s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
            GpuHandle t =
                s.gpu.CreateTexture(GpuTextureKind::Plain, 4, 4, 1, 1, c.format, GpuPool::Managed, 0);
            GpuLocked l;
            ASSERT_TRUE(s.gpu.LockSurface({t, 0, 0}, nullptr, 0, &l)) << c.name;
            if (compressed) {
                std::memcpy(l.bits, c.block.data(), c.block.size());
            } else {
                const int bytes = GpuFormatBits(c.format) / 8;
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        std::memcpy(l.bits + (size_t)y * l.pitch + (size_t)x * bytes,
                                    &c.texels[y / 2 * 2 + x / 2], bytes);
            }
            s.gpu.UnlockSurface({t, 0, 0});
            s.gpu.SetTexture(0, t);
            s.PointClamped(0);
            s.Quad(0, 0, 32, 32, 0, 0xFFFFFFFFu);
            s.gpu.SetTexture(0, 0);
            const int32_t at[4][2] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
            for (int q = 0; q < 4; ++q)
                EXPECT_TRUE(Near(s.Pixel(at[q][0], at[q][1]), c.drawn[q]))
                    << c.name << (decode ? " decoded" : "") << ", quarter " << q;
            s.gpu.Release(t);
        }
    }
    device_->decodeCompressed = false;
}

// A picture run's frames before the saved one: their draws and clears are recorded as ever but
// leave the drawn pixels as they were, and their present shows nothing.
TEST_F(GlGpuTest, WithRasterisingOffDrawsAreRecordedButLeaveThePixels) {
    Scene s(*device_);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    s.Quad(16, 0, 32, 16, 0, 0xFF00FF00u);
    const size_t recorded = device_->draws.size();
    device_->rasterise = false;
    device_->unrasterised = 0;
    s.Quad(0, 0, 16, 16, 0, 0xFFFF0000u);
    s.Quad(16, 0, 32, 16, 0, 0xFFFF0000u);
    const Vertex tri[3] = {{0, 16, 0, 0xFFFFFFFFu, 0, 0}, {32, 16, 0, 0xFFFFFFFFu, 0, 0}, {0, 48, 0, 0xFFFFFFFFu, 0, 0}};
    s.Triangle(tri);
    EXPECT_EQ(s.gpu.Present(), GpuResult::Ok);
    device_->rasterise = true;
    EXPECT_EQ(device_->unrasterised, 3u);
    EXPECT_EQ(device_->draws.size(), recorded + 3);
    EXPECT_TRUE(Near(s.Pixel(8, 8), 0xFF000000u));
    EXPECT_TRUE(Near(s.Pixel(24, 8), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(4, 20), 0xFF000000u));
    // Turned on again, the next draw is rasterised.
    s.Quad(0, 0, 16, 16, 0, 0xFF0000FFu);
    EXPECT_TRUE(Near(s.Pixel(8, 8), 0xFF0000FFu));
    EXPECT_EQ(device_->unrasterised, 3u);
}

TEST(GlGpuFaults, AProgramThatDoesNotBuildSkipsItsDrawsAndTheOthersDraw) {
    std::unique_ptr<GlGpu> gpu(GlGpu::OpenOffscreen());
    if (!gpu) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    gpu->ProgramSourceSet(9, "#version 330 core\nthis is not a shader", "#version 330 core\nvoid main() {}");
    ::testing::internal::CaptureStderr();
    Scene s(*gpu);
    EXPECT_EQ(gpu->failedPrograms, 1u << 9);
    s.gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    s.Quad(0, 0, 16, 16, 0, 0xFFFF0000u); // program 9: skipped
    s.gpu.SelectProgram(0);
    s.Quad(16, 0, 32, 16, 0, 0xFF00FF00u);
    s.gpu.SelectProgram(9);
    s.Quad(0, 16, 16, 32, 0, 0xFFFF0000u); // skipped again, not logged again
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gpu->skippedDraws, 2u);
    EXPECT_TRUE(Near(s.Pixel(8, 8), 0xFF000000u));
    EXPECT_TRUE(Near(s.Pixel(24, 8), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(8, 24), 0xFF000000u));
    // One line for the program, carrying the compiler's info log.
    const std::string line = "program 9 did not build; its draws are skipped: ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    EXPECT_NE(log.find("error", at + line.size()), std::string::npos) << log;
}

// A driver without an entry point the device needs: one line naming it, and no device (the
// program then draws headless).
TEST(GlGpuFaults, AMissingEntryPointLogsOneLineAndGivesNoDevice) {
    std::unique_ptr<GlGpu> probe(GlGpu::OpenOffscreen());
    if (!probe) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    probe.reset();
    GlContextRefuseFunction("glGenSamplers");
    ::testing::internal::CaptureStderr();
    std::unique_ptr<GlGpu> gpu(GlGpu::OpenOffscreen());
    const std::string log = ::testing::internal::GetCapturedStderr();
    GlContextRefuseFunction(nullptr);
    EXPECT_EQ(gpu, nullptr);
    EXPECT_EQ(log, "[video] OpenGL entry point glGenSamplers is missing; no OpenGL device\n");
    std::unique_ptr<GlGpu> again(GlGpu::OpenOffscreen());
    EXPECT_NE(again, nullptr);
}

} // namespace
