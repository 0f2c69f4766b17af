// Render device over the recording 3D device: state caching, clears, scissor, creation faults,
// resource sizes and the declaration cache, and the lost/reset sequence.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "engine/log.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "platform/recording_gpu.h"
#include "platform/system.h"
#include "tests/support/log_count.h"
#include "tests/support/png_writer.h"
#include "tests/support/texture_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Orvex::RenderCore;

namespace {

// The braces zero the fields not set here, so fullScreen is 0 and the tests get a windowed device
// unless they change it.
DisplayParams Params(int w, int h) {
    DisplayParams p{};
    p.backBufferFormat = FMT_A8R8G8B8;
    p.depthStencilFormat = FMT_D24S8;
    p.width = w;
    p.height = h;
    p.vsync = 1;
    return p;
}

// Each test gets its own recording device, so counters and recorded states start afresh. The
// engine side works through globals, however: the current device, the shader manager and
// DeviceLostFlag, which is why TearDown has to put them back. Textures and buffers local to a test
// are destroyed before TearDown runs, while the device is still there.
struct RenderDeviceTest : ::testing::Test {
    plat::RecordingGpu gpu;
    RenderDevice* dev = nullptr;
    void SetUp() override {
        // The recording device must be in place before engine code runs, since the display and
        // render device reach the hardware through it.
        plat::GpuSet(&gpu);
        DisplayModeCreate();
    }
    // Separate from SetUp so that a test can first change gpu, such as failCreate, or pick a size.
    // The device is made current before the shader manager is built on it. A failed ASSERT here
    // only leaves Start and does not end the calling test.
    void Start(int w = 640, int h = 480) {
        dev = RenderDeviceCreate(Params(w, h));
        ASSERT_TRUE(SetCurrentRenderDevice(dev));
        ShaderManagerCreate(dev);
    }
    // Undoes the setup in reverse, with the recording device removed last because the destroy
    // calls may still release resources through it. Clearing DeviceLostFlag keeps a test that
    // ended during a loss from affecting the next one.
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
    // Windowed because Params leaves fullScreen at 0.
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
    // Set before Start, as the device is created there. The RenderDevice object still exists and
    // can become current, but its calls have to fail quietly: Clear returns false and Present a
    // nonzero result.
    gpu.failCreate = true;
    Start();
    EXPECT_FALSE(dev->HasDevice());
    EXPECT_FALSE(dev->Clear(7, 0, 1.0f, 0));
    EXPECT_NE(dev->Present(), 0);
}

TEST_F(RenderDeviceTest, PerfHudAdapterUsesTheReferenceDeviceWindowed) {
    gpu.adapters = {"Plain", "NVIDIA PerfHUD"};
    // Start always asks for a window, so this test repeats its steps with fullScreen set. The
    // second adapter, index 1, is recognised by its name and overrides the request: the device is
    // windowed all the same.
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
    // The first device stays current and the refused one is not taken over, so the test has to
    // delete it itself.
    EXPECT_FALSE(SetCurrentRenderDevice(second));
    EXPECT_EQ(CurrentRenderDevice(), dev);
    delete second;
}

TEST_F(RenderDeviceTest, RenderStateIsSentOnceAndAgainAfterReset) {
    Start();
    // Read after Start, because creating the device and the shader manager may already have set
    // this state. Only the differences count: one for the first of two equal settings, another
    // after ResetBindings has made the cache forget.
    uint32_t before = gpu.renderStateSets[(int)plat::GpuRenderState::AlphaBlendEnable];
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    EXPECT_EQ(gpu.renderStateSets[(int)plat::GpuRenderState::AlphaBlendEnable], before + 1);
    dev->ResetBindings();
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    EXPECT_EQ(gpu.renderStateSets[(int)plat::GpuRenderState::AlphaBlendEnable], before + 2);
    // Out-of-table values are refused.
    EXPECT_FALSE(dev->SetRenderState(RS_SRCBLEND, 12));
    // Starts at -1 so that a getter that writes nothing cannot pass for the expected 3.
    int32_t v = -1;
    dev->SetRenderState(RS_POINTSIZE, 3);
    dev->GetRenderState(RS_POINTSIZE, &v);
    EXPECT_EQ(v, 3);
}

TEST_F(RenderDeviceTest, ClearFlagsAndScissor) {
    Start();
    size_t clears = gpu.clears.size();
    // Flags with none of the known low bits set, either 0 or 0xF0, are refused before the device
    // is called, so the number of recorded clears stays the same.
    EXPECT_FALSE(dev->Clear(0, 0, 1.0f, 0));
    EXPECT_FALSE(dev->Clear(0xF0, 0, 1.0f, 0));
    EXPECT_EQ(gpu.clears.size(), clears);
    EXPECT_TRUE(dev->Clear(1, 0xFF112233u, 1.0f, 0));
    EXPECT_EQ(gpu.ReadPixel(gpu.BackBuffer(), 5, 5), 0xFF112233u);

    // The arguments are left, top, width and height. A width of 0 turns the scissor test off, yet
    // the rectangle is still sent: its bottom is 20 + 50 = 70.
    dev->SetScissorRect(10, 20, 0, 50);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::ScissorTestEnable], 0u);
    EXPECT_EQ(gpu.scissor.left, 10);
    EXPECT_EQ(gpu.scissor.bottom, 70);
    // Position and size are cut to integers one by one before they are added: 10 + 30 = 40. Adding
    // first would give 41.6 and so 41.
    dev->SetScissorRect(10.7f, 20, 30.9f, 50);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::ScissorTestEnable], 1u);
    EXPECT_EQ(gpu.scissor.right, 40);
}

