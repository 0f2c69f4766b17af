// Render device over the recording 3D device: state caching, clears, scissor, creation faults,
// resource sizes and the declaration cache, and the lost/reset sequence.
#include <gtest/gtest.h>
#include "engine/log.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "platform/recording_gpu.h"
#include "platform/system.h"
#include "tests/support/texture_writer.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Orvex::RenderCore;

namespace {

DisplayParams Params(int w, int h) {
    DisplayParams p{};
    p.backBufferFormat = FMT_A8R8G8B8;
    p.depthStencilFormat = FMT_D24S8;
    p.width = w;
    p.height = h;
    p.vsync = 1;
    return p;
}

struct RenderDeviceTest : ::testing::Test {
    plat::RecordingGpu gpu;
    RenderDevice* dev = nullptr;
    void SetUp() override {
        plat::GpuSet(&gpu);
        DisplayModeCreate();
    }
    void Start(int w = 640, int h = 480) {
        dev = RenderDeviceCreate(Params(w, h));
        ASSERT_TRUE(SetCurrentRenderDevice(dev));
        ShaderManagerCreate(dev);
    }
    void TearDown() override {
        ShaderManagerDestroy();
        DisplayModeDestroy();
        DeviceLostFlag = false;
        plat::GpuSet(nullptr);
    }
};

TEST_F(RenderDeviceTest, CreatesTheSpecifiedBuffers) {
    Start(800, 600);
    EXPECT_TRUE(dev->HasDevice());
    EXPECT_EQ(gpu.created.backBufferFormat, plat::GpuFormat::A8R8G8B8);
    EXPECT_EQ(gpu.created.depthFormat, plat::GpuFormat::D24S8);
    EXPECT_TRUE(gpu.created.windowed);
    EXPECT_TRUE(gpu.created.vsync);
    DisplaySettings s;
    dev->GetPresentParams(&s);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.depthFormat, FMT_D24S8);
    EXPECT_STREQ(dev->GetApiName(), "directx_9");
    EXPECT_EQ(dev->GetShaderLevel(), 3);
    EXPECT_EQ(dev->GetVideoMemory(), 256);
}

TEST_F(RenderDeviceTest, FailedCreationGivesADeviceThatDrawsNothing) {
    gpu.failCreate = true;
    Start();
    EXPECT_FALSE(dev->HasDevice());
    EXPECT_FALSE(dev->Clear(7, 0, 1.0f, 0));
    EXPECT_NE(dev->Present(), 0);
}

TEST_F(RenderDeviceTest, PerfHudAdapterUsesTheReferenceDeviceWindowed) {
    gpu.adapters = {"Plain", "NVIDIA PerfHUD"};
    DisplayParams p = Params(640, 480);
    p.fullScreen = 1;
    dev = RenderDeviceCreate(p);
    SetCurrentRenderDevice(dev);
    ShaderManagerCreate(dev);
    EXPECT_EQ(gpu.createdAdapter, 1);
    EXPECT_TRUE(gpu.created.reference);
    EXPECT_TRUE(gpu.created.windowed);
}

TEST_F(RenderDeviceTest, SecondDeviceDoesNotBecomeCurrent) {
    Start();
    RenderDevice* second = RenderDeviceCreate(Params(640, 480));
    EXPECT_FALSE(SetCurrentRenderDevice(second));
    EXPECT_EQ(CurrentRenderDevice(), dev);
    delete second;
}

TEST_F(RenderDeviceTest, RenderStateIsSentOnceAndAgainAfterReset) {
    Start();
    uint32_t before = gpu.renderStateSets[(int)plat::GpuRenderState::AlphaBlendEnable];
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    EXPECT_EQ(gpu.renderStateSets[(int)plat::GpuRenderState::AlphaBlendEnable], before + 1);
    dev->ResetBindings();
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    EXPECT_EQ(gpu.renderStateSets[(int)plat::GpuRenderState::AlphaBlendEnable], before + 2);
    // Out-of-table values are refused.
    EXPECT_FALSE(dev->SetRenderState(RS_SRCBLEND, 12));
    int32_t v = -1;
    dev->SetRenderState(RS_POINTSIZE, 3);
    dev->GetRenderState(RS_POINTSIZE, &v);
    EXPECT_EQ(v, 3);
}

