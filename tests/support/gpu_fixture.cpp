// Headless drawing rig over the real port: device, shader manager, graphics set-up and the
// library state the draw paths read.
#include "tests/support/gpu_fixture.h"

#include <cstdlib>
#include <cstring>

#include "engine/package.h"
#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"

using namespace Orvex::RenderCore;

namespace {

const char* const kShaderMembers[] = {
    "obj/TarvoUIVS.wvu",       "obj/TarvoVS.wvu",        "obj/TarvoVS_NoLighting.wvu", "obj/TarvoVS_ShadowGen.wvu",
    "obj/TarvoVS_NormalUV.wvu", "obj/TarvoUIPS.wpu",      "obj/TarvoPS.wpu",            "obj/TarvoPS_s.wpu",
    "obj/TarvoPS_f.wpu",       "obj/TarvoPS_s_f.wpu",    "obj/TarvoPS_p.wpu",          "obj/TarvoPS_s_p.wpu",
    "obj/TarvoPS_f_p.wpu",     "obj/TarvoPS_s_f_p.wpu",  "obj/TarvoPS_Simple.wpu",     "obj/TarvoPS_Smoke.wpu",
    "obj/TarvoPS_ShadowGen.wpu", "obj/TarvoPS_ca.wpu"};
// Shader code of the fixture: a 12-byte head, then the member's name.
constexpr size_t kShaderHead = 12;

std::string WriteShaderPak() {
    const char* dir = std::getenv("ZEL_BINARY_DIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/gpu_fixture_shaders.pak";
    Package* p = PackageCreate();
    for (const char* m : kShaderMembers) {
        std::vector<uint8_t> bytes(kShaderHead, 0);
        std::memcpy(bytes.data(), "ZSHD", 4);
        bytes.insert(bytes.end(), m, m + std::strlen(m));
        p->AddBytes(m, m, bytes.data(), (uint32_t)bytes.size());
    }
    p->Save(path.c_str());
    delete p;
    return path;
}

} // namespace

GpuFixture::GpuFixture(int32_t width, int32_t height)
    : slots(KZ_TEXTURE_TABLE_SIZE), surfaces(KZ_TEXTURE_TABLE_SIZE) {
    shaderPak_ = WriteShaderPak();
    ShaderPackagePath = shaderPak_.c_str();
    ShaderFeatureBits = 0;
    ShaderModeLock = 0;
    plat::GpuSet(&gpu);
    DisplayModeCreate();
    DisplayParams p{};
    p.backBufferFormat = FMT_A8R8G8B8;
    p.depthStencilFormat = FMT_D24S8;
    p.width = width;
    p.height = height;
    device = RenderDeviceCreate(p);
    SetCurrentRenderDevice(device);
    ShaderManagerCreate(device);
    PortGraphicsInit();

    kzInitMatrixStack();
    kzInitLibrary();
    kzResetDrawState();
    kzChunkWorkInit();
    kzInitTextureSlots(slots.data());
    kzInitTextureSurfaces(surfaces.data());
    KzLoadedTextureCount = 0;
    MeshSetMask = 3;
    KzMeshHooks = {};
    PointLightReset();
}

GpuFixture::~GpuFixture() {
    kzReleaseAllTextures();
    kzInitTextureSlots(nullptr);
    kzInitTextureSurfaces(nullptr);
    PortGraphicsFree();
    // The library's hooks point into the port; nothing may reach a device that is gone.
    KzPort = {};
    kzRenderStateSetHook = nullptr;
    kzRenderStateGetHook = nullptr;
    KzShaderConstantsHook = nullptr;
    KzMeshHooks = {};
    DrawCtrlFlags = 0;
    ShaderManagerDestroy();
    DisplayModeDestroy();
    plat::GpuSet(nullptr);
    ShaderPackagePath = "./resource//shader/win32/obj.pak";
    ShaderFeatureBits = 0;
}

std::string GpuFixture::ShaderName(uint32_t handle) const {
    std::vector<uint8_t> code = gpu.ShaderCode(handle);
    if (code.size() <= kShaderHead) return "";
    return std::string(code.begin() + kShaderHead, code.end());
}

std::string GpuFixture::ProgramOf(size_t draw) const {
    if (draw >= gpu.draws.size()) return "";
    return ShaderName(gpu.draws[draw].vertexShader) + " + " + ShaderName(gpu.draws[draw].pixelShader);
}

std::vector<int32_t> GpuFixture::DeclarationUsages(uint32_t declaration) const {
    std::vector<int32_t> out;
    for (const plat::GpuVertexElement& e : gpu.DeclarationElements(declaration))
        if (e.stream != 255) out.push_back(e.usage);
    return out;
}

std::vector<uint8_t> GpuFixture::LevelBytes(uint32_t texture, int32_t level, int32_t* pitch) {
    plat::GpuSurfaceRef ref{texture, (uint32_t)level, 0};
    int32_t w = 0, h = 0;
    plat::GpuFormat f;
    plat::GpuLocked locked;
    if (!gpu.SurfaceSize(ref, &w, &h, &f) || !gpu.LockSurface(ref, nullptr, 0, &locked)) return {};
    int32_t rows = f == plat::GpuFormat::Dxt1 ? (h + 3) / 4 : h;
    std::vector<uint8_t> out(locked.bits, locked.bits + (size_t)locked.pitch * rows);
    if (pitch) *pitch = locked.pitch;
    gpu.UnlockSurface(ref);
    return out;
}

uint32_t GpuFixture::Texel32(uint32_t texture, int32_t level, int32_t x, int32_t y) {
    return gpu.ReadPixel(plat::GpuSurfaceRef{texture, (uint32_t)level, 0}, x, y);
}

uint32_t GpuFixture::TexelAt(uint32_t texture, int32_t level, int32_t x, int32_t y, int32_t bytes) {
    int32_t pitch = 0;
    std::vector<uint8_t> b = LevelBytes(texture, level, &pitch);
    size_t at = (size_t)y * pitch + (size_t)x * bytes;
    if (bytes < 1 || bytes > 4 || at + bytes > b.size()) return 0xDEADDEADu;
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, (size_t)bytes);
    return v;
}
