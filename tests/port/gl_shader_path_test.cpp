// The shader manager's registers as the OpenGL device's programs read them: a point light and
// its lighting channel set through ShaderLightSet, TexStageSetup and ShaderAmbientSet, and an
// environment texture matrix through ShaderManager::SetBlendMatrix, drawn by the render device
// (DrawUserPrimitivesForward) with a texture bound by the port's TextureBind. Offscreen with
// Mesa; a dynamic point light of the graphics library projects its texture through the mesh
// drawer's hooks. Skipped with a message on machines without EGL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "platform/gl_gpu.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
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

// The port over the OpenGL device with a 64 x 48 back buffer cleared black: world identity,
// a projection of window pixels, no culling or depth test, and a declaration of position,
// normal and colour for white quads.
struct PortScene {
    std::unique_ptr<plat::GlGpu> gl{plat::GlGpu::OpenOffscreen()};
    std::unique_ptr<GpuFixture> f;
    RenderDevice* dev = nullptr;
    Orvex::RenderCore::VertexDeclaration* decl = nullptr;

    bool Open() {
        if (!gl) return false;
        f = std::make_unique<GpuFixture>(64, 48, gl.get());
        dev = CurrentRenderDevice();
        SceneBegin();
        dev->Clear(1, 0xFF000000u, 1.0f, 0);
        dev->SetRenderState(Orvex::RenderCore::RS_CULLMODE, Orvex::RenderCore::CULL_NONE);
        dev->SetRenderState(Orvex::RenderCore::RS_ZENABLE, 0);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        ShaderManagerPtr->SetWorldMatrix(identity);
        // Window pixels to clip space: x' = x/32 - 1, y' = 1 - y/24.
        const float projection[16] = {2.0f / 64, 0, 0, -1, 0, -2.0f / 48, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
        ShaderProjectionSet(projection);
        const VertexElement elements[] = {{0, 0, 2, 0, 0, 0},
                                          {0, 12, 2, 0, 3, 0},
                                          {0, 24, 4, 0, 9, 0},
                                          Orvex::RenderCore::VertexElementEnd};
        decl = dev->GetVertexDeclaration(elements, 4);
        return decl != nullptr;
    }
    void Quad(float x0, float y0, float x1, float y1, float nx, float nz) {
        const Vertex v[4] = {{x0, y0, 0, nx, 0, nz, 0xFFFFFFFFu},
                             {x1, y0, 0, nx, 0, nz, 0xFFFFFFFFu},
                             {x0, y1, 0, nx, 0, nz, 0xFFFFFFFFu},
                             {x1, y1, 0, nx, 0, nz, 0xFFFFFFFFu}};
        DrawUserPrimitivesForward(decl, 4, 2, v);
    }
    // A 2 x 1 texture of two texels, made and filled through the render device.
    PortTextureObj* Texture(uint32_t left, uint32_t right) {
        PortTextureObj* texture = TextureCreate(2, 1, 0, 1);
        uint8_t* bits = nullptr;
        int32_t pitch = 0;
        if (!dev->LockTexture(texture, 0, &bits, &pitch, nullptr, 0)) return texture;
        const uint32_t texels[2] = {left, right};
        std::memcpy(bits, texels, sizeof(texels));
        dev->UnlockTexture(texture);
        return texture;
    }
    uint32_t Pixel(int32_t x, int32_t y) { return gl->ReadPixel(gl->BackBuffer(), x, y) & 0xFFFFFF; }
};

TEST(GlShaderPath, ThePortsLightAndTextureMatrixSettingsReachTheOpenGlPrograms) {
    PortScene s;
    if (!s.gl) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    ASSERT_TRUE(s.Open());
    RenderDevice* dev = s.dev;
    plat::GlGpu* gl = s.gl.get();
    auto quad = [&](float x0, float y0, float x1, float y1, float nx, float nz) {
        s.Quad(x0, y0, x1, y1, nx, nz);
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
    PortTextureObj* texture = s.Texture(0xFFFF0000u, 0xFF00FF00u);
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
    EXPECT_EQ(s.Pixel(16, 40), 0xFF0000u);
    EXPECT_EQ(s.Pixel(48, 40), 0x00FF00u);
    dev->SetTexture(true, 0, nullptr, nullptr);
    TextureDelete(texture);
}

} // namespace

namespace {

// A dynamic point light through the graphics library: registered with its light texture and
// matrix, picked and switched on for a model, its hooks run by the mesh drawer's parameters (one
// texture stage, the stage selector at 1), and a quad drawn with the shader mode this leaves.
TEST(GlShaderPath, ADynamicPointLightProjectsItsTextureOntoTheModelItReaches) {
    PortScene s;
    if (!s.gl) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    ASSERT_TRUE(s.Open());
    // Light texture: a black shade on the left texel, nothing on the right.
    PortTextureObj* shade = s.Texture(0xFF000000u, 0x00FFFFFFu);
    TextureBinding binding;
    TextureBindingFilterSet(TextureBindingInit(&binding, shade, 0, 0, 1), 0, 0);
    // World to light texture: u = x / 64, v = y / 48, divisor 1.
    const KZS_MATRIX toTexture = {{1.0f / 64, 0, 0, 0, 0, 1.0f / 48, 0, 0, 0, 0, 0, 1}};
    const KZS_VECTOR at = {32, 24, 0};
    PointLightReset();
    PointLightAdd(&at, 1, 50, &binding, 0, &toTexture);
    const KZS_VECTOR centre = {32, 24, 0};
    PointLightPick(&centre, 10);
    ASSERT_EQ(PointLightChosenCount, 1);
    PointLightSwitchOnMatrix(nullptr);
    KZS_MESH_PARAM params[3] = {};
    params[0].type = 2, params[0].value = 1u << 16 | 1u << 4; // one texture stage, selector 1
    params[1].type = 9, params[1].value = 0x800;              // stage 0 textured, no matrix
    params[2].type = 10, params[2].value = 0x4A;              // identity texture matrix 0, mode 2
    KZS_MESH mesh = {params, 3, nullptr, 0};
    kzMeshDrawBegin();
    kzApplyMeshParams(&mesh);
    s.Quad(0, 0, 64, 24, 0, -1);
    PointLightSwitchOff();
    // The same draw with the lights off: untouched.
    kzMeshDrawBegin();
    kzApplyMeshParams(&mesh);
    s.Quad(0, 24, 64, 48, 0, -1);
    EXPECT_EQ(s.gl->skippedDraws, 0u);
    EXPECT_EQ(s.Pixel(8, 12), 0x000000u);
    EXPECT_EQ(s.Pixel(56, 12), 0xFFFFFFu);
    EXPECT_EQ(s.Pixel(8, 36), 0xFFFFFFu);
    EXPECT_EQ(s.Pixel(56, 36), 0xFFFFFFu);
    for (uint32_t stage = 0; stage < 8; ++stage)
        s.dev->SetTexture(true, stage, nullptr, nullptr);
    TextureDelete(shade);
}

} // namespace