TEST_F(RenderDeviceTest, ClearFlagsAndScissor) {
    Start();
    size_t clears = gpu.clears.size();
    EXPECT_FALSE(dev->Clear(0, 0, 1.0f, 0));
    EXPECT_FALSE(dev->Clear(0xF0, 0, 1.0f, 0));
    EXPECT_EQ(gpu.clears.size(), clears);
    EXPECT_TRUE(dev->Clear(1, 0xFF112233u, 1.0f, 0));
    EXPECT_EQ(gpu.ReadPixel(gpu.BackBuffer(), 5, 5), 0xFF112233u);

    dev->SetScissorRect(10, 20, 0, 50);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::ScissorTestEnable], 0u);
    EXPECT_EQ(gpu.scissor.left, 10);
    EXPECT_EQ(gpu.scissor.bottom, 70);
    dev->SetScissorRect(10.7f, 20, 30.9f, 50);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::ScissorTestEnable], 1u);
    EXPECT_EQ(gpu.scissor.right, 40);
}

TEST_F(RenderDeviceTest, TextureDataSizesAndSetters) {
    EXPECT_EQ(TextureDataSize(1, 256, 256, 1, FMT_A8R8G8B8, 9), 349524);
    EXPECT_EQ(TextureDataSize(1, 4, 4, 1, FMT_DXT1, 3), 10);
    EXPECT_EQ(TextureDataSize(2, 4, 4, 1, FMT_A8R8G8B8, 1), 384);
    Start();
    Texture t;
    t.SetMipCount(5);
    t.SetMipCount(32);
    EXPECT_EQ(t.mipCount, 5);
    EXPECT_TRUE(t.Create(1, 256, 256, 1, FMT_A8R8G8B8, 9, POOL_MANAGED, 0));
    EXPECT_EQ(t.DataSize(), 349524);
    EXPECT_FALSE(t.Create(1, 16, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0)); // already valid
    Texture bad;
    EXPECT_FALSE(bad.Create(4, 16, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    EXPECT_FALSE(bad.Create(1, 0, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    EXPECT_FALSE(bad.Create(1, 16, 16, 1, FMT_A8R8G8B8, 1, 3, 0));
    uint8_t* bits = nullptr;
    EXPECT_FALSE(bad.Lock(0, &bits, nullptr, nullptr, 0));
    int32_t pitch = 0;
    EXPECT_TRUE(t.Lock(0, &bits, &pitch, nullptr, 0));
    EXPECT_EQ(pitch, 1024);
    EXPECT_FALSE(dev->LockTexture(&t, 0, &bits, &pitch, nullptr, 0)); // locked twice
    t.Unlock();
}

TEST_F(RenderDeviceTest, DeclarationCacheKeysOnEveryField) {
    Start();
    VertexElement a[] = {{0, 0, ETYPE_FLOAT3, 0, USAGE_POSITION, 0},
                         {0, 12, ETYPE_FLOAT2, 0, USAGE_TEXCOORD, 0}};
    VertexElement b[] = {{0, 0, ETYPE_FLOAT3, 0, USAGE_POSITION, 0},
                         {0, 12, ETYPE_FLOAT2, 0, USAGE_TEXCOORD, 1}};
    VertexDeclaration* da = dev->GetVertexDeclaration(a, 2);
    VertexDeclaration* db = dev->GetVertexDeclaration(b, 2);
    EXPECT_NE(da, db);
    EXPECT_EQ(dev->GetVertexDeclaration(a, 2), da);
    EXPECT_EQ(da->Stride(), 20);
    EXPECT_EQ(da->streamCount, 1);
    EXPECT_EQ(gpu.DeclarationElements(da->handle).size(), 3u);
}

TEST_F(RenderDeviceTest, CaptureNeedsTheBackBufferSize) {
    Start(1280, 720);
    Texture small;
    small.Create(1, 512, 512, 1, FMT_X8R8G8B8, 1, POOL_MANAGED, 0);
    EXPECT_FALSE(dev->CaptureBackBuffer(&small));
    Texture full;
    full.Create(1, 1280, 720, 1, FMT_X8R8G8B8, 1, POOL_MANAGED, 0);
    dev->Clear(1, 0xFF00FF00u, 1.0f, 0);
    EXPECT_TRUE(dev->CaptureBackBuffer(&full));
    EXPECT_EQ(gpu.ReadPixel(plat::GpuSurfaceRef{full.handle, 0, 0}, 100, 100), 0xFF00FF00u);
}

TEST_F(RenderDeviceTest, LostDeviceIsPolledResetAndResourcesComeBack) {
    Start();
    Texture plain, target, depth, managed;
    ASSERT_TRUE(plain.Create(1, 64, 64, 1, FMT_A8R8G8B8, 1, POOL_DEFAULT, 0));
    ASSERT_TRUE(target.CreateRenderTarget(512, 512, FMT_A8R8G8B8, 1, false));
    ASSERT_TRUE(depth.CreateDepthSurface(512, 512, FMT_D24S8));
    ASSERT_TRUE(managed.Create(1, 64, 64, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    uint32_t managedHandle = managed.handle;
    EXPECT_EQ(dev->RegistryCount(), 3);

    ShaderFogSet(1, 10.0f, 500.0f, 0xFF0000FFu);
    ShaderLibFog = {1, 20.0f, 800.0f, 0xFF00FF00u, 1};
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);

    gpu.LoseDevice();
    EXPECT_EQ(dev->Present(), RenderDevice::DEVICE_LOST);
    DeviceLostFlag = true;
    gpu.cooperativeSequence = {plat::GpuResult::DeviceLost, plat::GpuResult::DriverError};
    EXPECT_TRUE(DeviceLostCheck(false)); // inactive: no poll
    EXPECT_EQ(gpu.cooperativeSequence.size(), 2u);
    EXPECT_TRUE(DeviceLostCheck(true));
    EXPECT_TRUE(DeviceLostCheck(true));
    EXPECT_EQ(gpu.resets, 0u);
    EXPECT_FALSE(DeviceLostCheck(true)); // not reset -> reset now
    EXPECT_EQ(gpu.resets, 1u);
    EXPECT_TRUE(plain.IsValid());
    EXPECT_TRUE(target.IsValid());
    EXPECT_TRUE(depth.IsValid());
    EXPECT_EQ(managed.handle, managedHandle);
    // Shader state was sent again: the library's fog, pixel c0-c7 cleared, cull none.
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[1], 20.0f);
    EXPECT_FLOAT_EQ(gpu.PixelConstant(51)[1], 1.0f);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::CullMode], (uint32_t)plat::GpuCullNone);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::AlphaBlendEnable], 0u);
}

