// Shader manager: program choice, the mode lock, and the constant registers it uploads; the
// programs come from a small package in our stand-in shader format.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "engine/package.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "platform/recording_gpu.h"
#include "platform/system.h"

using namespace Orvex::RenderCore;

namespace {

// Checks the shader manager against a recording GPU, which lets a test read back the bound program
// and the values in the constant registers. WriteShaderPak packs fake programs whose bytes end in
// their own member name, and BoundPixelName recovers that name from the bound code, so a choice of
// program can be compared as text. The fixture writes the package and sets its path, the GPU and
// the device before it creates the manager. Feature bits and the mode lock are globals shared
// between tests, so SetUp puts both back to 0.
std::string WriteShaderPak() {
    std::string path = std::string(std::getenv("ZEL_BINARY_DIR") ? std::getenv("ZEL_BINARY_DIR") : "/tmp") +
                       "/shader_manager_test.pak";
    Package* p = PackageCreate();
    const char* members[] = {
        "obj/TarvoUIVS.wvu",         "obj/TarvoVS.wvu",          "obj/TarvoVS_NoLighting.wvu",
        "obj/TarvoVS_ShadowGen.wvu", "obj/TarvoVS_NormalUV.wvu", "obj/TarvoUIPS.wpu",
        "obj/TarvoPS.wpu",           "obj/TarvoPS_s.wpu",        "obj/TarvoPS_f.wpu",
        "obj/TarvoPS_s_f.wpu",       "obj/TarvoPS_p.wpu",        "obj/TarvoPS_s_p.wpu",
        "obj/TarvoPS_f_p.wpu",       "obj/TarvoPS_s_f_p.wpu",    "obj/TarvoPS_Simple.wpu",
        "obj/TarvoPS_Smoke.wpu",     "obj/TarvoPS_ShadowGen.wpu"}; // "obj/TarvoPS_ca.wpu" left out on purpose
    for (const char* m : members) {
        // The 12-byte header is "ZSHD" and eight zero bytes; the name follows without a
        // terminator. "obj/TarvoPS.wpu" has 15 characters and so becomes 27 bytes. BoundPixelName
        // skips the same 12, so the two must change together.
        std::vector<uint8_t> bytes(12, 0);
        std::memcpy(bytes.data(), "ZSHD", 4);
        bytes.insert(bytes.end(), m, m + std::strlen(m));
        p->AddBytes(m, m, bytes.data(), (uint32_t)bytes.size());
    }
    p->Save(path.c_str());
    delete p;
    return path;
}

struct ShaderManagerTest : ::testing::Test {
    plat::RecordingGpu gpu;
    RenderDevice* dev = nullptr;
    std::string pak;
    void SetUp() override {
        pak = WriteShaderPak();
        // pak is a fixture member, not a local, so the characters behind c_str() outlive SetUp.
        ShaderPackagePath = pak.c_str();
        plat::GpuSet(&gpu);
        DisplayModeCreate();
        DisplayParams p{};
        p.backBufferFormat = FMT_A8R8G8B8;
        p.depthStencilFormat = FMT_D24S8;
        p.width = 1280;
        p.height = 720;
        dev = RenderDeviceCreate(p);
        SetCurrentRenderDevice(dev);
        ShaderManagerCreate(dev);
        ShaderFeatureBits = 0;
        ShaderModeLock = 0;
    }
    void TearDown() override {
        // The manager and display mode are destroyed while the recording GPU is still set;
        // detaching it first would leave them without it during their cleanup.
        ShaderManagerDestroy();
        DisplayModeDestroy();
        plat::GpuSet(nullptr);
        ShaderPackagePath = "./resource//shader/win32/obj.pak";
    }
    std::string BoundPixelName() {
        std::vector<uint8_t> code = gpu.ShaderCode(gpu.pixelShader);
        // Code of 12 bytes or fewer yields an empty name, which fails the comparison instead of
        // forming a range that starts past the end.
        return code.size() > 12 ? std::string(code.begin() + 12, code.end()) : std::string();
    }
};

TEST_F(ShaderManagerTest, ProgramChoiceByModeAndFeatureBits) {
    // In mode 1 the bits pick the suffix: 1 gives _s, 6 gives _f_p and 7 gives _s_f_p. The other
    // modes are tried with no bits set.
    struct Case {
        uint32_t bits;
        int32_t mode;
        const char* pixel;
    } cases[] = {
        {0, 0, "obj/TarvoUIPS.wpu"},     {0, 1, "obj/TarvoPS.wpu"},
        {1, 1, "obj/TarvoPS_s.wpu"},     {6, 1, "obj/TarvoPS_f_p.wpu"},
        {7, 1, "obj/TarvoPS_s_f_p.wpu"}, {0, 2, "obj/TarvoPS_Simple.wpu"},
        {0, 3, "obj/TarvoPS_Smoke.wpu"}, {0, 4, "obj/TarvoPS_ShadowGen.wpu"},
    };
    for (const Case& c : cases) {
        ShaderFeatureBits = c.bits;
        ShaderModeSet(c.mode);
        EXPECT_EQ(BoundPixelName(), c.pixel) << c.bits << " " << c.mode;
    }
    // Mode 5's pixel shader is missing from the package: the program exists and binds nothing.
    ASSERT_NE(ShaderManagerPtr->Program(12), nullptr);
    EXPECT_FALSE(ShaderManagerPtr->Program(12)->IsValid());
    // The missing member is named in one line when the programs are loaded.
    plat::DebugCaptureStart();
    // SetUp has already loaded the programs; loading again under capture makes the message
    // readable. One newline in total also proves that none of the 17 packed members is reported.
    ShaderManagerPtr->LoadPrograms();
    const std::string said = plat::DebugCaptureTake();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("lacks obj/TarvoPS_ca.wpu;"), std::string::npos) << said;
    // No program is checked for mode 7, just that the number is stored.
    ShaderModeSet(7);
    EXPECT_EQ(ShaderDrawMode, 7);
}

