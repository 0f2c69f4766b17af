// The OpenGL device's programs read the shader manager's further registers, and the device draws
// into several render targets and draws instances: pixel colours at chosen points for the
// lighting channels (a point light lighting the side of a quad near it, directional light,
// material source, lights masked off), texture matrices (a shifted texture, coordinates from the
// normals), texture layers (a projected light texture, a second texture multiplied in), two
// render targets written by one draw and an instanced draw. Offscreen with Mesa; skipped with a
// message on machines without EGL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gl_gpu.h"
#include "tests/platform/gl_test_device.h"

using namespace plat;

namespace {

constexpr int32_t kW = 64, kH = 48;

// Position in window pixels (through the registers below), normal, colour word, u, v.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t argb;
    float u, v;
};

const GpuVertexElement kElements[] = {{0, 0, 2, 0, 0, 0},  // position, three floats
                                      {0, 12, 2, 0, 3, 0}, // normal
                                      {0, 24, 4, 0, 9, 0}, // colour word
                                      {0, 28, 1, 0, 5, 0}, // texture coordinates
                                      {255, 0, 17, 0, 0, 0}};

// A device with a back buffer of kW x kH, world = identity and a projection that maps window
// pixels to clip space; every register the programs read beyond those starts at zero.
struct Scene {
    Gpu& gpu;
    GpuHandle declaration = 0;
    std::vector<GpuHandle> made;

    explicit Scene(Gpu& g) : gpu(g) {
        std::vector<float> zero(256 * 4, 0.0f);
        gpu.SetShaderConstantF(false, 0, zero.data(), 256);
        gpu.SetShaderConstantF(true, 0, zero.data(), 256);
        declaration = gltest::StartDevice(gpu, kW, kH, kElements, 5);
        const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        gpu.SetShaderConstantF(false, 12, world, 4); // inverse world, transposed
        gltest::PixelProjection(gpu, kW, kH, 0.0f);
        gpu.Clear(GpuClearTarget, 0xFF000000u, 1.0f, 0);
    }
    ~Scene() {
        for (uint32_t s = 0; s < GpuPixelSamplers; ++s)
            gpu.SetTexture(s, 0);
        for (GpuHandle h : made)
            gpu.Release(h);
        gpu.DestroyDevice();
    }
    void Vc(uint32_t reg, float x, float y = 0, float z = 0, float w = 0) {
        const float v[4] = {x, y, z, w};
        gpu.SetShaderConstantF(false, reg, v, 1);
    }
    void Pc(uint32_t reg, float x, float y = 0, float z = 0, float w = 0) {
        const float v[4] = {x, y, z, w};
        gpu.SetShaderConstantF(true, reg, v, 1);
    }
    // A rectangle as a strip of two triangles, all corners with one normal and colour.
    void Quad(float x0, float y0, float x1, float y1, uint32_t argb, float nx = 0, float ny = 0,
              float nz = -1) {
        const Vertex v[4] = {{x0, y0, 0, nx, ny, nz, argb, 0, 0},
                             {x1, y0, 0, nx, ny, nz, argb, 1, 0},
                             {x0, y1, 0, nx, ny, nz, argb, 0, 1},
                             {x1, y1, 0, nx, ny, nz, argb, 1, 1}};
        gpu.DrawPrimitiveUp(GpuPrimitive::TriangleStrip, 2, v, sizeof(Vertex));
    }
    // A 32-bit texture of w x h texels (rows top first) bound to a stage with point filtering.
    GpuHandle Texture(uint32_t stage, int32_t w, int32_t h, const std::vector<uint32_t>& texels,
                      uint32_t address = GpuAddressClamp) {
        GpuHandle t = gltest::Texture32(gpu, w, h, texels);
        gpu.SetSamplerState(stage, GpuSamplerState::MinFilter, GpuFilterPoint);
        gpu.SetSamplerState(stage, GpuSamplerState::MagFilter, GpuFilterPoint);
        gpu.SetSamplerState(stage, GpuSamplerState::MipFilter, GpuFilterNone);
        gpu.SetSamplerState(stage, GpuSamplerState::AddressU, address);
        gpu.SetSamplerState(stage, GpuSamplerState::AddressV, address);
        gpu.SetTexture(stage, t);
        made.push_back(t);
        return t;
    }
    uint32_t Pixel(int32_t x, int32_t y, GpuSurfaceRef s = {}) { return gltest::Pixel(gpu, x, y, s); }
};

using gltest::Near;