TEST_F(RenderDeviceTest, CoordinatesBeyondTheIntegersAreKeptAtTheirEnds) {
    Start();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Expected edges for a position and a width. 10.9 and 30.5 become 10 and 30, so right is 40.
    // Not-a-number counts as 0, and values beyond the range stop at its ends. The sum is held too:
    // 100 plus a width already held at INT32_MAX would overflow and stays INT32_MAX. Only values
    // that had to be replaced are named in the log.
    struct Case {
        float x, w;
        int32_t left, right;
        bool named;
    };
    for (const Case& c : {Case{10.9f, 30.5f, 10, 40, false}, Case{nan, 20.0f, 0, 20, true},
                          Case{5.0f, nan, 5, 5, true}, Case{-inf, 10.0f, INT32_MIN, INT32_MIN + 10, true},
                          Case{100.0f, 1e20f, 100, INT32_MAX, true}, Case{3e9f, inf, INT32_MAX, INT32_MAX, true},
                          Case{-3e9f, -inf, INT32_MIN, INT32_MIN, true}}) {
        // Repeated messages are held back, so the log's memory is cleared for each case; otherwise
        // only the first bad case would be seen to speak.
        EngineLogRefusalReset();
        plat::DebugCaptureStart();
        dev->SetScissorRect(c.x, 0.0f, c.w, 8.0f);
        dev->SetViewport(c.x, 0.0f, c.w, 8.0f);
        const std::string said = plat::DebugCaptureTake();
        EXPECT_EQ(gpu.scissor.left, c.left) << c.x << " " << c.w;
        EXPECT_EQ(gpu.scissor.right, c.right) << c.x << " " << c.w;
        EXPECT_EQ(gpu.viewport.x, c.left) << c.x;
        // One line per call even where both position and width are bad, as with 3e9 and infinity.
        EXPECT_EQ(Occurrences(said, "SetScissorRect: coordinate"), c.named ? 1u : 0u) << said;
        EXPECT_EQ(Occurrences(said, "SetViewport: coordinate"), c.named ? 1u : 0u) << said;
    }
    // A lock rectangle of no numbers is named, and a point size left as no number by a raw setting
    // reads back as 0.
    Texture t;
    ASSERT_TRUE(t.Create(1, 16, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    const float rect[4] = {nan, 0.0f, 8.0f, 8.0f};
    uint8_t* bits = nullptr;
    // Whether the lock succeeds is left open, since only the message is checked. If it does
    // succeed it has to be undone, or the texture would stay locked.
    if (dev->LockTexture(&t, 0, &bits, nullptr, rect, 0)) dev->UnlockTexture(&t);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "LockTexture: coordinate"), 1u);
    uint32_t nanBits;
    // Raw states are 32-bit words and the point size is kept as the bits of a float, so the bits
    // are copied unchanged. A numeric conversion would lose them.
    std::memcpy(&nanBits, &nan, 4);
    ASSERT_TRUE(dev->SetRenderStateRaw((int32_t)plat::GpuRenderState::PointSize, nanBits));
    int32_t size = -1;
    dev->GetRenderState(RS_POINTSIZE, &size);
    EXPECT_EQ(size, 0);
}