TEST_F(RenderDeviceTest, FogLockKeepsFogOffAcrossAReset) {
    Start();
    ShaderLibFog = {1, 20.0f, 800.0f, 0xFF00FF00u, 1};
    kzFogOffLocked();
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[2], 100000.0f);
    gpu.LoseDevice();
    DeviceLostFlag = true;
    EXPECT_FALSE(DeviceLostCheck(true));
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[0], 0.0f);
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[2], 100000.0f);
    FogLock = 0;
}

TEST_F(RenderDeviceTest, UnknownCooperativeFailureIsNotTakenAsReset) {
    Start();
    gpu.LoseDevice();
    DeviceLostFlag = true;
    gpu.cooperativeSequence = {plat::GpuResult::Failed};
    EXPECT_TRUE(DeviceLostCheck(true));
    EXPECT_TRUE(DeviceLostFlag);
    // The main loop asks on every pass: the failure is named once, not once a pass.
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    for (int pass = 0; pass < 3; ++pass) {
        gpu.cooperativeSequence = {plat::GpuResult::Failed};
        EXPECT_TRUE(DeviceLostCheck(true));
    }
    const std::string said = plat::DebugCaptureTake();
    const size_t at = said.find("unknown error");
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("unknown error", at + 1), std::string::npos) << said;
}

} // namespace