uint32_t Grey(float level) {
    uint32_t v = (uint32_t)std::lround(std::fmin(std::fmax(level, 0.0f), 1.0f) * 255.0f);
    return 0xFF000000u | v << 16 | v << 8 | v;
}

using GlFeatures = gltest::DeviceTest;

struct Probe {
    int32_t x, y;
    uint32_t want;
};

struct Case {
    const char* name;
    std::function<void(Scene&)> draw;
    std::vector<Probe> probes;
};

void RunCases(Gpu& gpu, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Scene s(gpu);
        c.draw(s);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(s.Pixel(p.x, p.y), p.want)) << c.name << " at " << p.x << ", " << p.y;
    }
}

// Lighting channel 0: lit, ambient from the register, N.L clamped, light 1 alone in the mask.
void LitChannel(Scene& s, float attenuationKind) {
    s.gpu.SelectProgram(1);
    s.Vc(44, 1); // ambient source: the register
    s.Vc(48, 1); // diffuse: N.L clamped at 0
    s.Vc(52, 1); // lighting on
    s.Vc(56, attenuationKind);
    s.Vc(71, 1); // light 1 in channel 0's mask
    s.Vc(68, 0.1f, 0.1f, 0.1f, 1);
    s.Vc(29, 1, 1, 1, 1); // light 1 white
}

// What channel 0 gives a vertex at (x, y, 0) facing -z for a point light at (lx, ly, lz) with
// distance factors (k0, k1, k2) over an ambient of 0.1.
float PointLit(float x, float y, float lx, float ly, float lz, float k0, float k1, float k2) {
    float dx = lx - x, dy = ly - y, dz = lz;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    float diffuse = std::fmax(-dz / d, 0.0f);
    return 0.1f + diffuse / (k0 + k1 * d + k2 * d * d);
}

TEST_F(GlFeatures, LightingChannelsFollowTheirRegisters) {
    // The strip's vertices lie at x = 0 and 64; lighting is worked out per vertex and runs
    // linearly across, so a pixel's colour lies that far between the two ends.
    const float left = PointLit(0, 20, 0, 24, -8, 1, 0, 0.001f);
    const float right = PointLit(64, 20, 0, 24, -8, 1, 0, 0.001f);
    auto along = [&](int32_t x) { return Grey(left + (right - left) * (x + 0.5f) / 64.0f); };
    std::vector<Case> cases = {
        {"a point light near the left edge lights that side",
         [](Scene& s) {
             LitChannel(s, 1.0f);
             s.Vc(21, 0, 24, -8, 1);    // light 1 at the left edge, in front of the quad
             s.Vc(37, 1, 0, 0.001f, 0); // distance factors
             s.Vc(25, 1, 0, 0, 0);      // a direction, which a point light does not use
             s.Quad(0, 20, 64, 28, 0xFFFFFFFFu);
         },
         {{1, 24, along(1)}, {32, 24, along(32)}, {62, 24, along(62)}}},
        {"a spot light lights only what lies within its cone",
         [](Scene& s) {
             LitChannel(s, 0.5f);
             s.Vc(21, 16, 24, -40, 1);
             s.Vc(25, 0, 0, 1, 0);       // pointing straight at the quad
             s.Vc(33, 0, 0.5f, 0, 0.9f); // angle factor = cosine / 2, cut off below 0.9
             s.Vc(37, 1, 0, 0, 0);
             s.Quad(12, 20, 20, 28, 0xFFFFFFFFu); // corners at a cosine of 0.990 from the axis
             s.Quad(56, 20, 64, 28, 0xFFFFFFFFu); // corners beyond the cut-off
         },
         {{16, 24, Grey(0.1f + 0.990f * 0.990f * 0.5f)}, {60, 24, Grey(0.1f)}}},
        {"a directional light facing the quad lights all of it",
         [](Scene& s) {
             LitChannel(s, 0.0f);
             s.Vc(25, 0, 0, 1, 0); // light travelling along +z, onto the -z face
             s.Quad(0, 0, 64, 48, 0xFF808080u);
         },
         {{4, 4, 0xFF808080u}, {60, 44, 0xFF808080u}}},
        {"the normal-and-texture program lights by the same registers",
         [](Scene& s) {
             LitChannel(s, 0.0f);
             s.gpu.SelectProgram(12);
             s.Vc(25, 0, 0, 1, 0);
             s.Vc(29, 0.5f, 0.5f, 0.5f, 1); // half a light over the ambient
             s.Quad(0, 0, 64, 48, 0xFFFFFFFFu);
         },
         {{32, 24, Grey(0.6f)}}},
        {"a zero normal takes no light, only the ambient",
         [](Scene& s) {
             LitChannel(s, 0.0f);
             s.Vc(25, 0, 0, 1, 0);
             s.Quad(0, 0, 64, 48, 0xFFFFFFFFu, 0, 0, 0);
         },
         {{32, 24, Grey(0.1f)}}},
        {"a light left out of the mask leaves the ambient",
         [](Scene& s) {
             LitChannel(s, 0.0f);
             s.Vc(71, 0);
             s.Vc(70, 0, 0, 0, 0); // light 0 out too, though it has a colour
             s.Vc(28, 1, 1, 1, 1);
             s.Vc(25, 0, 0, 1, 0);
             s.Quad(0, 0, 64, 48, 0xFFFFFFFFu);
         },
         {{32, 24, Grey(0.1f)}}},
        {"the material register replaces the vertex colour when chosen",
         [](Scene& s) {
             s.gpu.SelectProgram(1);
             s.Vc(40, 1);
             s.Vc(66, 0, 1, 0, 1);
             s.Quad(0, 0, 32, 48, 0xFFFF0000u);
             s.Vc(40, 0);
             s.Quad(32, 0, 64, 48, 0xFFFF0000u);
         },
         {{16, 24, 0xFF00FF00u}, {48, 24, 0xFFFF0000u}}},
    };
    RunCases(*device_, cases);
}