TEST_F(RenderDeviceTest, TextureDataSizesAndSetters) {
    // Nine levels from 256 x 256 down to 1 x 1 hold 87381 texels, and at 4 bytes each that is
    // 349524. This function needs no device, so it is checked before Start.
    EXPECT_EQ(TextureDataSize(1, 256, 256, 1, FMT_A8R8G8B8, 9), 349524);
    // DXT1 is counted at half a byte per texel and not in whole blocks: 8 bytes for 4 x 4, 2 for 2
    // x 2 and 0 for 1 x 1, together 10.
    EXPECT_EQ(TextureDataSize(1, 4, 4, 1, FMT_DXT1, 3), 10);
    // Kind 2 counts six faces: 4 x 4 texels of 4 bytes are 64, times 6 is 384.
    EXPECT_EQ(TextureDataSize(2, 4, 4, 1, FMT_A8R8G8B8, 1), 384);
    Start();
    Texture t;
    t.SetMipCount(5);
    // 32 is outside the accepted range, so the call leaves the earlier 5 in place.
    t.SetMipCount(32);
    EXPECT_EQ(t.mipCount, 5);
    EXPECT_TRUE(t.Create(1, 256, 256, 1, FMT_A8R8G8B8, 9, POOL_MANAGED, 0));
    EXPECT_EQ(t.DataSize(), 349524);
    EXPECT_FALSE(t.Create(1, 16, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0)); // already valid
    Texture bad;
    // Three separate reasons for refusal, each with the other arguments valid: the kind 4, a width
    // of 0 and the pool 3. The texture stays without a resource, so the Lock below has nothing to
    // lock.
    EXPECT_FALSE(bad.Create(4, 16, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    EXPECT_FALSE(bad.Create(1, 0, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    EXPECT_FALSE(bad.Create(1, 16, 16, 1, FMT_A8R8G8B8, 1, 3, 0));
    uint8_t* bits = nullptr;
    EXPECT_FALSE(bad.Lock(0, &bits, nullptr, nullptr, 0));
    int32_t pitch = 0;
    EXPECT_TRUE(t.Lock(0, &bits, &pitch, nullptr, 0));
    // 256 texels of 4 bytes in a row.
    EXPECT_EQ(pitch, 1024);
    EXPECT_FALSE(dev->LockTexture(&t, 0, &bits, &pitch, nullptr, 0)); // locked twice
    t.Unlock();
}

TEST_F(RenderDeviceTest, DeclarationCacheKeysOnEveryField) {
    Start();
    VertexElement a[] = {{0, 0, ETYPE_FLOAT3, 0, USAGE_POSITION, 0},
                         {0, 12, ETYPE_FLOAT2, 0, USAGE_TEXCOORD, 0}};
    // Differs from the first array only in the last field of its second element. A cache key that
    // left this field out would hand back the wrong declaration.
    VertexElement b[] = {{0, 0, ETYPE_FLOAT3, 0, USAGE_POSITION, 0},
                         {0, 12, ETYPE_FLOAT2, 0, USAGE_TEXCOORD, 1}};
    VertexDeclaration* da = dev->GetVertexDeclaration(a, 2);
    VertexDeclaration* db = dev->GetVertexDeclaration(b, 2);
    EXPECT_NE(da, db);
    EXPECT_EQ(dev->GetVertexDeclaration(a, 2), da);
    // The second element starts at byte 12 and its two floats take 8, giving 20.
    EXPECT_EQ(da->Stride(), 20);
    EXPECT_EQ(da->streamCount, 1);
    // One more than the two elements passed in, because a Direct3D 9 declaration is closed by an
    // end element.
    EXPECT_EQ(gpu.DeclarationElements(da->handle).size(), 3u);
}

TEST_F(RenderDeviceTest, CaptureNeedsTheBackBufferSize) {
    Start(1280, 720);
    Texture small;
    // The capture does no scaling, so a texture of another size than the 1280 x 720 back buffer is
    // refused.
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
    // Three of these four are recorded for re-creation: the default-pool texture, the render
    // target and the depth surface. The managed texture survives a reset, so it is not in the
    // registry and must keep its handle.
    ASSERT_TRUE(plain.Create(1, 64, 64, 1, FMT_A8R8G8B8, 1, POOL_DEFAULT, 0));
    ASSERT_TRUE(target.CreateRenderTarget(512, 512, FMT_A8R8G8B8, 1, false));
    ASSERT_TRUE(depth.CreateDepthSurface(512, 512, FMT_D24S8));
    ASSERT_TRUE(managed.Create(1, 64, 64, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    uint32_t managedHandle = managed.handle;
    EXPECT_EQ(dev->RegistryCount(), 3);

    // Two different fogs are set, starting at 10 and at 20, so the constants read after the reset
    // show which of them was sent.
    ShaderFogSet(1, 10.0f, 500.0f, 0xFF0000FFu);
    ShaderLibFog = {1, 20.0f, 800.0f, 0xFF00FF00u, 1};
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);

    gpu.LoseDevice();
    EXPECT_EQ(dev->Present(), RenderDevice::DEVICE_LOST);
    // Present reports the loss but the test raises the flag itself, as the code that calls Present
    // is not part of this test.
    DeviceLostFlag = true;
    // Each poll of the device takes one answer from this queue. The inactive call leaves both
    // there, the next two calls take one each and still report the device as lost, and the one
    // after finds the queue empty and resets.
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
    // Compares handles and not just validity: a managed texture that had been made anew would also
    // be valid.
    EXPECT_EQ(managed.handle, managedHandle);
    // Shader state was sent again: the library's fog, pixel c0-c7 cleared, cull none.
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[1], 20.0f);
    // Green of the library's fog colour 0xFF00FF00, scaled from 255 to 1.
    EXPECT_FLOAT_EQ(gpu.PixelConstant(51)[1], 1.0f);
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::CullMode], (uint32_t)plat::GpuCullNone);
    // Blending was switched on before the loss, so a 0 here shows that the reset brings back the
    // default and not the last setting.
    EXPECT_EQ(gpu.renderStates[(int)plat::GpuRenderState::AlphaBlendEnable], 0u);
}

// A default-pool texture that a reset could not make again keeps no handle; when it goes, its
// record goes too, and the next loss and reset touch only what is still there.
TEST_F(RenderDeviceTest, ATextureThatAResetCouldNotRemakeLeavesTheRegistryWhenItGoes) {
    Start();
    Texture kept;
    ASSERT_TRUE(kept.Create(1, 32, 32, 1, FMT_A8R8G8B8, 1, POOL_DEFAULT, 0));
    // On the heap so that the test decides when it goes: after the failed reset and before the
    // second loss.
    auto* gone = new Texture;
    ASSERT_TRUE(gone->Create(1, 64, 64, 1, FMT_A8R8G8B8, 1, POOL_DEFAULT, 0));
    ASSERT_EQ(dev->RegistryCount(), 2);
    gpu.LoseDevice();
    DeviceLostFlag = true;
    // Creation fails for as long as this is set, so it covers the whole reset. DeviceLostCheck
    // still returns false, because the device itself is usable again even though a texture could
    // not be remade.
    gpu.failResourceCreation = true;
    EXPECT_FALSE(DeviceLostCheck(true));
    gpu.failResourceCreation = false;
    EXPECT_FALSE(gone->IsValid());
    delete gone;
    // The texture had no handle when it was deleted, so its record has to be found by the object.
    // A record left behind would point at freed memory during the next reset.
    EXPECT_EQ(dev->RegistryCount(), 1);
    gpu.LoseDevice();
    DeviceLostFlag = true;
    EXPECT_FALSE(DeviceLostCheck(true));
    // The texture is still registered after the first reset, so the second one, with creation
    // working again, has to leave it valid.
    EXPECT_TRUE(kept.IsValid());
}

TEST_F(RenderDeviceTest, FogLockKeepsFogOffAcrossAReset) {
    Start();
    ShaderLibFog = {1, 20.0f, 800.0f, 0xFF00FF00u, 1};
    // Sends a fog that starts to show only at a distance of 100000 and sets the lock. Without the
    // lock the reset would send ShaderLibFog again, putting 1 and 800 where 0 and 100000 are
    // expected below.
    kzFogOffLocked();
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[2], 100000.0f);
    gpu.LoseDevice();
    DeviceLostFlag = true;
    EXPECT_FALSE(DeviceLostCheck(true));
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[0], 0.0f);
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[2], 100000.0f);
    // The lock is a global that TearDown does not clear, so it would otherwise keep fog off in
    // later tests.
    FogLock = 0;
}