namespace {
const VertexElement kPositionOnly[] = {{0, 0, ETYPE_FLOAT3, 0, USAGE_POSITION, 0}};
}

TEST_F(RenderDeviceTest, MeshStreamAndInstancedDraws) {
    Start();
    VertexDeclaration* decl = dev->GetVertexDeclaration(kPositionOnly, 1);
    float vertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    VertexBuffer vb, second, perInstance;
    IndexBuffer ib;
    ASSERT_TRUE(vb.Create(12, 4, vertices, 3));
    ASSERT_TRUE(second.Create(12, 4, vertices, 3));
    ASSERT_TRUE(perInstance.Create(16, 5, nullptr, 3));
    ASSERT_TRUE(ib.Create(2, 6, indices));
    MeshRecord mesh;
    mesh.vertices = &vb, mesh.indices = &ib, mesh.declaration = decl;
    mesh.vertexCount = 4, mesh.elementCount = 6, mesh.instanceCount = 5;

    gpu.draws.clear();
    ASSERT_TRUE(dev->DrawMesh(&mesh));
    VertexBuffer* streams[2] = {&vb, &second};
    int32_t strides[2] = {12, 12};
    ASSERT_TRUE(dev->DrawStreams(decl, 2, streams, strides, 0, 4, nullptr, 0, 4, 4));
    ASSERT_TRUE(dev->DrawMeshInstanced(&mesh, &perInstance, 0)); // 0: the mesh's five
    ASSERT_TRUE(dev->DrawInstanced(&vb, decl, 4, &ib, 0, 3, 6, &perInstance, 2));
    ASSERT_EQ(gpu.draws.size(), 4u);
    EXPECT_TRUE(gpu.draws[0].indexed);
    EXPECT_EQ(gpu.draws[0].primitiveCount, 2u);
    EXPECT_EQ(gpu.draws[1].streamBuffers[0], vb.handle);
    EXPECT_EQ(gpu.draws[1].streamBuffers[1], second.handle);
    EXPECT_EQ(gpu.draws[1].primitive, plat::GpuPrimitive::TriangleStrip);
    EXPECT_EQ(gpu.draws[1].primitiveCount, 2u);
    EXPECT_EQ(gpu.draws[2].streamBuffers[1], perInstance.handle);
    EXPECT_EQ(gpu.draws[2].streamFrequency[0], plat::GpuStreamIndexedData | 5u);
    EXPECT_EQ(gpu.draws[2].streamFrequency[1], plat::GpuStreamInstanceData | 1u);
    EXPECT_EQ(gpu.draws[3].streamFrequency[0], plat::GpuStreamIndexedData | 2u);
    EXPECT_EQ(gpu.streams[0].frequency, 1u); // back to plain after the draw
    EXPECT_EQ(gpu.streams[1].frequency, 1u);

    // Instancing without indices or instances draws nothing.
    EXPECT_FALSE(dev->DrawInstanced(&vb, decl, 4, nullptr, 0, 3, 6, &perInstance, 2));
    EXPECT_FALSE(dev->DrawInstanced(&vb, decl, 4, &ib, 0, 3, 6, nullptr, 2));
    EXPECT_FALSE(dev->DrawMesh(nullptr));
    EXPECT_EQ(gpu.draws.size(), 4u);

    // Index buffers lock and unlock like vertex buffers.
    void* bits = nullptr;
    ASSERT_TRUE(dev->LockIndexBuffer(&ib, 2, 4, 0, &bits));
    EXPECT_EQ(static_cast<uint16_t*>(bits)[0], 1u);
    static_cast<uint16_t*>(bits)[1] = 7;
    dev->UnlockIndexBuffer(&ib);
    ASSERT_TRUE(dev->LockIndexBuffer(&ib, 0, 12, 2, &bits));
    EXPECT_EQ(static_cast<uint16_t*>(bits)[2], 7u);
    dev->UnlockIndexBuffer(&ib);
    EXPECT_FALSE(dev->LockIndexBuffer(nullptr, 0, 4, 0, &bits));
}