TEST_F(GlFeatures, TextureMatricesPlaceTheTexture) {
    const std::vector<uint32_t> redGreen = {0xFFFF0000u, 0xFF00FF00u};
    std::vector<Case> cases = {
        {"texture matrix 0 shifts the coordinates by half a texture",
         [&](Scene& s) {
             s.gpu.SelectProgram(1);
             s.Texture(0, 2, 1, redGreen, GpuAddressWrap);
             s.Vc(140, 2.5f);          // mode 2: from the texture coordinates
             s.Vc(160, 1, 0, 0.5f, 0); // s = u + 0.5
             s.Vc(161, 0, 1, 0, 0);
             s.Vc(162, 0, 0, 1, 0);
             s.Quad(0, 0, 64, 48, 0xFFFFFFFFu);
         },
         {{8, 24, 0xFF00FF00u}, {56, 24, 0xFFFF0000u}}},
        {"mode 1 takes the coordinates from the normals",
         [&](Scene& s) {
             s.gpu.SelectProgram(9);
             s.Texture(0, 2, 1, redGreen);
             s.Vc(140, 1.5f);
             s.Vc(160, -0.5f, 0, 0, 0.5f); // s = 0.5 - 0.5 n.x
             s.Vc(161, 0, -0.5f, 0, 0.5f);
             s.Vc(162, 0, 0, 0, 1);
             s.Quad(0, 0, 32, 48, 0xFFFFFFFFu, 1, 0, 0);   // s = 0 everywhere: red
             s.Quad(32, 0, 64, 48, 0xFFFFFFFFu, -1, 0, 0); // s = 1 everywhere: green
         },
         {{2, 2, 0xFFFF0000u}, {30, 46, 0xFFFF0000u}, {34, 2, 0xFF00FF00u}, {62, 46, 0xFF00FF00u}}},
        {"the interface program keeps the coordinates as given",
         [&](Scene& s) {
             s.gpu.SelectProgram(0);
             s.Texture(0, 2, 1, redGreen);
             s.Vc(140, 2.5f);
             s.Vc(160, 0, 0, 1, 0); // would put every pixel at s = 1
             s.Vc(161, 0, 1, 0, 0);
             s.Vc(162, 0, 0, 1, 0);
             s.Quad(0, 0, 64, 48, 0xFFFFFFFFu);
         },
         {{8, 24, 0xFFFF0000u}, {56, 24, 0xFF00FF00u}}},
    };
    RunCases(*device_, cases);
}

// A projection of the window's pixels onto a texture laid over all of it: texture matrix k.
void ScreenProjection(Scene& s, uint32_t k, float divisor = 1.0f) {
    s.Vc(160 + 4 * k, 1.0f / kW, 0, 0, 0);
    s.Vc(161 + 4 * k, 0, 1.0f / kH, 0, 0);
    s.Vc(162 + 4 * k, 0, 0, 0, divisor);
}