TEST_F(RenderDeviceTest, ALostDeviceIsNamedOncePerLoss) {
    Start();
    EXPECT_FALSE(DeviceLostCheck(true));
    // Searching on from one character after each hit finds every occurrence; npos ends the loop.
    auto Count = [](const std::string& said) {
        size_t n = 0;
        for (size_t at = said.find("check device lost!"); at != std::string::npos;
             at = said.find("check device lost!", at + 1))
            ++n;
        return n;
    };
    // Runs twice without clearing the log's memory in between, so the second line can only appear
    // because the reset ended the first loss.
    for (int loss = 0; loss < 2; ++loss) {
        gpu.LoseDevice();
        DeviceLostFlag = true;
        plat::DebugCaptureStart();
        for (int pass = 0; pass < 5; ++pass) {
            // One answer per pass keeps the device lost for just that pass. After the loop the
            // queue is empty, so the following check resets.
            gpu.cooperativeSequence = {plat::GpuResult::DeviceLost};
            EXPECT_TRUE(DeviceLostCheck(true));
        }
        EXPECT_FALSE(DeviceLostCheck(true)); // not reset -> reset now
        EXPECT_EQ(Count(plat::DebugCaptureTake()), 1u) << "loss " << loss;
    }
}

TEST_F(RenderDeviceTest, BadArgumentsOfPerDrawCallsAreNamedOnce) {
    Start();
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    // An identity matrix, so the data is valid and only the set number 99 can be the reason for
    // refusal.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Four rounds stand for four draws. The same bad arguments come back each time, and each of
    // the four messages must still appear only once.
    for (int draw = 0; draw < 4; ++draw) {
        dev->SetRenderState(RS_CULLMODE, 9);
        ShaderManagerPtr->SetBlendMatrix(99, m, 1);
        ShaderStageMatrixSet(99, 0);
        ShaderBlendMatrixSelect(1, 0, 100000);
    }
    const std::string said = plat::DebugCaptureTake();
    for (const char* line : {"render state 2: value 9 out of range", "blend matrix set 99 does not exist",
                             "stage 99 cannot take blend matrix 0", "matrix id 100000 is outside the matrix table"})
        EXPECT_EQ(Occurrences(said, line), 1u) << line << "\n" << said;
}