TEST_F(ShaderManagerTest, ModeLockUsesTheStoredMode) {
    ShaderModeSet(2);
    // The lock goes on after mode 2 is stored, so the request for 3 must leave 2 in place and bind
    // the Simple program, not Smoke.
    ShaderModeLock = 1;
    ShaderModeSet(3);
    EXPECT_EQ(ShaderDrawMode, 2);
    EXPECT_EQ(BoundPixelName(), "obj/TarvoPS_Simple.wpu");
    ShaderModeLock = 0;
}

TEST_F(ShaderManagerTest, WorldMatrixAndItsInverseTranspose) {
    // Scales 2, 4 and 8 with translation (1, 2, 3) in the last row. The inverse transpose has 1/2
    // and 1/4 on its diagonal, read from registers 12 and 13.
    float m[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1};
    ShaderManagerPtr->SetWorldMatrix(m);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(0)[3], 1.0f); // transposed: translation in column 3
    EXPECT_FLOAT_EQ(gpu.PixelConstant(100)[3], 1.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(12)[0], 0.5f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(13)[1], 0.25f);
    // The second row is zero, so there is no inverse; registers 12 to 15 must hold zeros, not the
    // result of a division by zero.
    float singular[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShaderManagerPtr->SetWorldMatrix(singular);
    for (int r = 12; r < 16; ++r)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(gpu.VertexConstant(r)[i], 0.0f);
}

TEST_F(ShaderManagerTest, ConstantRegisters) {
    float mask[4] = {1, 0, 1, 0};
    ShaderTexStageSet(2, 0.5f, 7, 3, mask, 9, 11);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(42)[0], 3.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(54)[0], 0.5f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(46)[0], 0.0f);
    // The 7 reaches register 46 when the second argument is 1.0; with 0.5 above, that register
    // reads 0.
    ShaderTexStageSet(2, 1.0f, 7, 3, mask, 9, 11);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(46)[0], 7.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(50)[0], 9.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(58)[0], 11.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(78)[0], 1.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(79)[0], 0.0f);

    ShaderMaterialColorSet(1, 0x80FFFFFFu); // slot 1 takes red, green and blue only
    EXPECT_FLOAT_EQ(gpu.VertexConstant(67)[0], 1.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(67)[3], 0.0f);
    // The lowest byte lands in component 0: 0x10 is 16, hence 16/255.
    ShaderMaterialColorSet(0, 0x40302010u);
    EXPECT_NEAR(gpu.VertexConstant(66)[0], 16.0f / 255.0f, 1e-6);
    ShaderAmbientSet(0xFF0000FFu);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(68)[0], 1.0f);
    ColourScaleSet(0.5f);
    EXPECT_FLOAT_EQ(gpu.PixelConstant(70)[2], 0.5f);
    EXPECT_FLOAT_EQ(gpu.PixelConstant(70)[3], 1.0f);
    ShaderVertexByteSet(200);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(155)[0], 200.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(104)[0], 1280.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(104)[3], 1.5f / 2.0f);

    float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    ShaderManagerPtr->SetBlendMatrix(0, id, 2);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(140)[0], 2.5f);
    EXPECT_FLOAT_EQ(gpu.PixelConstant(160)[3], 5.0f);

    LightRecord l{};
    // Each value equals its index, so an expected number tells which field was copied: register 25
    // starts with f[3].
    for (int i = 0; i < 17; ++i)
        l.f[i] = (float)i;
    ShaderLightSet(&l, 1);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(25)[0], 3.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(33)[3], 13.0f);
    EXPECT_FLOAT_EQ(gpu.VertexConstant(37)[2], 16.0f);
}

TEST_F(ShaderManagerTest, FogUploadAndLitProgramReselection) {
    ShaderModeSet(1);
    ShaderFogSet(0, 5, 50, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[2], 100000.0f);
    EXPECT_FLOAT_EQ(gpu.PixelConstant(51)[1], 1.0f);
    uint32_t sets = gpu.shaderSets;
    // Turning fog on must rebind the program by itself, without another ShaderModeSet.
    ShaderFogSet(1, 5, 50, 0);
    EXPECT_EQ(BoundPixelName(), "obj/TarvoPS_f.wpu");
    EXPECT_FLOAT_EQ(gpu.PixelConstant(50)[1], 5.0f);
    sets = gpu.shaderSets;
    ShaderFogSet(1, 6, 60, 0);
    EXPECT_EQ(gpu.shaderSets, sets); // bit unchanged: no re-selection
}

TEST_F(ShaderManagerTest, SpotCoefficients) {
    LightRecord l{};
    EXPECT_EQ(LightSpotInit(&l, 2, 0.0f), -1);
    EXPECT_EQ(l.f[10], 1.0f);
    EXPECT_EQ(LightSpotInit(&l, 2, 120.0f), -1);
    EXPECT_EQ(l.f[11], 0.0f);
    // The numbers fit a ramp over the cosine c, f[11] * c + f[10]: 2c - 1 is 0 at cos 60 = 0.5 and
    // 1 at c = 1. The refused angles leave 0 and 1, a constant factor of 1.
    EXPECT_EQ(LightSpotInit(&l, 2, 60.0f), 1);
    EXPECT_NEAR(l.f[10], -1.0f, 1e-5);
    EXPECT_NEAR(l.f[11], 2.0f, 1e-5);
    EXPECT_NEAR(l.f[13], 0.5f, 1e-6);
}

} // namespace