TEST_F(GlFeatures, FurtherTextureLayersAreProjectedOrMultiplied) {
    // Light texture: a black shade on the left, nothing on the right.
    const std::vector<uint32_t> shade = {0xFF000000u, 0x00FFFFFFu};
    auto lightLayer = [&](Scene& s, float layers, float divisor) {
        s.gpu.SelectProgram(2); // lit, with light textures
        s.Pc(0, 4);             // layer 0: no texture, though stage 0 holds one
        s.Texture(0, 1, 1, {0xFFFF0000u});
        s.Pc(1, 1); // layer 1 on: the first light
        s.Vc(155, layers);
        s.Texture(5, 2, 1, shade);
        ScreenProjection(s, 1, divisor);
        s.Quad(0, 0, 64, 48, 0xFFFFFFFFu);
    };
    std::vector<Case> cases = {
        {"a light texture at stage 5 shades the left half",
         [&](Scene& s) { lightLayer(s, 2, 1); },
         {{8, 24, 0xFF000000u}, {56, 24, 0xFFFFFFFFu}}},
        {"with one layer counted the light layer is not drawn",
         [&](Scene& s) { lightLayer(s, 1, 1); },
         {{8, 24, 0xFFFFFFFFu}, {56, 24, 0xFFFFFFFFu}}},
        {"behind the projector the light shows nothing",
         [&](Scene& s) { lightLayer(s, 2, -1); },
         {{8, 24, 0xFFFFFFFFu}, {56, 24, 0xFFFFFFFFu}}},
        {"outside the light's square its border leaves the surface",
         [&](Scene& s) {
             lightLayer(s, 2, 1);
             s.gpu.SetSamplerState(5, GpuSamplerState::AddressU, GpuAddressBorder);
             s.gpu.SetSamplerState(5, GpuSamplerState::BorderColor, 0);
             s.Vc(164, 2.0f / kW, 0, 0, -1); // s = 2x/64 - 1: the left half lies before the texture
             s.Quad(0, 0, 64, 48, 0xFFFFFFFFu);
         },
         {{8, 24, 0xFFFFFFFFu}, {40, 24, 0xFF000000u}, {56, 24, 0xFFFFFFFFu}}},
        {"without light textures a second layer multiplies with stage 1",
         [&](Scene& s) {
             s.gpu.SelectProgram(9);
             s.Texture(0, 1, 1, {0xFFFFFF00u});              // yellow base
             s.Texture(1, 2, 1, {0xFFFF0000u, 0xFF00FF00u}); // red | green layer
             s.Pc(1, 1);
             s.Vc(155, 2);
             // Layer 1 has no coordinates of its own: s = 1 - u of layer 0's.
             s.Vc(164, -1, 0, 1, 0);
             s.Vc(165, 0, 1, 0, 0);
             s.Vc(166, 0, 0, 1, 0);
             s.Quad(0, 0, 64, 48, 0xFFFFFFFFu);
         },
         {{8, 24, 0xFF00FF00u}, {56, 24, 0xFFFF0000u}}},
    };
    RunCases(*device_, cases);
}

TEST_F(GlFeatures, OneDrawWritesEveryRenderTargetBound) {
    Scene s(*device_);
    s.gpu.SelectProgram(9);
    GpuHandle rt[2];
    for (GpuHandle& t : rt) {
        t = s.gpu.CreateTexture(GpuTextureKind::Plain, 16, 16, 1, 1, GpuFormat::A8R8G8B8, GpuPool::Default,
                                GpuUsageRenderTarget);
        s.made.push_back(t);
    }
    s.gpu.SetRenderTarget(0, {rt[0], 0, 0});
    s.gpu.SetRenderTarget(1, {rt[1], 0, 0});
    s.gpu.SetViewport(GpuViewport{0, 0, 16, 16, 0.0f, 1.0f});
    gltest::PixelProjection(s.gpu, 16, 16, 0.0f);
    s.gpu.Clear(GpuClearTarget, 0xFF202020u, 1.0f, 0); // both targets
    s.Quad(0, 0, 8, 8, 0xFFFF0000u);
    s.gpu.SetRenderTarget(1, {});
    s.Quad(8, 8, 16, 16, 0xFF00FF00u); // the first target only
    s.gpu.SetRenderTarget(0, s.gpu.BackBuffer());
    EXPECT_TRUE(Near(s.Pixel(4, 4, {rt[0], 0, 0}), 0xFFFF0000u));
    EXPECT_TRUE(Near(s.Pixel(4, 4, {rt[1], 0, 0}), 0xFFFF0000u));
    EXPECT_TRUE(Near(s.Pixel(12, 12, {rt[0], 0, 0}), 0xFF00FF00u));
    EXPECT_TRUE(Near(s.Pixel(12, 12, {rt[1], 0, 0}), 0xFF202020u));
    EXPECT_TRUE(Near(s.Pixel(12, 4, {rt[1], 0, 0}), 0xFF202020u));
}