TEST_F(RenderDeviceTest, UnknownCooperativeFailureIsNotTakenAsReset) {
    Start();
    gpu.LoseDevice();
    DeviceLostFlag = true;
    // An answer that is neither lost nor ready for a reset must not lead to one. The check keeps
    // reporting the loss and leaves the flag up, so the next pass asks again.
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
    // Found once and then not again after the first position, which together mean exactly one
    // line.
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
    // Stride 12 is the three floats of a position, which is all that the declaration describes.
    ASSERT_TRUE(vb.Create(12, 4, vertices, 3));
    ASSERT_TRUE(second.Create(12, 4, vertices, 3));
    ASSERT_TRUE(perInstance.Create(16, 5, nullptr, 3));
    ASSERT_TRUE(ib.Create(2, 6, indices));
    MeshRecord mesh;
    mesh.vertices = &vb, mesh.indices = &ib, mesh.declaration = decl;
    // Six indices make two triangles. The instance count matters only for the instanced draw that
    // passes 0 and so takes it from here.
    mesh.vertexCount = 4, mesh.elementCount = 6, mesh.instanceCount = 5;

    // Drops whatever was drawn earlier, so that the indices 0 to 3 below match the four draws in
    // order.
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
    // A strip of four vertices gives 4 - 2 = 2 triangles, with no index buffer involved.
    EXPECT_EQ(gpu.draws[1].primitiveCount, 2u);
    EXPECT_EQ(gpu.draws[2].streamBuffers[1], perInstance.handle);
    // Stream 0 carries the number of instances, and stream 1 moves on by one element per instance.
    EXPECT_EQ(gpu.draws[2].streamFrequency[0], plat::GpuStreamIndexedData | 5u);
    EXPECT_EQ(gpu.draws[2].streamFrequency[1], plat::GpuStreamInstanceData | 1u);
    EXPECT_EQ(gpu.draws[3].streamFrequency[0], plat::GpuStreamIndexedData | 2u);
    // The frequency is device state that outlasts the draw. Left as it was, the next ordinary draw
    // would be repeated for each instance.
    EXPECT_EQ(gpu.streams[0].frequency, 1u); // back to plain after the draw
    EXPECT_EQ(gpu.streams[1].frequency, 1u);

    // Instancing without indices or instances draws nothing.
    EXPECT_FALSE(dev->DrawInstanced(&vb, decl, 4, nullptr, 0, 3, 6, &perInstance, 2));
    EXPECT_FALSE(dev->DrawInstanced(&vb, decl, 4, &ib, 0, 3, 6, nullptr, 2));
    EXPECT_FALSE(dev->DrawMesh(nullptr));
    EXPECT_EQ(gpu.draws.size(), 4u);

    // Counts and starts below 0 draw nothing, named once: {vertex count, indices, start, kind}.
    struct BadDraw {
        int32_t vertexCount;
        IndexBuffer* indices;
        int32_t startIndex, primitive;
    };
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    // The cases cover three primitive kinds without indices, a negative vertex count with indices,
    // and a negative start with a good count. All five fall under the same message, so it is
    // logged once for the whole loop.
    for (const BadDraw& d : {BadDraw{-3, nullptr, 0, PRIM_POINTLIST}, BadDraw{-4, nullptr, 0, PRIM_TRIANGLELIST},
                             BadDraw{-1, nullptr, 0, PRIM_LINELIST}, BadDraw{-1, &ib, 0, PRIM_TRIANGLELIST},
                             BadDraw{4, &ib, -6, PRIM_TRIANGLELIST}})
        EXPECT_FALSE(dev->DrawBuffers(&vb, decl, 0, d.vertexCount, d.indices, d.startIndex, d.primitive,
                                      d.indices ? 6 : 0))
            << d.vertexCount << " " << d.startIndex;
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "below 0; nothing drawn"), 1u);
    EXPECT_EQ(gpu.draws.size(), 4u);

    // Index buffers lock and unlock like vertex buffers.
    void* bits = nullptr;
    // Offset and size are in bytes: 2 skips one 16-bit index, so bits[0] is index 1 and bits[1] is
    // index 2. The second lock covers all 12 bytes and finds the 7 at position 2.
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
    // Starts at a value other than the expected 0, so a getter that writes nothing is noticed.
    uint32_t raw = 9;
    ASSERT_TRUE(dev->GetRenderStateRaw(zEnable, &raw));
    EXPECT_EQ(raw, 0u);
    ASSERT_TRUE(dev->SetRenderState(RS_ZENABLE, 1));
    EXPECT_EQ(gpu.renderStates[zEnable], 1u);
    // Count is one past the last state and therefore the first value to be refused.
    EXPECT_FALSE(dev->SetRenderStateRaw((int32_t)plat::GpuRenderState::Count, 1));

    // One render target saved, replaced by a mip level, restored once.
    const plat::GpuSurfaceRef backBuffer = gpu.GetRenderTarget(0);
    Texture target;
    // Three levels, numbered 0 to 2. Level 2 can be bound, while level 3 is accepted as a call but
    // leaves the slot empty.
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
    // Restoring empties the saved record, so a surface can be given back only once. The same
    // record then serves for the depth surface.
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
    // Each entry gives a register set and a register. Here 0 is the float set, 1 the integer set
    // and 2 the boolean set, and a setter accepts a name only from its own set.
    shader.constants["gCount"] = {1, 3};
    shader.constants["gOn"] = {2, 5};
    shader.constants["gScale"] = {0, 4};
    int32_t countCache = 0, onCache = 0, wrongCache = 0;
    ASSERT_TRUE(dev->SetConstantIntByName(&shader, "gCount", 11, &countCache));
    ASSERT_TRUE(dev->SetConstantBoolByName(&shader, "gOn", true, &onCache));
    // An integer register holds four values, so register 3 begins at 12. Boolean registers hold
    // one value each.
    EXPECT_EQ(gpu.psConstI[3 * 4], 11);
    EXPECT_EQ(gpu.psConstB[5], 1);
    // The cache holds the register plus one, 3 + 1, so that 0 can mean not looked up yet. That is
    // why the caches start at 0.
    EXPECT_EQ(countCache, 4);
    EXPECT_FALSE(dev->SetConstantIntByName(&shader, "gScale", 1, &wrongCache)); // a float constant
    EXPECT_FALSE(dev->SetConstantBoolByName(&shader, "missing", true, nullptr));
    // A register kept for a name sets nothing without a shader (the shader's kind picks the set).
    for (const auto& set : std::initializer_list<std::function<bool()>>{
             [&] { return dev->SetConstantIntByName(nullptr, "gCount", 1, &countCache); },
             [&] { return dev->SetConstantBoolByName(nullptr, "gOn", true, &onCache); },
             [&] {
                 const float v[4] = {};
                 return dev->SetConstantVectorByName(nullptr, "gCount", v, &countCache);
             },
             [&] { return dev->SetConstantFloatByName(nullptr, "gCount", 1.0f, &countCache); },
             [&] { return dev->SetTextureByName(nullptr, "gCount", nullptr, nullptr, &countCache); }})
        EXPECT_FALSE(set());
}