TEST_F(RenderDeviceTest, RawStatesTargetsAndNamedConstants) {
    Start();
    // A raw setting bypasses the cache, so the engine's next setting of that state is sent.
    const int32_t zEnable = (int32_t)plat::GpuRenderState::ZEnable;
    ASSERT_TRUE(dev->SetRenderStateRaw(zEnable, 0));
    uint32_t raw = 9;
    ASSERT_TRUE(dev->GetRenderStateRaw(zEnable, &raw));
    EXPECT_EQ(raw, 0u);
    ASSERT_TRUE(dev->SetRenderState(RS_ZENABLE, 1));
    EXPECT_EQ(gpu.renderStates[zEnable], 1u);
    EXPECT_FALSE(dev->SetRenderStateRaw((int32_t)plat::GpuRenderState::Count, 1));

    // One render target saved, replaced by a mip level, restored once.
    const plat::GpuSurfaceRef backBuffer = gpu.GetRenderTarget(0);
    Texture target;
    ASSERT_TRUE(target.Create(1, 64, 64, 1, FMT_A8R8G8B8, 3, POOL_DEFAULT, 0));
    SavedSurface kept;
    ASSERT_TRUE(dev->SaveRenderTarget(0, &kept));
    ASSERT_TRUE(dev->SetRenderTargetLevel(0, &target, 2));
    EXPECT_EQ(gpu.GetRenderTarget(0), (plat::GpuSurfaceRef{target.handle, 2, 0}));
    ASSERT_TRUE(dev->SetRenderTargetLevel(0, &target, 3)); // past the chain: unbound
    EXPECT_EQ(gpu.GetRenderTarget(0), plat::GpuSurfaceRef{});
    EXPECT_TRUE(dev->ResolveRenderTarget(&target, 0));
    ASSERT_TRUE(dev->RestoreRenderTarget(0, &kept));
    EXPECT_EQ(gpu.GetRenderTarget(0), backBuffer);
    EXPECT_FALSE(dev->RestoreRenderTarget(0, &kept)); // given back already

    const plat::GpuSurfaceRef depth = gpu.DepthSurface();
    Texture depthTexture;
    ASSERT_TRUE(depthTexture.CreateDepthSurface(64, 64, FMT_D24S8));
    ASSERT_TRUE(dev->SaveDepthSurface(&kept));
    ASSERT_TRUE(dev->SetDepthSurface(&depthTexture));
    EXPECT_EQ(gpu.DepthSurface().resource, depthTexture.handle);
    EXPECT_TRUE(dev->ResolveDepthSurface(&depthTexture));
    ASSERT_TRUE(dev->RestoreDepthSurface(&kept));
    EXPECT_EQ(gpu.DepthSurface(), depth);

    // Int and bool constants by name, looked up once in their own register sets.
    PixelShader shader;
    shader.constants["gCount"] = {1, 3};
    shader.constants["gOn"] = {2, 5};
    shader.constants["gScale"] = {0, 4};
    int32_t countCache = 0, onCache = 0, wrongCache = 0;
    ASSERT_TRUE(dev->SetConstantIntByName(&shader, "gCount", 11, &countCache));
    ASSERT_TRUE(dev->SetConstantBoolByName(&shader, "gOn", true, &onCache));
    EXPECT_EQ(gpu.psConstI[3 * 4], 11);
    EXPECT_EQ(gpu.psConstB[5], 1);
    EXPECT_EQ(countCache, 4);
    EXPECT_FALSE(dev->SetConstantIntByName(&shader, "gScale", 1, &wrongCache)); // a float constant
    EXPECT_FALSE(dev->SetConstantBoolByName(&shader, "missing", true, nullptr));
}

