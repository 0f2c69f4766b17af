// The shader manager's registers as the OpenGL device's programs read them: a point light and
// its lighting channel set through ShaderLightSet, TexStageSetup and ShaderAmbientSet, and an
// environment texture matrix through ShaderManager::SetBlendMatrix, drawn by the render device
// (DrawUserPrimitivesForward) with a texture bound by the port's TextureBind. Offscreen with
// Mesa; skipped with a message on machines without EGL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "platform/gl_gpu.h"
#include "port/render_glue.h"
#include "tests/support/gpu_fixture.h"

namespace {

using Orvex::RenderCore::RenderDevice;
using Orvex::RenderCore::VertexElement;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t argb;
};

// Channel 0's level for a vertex at (x, y, 0) facing -z, lit by a point light at (lx, ly, lz)
// with distance factors (1, 0, k2) over an ambient level.
float PointLit(float ambient, float x, float y, float lx, float ly, float lz, float k2) {
    float dx = lx - x, dy = ly - y, dz = lz;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    return ambient + (-dz / d) / (1.0f + k2 * d * d);
}

int Level(uint32_t argb) {
    return (int)((argb >> 8) & 0xFF); // green: every draw here is grey or pure red or green
}

TEST(GlShaderPath, ThePortsLightAndTextureMatrixSettingsReachTheOpenGlPrograms) {
    std::unique_ptr<plat::GlGpu> gl(plat::GlGpu::OpenOffscreen());
    if (!gl) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    GpuFixture f(64, 48, gl.get());
    RenderDevice* dev = CurrentRenderDevice();
    ASSERT_NE(dev, nullptr);
    SceneBegin();
    dev->Clear(1, 0xFF000000u, 1.0f, 0);
    dev->SetRenderState(Orvex::RenderCore::RS_CULLMODE, Orvex::RenderCore::CULL_NONE);
    dev->SetRenderState(Orvex::RenderCore::RS_ZENABLE, 0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShaderManagerPtr->SetWorldMatrix(identity);
    // Window pixels to clip space: x' = x/32 - 1, y' = 1 - y/24.
    const float projection[16] = {2.0f / 64, 0, 0, -1, 0, -2.0f / 48, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    ShaderProjectionSet(projection);
    const VertexElement elements[] = {
        {0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 4, 0, 9, 0}, Orvex::RenderCore::VertexElementEnd};
    Orvex::RenderCore::VertexDeclaration* decl = dev->GetVertexDeclaration(elements, 4);
    ASSERT_NE(decl, nullptr);
    auto quad = [&](float x0, float y0, float x1, float y1, float nx, float nz) {
        const Vertex v[4] = {{x0, y0, 0, nx, 0, nz, 0xFFFFFFFFu},
                             {x1, y0, 0, nx, 0, nz, 0xFFFFFFFFu},
                             {x0, y1, 0, nx, 0, nz, 0xFFFFFFFFu},
                             {x1, y1, 0, nx, 0, nz, 0xFFFFFFFFu}};
        DrawUserPrimitivesForward(decl, 4, 2, v);
    };

    // Light 1 as a point light at the left end of a strip, in front of it.
    LightRecord light{};
    light.f[0] = 0, light.f[1] = 24, light.f[2] = -8;
    LightColorSet(&light, 0xFFFFFFFFu);
    light.f[14] = 1, light.f[15] = 0, light.f[16] = 0.001f;
    ShaderLightSet(&light, 1);
    ShaderAmbientSet(0xFF333333u);
    // Colour and alpha channels: lit, ambient from its register, material from the vertex,
    // light 1 only, N.L clamped, point-light attenuation.
    TexStageSetup(4, 1, 0, 1, 2, 1, 2);
    ShaderModeSet(1);
    quad(0, 20, 64, 28, 0, -1);

    // Below it, coordinates from the normals: u = 0.5 - 0.5 n.x picks the red or green texel.
    PortTextureObj* texture = TextureCreate(2, 1, 0, 1);
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(dev->LockTexture(texture, 0, &bits, &pitch, nullptr, 0));
    const uint32_t texels[2] = {0xFFFF0000u, 0xFF00FF00u};
    std::memcpy(bits, texels, sizeof(texels));
    dev->UnlockTexture(texture);
    TextureBinding binding;
    TextureBindingFilterSet(TextureBindingInit(&binding, texture, 0, 0, 1), 0, 0);
    TextureBind(&binding, 0);
    ShaderPixelConstIntSet(0, 0);
    const float env[16] = {-0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1, 1};
    ShaderManagerPtr->SetBlendMatrix(0, env, 1);
    ShaderModeSet(2);
    quad(0, 32, 32, 48, 1, 0);
    quad(32, 32, 64, 48, -1, 0);
    EXPECT_EQ(gl->skippedDraws, 0u);

    const float ambient = 0x33 / 255.0f;
    // Each corner's level is capped at 1 before it runs across the strip.
    const float left = std::fmin(PointLit(ambient, 0, 20, 0, 24, -8, 0.001f), 1.0f);
    const float right = std::fmin(PointLit(ambient, 64, 20, 0, 24, -8, 0.001f), 1.0f);
    plat::GpuSurfaceRef bb = gl->BackBuffer();
    for (int32_t x : {1, 32, 62}) {
        float want = left + (right - left) * (x + 0.5f) / 64.0f;
        EXPECT_NEAR(Level(gl->ReadPixel(bb, x, 24)), std::lround(want * 255.0f), 3) << x;
    }
    EXPECT_EQ(gl->ReadPixel(bb, 16, 40) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(gl->ReadPixel(bb, 48, 40) & 0xFFFFFF, 0x00FF00u);
    dev->SetTexture(true, 0, nullptr, nullptr);
    TextureDelete(texture);
}

} // namespace