TEST_F(RenderDeviceTest, ReleasingALockedTextureUnlocksAndFreesIt) {
    Start();
    // Compared with the count after the release, so the test notices a resource that is still held
    // because of its open lock.
    const int32_t before = gpu.LiveCount(3);
    Texture t;
    ASSERT_TRUE(t.Create(1, 16, 16, 1, FMT_A8R8G8B8, 1, POOL_MANAGED, 0));
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(t.Lock(0, &bits, &pitch, nullptr, 0));
    // Release is called with the lock still open on purpose. It has to unlock, free the resource
    // and clear both handle and locked, or the second Create and Lock would be refused.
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
    // Shifts the wanted byte down to the lowest place, lowest byte first, so the result does not
    // depend on the machine: 0x11223344 is written as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A texel colour of its own for texel i of level l (alpha varies too).
uint32_t TexelColour(int l, int i) {
    // Texel 1 of level 0 gives 0x380AC301. For larger i a part can outgrow its 8 bits and run into
    // the ones above. This does no harm, since the file and the expected value both come from this
    // function.
    return (uint32_t)(0x10 + 40 * i + l) << 24 | (uint32_t)(7 * i + 3) << 16 | (uint32_t)(200 - 5 * i) << 8 |
           (uint32_t)(31 * l + i);
}

// Side of level l of a chain.
int32_t Side(int32_t s, int l) {
    // Halves and rounds down but never goes below 1, as mip levels do: a side of 5 gives 5, 2, 1,
    // and a short side stays at 1 while the longer one still shrinks.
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
        // Keeps the compressed bytes of each level, because they are compared as they are and not
        // decoded to colours.
        std::vector<std::vector<uint8_t>> blocks(c.mips);
        for (int l = 0; l < c.mips; ++l) {
            const int32_t lw = Side(c.w, l), lh = Side(c.h, l);
            if (c.layout.fourCC) {
                // Partly covered blocks count as whole ones: 5 x 7 takes 2 x 2 blocks, which at 8
                // bytes each is 32 for DXT1. DXT3 and DXT5 blocks take 16 bytes.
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
                    // The masks describe a little-endian value, so with red in the highest byte
                    // the file holds blue, green, red. The other layout swaps the two ends and
                    // leaves green in the middle.
                    data.insert(data.end(), {rgb ? b : r, g, rgb ? r : b});
                } else if (c.layout.r == 0xFF) {
                    // Swaps red and blue and leaves alpha and green where they are, so the loader
                    // has to swap them back to give the original colour.
                    PutWord(data, (v & 0xFF00FF00u) | (uint32_t)r | (uint32_t)b << 16);
                } else {
                    PutWord(data, v);
                }
            }
        }
        const std::vector<uint8_t> file = DdsImage(c.w, c.h, c.layout, c.mips, data);
        Texture tex;
        // The loader fills these in; starting from 0 shows that width, height, format and level
        // count really came from the file.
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
                // Reads the level as one run of bytes, which relies on the rows of blocks lying
                // next to each other without padding.
                EXPECT_EQ(std::vector<uint8_t>(lk.bits, lk.bits + blocks[l].size()), blocks[l])
                    << c.what << " level " << l;
                gpu.UnlockSurface(plat::GpuSurfaceRef{tex.handle, (uint32_t)l, 0});
                continue;
            }
            for (int i = 0; i < lw * lh; ++i) {
                uint32_t want = TexelColour(l, i);
                // A 24-bit image has no alpha, so the loader has to fill in 255. For 32-bit XRGB
                // the fourth byte is expected just as the file has it.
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
    // Six faces of 64 bytes, so the length is right for a cube map and cannot be the reason for
    // refusal.
    std::vector<uint8_t> cube = DdsImage(4, 4, argb, 1, std::vector<uint8_t>(64 * 6, 1));
    cube[112] = 0x00, cube[113] = 0xFE; // cube map faces
    std::vector<uint8_t> badHeader = DdsImage(4, 4, argb, 1, std::vector<uint8_t>(64, 1));
    // The low byte of the header's own size field, which the DDS format fixes at 124.
    badHeader[4] = 100;
    const std::vector<uint8_t> headerOnly = DdsImage(4, 4, argb, 1, {});
    // Each image is wrong in one respect. A 4 x 4 ARGB level takes 64 bytes, so 63 is one short,
    // and three levels take 64 + 16 + 4 = 84, so 80 lacks the last one. The image that is too wide
    // brings its full data, which leaves its side as the only thing to refuse.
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
        // Lines are counted by their line ends, so a second message would fail the test even if it
        // gave the right reason.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << c.what << ": " << said;
    }
}

namespace {

using Bytes = std::vector<uint8_t>;

// Signature, IHDR and the given chunks (already made, or written out byte by byte).
Bytes PngOf(const Bytes& ihdrData, const std::vector<Bytes>& chunks) {
    Bytes out = PngSignature();
    out = Concat(out, PngChunk("IHDR", ihdrData));
    for (const Bytes& c : chunks)
        out = Concat(out, c);
    return out;
}

// A chunk header claiming `length` bytes, followed by only `data`.
Bytes ChunkClaiming(uint32_t length, const char* type, const Bytes& data) {
    Bytes out = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), type, type + 4);
    return Concat(out, data);
}

// A 1 x 1 RGB picture's image data: one red texel.
Bytes RedIdat() {
    // The leading 0 is the filter type that starts each PNG row and means that the bytes are
    // unfiltered. The three colour bytes follow.
    return PngChunk("IDAT", PngZlibStored({0, 0xFF, 0, 0}));
}

} // namespace