TEST_F(RenderDeviceTest, ReleasingALockedTextureUnlocksAndFreesIt) {
    Start();
    const int32_t before = gpu.LiveCount(3);
    Texture t;
    ASSERT_TRUE(t.Create(1, 16, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(t.Lock(0, &bits, &pitch, nullptr, 0));
    t.Release();
    EXPECT_EQ(t.handle, 0u);
    EXPECT_EQ(t.locked, 0);
    EXPECT_EQ(gpu.LiveCount(3), before);
    // The holder can be made and locked again.
    ASSERT_TRUE(t.Create(1, 16, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    EXPECT_TRUE(t.Lock(0, &bits, &pitch, nullptr, 0));
    t.Unlock();
}

namespace {

// Bytes of a 32-bit word, little-endian.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A texel colour of its own for texel i of level l (alpha varies too).
uint32_t TexelColour(int l, int i) {
    return (uint32_t)(0x10 + 40 * i + l) << 24 | (uint32_t)(7 * i + 3) << 16 | (uint32_t)(200 - 5 * i) << 8 |
           (uint32_t)(31 * l + i);
}

// Side of level l of a chain.
int32_t Side(int32_t s, int l) {
    return std::max(1, s >> l);
}

} // namespace

// DDS images as image tools write them load with exact texels: 24-bit RGB (either order) and
// 32-bit ARGB / XRGB / ABGR become 32-bit textures, DXT1/3/5 blocks are kept, full mip chains of
// non-square sizes that are not multiples of 4 included.
TEST_F(RenderDeviceTest, DdsImagesLoadWithExactTexels) {
    Start(64, 64);
    struct Case {
        const char* what;
        int32_t w, h, mips;
        DdsLayout layout;
        int format; // the texture's format
    } cases[] = {
        {"24-bit RGB", 5, 3, 3, {0x40, nullptr, 24, 0xFF0000, 0xFF00, 0xFF, 0}, FMT_X8R8G8B8},
        {"24-bit BGR", 3, 6, 3, {0x40, nullptr, 24, 0xFF, 0xFF00, 0xFF0000, 0}, FMT_X8R8G8B8},
        {"32-bit ARGB", 6, 2, 3, {0x41, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, FMT_A8R8G8B8},
        {"32-bit XRGB", 7, 7, 3, {0x40, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0}, FMT_X8R8G8B8},
        {"32-bit ABGR", 4, 5, 1, {0x41, nullptr, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, FMT_A8R8G8B8},
        {"DXT1", 5, 7, 3, {0x4, "DXT1", 0, 0, 0, 0, 0}, FMT_DXT1},
        {"DXT3", 8, 4, 4, {0x4, "DXT3", 0, 0, 0, 0, 0}, FMT_DXT3},
        {"DXT5", 3, 3, 2, {0x4, "DXT5", 0, 0, 0, 0, 0}, FMT_DXT5},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data;
        std::vector<std::vector<uint8_t>> blocks(c.mips);
        for (int l = 0; l < c.mips; ++l) {
            const int32_t lw = Side(c.w, l), lh = Side(c.h, l);
            if (c.layout.fourCC) {
                const size_t n = (size_t)((lw + 3) / 4) * ((lh + 3) / 4) * (c.format == FMT_DXT1 ? 8 : 16);
                for (size_t i = 0; i < n; ++i)
                    blocks[l].push_back(uint8_t(i * 13 + l * 7 + 1));
                data.insert(data.end(), blocks[l].begin(), blocks[l].end());
                continue;
            }
            for (int i = 0; i < lw * lh; ++i) {
                const uint32_t v = TexelColour(l, i);
                const uint8_t r = uint8_t(v >> 16), g = uint8_t(v >> 8), b = uint8_t(v);
                if (c.layout.bits == 24) {
                    const bool rgb = c.layout.r == 0xFF0000;
                    data.insert(data.end(), {rgb ? b : r, g, rgb ? r : b});
                } else if (c.layout.r == 0xFF) {
                    PutWord(data, (v & 0xFF00FF00u) | (uint32_t)r | (uint32_t)b << 16);
                } else {
                    PutWord(data, v);
                }
            }
        }
        const std::vector<uint8_t> file = DdsImage(c.w, c.h, c.layout, c.mips, data);
        Texture tex;
        int32_t w = 0, h = 0, d = 0, f = 0, m = 0;
        ASSERT_TRUE(
            dev->CreateTextureFromMemory(&tex, 1, file.data(), (int32_t)file.size(), &w, &h, &d, &f, &m, 0))
            << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
        EXPECT_EQ(m, c.mips) << c.what;
        EXPECT_EQ(f, c.format) << c.what;
        for (int l = 0; l < c.mips; ++l) {
            const int32_t lw = Side(c.w, l), lh = Side(c.h, l);
            if (c.layout.fourCC) {
                plat::GpuLocked lk;
                ASSERT_TRUE(
                    gpu.LockSurface(plat::GpuSurfaceRef{tex.handle, (uint32_t)l, 0}, nullptr, 0, &lk));
                EXPECT_EQ(std::vector<uint8_t>(lk.bits, lk.bits + blocks[l].size()), blocks[l])
                    << c.what << " level " << l;
                gpu.UnlockSurface(plat::GpuSurfaceRef{tex.handle, (uint32_t)l, 0});
                continue;
            }
            for (int i = 0; i < lw * lh; ++i) {
                uint32_t want = TexelColour(l, i);
                if (c.layout.bits == 24) want |= 0xFF000000u;
                EXPECT_EQ(gpu.ReadPixel(plat::GpuSurfaceRef{tex.handle, (uint32_t)l, 0}, i % lw, i / lw),
                          want)
                    << c.what << " level " << l << " texel " << i;
            }
        }
        dev->ReleaseTexture(&tex);
    }
}

// DDS images the device cannot take are refused with one line each, and make no texture.
TEST_F(RenderDeviceTest, DdsImagesItCannotTakeAreRefusedWithOneLine) {
    Start(64, 64);
    const DdsLayout argb = {0x41, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    std::vector<uint8_t> cube = DdsImage(4, 4, argb, 1, std::vector<uint8_t>(64 * 6, 1));
    cube[112] = 0x00, cube[113] = 0xFE; // cube map faces
    std::vector<uint8_t> badHeader = DdsImage(4, 4, argb, 1, std::vector<uint8_t>(64, 1));
    badHeader[4] = 100;
    const std::vector<uint8_t> headerOnly = DdsImage(4, 4, argb, 1, {});
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* why;
    } cases[] = {
        {"truncated level", DdsImage(4, 4, argb, 1, std::vector<uint8_t>(63, 1)), "shorter than its levels"},
        {"truncated chain", DdsImage(4, 4, argb, 3, std::vector<uint8_t>(64 + 16, 1)),
         "shorter than its levels"},
        {"header only", std::vector<uint8_t>(headerOnly.begin(), headerOnly.begin() + 100),
         "header is malformed"},
        {"bad header size", badHeader, "header is malformed"},
        {"too wide", DdsImage(8192, 1, argb, 1, std::vector<uint8_t>(8192 * 4, 1)), "outside 1-4096"},
        {"ATI2 blocks", DdsImage(4, 4, {0x4, "ATI2", 0, 0, 0, 0, 0}, 1, std::vector<uint8_t>(16, 1)),
         "not DXT1 to DXT5"},
        {"DX10 header", DdsImage(4, 4, {0x4, "DX10", 0, 0, 0, 0, 0}, 1, std::vector<uint8_t>(100, 1)),
         "not DXT1 to DXT5"},
        {"16-bit 1555",
         DdsImage(4, 4, {0x41, nullptr, 16, 0x7C00, 0x3E0, 0x1F, 0x8000}, 1, std::vector<uint8_t>(32, 1)),
         "texel layout"},
        {"luminance", DdsImage(4, 4, {0x20000, nullptr, 8, 0xFF, 0, 0, 0}, 1, std::vector<uint8_t>(16, 1)),
         "neither RGB nor DXT"},
        {"cube map", cube, "cube map"},
    };
    for (const Case& c : cases) {
        Texture tex;
        int32_t w = 0, h = 0, d = 0, f = 0, m = 0;
        EngineLogRefusalReset(); // a reason repeated within the second would be held back
        plat::DebugCaptureStart();
        EXPECT_FALSE(dev->CreateTextureFromMemory(&tex, 1, c.file.data(), (int32_t)c.file.size(), &w, &h, &d,
                                                  &f, &m, 0))
            << c.what;
        const std::string said = plat::DebugCaptureTake();
        EXPECT_EQ(tex.handle, 0u) << c.what;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << c.what << ": " << said;
    }
}