TEST_F(GlFeatures, InstancedDrawsStepTheInstanceStreamOncePerInstance) {
    Scene s(*device_);
    s.gpu.SelectProgram(9);
    // Stream 0: a quad's corners; stream 1: one colour per instance.
    const GpuVertexElement elements[] = {{0, 0, 2, 0, 0, 0}, {1, 0, 4, 0, 9, 0}, {255, 0, 17, 0, 0, 0}};
    GpuHandle decl = s.gpu.CreateVertexDeclaration(elements, 3);
    s.gpu.SetVertexDeclaration(decl);
    const float corners[12] = {0, 0, 0, 16, 0, 0, 0, 16, 0, 16, 16, 0};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    const uint32_t colours[4] = {0xFF400000u, 0xFF004000u, 0xFF000040u, 0xFF202020u};
    auto buffer = [&](const void* data, uint32_t bytes, GpuFormat format) {
        GpuHandle b = s.gpu.CreateBuffer(bytes, 0, GpuPool::Managed, format);
        void* p = nullptr;
        EXPECT_TRUE(s.gpu.LockBuffer(b, 0, bytes, 0, &p));
        std::memcpy(p, data, bytes);
        s.gpu.UnlockBuffer(b);
        s.made.push_back(b);
        return b;
    };
    GpuHandle vb = buffer(corners, sizeof(corners), GpuFormat::Unknown);
    GpuHandle ib = buffer(indices, sizeof(indices), GpuFormat::Index16);
    GpuHandle instances = buffer(colours, sizeof(colours), GpuFormat::Unknown);
    s.gpu.SetStreamSource(0, vb, 0, 12);
    s.gpu.SetStreamSource(1, instances, 0, 4);
    s.gpu.SetIndices(ib);
    // Each instance adds its colour to the black screen.
    s.gpu.SetRenderState(GpuRenderState::AlphaBlendEnable, 1);
    s.gpu.SetRenderState(GpuRenderState::SrcBlend, GpuBlendOne);
    s.gpu.SetRenderState(GpuRenderState::DestBlend, GpuBlendOne);
    const uint32_t skipped = device_->skippedDraws;
    // Three instances of the quad: the first three colours add up.
    s.gpu.SetStreamFrequency(0, GpuStreamIndexedData | 3);
    s.gpu.SetStreamFrequency(1, GpuStreamInstanceData | 1);
    s.gpu.DrawIndexedPrimitive(GpuPrimitive::TriangleList, 4, 0, 2);
    // Five instances would read past the four colours, none draws nothing and a billion
    // instances exceed the device's primitive limit: all refused.
    s.gpu.SetStreamFrequency(0, GpuStreamIndexedData | 5);
    s.gpu.DrawIndexedPrimitive(GpuPrimitive::TriangleList, 4, 0, 2);
    s.gpu.SetStreamFrequency(0, GpuStreamIndexedData | 0);
    s.gpu.DrawIndexedPrimitive(GpuPrimitive::TriangleList, 4, 0, 2);
    // Without an instance stream nothing bounds the count but the device's primitive limit.
    s.gpu.SetStreamFrequency(1, 1);
    s.gpu.SetStreamSource(1, 0, 0, 0);
    const GpuVertexElement alone[] = {{0, 0, 2, 0, 0, 0}, {255, 0, 17, 0, 0, 0}};
    GpuHandle plain = s.gpu.CreateVertexDeclaration(alone, 2);
    s.made.push_back(plain);
    s.gpu.SetVertexDeclaration(plain);
    s.gpu.SetStreamFrequency(0, GpuStreamIndexedData | 0x3FFFFFFFu);
    s.gpu.DrawIndexedPrimitive(GpuPrimitive::TriangleList, 4, 0, 2);
    s.gpu.SetStreamFrequency(0, 1);
    s.gpu.SetStreamFrequency(1, 1);
    EXPECT_EQ(device_->skippedDraws, skipped + 3);
    EXPECT_TRUE(Near(s.Pixel(8, 8), 0xFF404040u));
    EXPECT_TRUE(Near(s.Pixel(24, 8), 0xFF000000u));
    s.gpu.SetRenderState(GpuRenderState::AlphaBlendEnable, 0);
    s.gpu.SetStreamSource(0, 0, 0, 0);
    s.gpu.SetStreamSource(1, 0, 0, 0);
    s.gpu.SetIndices(0);
    s.made.push_back(decl);
}

} // namespace