// PNG pictures of every colour type and bit depth come out as A8R8G8B8 texels of one level: grey
// spread over red, green and blue, palettes and transparent colours giving alpha, opaque where the
// picture has no alpha, 16-bit channels by their high byte, interlaced pictures whole.
TEST_F(RenderDeviceTest, PngPicturesOfEveryKindLoadWithExactTexels) {
    Start(64, 64);
    const Bytes plte = PngChunk("PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Bytes plte2 = PngChunk("PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90});
    // A row at the greatest width accepted. The grey x * 7 is cut to 8 bits, and multiplying by
    // 0x010101 copies it to red, green and blue.
    std::vector<uint32_t> wide(4096);
    Bytes wideRow;
    for (uint32_t x = 0; x < 4096; ++x) {
        wideRow.push_back(uint8_t(x * 7));
        wide[x] = 0xFF000000u | uint8_t(x * 7) * 0x010101u;
    }
    // Small greys are stretched to the full range: 0x1B holds the 2-bit values 0, 1, 2, 3, which
    // become 00, 55, AA, FF. In the 4-bit palette picture 0x20 0x10 the entries are 2, 0, 1 and
    // the last half byte is padding. Palette entries beyond the tRNS list are opaque, as the third
    // colour shows.
    struct Case {
        const char* what;
        Bytes file;
        int32_t w, h;
        std::vector<uint32_t> texels;
    } cases[] = {
        {"RGBA 8", PngPicture(2, 1, 8, 6, PngUnfiltered({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 8)), 2, 1,
         {0x44112233u, 0x88556677u}},
        {"RGB 8", PngPicture(2, 1, 8, 2, PngUnfiltered({0x10, 0x20, 0x30, 0xF0, 0xE0, 0xD0}, 6)), 2, 1,
         {0xFF102030u, 0xFFF0E0D0u}},
        {"grey 8", PngPicture(3, 1, 8, 0, PngUnfiltered({0x00, 0x80, 0xFF}, 3)), 3, 1,
         {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu}},
        {"grey 1", PngPicture(4, 1, 1, 0, PngUnfiltered({0xB0}, 1)), 4, 1,
         {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"grey 2", PngPicture(4, 1, 2, 0, PngUnfiltered({0x1B}, 1)), 4, 1,
         {0xFF000000u, 0xFF555555u, 0xFFAAAAAAu, 0xFFFFFFFFu}},
        {"grey 4", PngPicture(2, 1, 4, 0, PngUnfiltered({0x3C}, 1)), 2, 1, {0xFF333333u, 0xFFCCCCCCu}},
        {"grey 16 with a transparent grey",
         PngPicture(2, 1, 16, 0, PngUnfiltered({0x12, 0x34, 0x56, 0x78}, 4), {PngChunk("tRNS", {0x12, 0x34})}), 2, 1,
         {0x00121212u, 0xFF565656u}},
        {"grey and alpha 8", PngPicture(2, 1, 8, 4, PngUnfiltered({0x40, 0x80, 0xC0, 0x00}, 4)), 2, 1,
         {0x80404040u, 0x00C0C0C0u}},
        {"palette 8 with alpha", PngPicture(3, 1, 8, 3, PngUnfiltered({0, 1, 2}, 3), {plte, PngChunk("tRNS", {0x00, 0x80})}),
         3, 1, {0x00010203u, 0x80040506u, 0xFF070809u}},
        {"palette 4", PngPicture(3, 1, 4, 3, PngUnfiltered({0x20, 0x10}, 2), {plte2}), 3, 1,
         {0xFF46505Au, 0xFF0A141Eu, 0xFF28323Cu}},
        {"RGB 8 with a transparent colour",
         PngPicture(2, 1, 8, 2, PngUnfiltered({1, 2, 3, 4, 5, 6}, 6), {PngChunk("tRNS", {0, 1, 0, 2, 0, 3})}), 2, 1,
         {0x00010203u, 0xFF040506u}},
        {"RGB 16", PngPicture(1, 1, 16, 2, PngUnfiltered({0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}, 6)), 1, 1,
         {0xFF12ABFFu}},
        {"RGBA 16", PngPicture(1, 1, 16, 6, PngUnfiltered({1, 2, 3, 4, 5, 6, 7, 8}, 8)), 1, 1, {0x07010305u}},
        // Passes 1, 6 and 7 of a 2 x 2 picture: (0, 0), then (1, 0), then the second row.
        {"interlaced RGB 8",
         PngPicture(2, 2, 8, 2, {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12}, {}, 1), 2, 2,
         {0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu}},
        {"empty first image data chunk", PngOf(PngIhdrData(1, 1, 8, 2), {PngChunk("IDAT", {}), RedIdat(), PngChunk("IEND", {})}),
         1, 1, {0xFFFF0000u}},
        {"4096 a side", PngPicture(4096, 1, 8, 0, PngUnfiltered(wideRow, 4096)), 4096, 1, wide},
    };
    for (const Case& c : cases) {
        Texture tex;
        int32_t w = 0, h = 0, d = 0, f = 0, m = 0;
        // Capturing makes it possible to check that a picture that loads leaves no line in the
        // log.
        plat::DebugCaptureStart();
        ASSERT_TRUE(dev->CreateTextureFromMemory(&tex, 1, c.file.data(), (int32_t)c.file.size(), &w, &h, &d, &f,
                                                 &m, 0))
            << c.what << ": " << plat::DebugCaptureTake();
        EXPECT_EQ(plat::DebugCaptureTake(), "") << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
        // A PNG holds a single picture, so one level is expected even though the loader also
        // handles mip chains.
        EXPECT_EQ(m, 1) << c.what;
        EXPECT_EQ(f, FMT_A8R8G8B8) << c.what;
        for (int32_t i = 0; i < c.w * c.h; ++i)
            EXPECT_EQ(gpu.ReadPixel(plat::GpuSurfaceRef{tex.handle, 0, 0}, i % c.w, i / c.w), c.texels[i])
                << c.what << " texel " << i;
        dev->ReleaseTexture(&tex);
    }
}

// Damaged PNG pictures are refused with one line each and make no texture: chunk lengths past the
// file's end or far beyond it, image data that is empty or cut short, checksums that do not match,
// headers the format does not have, sides beyond 4096.
TEST_F(RenderDeviceTest, DamagedPngPicturesAreRefusedWithOneLine) {
    Start(64, 64);
    const Bytes ihdr = PngIhdrData(1, 1, 8, 2);
    const Bytes iend = PngChunk("IEND", {});
    const Bytes good = PngOf(ihdr, {RedIdat(), iend});
    Bytes badCrc = good;
    // The signature takes 8 bytes, IHDR's length and type another 8 and its data 13, so the
    // checksum begins at byte 29.
    badCrc[29] ^= 1; // IHDR's checksum
    Bytes idatPastEnd = good;
    // IDAT starts at byte 33 with its big-endian length. Byte 35 counts in units of 256, so 4
    // there adds 1024.
    idatPastEnd[35] = 0x04; // IDAT's length, 1024 more than it holds
    // Lengths up to 2^31 - 1 are allowed by the format and fail only because the file ends first,
    // while larger ones are out of range as such. The pictures that are too wide or too tall have
    // no image data at all, so the side has to be checked right after the header. The cut at byte
    // 45 leaves four bytes of image data, which begins at byte 41.
    struct Case {
        const char* what;
        Bytes file;
        const char* why;
    } cases[] = {
        {"no picture", {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0}, "neither a DDS nor a readable PNG"},
        {"too wide", PngOf(PngIhdrData(4097, 1, 8, 0), {}), "4097 x 1 is beyond 4096 texels a side"},
        {"too tall", PngOf(PngIhdrData(1, 8192, 8, 0), {}), "1 x 8192 is beyond 4096 texels a side"},
        {"text chunk past the end", PngOf(ihdr, {ChunkClaiming(1000, "tEXt", {'a', 0, 'b'})}), "ends inside a chunk"},
        {"text chunk of 2^31 - 1", PngOf(ihdr, {ChunkClaiming(0x7FFFFFFFu, "tEXt", {'a', 0, 'b'})}), "ends inside"},
        {"text chunk of 145 MB", PngOf(ihdr, {ChunkClaiming(0x09100000u, "tEXt", {'a', 0, 'b'})}), "ends inside"},
        {"palette of 2^31 - 1", PngOf(PngIhdrData(1, 1, 8, 3), {ChunkClaiming(0x7FFFFFFFu, "PLTE", {1, 2, 3})}),
         "ends inside"},
        {"chunk of 0x90000000", PngOf(ihdr, {ChunkClaiming(0x90000000u, "zzZz", {1, 2, 3})}), "out of range"},
        {"image data past the end", idatPastEnd, "ends inside a chunk"},
        {"image data of 2^31 - 1", PngOf(ihdr, {ChunkClaiming(0x7FFFFFFFu, "IDAT", {0x78, 0x01})}), "ends inside"},
        {"image data of 0xFFFFFFFF", PngOf(ihdr, {ChunkClaiming(0xFFFFFFFFu, "IDAT", {0x78, 0x01})}), "out of range"},
        {"empty image data only", PngOf(ihdr, {PngChunk("IDAT", {}), iend}), "Not enough image data"},
        {"cut inside the image data", Bytes(good.begin(), good.begin() + 45), "ends inside a chunk"},
        {"signature only", PngSignature(), "ends inside a chunk"},
        {"header checksum", badCrc, "CRC error"},
        {"palette picture without a palette", PngOf(PngIhdrData(1, 1, 8, 3), {PngChunk("IDAT", PngZlibStored({0, 0})), iend}),
         "IDAT"},
        {"bit depth 3", PngOf(PngIhdrData(1, 1, 3, 0), {RedIdat(), iend}), "IHDR"},
        {"width 0", PngOf(PngIhdrData(0, 1, 8, 0), {RedIdat(), iend}), "IHDR"},
        {"image data not compressed data", PngOf(ihdr, {PngChunk("IDAT", {1, 2, 3, 4, 5, 6}), iend}), "IDAT"},
    };
    for (const Case& c : cases) {
        Texture tex;
        int32_t w = 0, h = 0, d = 0, f = 0, m = 0;
        // Several cases share a message, which would be held back as a repetition without this.
        EngineLogRefusalReset();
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

// A chunk length that would carry a read pointer past 4 GB, round to memory below the picture and
// read a picture from there is refused like any other length past the file's end. The picture
// lies in a big block (which a 32-bit process maps above 2 GB) and the length is chosen so that the
// pointer past the chunk would land on image data in a small block elsewhere.
TEST_F(RenderDeviceTest, PngChunkLengthThatWouldWrapAPointerIsRefused) {
    Start(64, 64);
    // The four zeros stand where the checksum of the oversized chunk would be read; a reader that
    // skipped them would come to a complete IDAT and IEND.
    const Bytes elsewhere = Concat(Concat({0, 0, 0, 0}, RedIdat()), PngChunk("IEND", {}));
    const Bytes head = PngOf(PngIhdrData(1, 1, 8, 2), {});
    Bytes block(4u << 20, 0);
    std::copy(head.begin(), head.end(), block.begin());
    // The address where the chunk's data would begin: past the signature and IHDR, then past 8
    // bytes of length and type.
    const uintptr_t after = (uintptr_t)block.data() + head.size() + 8;
    // The difference is taken modulo 2^32, so with 32-bit pointers the data's start plus this
    // length gives the address of the other block exactly, even when that block lies lower in
    // memory.
    const Bytes text = ChunkClaiming((uint32_t)((uintptr_t)elsewhere.data() - after), "tEXt", {});
    std::copy(text.begin(), text.end(), block.begin() + (ptrdiff_t)head.size());
    Texture tex;
    int32_t w = 0, h = 0, d = 0, f = 0, m = 0;
    plat::DebugCaptureStart();
    EXPECT_FALSE(dev->CreateTextureFromMemory(&tex, 1, block.data(), (int32_t)block.size(), &w, &h, &d, &f, &m, 0));
    const std::string said = plat::DebugCaptureTake();
    EXPECT_EQ(tex.handle, 0u);
    // Only the number of lines is checked and not the reason, because the length depends on where
    // the two blocks happen to lie. It may be out of range as such or merely run past the end of
    // the file.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}
